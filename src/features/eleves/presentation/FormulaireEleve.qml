pragma Singleton
import QtQuick

// The one entry to the student form. It imports nothing of Velaro: a QML singleton of the module
// that imports the module makes Qt 6.4 report a cyclic dependency with the others.
QtObject {
    id: formulaire

    // Loaded on first use, not with the singleton: the start-up does not pay for the form.
    property Component _fabrique: null

    // Opens the form over `ecran`'s window: enrolment when `eleve` is null, else edit of that Eleve.
    // fin(resultat) once it closes: after an enrolment { detail: the new EleveDetail, encaisserEnsuite:
    // bool }; after an edit true; null when cancelled. Not called once `ecran` is gone.
    function ouvrir(ecran: Item, eleve: var, fin: var) {
        // A child of the screen: it goes with it, and then answers nothing.
        if (!formulaire._fabrique)
            formulaire._fabrique = Qt.createComponent(Qt.resolvedUrl("EleveFormDialog.qml"))
        const dialogue = formulaire._fabrique.createObject(ecran, { eleve: eleve ?? null })
        if (!dialogue)
            return
        dialogue.termine.connect(resultat => {
            dialogue.destroy()
            if (fin)
                fin(resultat ? resultat : null)
        })
        dialogue.open()
    }
}
