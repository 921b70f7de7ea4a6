#pragma once

#include "features/plateforme/domain/etablissement_plateforme.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class PlateformeRepository;

// The subscription dialog of one establishment: a plan and a status by their labels. Only
// "Enregistrer" sends; a plan or status the lists do not know starts unchosen and must be picked,
// so that nothing is changed behind the user's back.
class ModeleAbonnement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by Etat.plateforme.creerAbonnement")

    Q_PROPERTY(QString titre READ titre CONSTANT)
    Q_PROPERTY(QStringList libellesPlans READ libellesPlans CONSTANT)
    Q_PROPERTY(QStringList libellesStatuts READ libellesStatuts CONSTANT)
    // Positions in the lists; -1 for none.
    Q_PROPERTY(int plan READ plan WRITE setPlan NOTIFY saisieChanged)
    Q_PROPERTY(int statut READ statut WRITE setStatut NOTIFY saisieChanged)
    Q_PROPERTY(bool peutEnregistrer READ peutEnregistrer NOTIFY saisieChanged)
    Q_PROPERTY(bool occupe READ occupe NOTIFY occupeChanged)
    Q_PROPERTY(QString erreur READ erreur NOTIFY erreurChanged)

public:
    ModeleAbonnement(PlateformeRepository &plateforme, EtablissementPlateforme etablissement,
        QObject *parent = nullptr);

    QString titre() const;
    QStringList libellesPlans() const;
    QStringList libellesStatuts() const;
    int plan() const { return m_plan; }
    void setPlan(int index);
    int statut() const { return m_statut; }
    void setStatut(int index);
    bool peutEnregistrer() const { return m_plan >= 0 && m_statut >= 0 && !m_occupe; }
    bool occupe() const { return m_occupe; }
    QString erreur() const { return m_erreur; }

    // Sends the chosen plan and status; `enregistre` on success, the error otherwise (the dialog
    // stays open).
    Q_INVOKABLE void enregistrer();
    // "Annuler" or the dialog closed: nothing is sent, nothing applied afterwards.
    Q_INVOKABLE void annuler();

signals:
    void saisieChanged();
    void occupeChanged();
    void erreurChanged();
    void enregistre();

private:
    QCoro::Task<> _enregistrer();
    void _setOccupe(bool occupe);

    PlateformeRepository &m_plateforme;
    EtablissementPlateforme m_etablissement;
    int m_plan = -1;
    int m_statut = -1;
    bool m_occupe = false;
    QString m_erreur;
    bool m_ferme = false;
};
