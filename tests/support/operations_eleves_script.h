#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariant>

class FormulaireEleve;

// The student form's operations given by a QML test as a plain object (VelaroTests'
// OperationsElevesScript): `script` has listerClasses(rappel), creer(valeurs, rappel) and
// modifier(id, valeurs, rappel), each calling rappel(null, valeur) or rappel(erreur) from the event
// loop, as the screens' operations do. It makes the form's model as Etat.eleves does, with those
// operations in place of the repositories: what is sent reaches the script as a plain object, its
// answers come back as records or ApiErrors.
class OperationsElevesScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue script READ script WRITE setScript NOTIFY scriptChanged)

public:
    using QObject::QObject;

    QJSValue script() const { return m_script; }
    void setScript(const QJSValue &script);

    // eleve: null for an enrolment, or a plain object under the Eleve gadget's names for an edit.
    Q_INVOKABLE FormulaireEleve *formulaire(const QVariant &eleve, QObject *parent);

signals:
    void scriptChanged();

private:
    QJSValue m_script;
};
