#include "http/server.h"

#include "audit/audit_logs.h"
#include "auth/auth.h"
#include "auth/bootstrap.h"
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
#include "store/schema.h"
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

static Response health(RequestContext &)
{
    return Response::json(QJsonObject { { u"status"_s, u"ok"_s } });
}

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

VelaroHttpServer::VelaroHttpServer(const Router &router, Services &services, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_router(router)
    , m_services(services)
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
    default:
        return HttpMethod::Other;
    }
}

bool VelaroHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QElapsedTimer duree;
    duree.start();
    Request req;
    req.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    req.method = methodOf(request.method());
    req.query = request.query();
    req.rawBody = request.body();
    req.headers = request.headers();
    req.remote = request.remoteAddress();

    const QString prefix = u"/api/v1"_s;
    const QString fullPath = request.url().path();
    Response response;
    if (req.rawBody.size() > tailleMaxCorps(fullPath.toUtf8())) {
        // A chunked body escapes the check on the announced length.
        response = Router::erreur(corpsTropGrand(fullPath.toUtf8()), req.requestId);
    } else if (fullPath == prefix || fullPath.startsWith(prefix + u'/')) {
        req.path = fullPath.mid(prefix.size());
        response = m_router.dispatch(m_services, req);
    } else {
        response = Router::erreur(ApiException::introuvable(), req.requestId);
    }

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    if (!response.contentType.isEmpty()) {
        QByteArray type = response.contentType;
        if (type == "application/json")
            type += "; charset=utf-8";
        responder.writeHeader("Content-Type", type);
    }
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeHeader("X-Request-Id", req.requestId.toLatin1());
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto &h : response.headers)
        responder.writeHeader(h.first, h.second);
    responder.writeBody(response.body);
    // Encoded, the path cannot break the line; the query, headers and body are never written.
    qCInfo(lcAccess).noquote() << nomMethode(req.method) << request.url().path(QUrl::FullyEncoded)
                               << response.status << duree.elapsed() << "ms" << req.requestId;
    return true;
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

VelaroServer::~VelaroServer() = default;

quint16 VelaroServer::start()
{
    try {
        m_db.open(m_options.dbPath);
        // Payments are money: a committed transaction must survive a power cut (FULL, not NORMAL).
        m_db.execScript("PRAGMA busy_timeout = 5000; PRAGMA foreign_keys = ON; "
                        "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
        creerSchema(m_db);
    } catch (const SqliteError &e) {
        throw std::runtime_error((u"Impossible d’ouvrir la base de données « %1 » : %2"_s.arg(
                                      m_options.dbPath, QString::fromUtf8(e.what())))
                                     .toStdString());
    }
    ServerConfig config = m_options.config;
    // The server's own files (logos) live beside its database.
    if (config.dossierDonnees.isEmpty() && !m_options.dbPath.startsWith(u':'))
        config.dossierDonnees = QFileInfo(m_options.dbPath).absolutePath();
    m_services = std::make_unique<Services>(Services { m_db, config });
    if (!m_options.adminEmail.isEmpty())
        creerPremierAdministrateur(
            *m_services, m_options.adminEmail, m_options.etablissementNom, m_options.adminMotDePasse);
    if (m_options.demo)
        seedDemo(*m_services, demoPassword());
    registerAllRoutes(m_router);
    m_http = std::make_unique<VelaroHttpServer>(m_router, *m_services);
    auto *tcp = new ServeurTcpGarde(m_http.get());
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
