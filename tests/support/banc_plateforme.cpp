/*
 * Runs the platform controller and the registration forms over one HTTP client and one scripted
 * server, so their requests share a single queue of answers and a single numbered list.
 */
#include "support/banc_plateforme.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>

BancPlateforme::BancPlateforme(QObject *parent)
    : QObject(parent)
    , m_horloge(QDateTime(QDate(2025, 8, 1), QTime(9, 0)))
    , m_api(std::make_unique<ApiClient>(m_serveur.baseUrl()))
    , m_plateformeRepository(std::make_unique<PlateformeRepository>(*m_api))
    , m_plateforme(std::make_unique<ControleurPlateforme>(*m_plateformeRepository, m_horloge))
    , m_inscription(std::make_unique<PublicInscriptionRepository>(*m_api))
{
    connect(&m_serveur, &ScriptedHttpServer::requestReceived, this, &BancPlateforme::requetesChanged);
}

BancPlateforme::~BancPlateforme() = default;

ModeleInscriptionPublique *BancPlateforme::creer(QObject *proprietaire)
{
    auto *modele = new ModeleInscriptionPublique(*m_inscription, m_horloge.now().date(), proprietaire);
    // Lets the QML engine delete the form once no script refers to it, provided it has no QObject
    // parent.
    QJSEngine::setObjectOwnership(modele, QJSEngine::JavaScriptOwnership);
    return modele;
}

void BancPlateforme::repondre(int statut, const QString &corps)
{
    const QJsonDocument doc = QJsonDocument::fromJson(corps.toUtf8());
    // Text that does not parse is sent as an empty object.
    m_serveur.enqueue(ScriptedHttpServer::Answer::json(
        statut, doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object())));
}

QString BancPlateforme::requete(int index) const
{
    if (index < 0 || index >= m_serveur.requests().size())
        return {};
    const auto &r = m_serveur.requests().at(index);
    // Cuts the prefix by its length: GET on /api/v1/ecoles reads "GET /ecoles".
    return QString::fromLatin1(r.method) + u' ' + r.path.mid(QStringLiteral("/api/v1").size());
}

QString BancPlateforme::corps(int index) const
{
    // An index outside the list gives an empty string, as in requete.
    if (index < 0 || index >= m_serveur.requests().size())
        return {};
    return QString::fromUtf8(m_serveur.requests().at(index).body);
}
