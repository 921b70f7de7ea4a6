pragma Singleton
import QtQuick

// The desk's one entry to collect a payment, and to open any receipt. It imports nothing of Velaro:
// a QML singleton of the module that imports the module makes Qt 6.4 report a cyclic dependency with
// the others. The work is FluxEncaissement's, made on first use.
QtObject {
    id: encaissement

    property var _flux: null

    function _leFlux(): var {
        if (!encaissement._flux)
            encaissement._flux = Qt.createComponent(Qt.resolvedUrl("FluxEncaissement.qml")).createObject(encaissement)
        return encaissement._flux
    }

    // Opens the collection dialog over `ecran`'s window for a student's situation (an EleveDetail).
    // fin(resultat) once it ends: the PaiementResult after a collection (balances reloaded, receipt
    // opened), null when the dialog was closed without collecting. Not called once `ecran` is gone.
    function encaisserPour(ecran: Item, detail: var, fin: var) {
        encaissement._leFlux().encaisserPour(ecran, detail, fin)
    }

    // Fetches a payment's receipt ({ id, numeroRecu }, a Paiement for instance) and opens it;
    // a failure is shown on `ecran`.
    function telechargerRecu(ecran: Item, paiement: var) {
        encaissement._leFlux().telechargerRecu(ecran, paiement, false)
    }
}
