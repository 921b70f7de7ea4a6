#pragma once

#include "auth/roles.h"
#include "auth/tentatives.h"
#include "common/database.h"
#include "common/droits.h"
#include "http/http.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velaro::server {

struct ServerConfig {
    int accessTtlSeconds = 15 * 60;
    int refreshTtlDays = 30;
    // How long a refresh token just rotated is still answered (concurrent refreshes).
    int refreshGraceSeconds = 0;
    // Fixed "today" for tests of due dates; invalid means the clock's date.
    QDate aujourdhuiFixe;
    // The current instant in UTC; empty means the system clock. In-process tests set a fake one.
    std::function<QDateTime()> horloge;
    // The folder of the server's own files beside the database (logos); empty: none (no upload).
    QString dossierDonnees;
};

// What every handler may use. One instance per request thread, each with its own connection; the
// limiters are shared by all of them for the life of the server.
struct Services {
    Database &db;
    ServerConfig config;
    // Failed sign-ins, kept in memory for the life of the server.
    std::shared_ptr<LimiteurConnexions> tentatives = std::make_shared<LimiteurConnexions>();
    // Refused public registrations per client address, likewise.
    std::shared_ptr<LimiteurInscriptions> inscriptionsRefusees = std::make_shared<LimiteurInscriptions>();
    // Asks the writer to bring the kept balances, keys and days up to date, without waiting: set
    // where a writer thread exists (a read found notes left by a write behind the server's back).
    std::function<void()> rattraper;

    // Every reading of the date or time goes through these two, so that tests can fix them.
    QDateTime maintenant() const
    {
        return config.horloge ? config.horloge() : QDateTime::currentDateTimeUtc();
    }
    QDate aujourdhui() const
    {
        return config.aujourdhuiFixe.isValid() ? config.aujourdhuiFixe : maintenant().toLocalTime().date();
    }
    // ISO-8601 UTC with milliseconds and "Z".
    QString horodatage() const;
};

// The signed-in user behind a request (valid when the route is not public).
struct Caller {
    QString utilisateurId;
    QString sessionId;
    QString accessHash;
    Role role = Role::Enseignant;
    bool superAdmin = false;
    QString etablissementId; // empty when the session is not scoped to an establishment
    QString anneeId; // the establishment's active year; empty when there is none
    bool doitChangerMdp = false;
    // The session's establishment was suspended by the platform: nothing in it is served.
    bool etablissementSuspendu = false;
};

class RequestContext {
public:
    RequestContext(const Request &request, Services &services)
        : req(request)
        , services(services)
        , db(services.db)
    { }

    const Request &req;
    Services &services;
    Database &db;
    Caller caller;

    // 403 ACCES_REFUSE unless the rights table gives the action to the caller's role.
    void exiger(droits::Action action) const;
    bool aLeRole(droits::Action action) const;
    const QString &etablissementId() const { return caller.etablissementId; }
    // The active year; 422 "Aucune année scolaire active." when there is none.
    QString anneeActive() const;

    // Work on files that must follow the request's transaction: run after its commit, or after
    // its rollback (a file written for a change that did not happen is removed).
    void apresValidation(std::function<void()> f) { m_apresValidation.push_back(std::move(f)); }
    void apresAnnulation(std::function<void()> f) { m_apresAnnulation.push_back(std::move(f)); }
    void terminer(bool valide);

private:
    std::vector<std::function<void()>> m_apresValidation;
    std::vector<std::function<void()>> m_apresAnnulation;
};

// 403 ETABLISSEMENT_SUSPENDU: the platform suspended the establishment.
ApiException etablissementSuspendu();

QString nouvelId(); // UUID v4, lower case, without braces

} // namespace velaro::server
