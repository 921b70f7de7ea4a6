/*
 * Puts the router behind Qt's HTTP server: turns each incoming request into a Request, has
 * dispatch() answer it and writes the answer on its connection. Request threads never touch a
 * socket or m_sorties; they post their results to the main thread as queued calls. A request takes
 * a rank on its connection when it arrives, and an answer that is ready early waits there until
 * those before it are written. start() prepares the database, the first accounts and the kept rows
 * before it listens, so that no request meets them half done.
 */
#include "http/server.h"

#include "audit/audit_logs.h"
#include "auth/auth.h"
#include "auth/bootstrap.h"
#include "caisse/clotures.h"
#include "classes/bareme.h"
#include "classes/classes.h"
#include "dashboard/dashboard.h"
#include "dashboard/retards.h"
#include "demo/demo_seed.h"
#include "eleves/eleves.h"
#include "etablissement/etablissement.h"
#include "facturation/annees.h"
#include "facturation/lignes_facturation.h"
#include "facturation/recurrence.h"
#include "facturation/souscriptions.h"
#include "http/garde_taille.h"
#include "http/journal.h"
#include "inscription/inscription_publique.h"
#include "paiements/paiements.h"
#include "plateforme/plateforme.h"
#include "rapports/encaissements_csv.h"
#include "rapports/graphiques.h"
#include "recherche/recherche.h"
#include "recus/code_verification.h"
#include "recus/verification_recus.h"
#include "store/schema.h"
#include "store/tenues.h"
#include "sync/sync.h"
#include "utilisateurs/utilisateurs.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUuid>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velaro::server {

// The handler touches no database and dispatch() opens no snapshot for a public GET, so "ok" says
// only that requests get through.
static Response health(RequestContext &)
{
    return Response::json(QJsonObject { { u"status"_s, u"ok"_s } });
}

// Runs before the server listens: afterwards the request threads read the router's list without a
// lock, so no route may be added then. The order of the calls matters where patterns of two areas
// fit the same path and method, since the first one added wins.
void registerAllRoutes(Router &router)
{
    router.get(u"/health"_s, health, Acces::Public);
    registerAuthRoutes(router);
    registerAnneesRoutes(router);
    registerClassesRoutes(router);
    registerBaremeRoutes(router);
    registerLignesFacturationRoutes(router);
    registerRecurrenceRoutes(router);
    registerSouscriptionsRoutes(router);
    registerElevesRoutes(router);
    registerPaiementsRoutes(router);
    registerCaisseRoutes(router);
    registerVerificationRecusRoutes(router);
    registerSyncRoutes(router);
    registerDashboardRoutes(router);
    registerRetardsRoutes(router);
    registerRechercheRoutes(router);
    registerEncaissementsCsvRoutes(router);
    registerGraphiquesRoutes(router);
    registerAuditLogsRoutes(router);
    registerUtilisateursRoutes(router);
    registerEtablissementRoutes(router);
    registerPlateformeRoutes(router);
    registerInscriptionPubliqueRoutes(router);
}

VelaroHttpServer::VelaroHttpServer(
    const Router &router, Services &services, Travailleurs *travailleurs, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_router(router)
    , m_services(services)
    , m_travailleurs(travailleurs)
{ }

static HttpMethod methodOf(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return HttpMethod::Get;
    case QHttpServerRequest::Method::Post:
        return HttpMethod::Post;
    case QHttpServerRequest::Method::Put:
        return HttpMethod::Put;
    case QHttpServerRequest::Method::Patch:
        return HttpMethod::Patch;
    case QHttpServerRequest::Method::Delete:
        return HttpMethod::Delete;
    // HEAD and OPTIONS land here. The router's get() to del() helpers register nothing for Other,
    // so a path known only through them answers 405. handleRequest() queues such a request with
    // the writes, as it is not a GET.
    default:
        return HttpMethod::Other;
    }
}

static void ecrireReponse(QHttpServerResponder &responder, const Response &response, const QString &requestId)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    if (!response.contentType.isEmpty()) {
        QByteArray type = response.contentType;
        if (type == "application/json")
            type += "; charset=utf-8";
        responder.writeHeader("Content-Type", type);
    }
    // On a connection that stays open, the length tells the client where this answer ends and the
    // next begins. It counts bytes, after any encoding.
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeHeader("X-Request-Id", requestId.toLatin1());
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto &h : response.headers)
        responder.writeHeader(h.first, h.second);
    responder.writeBody(response.body);
}

// Over this, a request is worth a warning of its own: the operator looks for what is slow.
static constexpr qint64 kRequeteLenteMs = 500;

bool VelaroHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Started on arrival, so the logged time includes the wait in a request thread's queue. Shared
    // because the copies of `terminer` outlive this call.
    auto duree = std::make_shared<QElapsedTimer>();
    duree->start();
    Request req;
    req.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    req.method = methodOf(request.method());
    req.query = request.query();
    req.rawBody = request.body();
    req.headers = request.headers();
    req.remote = request.remoteAddress();

    const QString prefix = u"/api/v1"_s;
    const QString fullPath = request.url().path();
    // Encoded, the path cannot break the line; the query, headers and body are never written.
    const QByteArray cheminJournal = request.url().path(QUrl::FullyEncoded).toUtf8();
    // Logs the request, then returns the function that will write its answer. The time stops here,
    // before any wait behind earlier answers of the connection. Everything is captured by value,
    // as this may run on a request thread after handleRequest() has returned.
    const auto terminer = [duree, cheminJournal, methode = req.method, requestId = req.requestId](
                              const Response &response) {
        const qint64 ms = duree->elapsed();
        qCInfo(lcAccess).noquote() << nomMethode(methode) << cheminJournal << response.status << ms << "ms"
                                   << requestId;
        if (ms > kRequeteLenteMs)
            qCWarning(lcAccess).noquote() << "slow request:" << nomMethode(methode) << cheminJournal << ms << "ms"
                                          << requestId;
        return [response, requestId](QHttpServerResponder &responder) {
            ecrireReponse(responder, response, requestId);
        };
    };

    Sorties &sorties = m_sorties[socket];
    // Rank 0 means the connection is new, so the cleanup is connected once per socket. Without it,
    // a later socket at the same address would inherit old ranks.
    if (sorties.prochain == 0)
        connect(socket, &QObject::destroyed, this, [this, socket] { m_sorties.remove(socket); });
    // From here on each path must deliver an answer for this rank, refusals included: if rank 3
    // stayed unanswered, 4 and those after it would never be written.
    const quint64 rang = sorties.prochain++;
    const QPointer<QTcpSocket> suivi(socket);
    // Only mettreAJour() reads through this pointer, after checking that the socket is still
    // connected.
    const QHttpServerRequest *requete = &request;

    if (req.rawBody.size() > tailleMaxCorps(fullPath.toUtf8())) {
        // A chunked body escapes the check on the announced length.
        livrer(suivi, requete, rang, terminer(Router::erreur(corpsTropGrand(fullPath.toUtf8()), req.requestId)));
        return true;
    }
    // The slash is part of the test so that "/api/v10" is refused while "/api/v1/eleves" passes
    // and becomes "/eleves" below.
    if (fullPath != prefix && !fullPath.startsWith(prefix + u'/')) {
        livrer(suivi, requete, rang, terminer(Router::erreur(ApiException::introuvable(), req.requestId)));
        return true;
    }
    req.path = fullPath.mid(prefix.size());
    // Without request threads a streamed body is gathered in memory and sent whole, with its
    // length, like a plain one.
    if (!m_travailleurs) {
        Response response = m_router.dispatch(m_services, req);
        if (response.flux) {
            response.flux(m_services.db, [&](const QByteArray &piece) { response.body += piece; });
            response.flux = nullptr;
        }
        livrer(suivi, requete, rang, terminer(response));
        return true;
    }
    // Read before `req` is moved into the task.
    const bool ecrit = req.method != HttpMethod::Get;
    auto tache = [this, req = std::move(req), terminer, suivi, requete, rang](Services &services) mutable {
        Response response = m_router.dispatch(services, req);
        if (!response.flux) {
            auto ecriture = terminer(response);
            QMetaObject::invokeMethod(
                this, [this, suivi, requete, rang, ecriture = std::move(ecriture)]() mutable {
                    livrer(suivi, requete, rang, std::move(ecriture));
                },
                Qt::QueuedConnection);
            return;
        }
        // The response is moved into diffuser(), so its status is kept for the log line; the
        // writer that terminer() returns is dropped, the body having been sent on already.
        Response journal;
        journal.status = response.status;
        diffuser(services, std::move(response), suivi, requete, rang, req);
        // Logged once the whole body is produced and handed to the connection.
        terminer(journal);
    };
    if (ecrit)
        m_travailleurs->ecrire(std::move(tache));
    else
        m_travailleurs->lire(std::move(tache));
    return true;
}

void VelaroHttpServer::diffuser(Services &services, Response response, const QPointer<QTcpSocket> &socket,
    const QHttpServerRequest *request, quint64 rang, const Request &req)
{
    // Qt runs the queued calls of one thread to one object in the order posted, so the head comes
    // before the pieces and the end after them. The values are copied into the call, which may run
    // after diffuser() has returned.
    const auto poster = [&](std::function<void(Sortie &)> changement) {
        QMetaObject::invokeMethod(
            this, [this, socket, request, rang, changement = std::move(changement)] {
                mettreAJour(socket, request, rang, changement);
            },
            Qt::QueuedConnection);
    };
    Response tete = response;
    tete.flux = nullptr;
    poster([tete, requestId = req.requestId](Sortie &s) {
        s.entete = [tete, requestId](QHttpServerResponder &responder) {
            responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(tete.status));
            responder.writeHeader("Content-Type", tete.contentType == "application/json"
                    ? QByteArray("application/json; charset=utf-8")
                    : tete.contentType);
            // The length is not known before the body is produced, so chunks take the place of
            // Content-Length.
            responder.writeHeader("Transfer-Encoding", "chunked");
            responder.writeHeader("X-Request-Id", requestId.toLatin1());
            responder.writeHeader("Cache-Control", "no-store");
            for (const auto &h : tete.headers)
                responder.writeHeader(h.first, h.second);
            // The empty body only closes the headers; mettreAJour() then writes the pieces,
            // already framed, straight to the socket.
            responder.writeBody(QByteArray());
        };
    });
    // Pieces are gathered up to this size before they go, so that a row is not a chunk of its own.
    constexpr qsizetype kMorceau = 64 * 1024;
    // One HTTP chunk: the size in hexadecimal, then the bytes, so 26 bytes start with "1a". Empty
    // input would give "0\r\n\r\n", the mark that ends the body, which is why an empty buffer is
    // not framed below.
    const auto cadrer = [](const QByteArray &octets) -> QByteArray {
        return QByteArray::number(octets.size(), 16) + "\r\n" + octets + "\r\n";
    };
    QByteArray tampon;
    try {
        response.flux(services.db, [&](const QByteArray &piece) {
            tampon += piece;
            // A piece is never split: 40 KiB followed by 30 KiB leaves as one chunk of 70 KiB.
            if (tampon.size() >= kMorceau) {
                poster([piece = cadrer(tampon)](Sortie &s) { s.pieces.append(piece); });
                tampon.clear();
            }
        });
        QByteArray fin = tampon.isEmpty() ? QByteArray() : cadrer(tampon);
        fin += "0\r\n\r\n";
        poster([fin](Sortie &s) {
            s.pieces.append(fin);
            s.finie = true;
        });
    } catch (const std::exception &e) {
        // The head is gone already: the client sees a body cut short, never a complete wrong one.
        qCWarning(lcServer).noquote() << "request" << req.requestId << nomMethode(req.method) << req.path
                                      << "failed while streaming, " << e.what();
        // What is left in `tampon` is dropped and the closing zero chunk is not sent, which is how
        // the client can tell that the body is incomplete.
        poster([](Sortie &s) {
            s.finie = true;
            s.rompue = true;
        });
    }
}

void VelaroHttpServer::livrer(const QPointer<QTcpSocket> &socket, const QHttpServerRequest *request, quint64 rang,
    std::function<void(QHttpServerResponder &)> ecriture)
{
    // Capturing by reference works because mettreAJour() calls the change before it returns,
    // unlike the changes diffuser() posts. For the same reason livrer() belongs on the main
    // thread.
    mettreAJour(socket, request, rang, [&](Sortie &s) {
        s.entete = std::move(ecriture);
        s.finie = true;
    });
}

void VelaroHttpServer::mettreAJour(const QPointer<QTcpSocket> &socket, const QHttpServerRequest *request,
    quint64 rang, const std::function<void(Sortie &)> &changement)
{
    // A connection closed meanwhile takes its request with it: nothing to answer.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const auto it = m_sorties.find(socket.data());
    if (it == m_sorties.end())
        return;
    changement(it->enCours[rang]);
    // Writes only from the rank whose turn it is. If rank 1 is ready while aEcrire is 0, nothing
    // goes out; once rank 0 is finished, both are written in this loop and aEcrire becomes 2.
    while (!it->enCours.empty() && it->enCours.begin()->first == it->aEcrire) {
        Sortie &s = it->enCours.begin()->second;
        if (!s.entamee) {
            if (!s.entete)
                break;
            QHttpServerResponder responder = makeResponder(*request, socket.data());
            s.entete(responder);
            s.entamee = true;
        }
        for (const QByteArray &piece : std::as_const(s.pieces))
            socket->write(piece);
        s.pieces.clear();
        // A stream still running keeps its turn and holds back later ranks; its next posted change
        // resumes here.
        if (!s.finie)
            break;
        // Copied first, because erasing the entry destroys `s`.
        const bool rompue = s.rompue;
        it->enCours.erase(it->enCours.begin());
        ++it->aEcrire;
        if (rompue) {
            // Qt sends what is already buffered before closing. Later answers of this connection
            // are dropped by the state check above.
            socket->disconnectFromHost();
            break;
        }
    }
}

void VelaroHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Response r
        = Router::erreur(ApiException::introuvable(), QUuid::createUuid().toString(QUuid::WithoutBraces));
    makeResponder(request, socket)
        .write(r.body, "application/json", QHttpServerResponder::StatusCode::NotFound);
}

VelaroServer::VelaroServer(ServerOptions options)
    : m_options(std::move(options))
{ }

// Requests still queued are run first: a closed queue is emptied before its threads end, and they
// use the router and post to m_http meanwhile. Answers posted but not yet handled go away with
// m_http.
VelaroServer::~VelaroServer() = default;

quint16 VelaroServer::start()
{
    try {
        Travailleurs::ouvrir(m_db, m_options.dbPath);
        creerSchema(m_db);
    } catch (const SqliteError &e) {
        throw std::runtime_error((u"Impossible d’ouvrir la base de données «\u202F%1\u202F»\u202F: %2"_s.arg(
                                      m_options.dbPath, QString::fromUtf8(e.what())))
                                     .toStdString());
    }
    ServerConfig config = m_options.config;
    // The server's own files (logos) live beside its database.
    if (config.dossierDonnees.isEmpty() && !m_options.dbPath.startsWith(u':'))
        config.dossierDonnees = QFileInfo(m_options.dbPath).absolutePath();
    // Needs the folder settled above: a database at "/srv/base.db" gives "/srv" unless one is
    // configured, while ":memory:" leaves the setting as it was.
    code_verification::chargerCle(config.dossierDonnees);
    code_verification::synchroniser(m_db);
    m_services = std::make_unique<Services>(Services { m_db, config });
    // An in-memory database exists once per connection: it keeps to the main thread.
    if (!m_options.dbPath.startsWith(u':'))
        m_travailleurs = std::make_unique<Travailleurs>(m_options.dbPath, *m_services,
            m_options.threads > 0 ? m_options.threads : Travailleurs::nombreParDefaut());
    // The request threads may exist by now, but they get their first work from handleRequest(), so
    // these steps have the database to themselves on the server's side.
    if (!m_options.adminEmail.isEmpty())
        creerPremierAdministrateur(
            *m_services, m_options.adminEmail, m_options.etablissementNom, m_options.adminMotDePasse);
    if (m_options.demo)
        seedDemo(*m_services, demoPassword());
    {
        // Writes made while the server was stopped, or by an older version, are caught up first.
        Transaction tx(m_db);
        // Marking and recomputing share one transaction, so a failure between them keeps neither.
        marquerManquants(m_db);
        recalculerTenues(m_db, m_services->aujourdhui());
        tx.commit();
    }
    registerAllRoutes(m_router);
    m_http = std::make_unique<VelaroHttpServer>(m_router, *m_services, m_travailleurs.get());
    auto *tcp = new ServeurTcpGarde(m_http.get());
    // With port 0 in the options the system picks a free one, so the real port is read back from
    // the socket. Here 0 stands for a failed listen, which throws below.
    const quint16 port = tcp->listen(m_options.bind, m_options.port) ? tcp->serverPort() : 0;
    if (port != 0)
        m_http->bind(tcp);
    if (port == 0)
        throw std::runtime_error(u"Impossible d’écouter sur %1:%2."_s.arg(m_options.bind.toString())
                                     .arg(m_options.port)
                                     .toStdString());
    return port;
}

} // namespace velaro::server
