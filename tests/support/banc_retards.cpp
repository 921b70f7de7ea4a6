/*
 * Stands the arrears controller on the repository fixture: two classes go into its local store,
 * then the repositories and the controller are built over its client and facade. The test queues
 * answers and reads back the query of a request by its index.
 */
#include "support/banc_retards.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

BancRetards::BancRetards(QObject *parent)
    : QObject(parent)
{
    ouvrirFixture();
    m_db->upsertRows(u"classes"_s,
        { QJsonObject { { u"id"_s, u"c1"_s }, { u"annee_id"_s, u"a1"_s }, { u"nom"_s, u"CM1"_s } },
            QJsonObject { { u"id"_s, u"c2"_s }, { u"annee_id"_s, u"a1"_s }, { u"nom"_s, u"6e A"_s } } });
    m_documents = std::make_unique<PdfDownloadIo>(m_opener, m_dir.filePath(u"tmp"_s));
    m_dashboard = std::make_unique<DashboardRepository>(*m_api);
    m_classes = std::make_unique<ClassesRepository>(*m_api, *m_facade, m_clock, compteurMutations());
    m_rapports = std::make_unique<RapportsRepository>(*m_api);
    m_retards = std::make_unique<ControleurRetards>(
        *m_dashboard, *m_classes, *m_rapports, m_etat, *m_documents, m_clock);
    connect(m_server.get(), &ScriptedHttpServer::requestReceived, this, &BancRetards::requetesChanged);
}

BancRetards::~BancRetards()
{
    // The controller is built on the classes repository, and that one on the fixture's client and
    // facade, so they go in this order before the fixture closes.
    m_retards.reset();
    m_classes.reset();
    fermerFixture();
}

void BancRetards::repondre(int statut, const QString &corps)
{
    m_server->enqueue(ScriptedHttpServer::Answer::text(statut, corps.toUtf8(), "application/json"));
}

QString BancRetards::requete(int index) const
{
    const auto &r = m_server->requests();
    // An index out of range gives an empty string, as does a request without a query.
    return index >= 0 && index < r.size() ? r.at(index).query.toString() : QString();
}
