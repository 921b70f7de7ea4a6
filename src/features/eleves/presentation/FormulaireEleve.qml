pragma Singleton
import QtQuick
import Velaro

// The one entry to the student form.
QtObject {
    // Opens the form over `ecran`'s window: enrolment when `eleve` is null, else edit of that Eleve.
    // fin(resultat) once it closes: after an enrolment { detail: the new EleveDetail, encaisserEnsuite:
    // bool }; after an edit true; null when cancelled. Not called once `ecran` is gone.
    function ouvrir(ecran: Item, eleve: var, fin: var) {
        EcouteErreurs.afficherMessage(ecran, "Formulaire élève bientôt disponible.", Ton.Alerte)
        if (fin)
            fin(null)
    }
}
