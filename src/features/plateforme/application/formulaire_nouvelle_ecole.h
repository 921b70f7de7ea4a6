#pragma once

#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

// What the platform's "Nouvelle école" wizard and the public registration share: three steps (the
// school, its administrator, its first year), their checks, the year proposed by today's date, the
// request's three objects, busy and the error. Each form adds what it does on the last step.
//
// The text inputs are released by fermer(): the administrator's password is kept no longer than
// the form is shown, and nothing arriving after that is applied.
class FormulaireNouvelleEcole : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screens' controllers")

    // 0, 1 or 2.
    Q_PROPERTY(int etape READ etape NOTIFY etapeChanged)
    Q_PROPERTY(bool derniereEtape READ derniereEtape NOTIFY etapeChanged)
    // "1. École", "2. Admin", "3. Année".
    Q_PROPERTY(QStringList libellesEtapes READ libellesEtapes CONSTANT)
    // The establishment types by their labels; `typeIndex` is a position in it.
    Q_PROPERTY(QStringList libellesTypes READ libellesTypes CONSTANT)
    Q_PROPERTY(int typeIndex READ typeIndex WRITE setTypeIndex NOTIFY saisieChanged)
    Q_PROPERTY(QString nom READ nom WRITE setNom NOTIFY saisieChanged)
    Q_PROPERTY(QString telephone READ telephone WRITE setTelephone NOTIFY saisieChanged)
    Q_PROPERTY(QString nomAdmin READ nomAdmin WRITE setNomAdmin NOTIFY saisieChanged)
    Q_PROPERTY(QString emailAdmin READ emailAdmin WRITE setEmailAdmin NOTIFY saisieChanged)
    Q_PROPERTY(QString motDePasse READ motDePasse WRITE setMotDePasse NOTIFY saisieChanged)
    Q_PROPERTY(QString libelleAnnee READ libelleAnnee WRITE setLibelleAnnee NOTIFY saisieChanged)
    // Year-month-day; a text that is not a date is ignored.
    Q_PROPERTY(QString dateDebut READ dateDebutIso WRITE setDateDebutIso NOTIFY saisieChanged)
    Q_PROPERTY(QString dateFin READ dateFinIso WRITE setDateFinIso NOTIFY saisieChanged)
    Q_PROPERTY(QString resume READ resume NOTIFY saisieChanged)
    Q_PROPERTY(bool occupe READ occupe NOTIFY occupeChanged)
    // "" for none.
    Q_PROPERTY(QString erreur READ erreur NOTIFY erreurChanged)

public:
    struct AnneeProposee {
        QString libelle;
        QDate debut;
        QDate fin;
    };
    // With Y this year from August on, else last year: "Y-(Y+1)", 1 September Y, 31 July Y+1.
    static AnneeProposee anneeProposee(QDate aujourdhui);

    // The request's three objects, from the inputs as they stand.
    struct Corps {
        QJsonObject etablissement;
        QJsonObject admin;
        QJsonObject annee;
    };

    static inline const QString messageEtapeEcole = QStringLiteral("Indiquez le nom de l’établissement.");
    static inline const QString messageEtapeAdmin
        = QStringLiteral("Admin\u202F: nom, email et mot de passe (≥ 8 caractères) requis.");
    static inline const QString messageEtapeAnnee
        = QStringLiteral("Année\u202F: libellé et dates valides (fin > début).");

    int etape() const { return m_etape; }
    bool derniereEtape() const { return m_etape == 2; }
    QStringList libellesEtapes() const;
    QStringList libellesTypes() const;
    int typeIndex() const { return m_typeIndex; }
    void setTypeIndex(int index);
    QString nom() const { return m_nom; }
    void setNom(const QString &v);
    QString telephone() const { return m_telephone; }
    void setTelephone(const QString &v);
    QString nomAdmin() const { return m_nomAdmin; }
    void setNomAdmin(const QString &v);
    QString emailAdmin() const { return m_emailAdmin; }
    void setEmailAdmin(const QString &v);
    QString motDePasse() const { return m_motDePasse; }
    void setMotDePasse(const QString &v);
    QString libelleAnnee() const { return m_libelleAnnee; }
    void setLibelleAnnee(const QString &v);
    QDate dateDebut() const { return m_dateDebut; }
    void setDateDebut(QDate d);
    QString dateDebutIso() const;
    void setDateDebutIso(const QString &iso);
    QDate dateFin() const { return m_dateFin; }
    void setDateFin(QDate d);
    QString dateFinIso() const;
    void setDateFinIso(const QString &iso);
    QString resume() const;
    bool occupe() const { return m_occupe; }
    QString erreur() const { return m_erreur; }

    // The check of a step (0, 1, 2) on the inputs as they stand: its message, or "" when it passes.
    QString messageEtape(int etape) const;
    Corps corps() const;

    // "Continuer" and the last step's button: the current step's check; on failure its message and
    // the same step; on success the next step, or the form's own action on the last one. Nothing
    // while busy.
    Q_INVOKABLE void continuer();
    // Back one step, every input kept.
    Q_INVOKABLE void retour();
    // The form is closing: inputs released, nothing applied afterwards.
    Q_INVOKABLE void fermer();

signals:
    void etapeChanged();
    void saisieChanged();
    void occupeChanged();
    void erreurChanged();

protected:
    FormulaireNouvelleEcole(QDate aujourdhui, QString separateurAdmin, QObject *parent);

    // Run by continuer() once the last step's check passed.
    virtual QCoro::Task<> _creer() = 0;
    // The text inputs of the subclass, released with the others.
    virtual void _oublierSaisies() { }

    void _setOccupe(bool occupe);
    void _setErreur(const QString &erreur);
    bool estFerme() const { return m_ferme; }
    void _effacerMotDePasse();

private:
    template<typename T> void _changer(T &champ, const T &valeur);

    QString m_separateurAdmin;
    int m_etape = 0;
    int m_typeIndex = 0;
    QString m_nom;
    QString m_telephone;
    QString m_nomAdmin;
    QString m_emailAdmin;
    QString m_motDePasse;
    QString m_libelleAnnee;
    QDate m_dateDebut;
    QDate m_dateFin;
    bool m_occupe = false;
    QString m_erreur;
    bool m_ferme = false;
};
