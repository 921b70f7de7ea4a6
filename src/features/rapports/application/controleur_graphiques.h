#pragma once

#include "features/rapports/application/modele_graphique.h"
#include "features/rapports/domain/graphiques.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ControleurRapports;
class EtatSession;
class PdfDownloadIo;
class RapportsRepository;

// The charts (Etat.graphiques): the dashboard's year (collections against what falls due by month,
// recovery by class) and the reports' period (collections by mode and by cashier, for the period
// chosen on the reports screen, reloaded when it changes). Each chart's CSV is handed over as the
// reports' exports are. An answer overtaken by a newer request is dropped.
class ControleurGraphiques : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(ModeleGraphique *mensuel READ mensuel CONSTANT)
    Q_PROPERTY(ModeleGraphique *classes READ classes CONSTANT)
    Q_PROPERTY(ModeleGraphique *modes READ modes CONSTANT)
    Q_PROPERTY(ModeleGraphique *caissiers READ caissiers CONSTANT)
    Q_PROPERTY(bool chargementAnnee READ chargementAnnee NOTIFY etatChanged)
    Q_PROPERTY(QString erreurAnnee READ erreurAnnee NOTIFY etatChanged)
    Q_PROPERTY(bool chargementEncaissements READ chargementEncaissements NOTIFY etatChanged)
    Q_PROPERTY(QString erreurEncaissements READ erreurEncaissements NOTIFY etatChanged)

public:
    ControleurGraphiques(RapportsRepository &rapports, PdfDownloadIo &documents, const EtatSession &session,
        ControleurRapports &controleurRapports, QObject *parent = nullptr);

    ModeleGraphique *mensuel() { return &m_mensuel; }
    ModeleGraphique *classes() { return &m_classes; }
    ModeleGraphique *modes() { return &m_modes; }
    ModeleGraphique *caissiers() { return &m_caissiers; }
    bool chargementAnnee() const { return m_chargementAnnee; }
    QString erreurAnnee() const { return m_erreurAnnee; }
    bool chargementEncaissements() const { return m_chargementEncaissements; }
    QString erreurEncaissements() const { return m_erreurEncaissements; }

    // Fetch the figures again; the charts keep what they show until the answer comes.
    Q_INVOKABLE void chargerAnnee();
    Q_INVOKABLE void chargerEncaissements();
    QCoro::Task<> chargerAnneeTache();
    QCoro::Task<> chargerEncaissementsTache();

    // Hands the chart's table over as CSV, then rappel(null, path) or rappel(error) as
    // velaro::lancerPourQml says; the message to show once done is messagePret(nomFichier).
    Q_INVOKABLE void exporter(ModeleGraphique *modele, const QJSValue &rappel);
    QString exporterTache(const ModeleGraphique &modele);
    Q_INVOKABLE QString messagePret(const QString &nomFichier) const;

signals:
    void etatChanged();

private:
    void _montrerAnnee();
    void _montrerEncaissements();

    RapportsRepository &m_rapports;
    PdfDownloadIo &m_documents;
    const EtatSession &m_session;
    ControleurRapports &m_controleurRapports;
    ModeleGraphique m_mensuel, m_classes, m_modes, m_caissiers;
    std::optional<FiguresAnnee> m_annee;
    std::optional<FiguresEncaissements> m_encaissements;
    bool m_encaissementsDemandes = false;
    bool m_chargementAnnee = false, m_chargementEncaissements = false;
    QString m_erreurAnnee, m_erreurEncaissements;
    quint64 m_generationAnnee = 0, m_generationEncaissements = 0;
};
