#include "http/garde_taille.h"

#include "http/http.h"
#include "http/router.h"

#include <QTcpSocket>
#include <QUuid>

#include <algorithm>

namespace velaro::server {

namespace {

// Heads larger than this are Qt's parser's business (it refuses them itself).
constexpr qsizetype kTeteMax = 64 * 1024;
// A refused body is drained so that the client reads the answer instead of a reset; past this
// size it is not worth reading, and the connection is cut.
constexpr qint64 kVidageMax = 16 * 1024 * 1024;

// -1 when absent or unreadable; the value of Content-Length otherwise. sansLongueur is set
// when the framing cannot be followed (chunked).
qint64 longueurAnnoncee(const QByteArray &tete, bool &sansLongueur)
{
    qint64 longueur = -1;
    for (const QByteArray &ligne : tete.split('\n')) {
        const qsizetype deuxPoints = ligne.indexOf(':');
        if (deuxPoints <= 0)
            continue;
        const QByteArray nom = ligne.left(deuxPoints).trimmed().toLower();
        const QByteArray valeur = ligne.mid(deuxPoints + 1).trimmed();
        if (nom == "content-length") {
            bool ok = false;
            const qint64 n = valeur.toLongLong(&ok);
            longueur = ok && n >= 0 ? n : -1;
            if (!ok)
                sansLongueur = true;
        } else if (nom == "transfer-encoding") {
            sansLongueur = true;
        }
    }
    return longueur;
}

// "POST /api/v1/x?y HTTP/1.1": the target, or nothing when the line is not a request line.
QByteArray cibleRequete(const QByteArray &tete)
{
    const qsizetype finLigne = tete.indexOf("\r\n");
    const QList<QByteArray> mots = tete.left(finLigne < 0 ? tete.size() : finLigne).split(' ');
    return mots.size() == 3 ? mots.at(1) : QByteArray();
}

} // namespace

GardeTaille::GardeTaille(QTcpSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    connect(socket, &QTcpSocket::readyRead, this, &GardeTaille::lire);
}

void GardeTaille::lire()
{
    if (m_aJeter > 0) {
        vider();
        return;
    }
    if (!m_suivi)
        return;
    const QByteArray nouveau = m_socket->peek(m_socket->bytesAvailable());
    qsizetype i = 0;
    while (i < nouveau.size()) {
        if (m_resteCorps > 0) {
            const qint64 n = std::min<qint64>(m_resteCorps, nouveau.size() - i);
            m_resteCorps -= n;
            i += n;
            continue;
        }
        const qsizetype avant = m_tete.size();
        m_tete += nouveau.mid(i);
        const qsizetype fin = m_tete.indexOf("\r\n\r\n");
        if (fin < 0) {
            if (m_tete.size() > kTeteMax)
                m_suivi = false;
            return;
        }
        i += fin + 4 - avant;
        bool sansLongueur = false;
        const qint64 longueur = longueurAnnoncee(m_tete.left(fin), sansLongueur);
        const QByteArray cible = cibleRequete(m_tete);
        m_tete.clear();
        if (sansLongueur) {
            m_suivi = false;
            return;
        }
        if (longueur > tailleMaxCorps(cible)) {
            m_cible = cible;
            m_aJeter = longueur - (nouveau.size() - i);
            refuser();
            return;
        }
        m_resteCorps = std::max<qint64>(longueur, 0);
    }
}

void GardeTaille::refuser()
{
    // From here on this connection is ours alone: Qt's parser stops reading it.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    connect(m_socket, &QTcpSocket::readyRead, this, &GardeTaille::lire);
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    m_socket->readAll();

    const Response r
        = Router::erreur(corpsTropGrand(m_cible), QUuid::createUuid().toString(QUuid::WithoutBraces));
    QByteArray sortie = "HTTP/1.1 413 Payload Too Large\r\n"
                        "Content-Type: application/json; charset=utf-8\r\n"
                        "Cache-Control: no-store\r\n"
                        "Connection: close\r\n"
                        "Content-Length: ";
    sortie += QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body;
    m_socket->write(sortie);
    if (m_aJeter <= 0 || m_aJeter > kVidageMax) {
        m_aJeter = 0;
        m_socket->disconnectFromHost();
    }
}

void GardeTaille::vider()
{
    m_aJeter -= m_socket->read(std::min<qint64>(m_aJeter, m_socket->bytesAvailable())).size();
    if (m_aJeter <= 0)
        m_socket->disconnectFromHost();
}

void ServeurTcpGarde::incomingConnection(qintptr descripteur)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descripteur)) {
        delete socket;
        return;
    }
    new GardeTaille(socket);
    addPendingConnection(socket);
}

} // namespace velaro::server
