/*
 * Finds the route a request asks for and runs its handler, turning what is thrown on the way into
 * a JSON error answer. dispatch() opens a transaction, or a read snapshot for a signed-in GET,
 * before it checks the token, so the caller's rights and the handler's work come from the same
 * state of the database. The commit follows the handler and the recomputing of the kept rows, so a
 * throw from either leaves the transaction uncommitted.
 */
#include "http/router.h"

#include "auth/auth.h"
#include "http/journal.h"
#include "store/tenues.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace velaro::server {

void Router::add(HttpMethod method, const QString &pattern, Acces acces, Handler handler)
{
    // Empty parts are dropped here and in dispatch(), so "/eleves/" and "/eleves" reach the same
    // route.
    m_routes.append(
        Route { method, pattern, pattern.split(u'/', Qt::SkipEmptyParts), acces, std::move(handler) });
}

// `params` is assigned only once every segment fits, so a failed attempt leaves it as it was. The
// pattern "/eleves/{id}" on "/eleves/42" gives id = 42; on "/eleves/42/notes" the counts differ, 2
// against 3, and it fails at once.
bool Router::match(const Route &route, const QStringList &segments, QHash<QString, QString> &params)
{
    if (route.segments.size() != segments.size())
        return false;
    QHash<QString, QString> found;
    for (int i = 0; i < segments.size(); ++i) {
        const QString &pat = route.segments.at(i);
        if (pat.startsWith(u'{') && pat.endsWith(u'}')) {
            if (segments.at(i).isEmpty())
                return false;
            found.insert(pat.mid(1, pat.size() - 2), segments.at(i));
        } else if (pat != segments.at(i)) {
            return false;
        }
    }
    params = found;
    return true;
}

Response Router::erreur(const ApiException &e, const QString &requestId)
{
    QJsonObject body { { u"code"_s, e.code() }, { u"message"_s, e.message() }, { u"details"_s, e.details() },
        { u"request_id"_s, requestId } };
    return Response::json(body, e.status());
}

Response Router::erreurInterne(const Request &request, const QString &pattern, const char *cause)
{
    // The cause goes to the log only; the request id in the answer leads back to this line.
    qCWarning(lcServer).noquote() << "request" << request.requestId << nomMethode(request.method) << pattern
                                  << "failed:" << cause;
    return erreur(
        ApiException(500, u"ERREUR_INTERNE"_s, u"Une erreur interne est survenue."_s), request.requestId);
}

namespace {

// A signed-in read sees the database as of one moment (WAL gives each reader its snapshot) even
// while payments commit beside it: the dashboard's figures, and a balance's payments and their
// allocations, always agree. Public reads stay outside (the captcha writes).
class LectureCoherente {
public:
    explicit LectureCoherente(Database &db)
        : m_db(db)
    {
        // A transaction already open is left to whoever began it. A plain BEGIN is deferred in
        // SQLite: the snapshot is fixed by the first read, not here.
        if (!m_db.inTransaction()) {
            m_db.execScript("BEGIN");
            m_active = true;
        }
    }
    ~LectureCoherente()
    {
        if (m_active && m_db.inTransaction()) {
            // A destructor may run while an exception is passing, and one thrown out of it would
            // end the program.
            try {
                m_db.execScript("COMMIT");
            } catch (...) { }
        }
    }
    LectureCoherente(const LectureCoherente &) = delete;
    LectureCoherente &operator=(const LectureCoherente &) = delete;

private:
    Database &m_db;
    bool m_active = false;
};

} // namespace

Response Router::dispatch(Services &services, Request &request) const
{
    const QStringList segments = request.path.split(u'/', Qt::SkipEmptyParts);
    const Route *found = nullptr;
    bool pathKnown = false;
    // The first route that fits both path and method wins, so order of registration decides
    // between overlapping patterns. A fitting path with another method only sets pathKnown, which
    // makes the answer 405 instead of 404.
    for (const Route &route : m_routes) {
        QHash<QString, QString> params;
        if (!match(route, segments, params))
            continue;
        pathKnown = true;
        if (route.method == request.method) {
            request.params = params;
            found = &route;
            break;
        }
    }
    if (!found) {
        if (pathKnown)
            return erreur(
                ApiException(405, u"METHODE_NON_AUTORISEE"_s, u"Méthode non autorisée pour cette adresse."_s),
                request.requestId);
        return erreur(ApiException::introuvable(), request.requestId);
    }

    RequestContext ctx(request, services);
    const bool writes = request.method != HttpMethod::Get;
    try {
        // Declared inside the try block so that both are gone before a catch clause runs:
        // ctx.terminer(false) finds the transaction already ended.
        std::optional<Transaction> tx;
        std::optional<LectureCoherente> lecture;
        if (writes)
            tx.emplace(services.db);
        else if (found->acces != Acces::Public) {
            lecture.emplace(services.db);
            // A write behind the server's back left notes: this read computes its figures the slow
            // way, and the writer catches up so that the next reads need not.
            if (services.rattraper && !tenuesAJour(services.db))
                services.rattraper();
        }
        if (found->acces != Acces::Public) {
            ctx.caller = authentifier(services, request);
            // The first check that fails decides the answer: a caller who must change the password
            // and has no establishment hears about the password. Connecte routes skip all four.
            if (found->acces == Acces::Etablissement) {
                if (ctx.caller.etablissementSuspendu)
                    throw etablissementSuspendu();
                if (ctx.caller.doitChangerMdp)
                    throw ApiException(403, u"CHANGEMENT_MDP_REQUIS"_s,
                        u"Vous devez changer votre mot de passe avant de continuer."_s);
                if (ctx.caller.superAdmin)
                    throw ApiException::accesRefuse();
                if (ctx.caller.etablissementId.isEmpty())
                    throw ApiException(
                        403, u"ETABLISSEMENT_NON_CHOISI"_s, u"Choisissez d’abord un établissement."_s);
            }
        }
        Response response = found->handler(ctx);
        if (tx) {
            // Balances and students' keys follow what this request changed, in its transaction.
            recalculerTenues(services.db, services.aujourdhui());
            tx->commit();
        }
        ctx.terminer(true);
        // A streamed body (response.flux) is produced by the server after this return, outside the
        // transaction or snapshot.
        return response;
    } catch (const ApiException &e) {
        ctx.terminer(false);
        return erreur(e, request.requestId);
    } catch (const std::exception &e) {
        ctx.terminer(false);
        // SqliteError included: SQLite's message names tables and constraints, never bound values.
        return erreurInterne(request, found->pattern, e.what());
    } catch (...) {
        ctx.terminer(false);
        return erreurInterne(request, found->pattern, "unknown exception");
    }
}

} // namespace velaro::server
