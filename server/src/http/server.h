#pragma once

#include "common/database.h"
#include "http/context.h"
#include "http/router.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QString>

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
    ServerConfig config;
};

// Central list of the route areas: each area registers its own routes here.
void registerAllRoutes(Router &router);

class VelaroHttpServer : public QAbstractHttpServer {
public:
    VelaroHttpServer(const Router &router, Services &services, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    const Router &m_router;
    Services &m_services;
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
};

} // namespace velaro::server
