#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace velaro::server {

// Reads the bytes of one connection ahead of Qt's HTTP parser (it is connected first) and
// follows the requests' framing: a request whose Content-Length exceeds the limit of its target
// (tailleMaxCorps) is answered 413 from its headers alone, its body drained and dropped, and the
// connection closed; Qt's parser never buffers it. A chunked body is left to the check after parsing.
class GardeTaille : public QObject {
public:
    explicit GardeTaille(QTcpSocket *socket);

private:
    void lire();
    void refuser();
    void vider();

    QTcpSocket *m_socket;
    QByteArray m_cible; // the target of the request refused
    QByteArray m_tete; // the request head being received
    qint64 m_resteCorps = 0; // body bytes of the current request still to come
    qint64 m_aJeter = 0; // body bytes of a refused request still to drop
    bool m_suivi = true;
};

// A QTcpServer whose sockets each get a GardeTaille before the HTTP server sees them.
class ServeurTcpGarde : public QTcpServer {
public:
    explicit ServeurTcpGarde(QObject *parent = nullptr)
        : QTcpServer(parent)
    { }

protected:
    void incomingConnection(qintptr descripteur) override;
};

} // namespace velaro::server
