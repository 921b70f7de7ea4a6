#pragma once

#include "features/plateforme/domain/etablissement_plateforme.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class Clock;
class ModeleAbonnement;
class ModeleNouvelleEcole;
class PlateformeRepository;

// One establishment card of the platform screen.
class CartePlateforme {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString nom MEMBER nom)
    Q_PROPERTY(QString sousTitre MEMBER sousTitre)
    Q_PROPERTY(bool actif MEMBER actif)
    // "Suspendre" for an active establishment, "Réactiver" otherwise.
    Q_PROPERTY(QString libelleBascule MEMBER libelleBascule)
    // "Suspendre <nom> ?": suspending locks a whole school out, so it is asked first.
    Q_PROPERTY(QString questionSuspension MEMBER questionSuspension)

public:
    QString id;
    QString nom;
    QString sousTitre;
    bool actif = true;
    QString libelleBascule;
    QString questionSuspension;

    static CartePlateforme depuis(const EtablissementPlateforme &e);
};

// The platform screen's state (Etat.plateforme), for the super administrator: every establishment,
// loading and the load error, the actions on one establishment and the models of the wizard and
// the subscription dialog. Loading ends on every path.
class ControleurPlateforme : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("features/plateforme/application/modele_abonnement.h")
    Q_MOC_INCLUDE("features/plateforme/application/modele_nouvelle_ecole.h")
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool chargement READ chargement NOTIFY changed)
    Q_PROPERTY(QString erreur READ erreur NOTIFY changed)
    Q_PROPERTY(QVariantList cartes READ cartes NOTIFY changed)
    // Loaded, without error, and no establishment.
    Q_PROPERTY(bool vide READ vide NOTIFY changed)

public:
    ControleurPlateforme(PlateformeRepository &plateforme, const Clock &clock, QObject *parent = nullptr);

    bool chargement() const { return m_chargement; }
    QString erreur() const { return m_erreur; }
    QVariantList cartes() const;
    bool vide() const { return !m_chargement && m_erreur.isEmpty() && m_liste.isEmpty(); }
    const QList<EtablissementPlateforme> &liste() const { return m_liste; }

    // Loads the list again; an answer to an earlier call that comes later is dropped.
    Q_INVOKABLE void charger();
    QCoro::Task<> chargerTache();

    // Suspends the establishment when it is active, reactivates it otherwise, then reloads the list.
    // rappel(erreur) as velaro::lancerPourQml gives it.
    Q_INVOKABLE void basculerActif(const QString &id, const QJSValue &rappel = QJSValue());
    QCoro::Task<> basculerActifTache(QString id);

    // Child of `proprietaire` (the screen), so that it lives as long as the screen and no garbage
    // collection takes it while a dialog shows it. The wizard's year is proposed from today's date;
    // the list is not reloaded by it (the screen does so once it showed the result).
    Q_INVOKABLE ModeleNouvelleEcole *creerAssistant(QObject *proprietaire);
    // nullptr for an id not in the list. Saving reloads the list.
    Q_INVOKABLE ModeleAbonnement *creerAbonnement(const QString &id, QObject *proprietaire);

signals:
    void changed();

private:
    PlateformeRepository &m_plateforme;
    const Clock &m_clock;
    bool m_chargement = true;
    QString m_erreur;
    QList<EtablissementPlateforme> m_liste;
    quint64 m_generation = 0;
};
