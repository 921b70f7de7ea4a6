#pragma once

#include "core/offline/connectivity.h"

// A connectivity set by the test; reports a change through onlineChanged like the platform's.
class FakeConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit FakeConnectivity(bool online = true, QObject *parent = nullptr)
        : Connectivity(parent)
        , m_online(online)
    { }
    bool isOnline() const override { return m_online; }
    void setOnline(bool online)
    {
        if (online == m_online)
            return;
        m_online = online;
        emit onlineChanged(online);
    }

private:
    bool m_online;
};
