/*
 * Relays bytes between each client connection and a matching connection to the target, reading
 * only the request line on the way. That line decides, through the filter, whether the answer is
 * passed on or both connections are dropped at its first bytes. The two sockets of a pair share
 * one small state, and closing either side closes the other.
 */
#include "proxy_coupure.h"

#include <QPointer>
#include <QTcpSocket>

#include <memory>

ProxyCoupure::ProxyCoupure(QUrl cible, QObject *parent)
    : QObject(parent)
    , m_cible(std::move(cible))
{
    connect(&m_serveur, &QTcpServer::newConnection, this, &ProxyCoupure::_onNouvelleConnexion);
    m_serveur.listen(QHostAddress::LocalHost, 0);
}

QUrl ProxyCoupure::baseUrl() const
{
    // Scheme, host and path stay the target's, so the target must itself be reached under a host
    // name that leads to this machine.
    QUrl url = m_cible;
    url.setPort(m_serveur.serverPort());
    return url;
}

void ProxyCoupure::_onNouvelleConnexion()
{
    while (QTcpSocket *client = m_serveur.nextPendingConnection()) {
        // The client owns the upstream socket, so deleting the client frees both.
        auto *amont = new QTcpSocket(client);
        // Per connection: the start of the request being read, and whether its answer is to be lost.
        struct Etat {
            bool nouvelleRequete = true;
            QByteArray debut;
            bool couper = false;
            QByteArray enAttente; // client bytes read before the server connection is up
        };
        auto etat = std::make_shared<Etat>();

        connect(client, &QTcpSocket::readyRead, this, [this, client, amont, etat] {
            const QByteArray octets = client->readAll();
            if (etat->nouvelleRequete) {
                // The request line may arrive in pieces: "POS" then "T /x HTTP/1.1\r\n" is judged
                // only once the line end is there, though the bytes are forwarded at once.
                etat->debut += octets;
                const qsizetype finLigne = etat->debut.indexOf("\r\n");
                if (finLigne >= 0) {
                    const QList<QByteArray> ligne = etat->debut.left(finLigne).split(' ');
                    // The verdict is fixed here for the whole request; changing the filter later
                    // affects only the following ones.
                    etat->couper = m_couper && ligne.size() >= 2 && m_couper(ligne.at(0), ligne.at(1));
                    etat->nouvelleRequete = false;
                    etat->debut.clear();
                }
            }
            if (amont->state() == QAbstractSocket::ConnectedState)
                amont->write(octets);
            else
                etat->enAttente += octets;
        });
        connect(amont, &QTcpSocket::connected, this, [amont, etat] {
            amont->write(etat->enAttente);
            etat->enAttente.clear();
        });
        connect(amont, &QTcpSocket::readyRead, this, [this, client, amont, etat] {
            if (etat->couper) {
                amont->abort();
                client->abort();
                // Deletion is deferred because this handler runs inside a signal of the client's
                // own child.
                client->deleteLater();
                ++m_coupees;
                emit reponseCoupee();
                return;
            }
            // The answer passes; the next bytes from the client start a new request.
            etat->nouvelleRequete = true;
            client->write(amont->readAll());
        });
        const auto fermer = [client] {
            if (client->state() != QAbstractSocket::UnconnectedState)
                client->disconnectFromHost();
        };
        connect(amont, &QTcpSocket::disconnected, client, fermer);
        connect(client, &QTcpSocket::disconnected, client, [client, amont] {
            amont->abort();
            client->deleteLater();
        });
        amont->connectToHost(m_cible.host(), quint16(m_cible.port()));
    }
}
