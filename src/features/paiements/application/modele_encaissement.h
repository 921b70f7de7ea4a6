#pragma once

#include "features/eleves/domain/eleve_detail.h"
#include "features/paiements/domain/mode_paiement.h"
#include "features/paiements/domain/paiement.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

// The state and rules of one collection dialog, for one student's situation: suggested amounts,
// banners, the targeted line, the typed amounts and the change, the debounced preview (only the
// latest answer applied), the confirmation texts and the collection itself, guarded against a
// second submission. The dialog's QML lays it out and forwards the keys.
//
// The collection carries one id made when the model is built (one dialog, one intention), so that
// however often it reaches the server it is recorded once.
class ModeleEncaissement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by Etat.encaissement.creer")

    // Fixed while the dialog is open.
    // First name, one space, last name.
    Q_PROPERTY(QString nomEleve READ nomEleve CONSTANT)
    // The name, then " · " and the class when there is one.
    Q_PROPERTY(QString sousTitre READ sousTitre CONSTANT)
    Q_PROPERTY(QString banniereTexte READ banniereTexte CONSTANT)
    Q_PROPERTY(int banniereTon READ banniereTon CONSTANT)
    Q_PROPERTY(QString banniereIcone READ banniereIcone CONSTANT)
    // [{ texte, valeur }], "Automatique (ordre d'imputation)" first with valeur ""; empty when no
    // line has anything left to pay (the drop-down is then absent).
    Q_PROPERTY(QVariantList choixLignes READ choixLignes CONSTANT)
    // [{ texte, montant }] in the order registration, overdue, total; only those present.
    Q_PROPERTY(QVariantList suggestions READ suggestions CONSTANT)
    Q_PROPERTY(QStringList modes READ modes CONSTANT)
    Q_PROPERTY(QString devise READ devise CONSTANT)

    // Input.
    Q_PROPERTY(QString texteMontant READ texteMontant WRITE setTexteMontant NOTIFY saisieChanged)
    Q_PROPERTY(QString texteRemis READ texteRemis WRITE setTexteRemis NOTIFY saisieChanged)
    Q_PROPERTY(QString reference READ reference WRITE setReference NOTIFY saisieChanged)
    // Index in `modes` (ModePaiement's order).
    Q_PROPERTY(int mode READ modeIndex WRITE setModeIndex NOTIFY saisieChanged)
    // Index in `choixLignes` (0: automatic).
    Q_PROPERTY(int ligne READ ligneIndex WRITE setLigneIndex NOTIFY saisieChanged)

    // Derived.
    Q_PROPERTY(bool especes READ especes NOTIFY saisieChanged)
    Q_PROPERTY(bool mobileMoney READ mobileMoney NOTIFY saisieChanged)
    // "Monnaie à rendre : 5 000 F CFA" when the change is above 0, else "".
    Q_PROPERTY(QString texteMonnaie READ texteMonnaie NOTIFY saisieChanged)
    // When the amount exceeds what the student still owes: the figure and what becomes of the
    // excess, said before the confirmation; else "".
    Q_PROPERTY(QString avertissementDepassement READ avertissementDepassement NOTIFY saisieChanged)

    // Preview.
    Q_PROPERTY(bool apercuOccupe READ apercuOccupe NOTIFY apercuChanged)
    Q_PROPERTY(bool aApercu READ aApercu NOTIFY apercuChanged)
    // The preview is the offline one (no allocation): the panel says it comes with the sync.
    Q_PROPERTY(bool apercuDiffere READ apercuDiffere NOTIFY apercuChanged)
    // [{ libelle, montant }] with the amount formatted.
    Q_PROPERTY(QVariantList apercuLignes READ apercuLignes NOTIFY apercuChanged)
    Q_PROPERTY(QString apercuReste READ apercuReste NOTIFY apercuChanged)
    Q_PROPERTY(int apercuResteTon READ apercuResteTon NOTIFY apercuChanged)
    // "Compte soldé · trop-perçu de …" when the payment leaves an overpayment, else "".
    Q_PROPERTY(QString apercuTropPercu READ apercuTropPercu NOTIFY apercuChanged)

    Q_PROPERTY(QString erreur READ erreur NOTIFY erreurChanged)
    Q_PROPERTY(bool encaissement READ encaissement NOTIFY encaissementChanged)

    // The confirmation, read when it opens.
    Q_PROPERTY(QString confirmationMontant READ confirmationMontant NOTIFY saisieChanged)
    Q_PROPERTY(QString confirmationLettres READ confirmationLettres NOTIFY saisieChanged)
    Q_PROPERTY(QStringList confirmationLignes READ confirmationLignes NOTIFY saisieChanged)
    Q_PROPERTY(QString confirmationMonnaie READ confirmationMonnaie NOTIFY saisieChanged)

public:
    using Apercu = std::function<QCoro::Task<PaiementPreview>(
        QString inscriptionId, std::optional<QString> ligneCibleeId, qint64 montant)>;
    using Encaisser = std::function<QCoro::Task<PaiementResult>(QString inscriptionId,
        std::optional<QString> ligneCibleeId, ModePaiement mode, qint64 montant,
        std::optional<qint64> montantRemis, std::optional<QString> referenceExterne, QString paiementId)>;

    static constexpr std::chrono::milliseconds delaiApercuParDefaut { 300 };

    ModeleEncaissement(const EleveDetail &detail, QString devise, Apercu apercu, Encaisser encaisser,
        QObject *parent = nullptr);
    ~ModeleEncaissement() override;

    // The amounts the chips offer; nothing below 1.
    static std::optional<qint64> montantInscription(const EleveDetail &detail);
    static std::optional<qint64> montantEchu(const EleveDetail &detail);
    static std::optional<qint64> montantTotal(const EleveDetail &detail);
    // An ApiError's message; otherwise the failure's text without "Instance of ", or
    // "Une erreur est survenue." when that is empty.
    static QString _messageErreur(std::exception_ptr echec);

    void setDelaiApercu(std::chrono::milliseconds delai) { m_minuterie.setInterval(delai); }
    const QString &paiementId() const { return m_paiementId; }

    QString nomEleve() const;
    QString sousTitre() const;
    QString banniereTexte() const;
    int banniereTon() const;
    QString banniereIcone() const;
    QVariantList choixLignes() const;
    QVariantList suggestions() const;
    QStringList modes() const;
    QString devise() const { return m_devise; }

    QString texteMontant() const { return m_texteMontant; }
    void setTexteMontant(const QString &texte);
    QString texteRemis() const { return m_texteRemis; }
    void setTexteRemis(const QString &texte);
    QString reference() const { return m_reference; }
    void setReference(const QString &texte);
    int modeIndex() const { return int(m_mode); }
    void setModeIndex(int index);
    int ligneIndex() const { return m_ligneIndex; }
    void setLigneIndex(int index);

    std::optional<qint64> montant() const;
    std::optional<qint64> montantRemis() const;
    // Handed over minus the amount when both are there and the first is not smaller.
    std::optional<qint64> monnaie() const;
    bool especes() const { return m_mode == ModePaiement::especes; }
    bool mobileMoney() const { return m_mode == ModePaiement::mobileMoney; }
    QString texteMonnaie() const;
    QString avertissementDepassement() const;

    bool apercuOccupe() const { return m_apercuOccupe; }
    bool aApercu() const { return m_apercu.has_value(); }
    bool apercuDiffere() const;
    QVariantList apercuLignes() const;
    QString apercuReste() const;
    int apercuResteTon() const;
    QString apercuTropPercu() const;
    int requetesApercu() const { return m_compteurApercu; }

    QString erreur() const { return m_erreur; }
    bool encaissement() const { return m_encaissement; }

    QString confirmationMontant() const;
    QString confirmationLettres() const;
    QStringList confirmationLignes() const;
    QString confirmationMonnaie() const;

    // Puts the suggestion's amount in the field and refreshes the preview at once.
    Q_INVOKABLE void choisirSuggestion(int index);
    // Enter or "Encaisser": true when the confirmation may open (amount and handed-over amount
    // valid, nothing under way, no confirmation already open); otherwise the error says why, or
    // nothing happens (a repeated key).
    Q_INVOKABLE bool demanderEncaissement();
    // "Modifier" or the confirmation closed: nothing is sent.
    Q_INVOKABLE void annulerConfirmation();
    // "Confirmer": sends the collection once; `encaisse` on success, the error otherwise.
    Q_INVOKABLE void confirmer();
    // Shows a preview answer (its JSON text) as if the server had just given it, outdating any
    // request in flight: for fixtures and pictures.
    Q_INVOKABLE void montrerApercu(const QString &json);
    // The dialog is closing: no further preview is planned or applied.
    Q_INVOKABLE void fermer();

signals:
    void saisieChanged();
    void apercuChanged();
    void erreurChanged();
    void encaissementChanged();
    // The collection succeeded: a PaiementResult. Always emitted, even after fermer().
    void encaisse(const QVariant &resultat);

private:
    void _planifierApercu();
    QCoro::Task<> _rafraichirApercu();
    QCoro::Task<> _encaisser();
    void _setErreur(const QString &erreur);
    void _setApercu(std::optional<PaiementPreview> apercu);
    void _setApercuOccupe(bool occupe);
    void _setEncaissement(bool encaissement);
    std::optional<QString> _ligneCiblee() const;
    QString _fmt(qint64 montant) const;

    EleveDetail m_detail;
    QString m_devise;
    Apercu m_apercuFn;
    Encaisser m_encaisserFn;
    QString m_paiementId;

    QString m_texteMontant;
    QString m_texteRemis;
    QString m_reference;
    ModePaiement m_mode = ModePaiement::especes;
    int m_ligneIndex = 0;

    QTimer m_minuterie;
    int m_compteurApercu = 0;
    std::optional<PaiementPreview> m_apercu;
    bool m_apercuOccupe = false;
    QString m_erreur;
    bool m_encaissement = false;
    bool m_confirmationOuverte = false;
    bool m_ferme = false;
};
