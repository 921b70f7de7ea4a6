#include "support/real_server.h"

#include "server_harness.h"

using namespace Qt::StringLiterals;

RealServer::RealServer() = default;
RealServer::~RealServer() = default;

bool RealServer::start()
{
    m_serveur = std::make_unique<harness::TestServer>(QStringList { u"--demo"_s } + argumentsEnPlus);
    // The client's tests sign in with the password the demo documents.
    m_serveur->setEnv(u"VELARO_DEMO_PASSWORD"_s, u"velaro-demo"_s);
    if (!m_serveur->start())
        return false;
    m_base = QUrl(m_serveur->baseUrl());
    return true;
}
