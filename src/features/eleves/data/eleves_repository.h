#pragma once

#include "features/eleves/domain/eleve.h"
#include "features/eleves/domain/eleve_detail.h"
#include "features/eleves/domain/eleve_list.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class Clock;
class ElevesLocaux;
class OfflineFacade;

// The only way the client reads and writes students. Online it calls the REST API; when the device is
// offline, or a call fails for want of a network, reads come from the open establishment's local store
// and writes store provisional records there with one outbox mutation. Deleting a student and taking
// a student out of the year are online only.
class ElevesRepository {
public:
    // Run, and awaited, after each local write and each successful deletion or exit from the year.
    using OnMutation = std::function<QCoro::Task<>()>;

    static constexpr int pageSizeParDefaut = 20;
    // listerTous reads pages of this size, at most pagesMaxTous of them.
    static constexpr int pageSizeTous = 100;
    static constexpr int pagesMaxTous = 200;

    static inline const QString repertoireActifs = QStringLiteral("actifs");
    static inline const QString repertoireAnciens = QStringLiteral("anciens");

    // The values of the creation form.
    struct NouvelEleve {
        // One id per creation intention (a UUID): the student's id on the server and, after a
        // fallback, of the local record and its outbox row, so that a creation whose answer was
        // lost is never made twice. Empty: creer makes one.
        QString id;
        QString classeId;
        bool forcerCapacite = false;
        QString modeAcces;
        QString nom;
        std::optional<QString> parentLien;
        QString parentNom;
        QString parentTelephone;
        QString prenom;
        std::optional<QString> sexe; // "M", "F" or none
    };

    // The values of the edit form.
    struct ModificationEleve {
        QString nom;
        std::optional<QString> parentLien;
        QString parentNom;
        QString parentTelephone;
        QString prenom;
        std::optional<QString> sexe;
    };

    // clock: the time of local writes.
    ElevesRepository(ApiClient &api, OfflineFacade &offline, const Clock &clock, OnMutation onMutation);
    ElevesRepository(const ElevesRepository &) = delete;
    ElevesRepository &operator=(const ElevesRepository &) = delete;

    // One page (from 1). repertoire: "actifs", "anciens", anything else for no status filter.
    QCoro::Task<EleveListResult> lister(std::optional<QString> classeId, int page, QString repertoire,
        std::optional<QString> search, int pageSize = pageSizeParDefaut);
    // Every matching student, read page after page (bounded), sorted with compareAlpha.
    QCoro::Task<QList<EleveListItem>> listerTous(
        std::optional<QString> classeId, QString repertoire, std::optional<QString> search);
    QCoro::Task<EleveDetail> obtenir(QString id);
    QCoro::Task<EleveDetail> creer(NouvelEleve valeurs);
    QCoro::Task<Eleve> modifier(QString id, ModificationEleve valeurs);
    QCoro::Task<> supprimer(QString id);
    QCoro::Task<> sortirAnnee(QString id);

    // By "nom" then "prenom" in lower case, then "matricule" (none as empty) as it is; character codes.
    static int compareAlpha(const EleveListItem &a, const EleveListItem &b);
    // Stable sort by compareAlpha, each item's keys computed once.
    static void trierAlpha(QList<EleveListItem> &items);

    // The offline list keeps the open store's students decoded between queries, for as long as the
    // store's generation holds; this drops them (sign-out). A change of store drops them by itself.
    void oublierElevesLocaux();
    // What the offline list keeps decoded, if anything: to tell a reading from an update.
    const ElevesLocaux *elevesLocaux() const { return m_elevesLocaux.get(); }

private:
    // The local paths, without the connectivity check.
    EleveListResult _listerLocal(const std::optional<QString> &classeId, int page, int pageSize,
        const QString &repertoire, const std::optional<QString> &search) const;
    EleveDetail _obtenirLocal(const QString &id) const;
    QCoro::Task<EleveDetail> _creerLocal(NouvelEleve valeurs);
    QCoro::Task<Eleve> _modifierLocal(QString id, ModificationEleve valeurs);
    QCoro::Task<> _notifier();
    QString _maintenantUtc() const;

    ApiClient &m_api;
    OfflineFacade &m_offline;
    const Clock &m_clock;
    OnMutation m_onMutation;
    mutable std::shared_ptr<ElevesLocaux> m_elevesLocaux;
    // Last, so that its connections go first.
    QObject m_contexte;
};
