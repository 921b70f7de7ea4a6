#pragma once

#include "features/dashboard/domain/retard_list.h"
#include "features/retards/application/rappels_retards.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ClassesRepository;
class Clock;
class DashboardRepository;
class EtatSession;
class PdfDownloadIo;
class RapportsRepository;

// The arrears screen: its class filter, its pages (20 rows), the printed list, the CSV export and
// the reminders to the parents. Online only. QML: Etat.retards.
class ControleurRetards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    // The rows of the last page loaded (RetardListItem), kept when a later load fails.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(bool aResultat READ aResultat NOTIFY changed)
    Q_PROPERTY(qint64 total READ total NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(bool chargement READ chargement NOTIFY changed)
    Q_PROPERTY(bool impression READ impression NOTIFY changed)
    Q_PROPERTY(bool exportEnCours READ exportEnCours NOTIFY changed)
    Q_PROPERTY(QString erreur READ erreur NOTIFY changed)
    // "Toutes" first (id ""), then the classes in the class list's order: [{ id, nom }].
    Q_PROPERTY(QVariantList choixClasses READ choixClasses NOTIFY changed)
    Q_PROPERTY(QString classeId READ classeId NOTIFY changed)
    Q_PROPERTY(QString textePagination READ textePagination NOTIFY changed)
    Q_PROPERTY(bool precedentActif READ precedentActif NOTIFY changed)
    Q_PROPERTY(bool suivantActif READ suivantActif NOTIFY changed)

public:
    ControleurRetards(DashboardRepository &repository, ClassesRepository &classes,
        RapportsRepository &rapports, const EtatSession &etatSession, PdfDownloadIo &documents,
        const Clock &clock, QObject *parent = nullptr);

    static constexpr int taillePage = 20;
    static inline const QString messageRienAImprimer = QStringLiteral("Aucun retard à imprimer pour ce filtre.");
    static inline const QString messageRienARappeler = QStringLiteral("Aucun retard à rappeler pour ce filtre.");
    static inline const QString messageEchecPdf = QStringLiteral("Impossible de générer le PDF.");
    static inline const QString nomFichierCsv = QStringLiteral("retards.csv");

    QVariantList items() const;
    bool aResultat() const { return m_resultat.has_value(); }
    qint64 total() const { return m_resultat ? m_resultat->total : 0; }
    int page() const { return m_page; }
    bool chargement() const { return m_chargement; }
    bool impression() const { return m_impression; }
    bool exportEnCours() const { return m_export; }
    const QString &erreur() const { return m_erreur; }
    QVariantList choixClasses() const;
    const QString &classeId() const { return m_classeId; }
    QString textePagination() const;
    bool precedentActif() const { return m_page > 1; }
    bool suivantActif() const;

    // The screen opens: "Toutes", page 1, the classes and the first page loaded together.
    Q_INVOKABLE void ouvrir();
    // A class chosen ("" for all): back to page 1 and reloaded.
    Q_INVOKABLE void choisirClasse(const QString &classeId);
    Q_INVOKABLE void pagePrecedente();
    Q_INVOKABLE void pageSuivante();
    Q_INVOKABLE void recharger();

    // item: a RetardListItem. Its matricule (when there is one), class, parent and telephone joined
    // by " · ".
    Q_INVOKABLE QString sousTitre(const QVariant &item) const;

    // Every row of the filter printed and opened. value: { chemin } once opened, or { message } when
    // the filter has no row. A document that cannot be built fails with messageEchecPdf.
    Q_INVOKABLE void imprimer(const QJSValue &rappel);
    QCoro::Task<QVariantMap> imprimerTache();
    // The server's CSV of the arrears opened under its cleaned name. value: { chemin, message }.
    Q_INVOKABLE void exporterCsv(const QJSValue &rappel);
    QCoro::Task<QVariantMap> exporterCsvTache();

    // item: a RetardListItem. { objet, message, sms, decompteSms, smsUnePartie ("" when sms already
    // fits one text message), decompteSmsUnePartie, mailto } for its parent.
    Q_INVOKABLE QVariantMap rappel(const QVariant &item) const;
    // Every reminder of the filter as one text file, opened. value: { chemin, nombre } or { message }.
    Q_INVOKABLE void exporterRappels(const QJSValue &rappel);
    QCoro::Task<QVariantMap> exporterRappelsTache();
    Q_INVOKABLE void copier(const QString &texte) const;
    // Hands a "mailto:" address (as rappel() gives it) to the desktop's mail program.
    Q_INVOKABLE bool ouvrirMessagerie(const QString &mailto) const;

signals:
    void changed();

private:
    // What an action hands to the document opener: its bytes, or none when there is nothing to open;
    // `valeur` is what the screen gets back, with the path added once the file is opened.
    struct Fichier {
        std::optional<QByteArray> octets;
        QVariantMap valeur;
    };
    // Runs `tache` with `occupe` set (cleared on every path), then opens its bytes under `nom`.
    QCoro::Task<QVariantMap> ouvrirFichier(bool &occupe, QCoro::Task<Fichier> tache, QString nom);

    QCoro::Task<void> _charger();
    QCoro::Task<void> _chargerClasses();
    std::optional<QString> filtre() const;
    std::optional<QString> nomClasseChoisie() const;
    rappels::Expediteur expediteur() const;

    DashboardRepository &m_repository;
    ClassesRepository &m_classesRepository;
    RapportsRepository &m_rapportsRepository;
    const EtatSession &m_etatSession;
    PdfDownloadIo &m_documents;
    const Clock &m_clock;

    std::optional<RetardListResult> m_resultat;
    QList<std::pair<QString, QString>> m_classes; // id, nom
    QString m_classeId;
    int m_page = 1;
    bool m_chargement = true;
    bool m_impression = false;
    bool m_export = false;
    QString m_erreur;
    quint64 m_generation = 0; // drops the answer of a page asked for before the last one
};
