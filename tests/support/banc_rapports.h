#pragma once

#include "core/network/api_client.h"
#include "core/utils/pdf_download_io.h"
#include "features/audit/application/controleur_audit.h"
#include "features/audit/data/audit_repository.h"
#include "features/rapports/application/controleur_rapports.h"
#include "features/rapports/data/rapports_repository.h"
#include "support/recording_document_opener.h"
#include "support/scripted_http_server.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

// The reports and audit screens' controllers against a scripted server, for QML tests (VelaroTests'
// BancRapports): answers are queued from QML, exports can be held until the test releases them.
class BancRapports : public QObject {
    Q_OBJECT
    Q_PROPERTY(ControleurRapports *rapports READ rapports CONSTANT)
    Q_PROPERTY(ControleurAudit *audit READ audit CONSTANT)
    Q_PROPERTY(int requetes READ requetes NOTIFY requetesChanged)
    Q_PROPERTY(int retenues READ retenues NOTIFY requetesChanged)
    Q_PROPERTY(int ouverts READ ouverts NOTIFY requetesChanged)

public:
    explicit BancRapports(QObject *parent = nullptr);
    ~BancRapports() override;

    ControleurRapports *rapports() const { return m_rapports.get(); }
    ControleurAudit *audit() const { return m_audit.get(); }
    int requetes() const { return int(m_serveur.requests().size()); }
    int retenues() const { return int(m_serveur.heldCount()); }
    int ouverts() const { return int(m_opener.chemins.size()); }

    // The next request is held until liberer().
    Q_INVOKABLE void retenir();
    // Answers the held request with a CSV body.
    Q_INVOKABLE bool liberer();
    // The next answer: a status and a body as text (JSON unless the status says otherwise).
    Q_INVOKABLE void repondre(int statut, const QString &corps);

signals:
    void requetesChanged();

private:
    QTemporaryDir m_dossier;
    ScriptedHttpServer m_serveur;
    RecordingDocumentOpener m_opener;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<PdfDownloadIo> m_documents;
    std::unique_ptr<RapportsRepository> m_rapportsRepository;
    std::unique_ptr<ControleurRapports> m_rapports;
    std::unique_ptr<AuditRepository> m_auditRepository;
    std::unique_ptr<ControleurAudit> m_audit;
};
