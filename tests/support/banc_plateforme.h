#pragma once

#include "core/network/api_client.h"
#include "features/inscription_publique/application/modele_inscription_publique.h"
#include "features/inscription_publique/data/public_inscription_repository.h"
#include "features/plateforme/application/controleur_plateforme.h"
#include "features/plateforme/data/plateforme_repository.h"
#include "support/fake_clock.h"
#include "support/scripted_http_server.h"

#include <QObject>
#include <QString>

#include <memory>

// The platform screen's controller and the public registration's forms against a scripted server,
// for QML tests (VelaroTests' BancPlateforme), on 1 August 2025. Answers are queued from QML; the
// requests received can be read back.
class BancPlateforme : public QObject {
    Q_OBJECT
    Q_PROPERTY(ControleurPlateforme *plateforme READ plateforme CONSTANT)
    Q_PROPERTY(int requetes READ requetes NOTIFY requetesChanged)

public:
    explicit BancPlateforme(QObject *parent = nullptr);
    ~BancPlateforme() override;

    ControleurPlateforme *plateforme() const { return m_plateforme.get(); }
    int requetes() const { return int(m_serveur.requests().size()); }

    // As Etat.inscriptionPublique.creer does, on this bench's server.
    Q_INVOKABLE ModeleInscriptionPublique *creer(QObject *proprietaire);
    // The next answer: a status and a JSON body.
    Q_INVOKABLE void repondre(int statut, const QString &corps);
    // "METHOD /path" of the request at `index`, without "/api/v1".
    Q_INVOKABLE QString requete(int index) const;
    // Its JSON body, as text.
    Q_INVOKABLE QString corps(int index) const;

signals:
    void requetesChanged();

private:
    ScriptedHttpServer m_serveur;
    FakeClock m_horloge;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<PlateformeRepository> m_plateformeRepository;
    std::unique_ptr<ControleurPlateforme> m_plateforme;
    std::unique_ptr<PublicInscriptionRepository> m_inscription;
};
