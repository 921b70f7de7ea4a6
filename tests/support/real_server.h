#pragma once

#include <QStringList>
#include <QUrl>

#include <memory>

namespace harness {
class TestServer;
}

// velaro-server on 127.0.0.1, port chosen by the system, fresh database, demo school (demo
// password "velaro-demo"), started by the server tests' own launcher. Stopped when destroyed.
class RealServer {
public:
    RealServer();
    RealServer(const RealServer &) = delete;
    RealServer &operator=(const RealServer &) = delete;
    ~RealServer();

    // Starts the server and waits, with a bound, for the line that gives its address.
    bool start();
    QUrl baseUrl() const { return m_base; }

    // Appended to the server's arguments (e.g. "--today", "2026-12-15"), set before start().
    QStringList argumentsEnPlus;

private:
    std::unique_ptr<harness::TestServer> m_serveur;
    QUrl m_base;
};
