#pragma once

#include "features/eleves/application/formulaire_eleve.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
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

    // The state of one student form, a child of `parent` (the dialog): an enrolment in a class of the
    // active year when `eleve` is not an Eleve (null), else the edit of that Eleve. Its classes are
    // being read when it is returned.
    Q_INVOKABLE FormulaireEleve *formulaire(const QVariant &eleve, QObject *parent);

    // value: the student's EleveDetail.
    Q_INVOKABLE void obtenir(const QString &id, const QJSValue &rappel);
    // Online only; value: null.
    Q_INVOKABLE void supprimer(const QString &id, const QJSValue &rappel);
    Q_INVOKABLE void sortirAnnee(const QString &id, const QJSValue &rappel);

private:
    ElevesRepository &m_repository;
    ClassesRepository &m_classes;
};
