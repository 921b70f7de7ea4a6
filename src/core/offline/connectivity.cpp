/*
 * Seeds an online flag from Qt's shared QNetworkInformation instance, then keeps it current from
 * that object's signal.
 */
#include "core/offline/connectivity.h"

#include <QNetworkInformation>

static bool reachable(QNetworkInformation::Reachability reachability)
{
    // Unknown, Local and Site count as online too.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

NetworkInformationConnectivity::NetworkInformationConnectivity(QObject *parent)
    : Connectivity(parent)
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    auto *info = QNetworkInformation::instance();
    if (!info)
        return;
    m_online = reachable(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this,
        [this](QNetworkInformation::Reachability reachability) {
            const bool online = reachable(reachability);
            // Several reachabilities map to one flag value: a move from Site to Online changes
            // nothing here, so no signal goes out.
            if (online == m_online)
                return;
            m_online = online;
            emit onlineChanged(online);
        });
}

bool NetworkInformationConnectivity::isOnline() const
{
    return m_online;
}
