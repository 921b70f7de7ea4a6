#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class ClassesRepository;
class ElevesRepository;

// The students' operations for the screens, each started for QML with a callback:
// rappel(null, value) after a success, rappel(error) after a failure (velaro::lancerPourQml).
class ControleurEleves : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    explicit ControleurEleves(
        ElevesRepository &repository, ClassesRepository &classes, QObject *parent = nullptr);

    // value: the student's EleveDetail.
    Q_INVOKABLE void obtenir(const QString &id, const QJSValue &rappel);
    // valeurs: { id, classeId, forcerCapacite, modeAcces, nom, prenom, sexe ("M", "F" or ""/null),
    // parentNom, parentTelephone, parentLien ("" or null for none) }, texts trimmed here; id: the
    // creation intention's UUID (kept across retries of one form; a new one when absent);
    // value: the new student's EleveDetail.
    Q_INVOKABLE void creer(const QVariantMap &valeurs, const QJSValue &rappel);
    // valeurs: { nom, prenom, sexe, parentNom, parentTelephone, parentLien } as for creer; value: the Eleve.
    Q_INVOKABLE void modifier(const QString &id, const QVariantMap &valeurs, const QJSValue &rappel);
    // The classes of the active year, for the enrolment form; value: a list of Classe.
    Q_INVOKABLE void listerClasses(const QJSValue &rappel);
    // Online only; value: null.
    Q_INVOKABLE void supprimer(const QString &id, const QJSValue &rappel);
    Q_INVOKABLE void sortirAnnee(const QString &id, const QJSValue &rappel);

private:
    ElevesRepository &m_repository;
    ClassesRepository &m_classes;
};
