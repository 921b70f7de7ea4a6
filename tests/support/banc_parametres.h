#pragma once

#include "core/network/api_client.h"
#include "features/parametres/application/controleur_parametres.h"
#include "features/parametres/data/etablissement_repository.h"
#include "support/scripted_http_server.h"

#include <QObject>

#include <memory>

// The settings screen's model against a scripted server, for QML tests (VelaroTests'
// BancParametres): answers are queued from QML.
class BancParametres : public QObject {
    Q_OBJECT
    Q_PROPERTY(ControleurParametres *parametres READ parametres CONSTANT)
    Q_PROPERTY(int requetes READ requetes NOTIFY requetesChanged)

public:
    explicit BancParametres(QObject *parent = nullptr);
    ~BancParametres() override;

    ControleurParametres *parametres() const { return m_parametres.get(); }
    int requetes() const { return int(m_serveur.requests().size()); }

    // The next answer: a status and a JSON body as text.
    Q_INVOKABLE void repondre(int statut, const QString &corps);

signals:
    void requetesChanged();

private:
    ScriptedHttpServer m_serveur;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<EtablissementRepository> m_repository;
    std::unique_ptr<ControleurParametres> m_parametres;
};
