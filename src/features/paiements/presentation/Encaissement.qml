pragma Singleton
import QtQuick
import Velaro

// The desk's one entry to collect a payment, and to open any receipt.
QtObject {
    // Opens the collection dialog over `ecran`'s window for a student's situation (an EleveDetail).
    // fin(resultat) once it ends: the PaiementResult after a collection (balances reloaded, receipt
    // opened), null when the dialog was closed without collecting. Not called once `ecran` is gone.
    function encaisserPour(ecran: Item, detail: var, fin: var) {
        EcouteErreurs.afficherMessage(ecran, "Encaissement bientôt disponible.", Ton.Alerte)
        if (fin)
            fin(null)
    }

    // Fetches a payment's receipt ({ id, numeroRecu }, a Paiement for instance) and opens it;
    // a failure is shown on `ecran`.
    function telechargerRecu(ecran: Item, paiement: var) {
        EcouteErreurs.executer(ecran, rappel => Etat.accueil.rouvrirRecu(paiement.id, paiement.numeroRecu, rappel), "")
    }
}
