#pragma once

#include "common/denominations.h"
#include "features/caisse/application/rapport_cloture_pdf.h"
#include "features/caisse/domain/cloture.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class CaisseRepository;
class PdfDownloadIo;

// One line of the closing screen's tables, formatted.
class LigneCaisseVue {
    Q_GADGET
    Q_PROPERTY(QString recu MEMBER recu)
    Q_PROPERTY(QString heure MEMBER heure)
    Q_PROPERTY(QString eleve MEMBER eleve)
    Q_PROPERTY(QString classe MEMBER classe)
    Q_PROPERTY(QString mode MEMBER mode)
    Q_PROPERTY(QString reference MEMBER reference)
    Q_PROPERTY(QString montant MEMBER montant)
    Q_PROPERTY(bool negatif MEMBER negatif)
    // "09:00 · 6e A · Mobile Money · OM-778899": what is known, joined.
    Q_PROPERTY(QString details MEMBER details)

public:
    QString recu, heure, eleve, classe, mode, reference, montant, details;
    bool negatif = false;
};

// One denomination of the count grid.
class CoupureVue {
    Q_GADGET
    Q_PROPERTY(QString libelle MEMBER libelle)
    Q_PROPERTY(bool billet MEMBER billet)

public:
    QString libelle;
    bool billet = true;
};

// A label and its amount (totals by mode).
class MontantVue {
    Q_GADGET
    Q_PROPERTY(QString libelle MEMBER libelle)
    Q_PROPERTY(QString montant MEMBER montant)

public:
    QString libelle, montant;
};

// Who and where, read when needed (they follow the session).
struct ContexteCaisse {
    std::function<QString()> devise;
    std::function<QString()> etablissement;
    std::function<QString()> caissier;
};

// The till-closing screen's state (Etat.caisse): the open period, the count (one amount or by
// denomination), the difference and the comment it requires, the hand-over list, and the closing,
// sent under one id per attempt and followed by its report in the document view.
class ControleurCaisse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool chargement READ chargement NOTIFY changed)
    Q_PROPERTY(QString erreur READ erreur NOTIFY changed)
    // "Depuis le 18/12/2026 à 07:30" or "Aucun encaissement depuis la dernière clôture."
    Q_PROPERTY(QString periodeTexte READ periodeTexte NOTIFY changed)
    Q_PROPERTY(QVariantList paiements READ paiements NOTIFY changed)
    Q_PROPERTY(QVariantList annulations READ annulations NOTIFY changed)
    Q_PROPERTY(QVariantList totaux READ totaux NOTIFY changed)
    Q_PROPERTY(QString attenduTexte READ attenduTexte NOTIFY changed)
    // Cheques and mobile-money payments, to hand over with their references.
    Q_PROPERTY(QVariantList remises READ remises NOTIFY changed)
    Q_PROPERTY(bool coupuresDisponibles READ coupuresDisponibles NOTIFY changed)
    Q_PROPERTY(bool parCoupures READ parCoupures WRITE setParCoupures NOTIFY saisieChanged)
    Q_PROPERTY(QString texteMontant READ texteMontant WRITE setTexteMontant NOTIFY saisieChanged)
    // The grid's rows; changes only with the currency, so that typing never rebuilds the grid.
    Q_PROPERTY(QVariantList coupures READ coupures NOTIFY coupuresChanged)
    // By grid row: the pieces typed ("" when none) and their amount ("" for none).
    Q_PROPERTY(QStringList nombres READ nombres NOTIFY saisieChanged)
    Q_PROPERTY(QStringList sousTotaux READ sousTotaux NOTIFY saisieChanged)
    Q_PROPERTY(QString totalCompteTexte READ totalCompteTexte NOTIFY saisieChanged)
    // "Excédent : …", "Manquant : …", "Aucun écart", or "" before any count.
    Q_PROPERTY(QString ecartTexte READ ecartTexte NOTIFY saisieChanged)
    Q_PROPERTY(bool manquant READ manquant NOTIFY saisieChanged)
    Q_PROPERTY(bool excedent READ excedent NOTIFY saisieChanged)
    Q_PROPERTY(QString commentaire READ commentaire WRITE setCommentaire NOTIFY saisieChanged)
    Q_PROPERTY(bool commentaireRequis READ commentaireRequis NOTIFY saisieChanged)
    // Why "Clôturer la caisse" cannot go now (a pending outbox), else "".
    Q_PROPERTY(QString blocage READ blocage NOTIFY changed)
    Q_PROPERTY(bool envoi READ envoi NOTIFY changed)
    // The last attempt's refusal or failure; "" otherwise.
    Q_PROPERTY(QString erreurCloture READ erreurCloture NOTIFY changed)
    // "Caisse clôturée : clôture n° 12." after a closing; "" otherwise.
    Q_PROPERTY(QString confirmation READ confirmation NOTIFY changed)

public:
    ControleurCaisse(CaisseRepository &repository, PdfDownloadIo &documents, ContexteCaisse contexte,
        QTimeZone zone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);

    bool chargement() const { return m_chargement; }
    QString erreur() const { return m_erreur; }
    QString periodeTexte() const;
    QVariantList paiements() const;
    QVariantList annulations() const;
    QVariantList totaux() const;
    QString attenduTexte() const;
    QVariantList remises() const;
    bool coupuresDisponibles() const { return !m_coupures.isEmpty(); }
    bool parCoupures() const { return m_parCoupures && coupuresDisponibles(); }
    void setParCoupures(bool oui);
    QString texteMontant() const { return m_texteMontant; }
    void setTexteMontant(const QString &texte);
    QVariantList coupures() const;
    QStringList nombres() const;
    QStringList sousTotaux() const;
    // The number of pieces of the grid's row; "" clears it. Anything but digits is dropped.
    Q_INVOKABLE void setNombre(int index, const QString &texte);
    QString totalCompteTexte() const;
    QString ecartTexte() const;
    bool manquant() const;
    bool excedent() const;
    QString commentaire() const { return m_commentaire; }
    void setCommentaire(const QString &texte);
    bool commentaireRequis() const;
    QString blocage() const;
    bool envoi() const { return m_envoi; }
    QString erreurCloture() const { return m_erreurCloture; }
    QString confirmation() const { return m_confirmation; }

    // The cash counted, as typed (one amount or the grid's total); nothing before any count.
    std::optional<qint64> compte() const;
    const std::optional<PeriodeOuverte> &periode() const { return m_periode; }
    // The id the next attempt sends: kept after a failure, so that a retry is the same closing.
    const QString &idTentative() const { return m_idTentative; }
    // The last closing recorded from this screen.
    const std::optional<RapportCloture> &dernierRapport() const { return m_dernier; }

    Q_INVOKABLE void charger();
    QCoro::Task<> chargerTache();
    // Re-reads how many payments wait in the outbox (after each sync).
    Q_INVOKABLE void actualiserAttente();
    Q_INVOKABLE void cloturer();
    // Sends the closing, then opens its report; true when recorded.
    QCoro::Task<bool> cloturerTache();
    // Opens the last closing's report again.
    Q_INVOKABLE void reimprimer();

signals:
    void changed();
    void saisieChanged();
    void coupuresChanged();

private:
    LigneCaisseVue _vue(const LigneCaisse &ligne, bool negatif) const;
    QString _devise() const;
    // Opens the report in the document view; a failure becomes erreurCloture.
    void _ouvrir(const RapportCloture &rapport);

    CaisseRepository &m_repository;
    PdfDownloadIo &m_documents;
    ContexteCaisse m_contexte;
    QTimeZone m_zone;
    bool m_chargement = true;
    QString m_erreur;
    std::optional<PeriodeOuverte> m_periode;
    QList<denominations::Coupure> m_coupures;
    QList<qint64> m_nombres; // by grid row; -1: empty
    bool m_parCoupures = false;
    QString m_texteMontant;
    QString m_commentaire;
    int m_attente = 0;
    bool m_envoi = false;
    QString m_erreurCloture;
    QString m_confirmation;
    QString m_idTentative;
    std::optional<RapportCloture> m_dernier;
    quint64 m_generation = 0;
};
