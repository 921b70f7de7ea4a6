#pragma once

#include "core/utils/pdf_download_io.h"
#include "features/auth/application/etat_session.h"
#include "features/classes/data/classes_repository.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/rapports/data/rapports_repository.h"
#include "features/retards/application/controleur_retards.h"
#include "support/fake_clock.h"
#include "support/recording_document_opener.h"
#include "support/repository_fixture.h"

#include <QObject>

#include <memory>

// The arrears screen's controller for QML tests (VelaroTests' BancRetards): its pages come from a
// scripted server (answers queued from QML), its classes from a local store holding CM1 and 6e A.
class BancRetards : public QObject, private RepositoryFixture {
    Q_OBJECT
    Q_PROPERTY(ControleurRetards *retards READ retards CONSTANT)
    Q_PROPERTY(int requetes READ requetes NOTIFY requetesChanged)

public:
    explicit BancRetards(QObject *parent = nullptr);
    ~BancRetards() override;

    ControleurRetards *retards() const { return m_retards.get(); }
    int requetes() const { return int(m_server->requests().size()); }

    // The next answer: a status and a JSON body as text.
    Q_INVOKABLE void repondre(int statut, const QString &corps);
    // The query of the request at `index` as "key=value&…".
    Q_INVOKABLE QString requete(int index) const;

signals:
    void requetesChanged();

private:
    FakeClock m_clock;
    RecordingDocumentOpener m_opener;
    EtatSession m_etat;
    std::unique_ptr<PdfDownloadIo> m_documents;
    std::unique_ptr<DashboardRepository> m_dashboard;
    std::unique_ptr<ClassesRepository> m_classes;
    std::unique_ptr<RapportsRepository> m_rapports;
    std::unique_ptr<ControleurRetards> m_retards;
};
