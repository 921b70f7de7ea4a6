import QtQuick
import Velaro

// What the Encaissement entry does: the collection dialog and the receipts.
QtObject {
    id: encaissement

    readonly property Component _dialogue: Component {
        PaiementDialog {}
    }

    // Opens the collection dialog over `ecran`'s window for a student's situation (an EleveDetail).
    // fin(resultat) once it ends: the PaiementResult after a collection (balances reloaded, receipt
    // opened), null when the dialog was closed without collecting. Not called once `ecran` is gone.
    function encaisserPour(ecran: Item, detail: var, fin: var) {
        const fenetre = ecran ? ecran.Window.window : null
        const modele = fenetre ? Etat.encaissement.creer(detail, Etat.etatSession.devise) : null
        if (!modele) {
            if (fin)
                fin(null)
            return
        }
        const dialogue = encaissement._dialogue.createObject(fenetre.contentItem, { modele: modele })
        dialogue.termine.connect(resultat => {
            dialogue.destroy()
            if (resultat) {
                if (ecran && ecran.Window.window) {
                    const paiement = resultat.paiement
                    EcouteErreurs.afficherMessage(ecran, "Paiement " + paiement.numeroRecu + " enregistré.",
                                                  Ton.Succes, "Reçu",
                                                  () => encaissement.telechargerRecu(ecran, paiement, false))
                    encaissement.telechargerRecu(ecran, paiement, true)
                }
            }
            if (fin && ecran && ecran.Window.window)
                fin(resultat)
        })
        dialogue.open()
    }

    // Fetches a payment's receipt ({ id, numeroRecu }, a Paiement for instance) and opens it;
    // a failure is shown on `ecran`.
    function telechargerRecu(ecran: Item, paiement: var, apresEncaissement: bool) {
        EcouteErreurs.executer(ecran, rappel => Etat.encaissement.ouvrirRecu(paiement.id, paiement.numeroRecu, rappel,
                                                                             apresEncaissement), "")
    }
}
