#pragma once

#include "features/classes/domain/classe.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/eleves/domain/eleve.h"
#include "features/eleves/domain/eleve_detail.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The state and rules of one student form (EleveFormDialog): the enrolment of a new student in a
// class of the active year, or the edit of one student's identity and guardian. It decides which
// fields are required and what their messages say, builds what is sent, and runs the submission:
// a refusal because the class is full asks the question, and yes sends the same creation again with
// the capacity forced. The dialog's QML lays it out and forwards the keys.
//
// The creation carries one id made when the model is built (one form, one intention): the forced
// retry, or a repeat after a lost answer, is the same creation.
class FormulaireEleve : public QObject {
    Q_OBJECT
    // In QML "FormulaireEleve" is the singleton that opens the dialog.
    QML_NAMED_ELEMENT(ModeleFormulaireEleve)
    QML_UNCREATABLE("Made by Etat.eleves.formulaire")

    // Fixed while the form is open.
    Q_PROPERTY(bool edition READ edition CONSTANT)
    Q_PROPERTY(QString titre READ titre CONSTANT)
    // [{ texte, valeur }] for the drop-downs.
    Q_PROPERTY(QVariantList sexes READ sexesQml CONSTANT)
    Q_PROPERTY(QVariantList modesAcces READ modesAccesQml CONSTANT)

    // Input, as typed (trimmed when sent).
    Q_PROPERTY(QString prenom READ prenom WRITE setPrenom NOTIFY saisieChanged)
    Q_PROPERTY(QString nom READ nom WRITE setNom NOTIFY saisieChanged)
    // "M", "F" or "" (none).
    Q_PROPERTY(QString sexe READ sexe WRITE setSexe NOTIFY saisieChanged)
    Q_PROPERTY(QString parentNom READ parentNom WRITE setParentNom NOTIFY saisieChanged)
    Q_PROPERTY(QString parentTelephone READ parentTelephone WRITE setParentTelephone NOTIFY saisieChanged)
    Q_PROPERTY(QString parentLien READ parentLien WRITE setParentLien NOTIFY saisieChanged)
    Q_PROPERTY(QString classeId READ classeId WRITE setClasseId NOTIFY saisieChanged)
    // A value of `modesAcces`; anything else is the first one.
    Q_PROPERTY(QString modeAcces READ modeAcces WRITE setModeAcces NOTIFY saisieChanged)
    Q_PROPERTY(bool encaisserEnsuite READ encaisserEnsuite WRITE setEncaisserEnsuite NOTIFY saisieChanged)

    // The checks' messages, shown once the user tried to submit ("" when accepted).
    Q_PROPERTY(QString erreurPrenom READ erreurPrenom NOTIFY saisieChanged)
    Q_PROPERTY(QString erreurNom READ erreurNom NOTIFY saisieChanged)
    Q_PROPERTY(QString erreurClasse READ erreurClasse NOTIFY saisieChanged)
    Q_PROPERTY(QString erreurParentNom READ erreurParentNom NOTIFY saisieChanged)
    Q_PROPERTY(QString erreurParentTelephone READ erreurParentTelephone NOTIFY saisieChanged)
    // "Enregistrer", "Inscrire et encaisser" or "Inscrire".
    Q_PROPERTY(QString libelleBouton READ libelleBouton NOTIFY saisieChanged)

    // The classes of the active year (creation only).
    Q_PROPERTY(bool chargementClasses READ chargementClasses NOTIFY classesChanged)
    // [{ texte: "CM1 · 12/30", valeur: id }].
    Q_PROPERTY(QVariantList optionsClasses READ optionsClasses NOTIFY classesChanged)
    // The advice about classes without a registration fee; "" when none or in edit.
    Q_PROPERTY(QString conseil READ conseil NOTIFY classesChanged)
    // A creation with no class to enrol in, once the classes are read.
    Q_PROPERTY(bool sansClasse READ sansClasse NOTIFY classesChanged)

    Q_PROPERTY(bool soumission READ soumission NOTIFY soumissionChanged)
    // The submit button's state: nothing under way, a class to enrol in, the classes read.
    Q_PROPERTY(bool peutSoumettre READ peutSoumettre NOTIFY etatChanged)
    Q_PROPERTY(QString texteErreur READ texteErreur NOTIFY texteErreurChanged)
    // The full-class question's text, set when `questionExcedent` is emitted.
    Q_PROPERTY(QString messageExcedent READ messageExcedent NOTIFY questionExcedent)

public:
    using ListerClasses = std::function<QCoro::Task<QList<Classe>>()>;
    using Creer = std::function<QCoro::Task<EleveDetail>(ElevesRepository::NouvelEleve)>;
    using Modifier = std::function<QCoro::Task<>(QString id, ElevesRepository::ModificationEleve)>;
    struct Operations {
        ListerClasses listerClasses;
        Creer creer;
        Modifier modifier;
    };

    // No `eleve`: an enrolment; else the edit of that student, its fields filled in.
    FormulaireEleve(std::optional<Eleve> eleve, Operations operations, QObject *parent = nullptr);
    ~FormulaireEleve() override;

    // Reads the classes for an enrolment, from the event loop; nothing for an edit.
    void demarrer();

    bool edition() const { return m_eleve.has_value(); }
    QString titre() const;

    QString prenom() const { return m_prenom; }
    void setPrenom(const QString &v);
    QString nom() const { return m_nom; }
    void setNom(const QString &v);
    QString sexe() const { return m_sexe; }
    void setSexe(const QString &v);
    QString parentNom() const { return m_parentNom; }
    void setParentNom(const QString &v);
    QString parentTelephone() const { return m_parentTelephone; }
    void setParentTelephone(const QString &v);
    QString parentLien() const { return m_parentLien; }
    void setParentLien(const QString &v);
    QString classeId() const { return m_classeId; }
    void setClasseId(const QString &v);
    QString modeAcces() const { return m_modeAcces; }
    void setModeAcces(const QString &v);
    bool encaisserEnsuite() const { return m_encaisserEnsuite; }
    void setEncaisserEnsuite(bool v);

    QString erreurPrenom() const;
    QString erreurNom() const;
    QString erreurClasse() const;
    QString erreurParentNom() const;
    QString erreurParentTelephone() const;
    QString libelleBouton() const;

    bool chargementClasses() const { return m_chargementClasses; }
    QVariantList optionsClasses() const;
    QString conseil() const;
    bool sansClasse() const;

    bool soumission() const { return m_soumission; }
    bool peutSoumettre() const;
    QString texteErreur() const { return m_texteErreur; }
    QString messageExcedent() const { return m_messageExcedent; }

    // What is sent: the texts trimmed, an empty sex or relationship as none.
    ElevesRepository::NouvelEleve nouvelEleve(bool forcerCapacite) const;
    ElevesRepository::ModificationEleve modification() const;
    const QString &idCreation() const { return m_idCreation; }

    // A first name as typed, each word's first letter in upper case; a last name in capitals.
    Q_INVOKABLE QString prenomTape(const QString &texte) const;
    Q_INVOKABLE QString nomTape(const QString &texte) const;

    // Enter or the submit button: shows the checks' messages and, when they pass and nothing is under
    // way, sends the form once.
    Q_INVOKABLE void soumettre();
    // The answers to the full-class question: yes sends the creation again with the capacity
    // forced; no leaves the form open, saying the enrolment was cancelled.
    Q_INVOKABLE void accepterExcedent();
    Q_INVOKABLE void refuserExcedent();

signals:
    void saisieChanged();
    void classesChanged();
    void soumissionChanged();
    void etatChanged();
    void texteErreurChanged();
    // The class is full: ask whether to enrol over capacity (messageExcedent).
    void questionExcedent();
    // The form's work is done: after an enrolment { detail: the new EleveDetail, encaisserEnsuite },
    // after an edit true. Emitted once.
    void reussi(const QVariant &resultat);

private:
    void _envoyer(bool forcerCapacite);
    QCoro::Task<> _soumettre(bool forcerCapacite);
    QCoro::Task<> _chargerClasses();
    bool _valide() const;
    void _setSoumission(bool v);
    void _setTexteErreur(const QString &v);
    void _changerSaisie(QString &champ, const QString &valeur);
    QVariantList sexesQml() const;
    QVariantList modesAccesQml() const;

    std::optional<Eleve> m_eleve;
    Operations m_operations;
    QString m_idCreation;

    QString m_prenom;
    QString m_nom;
    QString m_sexe;
    QString m_parentNom;
    QString m_parentTelephone;
    QString m_parentLien;
    QString m_classeId;
    QString m_modeAcces;
    bool m_encaisserEnsuite = true;
    bool m_verifie = false;

    QList<Classe> m_classes;
    bool m_chargementClasses = false;
    bool m_soumission = false;
    bool m_termine = false;
    QString m_texteErreur;
    QString m_messageExcedent;
};
