/*
 * Joins the settings controller, its repository and an HTTP client to a local scripted server.
 */
#include "support/banc_parametres.h"

// The server is declared first because the client needs its address.
BancParametres::BancParametres(QObject *parent)
    : QObject(parent)
    , m_api(std::make_unique<ApiClient>(m_serveur.baseUrl()))
    , m_repository(std::make_unique<EtablissementRepository>(*m_api))
    , m_parametres(std::make_unique<ControleurParametres>(*m_repository, m_api->baseUrl().toString()))
{
    connect(&m_serveur, &ScriptedHttpServer::requestReceived, this, &BancParametres::requetesChanged);
}

BancParametres::~BancParametres() = default;

void BancParametres::repondre(int statut, const QString &corps)
{
    // The body is sent unparsed, so even malformed JSON can be queued.
    m_serveur.enqueue(ScriptedHttpServer::Answer::text(statut, corps.toUtf8(), "application/json"));
}
