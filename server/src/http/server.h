#pragma once

#include "common/database.h"
#include "http/context.h"
#include "http/router.h"
#include "http/travailleurs.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace velaro::server {

struct ServerOptions {
    quint16 port = 8080;
    QString dbPath;
    bool demo = false;
    // First administrator and establishment to create at start (empty: none).
    QString adminEmail;
    QString etablissementNom;
    QString adminMotDePasse;
    QHostAddress bind = QHostAddress::LocalHost;
    // Threads for reads (writes have one of their own); 0: Travailleurs::nombreParDefaut().
    int threads = 0;
    ServerConfig config;
};

// Central list of the route areas: each area registers its own routes here.
void registerAllRoutes(Router &router);

// Parses on the main thread, runs each request on a request thread (`travailleurs`; none: here, on
// `services`) and writes the answers back on the main thread, in the order each connection asked.
class VelaroHttpServer : public QAbstractHttpServer {
public:
    VelaroHttpServer(const Router &router, Services &services, Travailleurs *travailleurs, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    // One answer of a connection: its head (with the whole body when it is not streamed), then the
    // pieces of a streamed body as they come.
    struct Sortie {
        std::function<void(QHttpServerResponder &)> entete;
        QList<QByteArray> pieces;
        bool entamee = false;
        bool finie = false;
        bool rompue = false; // the body broke off: the connection is closed
    };
    // The answers of one connection not written yet, by their rank in its requests.
    struct Sorties {
        quint64 prochain = 0;
        quint64 aEcrire = 0;
        std::map<quint64, Sortie> enCours;
    };
    // Main thread: changes the answer of rank `rang` and writes whatever can be written, in order.
    void mettreAJour(const QPointer<QTcpSocket> &socket, const QHttpServerRequest *request, quint64 rang,
        const std::function<void(Sortie &)> &changement);
    void livrer(const QPointer<QTcpSocket> &socket, const QHttpServerRequest *request, quint64 rang,
        std::function<void(QHttpServerResponder &)> ecriture);
    // On the request's thread: runs a streamed body and sends it on, piece by piece, chunked.
    void diffuser(Services &services, Response response, const QPointer<QTcpSocket> &socket,
        const QHttpServerRequest *request, quint64 rang, const Request &req);

    const Router &m_router;
    Services &m_services;
    Travailleurs *m_travailleurs;
    QHash<QTcpSocket *, Sorties> m_sorties;
};

class VelaroServer {
public:
    explicit VelaroServer(ServerOptions options);
    ~VelaroServer();
    // Opens the database, creates the schema, seeds the demo when asked and listens.
    // Returns the port listened on; throws std::runtime_error with a French message.
    quint16 start();
    Services &services() { return *m_services; }

private:
    ServerOptions m_options;
    Database m_db;
    std::unique_ptr<Services> m_services;
    Router m_router;
    std::unique_ptr<VelaroHttpServer> m_http;
    // Last, so that its threads finish before the rest goes.
    std::unique_ptr<Travailleurs> m_travailleurs;
};

} // namespace velaro::server
