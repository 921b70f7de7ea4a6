#include "support/banc_utilisateurs.h"

BancUtilisateurs::BancUtilisateurs(QObject *parent)
    : QObject(parent)
    , m_api(std::make_unique<ApiClient>(m_serveur.baseUrl()))
    , m_documents(std::make_unique<PdfDownloadIo>(m_opener, m_dossier.filePath(QStringLiteral("tmp"))))
    , m_repository(std::make_unique<UtilisateursRepository>(*m_api))
    , m_identifiants(std::make_unique<ControleurIdentifiants>(m_pressePapiers, m_liens, *m_documents))
{
    m_utilisateurs = std::make_unique<ControleurUtilisateurs>(
        *m_repository, *m_identifiants,
        [this]() -> std::optional<UserRole> {
            // The role is read again at each call, so a test can change it in QML without
            // rebuilding the controller.
            if (m_role.isEmpty())
                return std::nullopt;
            return userRoleFromWire(m_role);
        },
        [] { return std::optional<QString>(QStringLiteral("Lycée Moderne")); });
    connect(&m_serveur, &ScriptedHttpServer::requestReceived, this, &BancUtilisateurs::requetesChanged);
}

BancUtilisateurs::~BancUtilisateurs() = default;

QString BancUtilisateurs::derniere() const
{
    if (m_serveur.requests().isEmpty())
        return {};
    const ScriptedHttpServer::Request &r = m_serveur.requests().last();
    // A GET on "/api/v1/x" reads "GET /x". The prefix is cut by length, so paths are expected to
    // start with it.
    return QString::fromLatin1(r.method) + u' ' + r.path.mid(QStringLiteral("/api/v1").size());
}

void BancUtilisateurs::repondre(int statut, const QString &corps)
{
    m_serveur.enqueue(ScriptedHttpServer::Answer::text(statut, corps.toUtf8(), "application/json"));
}
