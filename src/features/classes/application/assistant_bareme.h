#pragma once

#include "features/classes/domain/bareme_regles.h"
#include "features/classes/domain/classe.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ControleurClasses;

// The state of the fee scale wizard of one class: its three steps, the periods and other fees
// being edited, the checks with their messages, and the two saves (the class, then its scale).
// QML lays it out; every rule is here or in BaremeRegles.
class AssistantBareme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Where the saves go; none in tests of the checks alone.
    Q_PROPERTY(ControleurClasses *controleur READ controleur WRITE setControleur NOTIFY controleurChanged)
    Q_PROPERTY(QString classeId READ classeId NOTIFY classeChanged)
    Q_PROPERTY(int etape READ etape WRITE setEtape NOTIFY etapeChanged)
    Q_PROPERTY(QString nom MEMBER m_nom NOTIFY nomChanged)
    Q_PROPERTY(QString capaciteTexte MEMBER m_capaciteTexte NOTIFY capaciteTexteChanged)
    Q_PROPERTY(bool illimitee READ illimitee WRITE setIllimitee NOTIFY illimiteeChanged)
    Q_PROPERTY(QString inscriptionTexte READ inscriptionTexte WRITE setInscriptionTexte NOTIFY prixChanged)
    Q_PROPERTY(QString scolariteTexte READ scolariteTexte WRITE setScolariteTexte NOTIFY prixChanged)
    // registration + tuition as typed.
    Q_PROPERTY(double totalAnnee READ totalAnnee NOTIFY prixChanged)
    // 0 uneFois, 1 troisPeriodes, 2 mensuel9, 3 personnalise.
    Q_PROPERTY(int mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QStringList libellesModes READ libellesModes CONSTANT)
    // [{ ordre, type ("INSCRIPTION", "SCOLARITE", "AUTRE"), libelle, montant, dateLimite (yyyy-MM-dd),
    // montantTexte }]
    Q_PROPERTY(QVariantList periodes READ periodes NOTIFY periodesChanged)
    Q_PROPERTY(QVariantList autresFrais READ autresFrais NOTIFY autresFraisChanged)
    Q_PROPERTY(QString erreur READ erreur NOTIFY erreurChanged)
    Q_PROPERTY(bool occupe READ occupe NOTIFY occupeChanged)
    // The day the periods are generated from; today unless a test sets it.
    Q_PROPERTY(QDate aujourdhui MEMBER m_aujourdhui NOTIFY aujourdhuiChanged)

public:
    explicit AssistantBareme(QObject *parent = nullptr);

    ControleurClasses *controleur() const { return m_controleur; }
    void setControleur(ControleurClasses *controleur);
    QString classeId() const { return m_classe.id(); }
    int etape() const { return m_etape; }
    void setEtape(int etape);
    bool illimitee() const { return m_illimitee; }
    void setIllimitee(bool illimitee);
    QString inscriptionTexte() const { return m_inscriptionTexte; }
    void setInscriptionTexte(const QString &texte);
    QString scolariteTexte() const { return m_scolariteTexte; }
    void setScolariteTexte(const QString &texte);
    double totalAnnee() const;
    int mode() const { return int(m_mode); }
    QStringList libellesModes() const;
    QVariantList periodes() const;
    QVariantList autresFrais() const;
    QString erreur() const { return m_erreur; }
    bool occupe() const { return m_occupe; }

    const QList<PeriodeDraft> &listePeriodes() const { return m_periodes; }
    const QList<PeriodeDraft> &listeAutresFrais() const { return m_autresFrais; }

    // Starts on the class (a Classe): step 0, its name and capacity, mode "3 périodes", lists empty.
    Q_INVOKABLE void ouvrir(const QVariant &classe);
    // Fills prices, periods and other fees from the class's saved scale (a list of Echeance); mode
    // "Personnalisé". An empty list changes nothing.
    Q_INVOKABLE void preremplir(const QVariantList &echeances);

    // Step 1 "Continuer": checks, then saves the class; step 2 after it.
    Q_INVOKABLE void continuerClasse();
    // Step 2 "Continuer": checks the prices, generates the periods, step 3.
    Q_INVOKABLE bool continuerPrix();
    Q_INVOKABLE void retour();
    Q_INVOKABLE void choisirMode(int mode);
    // Generates the periods of the current mode; false (with the error) when a price is missing.
    Q_INVOKABLE bool genererPeriodes();

    // champ: "libelle", "montant" (a text: a whole number replaces the amount, anything else leaves it)
    // or "dateLimite" (a date or yyyy-MM-dd).
    Q_INVOKABLE void modifierPeriode(int index, const QString &champ, const QVariant &valeur);
    // As for periods, but an amount that is not a whole number sets 0.
    Q_INVOKABLE void modifierFrais(int index, const QString &champ, const QVariant &valeur);
    Q_INVOKABLE void supprimerPeriode(int index);
    Q_INVOKABLE void supprimerFrais(int index);
    // "Personnalisé" only: a tuition period, amount 0, due in 30 days.
    Q_INVOKABLE void ajouterPeriode();
    Q_INVOKABLE void ajouterFrais();

    // "Valider le barème": the checks, then the whole scale saved in one request. Emits enregistre()
    // on success; on a refusal the error shows the message.
    Q_INVOKABLE void valider();
    // The list that valider() would save, or an empty list with the error set.
    QList<PeriodeDraft> listeAEnregistrer();

signals:
    void controleurChanged();
    void classeChanged();
    void etapeChanged();
    void nomChanged();
    void capaciteTexteChanged();
    void illimiteeChanged();
    void prixChanged();
    void modeChanged();
    void periodesChanged();
    void autresFraisChanged();
    void erreurChanged();
    void occupeChanged();
    void aujourdhuiChanged();
    // The class was saved (step 1); classe: the saved Classe.
    void classeEnregistree(const QVariant &classe);
    // The scale was saved.
    void enregistre();

private:
    void setErreur(const QString &erreur);
    void setOccupe(bool occupe);
    void setPeriodes(QList<PeriodeDraft> periodes);
    void setAutresFrais(QList<PeriodeDraft> frais);
    static QVariantList versQml(const QList<PeriodeDraft> &liste, bool montantVideSousUn);
    static void modifier(
        PeriodeDraft &p, const QString &champ, const QVariant &valeur, bool montantInvalideAZero);
    QCoro::Task<> enregistrerClasse(QString nom, std::optional<qint64> capacite, bool illimitee);
    QCoro::Task<> enregistrerBareme(QList<PeriodeDraft> liste);

    QPointer<ControleurClasses> m_controleur;
    Classe m_classe;
    int m_etape = 0;
    QString m_nom;
    QString m_capaciteTexte;
    bool m_illimitee = true;
    QString m_inscriptionTexte;
    QString m_scolariteTexte;
    ModeDecoupage m_mode = ModeDecoupage::troisPeriodes;
    QList<PeriodeDraft> m_periodes;
    QList<PeriodeDraft> m_autresFrais;
    QString m_erreur;
    bool m_occupe = false;
    QDate m_aujourdhui = QDate::currentDate();
};
