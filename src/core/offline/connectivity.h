#pragma once

#include <QObject>

// Whether the device has a network connection, and when that changes.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isOnline() const = 0;

signals:
    void onlineChanged(bool online);
};

// The platform's view through QNetworkInformation. Without a backend, or while
// the backend does not know yet, the device counts as online: the repositories
// still fall back on the local store when a request fails.
class NetworkInformationConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit NetworkInformationConnectivity(QObject *parent = nullptr);
    bool isOnline() const override;

private:
    bool m_online = true;
};
