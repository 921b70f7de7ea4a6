#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

// A TCP proxy on 127.0.0.1 (port 0) in front of an HTTP server, to lose answers on purpose: a request
// chosen by `couper` is forwarded whole to the server, which handles it, but the client's connection
// is closed as soon as the answer starts, so the client never reads it. Every other request passes.
// Assumes one request at a time per connection (no pipelining), as QNetworkAccessManager sends them.
// Qt may send a request whose connection closed early once more: the server can then see it twice,
// which is exactly what an idempotent operation has to survive.
class ProxyCoupure : public QObject {
    Q_OBJECT

public:
    // methode and chemin as on the request line ("POST", "/api/v1/paiements?x=1").
    using Filtre = std::function<bool(const QByteArray &methode, const QByteArray &chemin)>;

    explicit ProxyCoupure(QUrl cible, QObject *parent = nullptr);

    // The target's URL with the proxy's port in place of the target's.
    QUrl baseUrl() const;
    // No filter (the default) lets everything through.
    void setCouper(Filtre couper) { m_couper = std::move(couper); }
    int reponsesCoupees() const { return m_coupees; }

signals:
    void reponseCoupee();

private:
    void _onNouvelleConnexion();

    QUrl m_cible;
    QTcpServer m_serveur;
    Filtre m_couper;
    int m_coupees = 0;
};
