/*
 * Wires the reports and audit controllers to one API client pointed at a local scripted server, so
 * their requests meet answers the test has queued or held. Each request reaching the server is
 * passed on as requetesChanged, which refreshes the counters bound in QML.
 */
#include "support/banc_rapports.h"

BancRapports::BancRapports(QObject *parent)
    : QObject(parent)
    , m_api(std::make_unique<ApiClient>(m_serveur.baseUrl()))
    , m_documents(std::make_unique<PdfDownloadIo>(m_opener, m_dossier.filePath(QStringLiteral("tmp"))))
    , m_rapportsRepository(std::make_unique<RapportsRepository>(*m_api))
    , m_rapports(std::make_unique<ControleurRapports>(*m_rapportsRepository, *m_documents))
    , m_auditRepository(std::make_unique<AuditRepository>(*m_api))
    , m_audit(std::make_unique<ControleurAudit>(*m_auditRepository))
{
    connect(&m_serveur, &ScriptedHttpServer::requestReceived, this, &BancRapports::requetesChanged);
}

BancRapports::~BancRapports() = default;

void BancRapports::retenir()
{
    m_serveur.enqueue(ScriptedHttpServer::Answer::hold());
}

bool BancRapports::liberer()
{
    const bool ok = m_serveur.answerHeld(ScriptedHttpServer::Answer::bytes(200, "a;b\r\n", "text/csv"));
    // Releasing an answer brings in no new request, so the signal is emitted by hand to make QML
    // read retenues again.
    emit requetesChanged();
    return ok;
}

void BancRapports::repondre(int statut, const QString &corps)
{
    m_serveur.enqueue(ScriptedHttpServer::Answer::text(statut, corps.toUtf8(), "application/json"));
}
