import QtQuick
import QtQuick.Controls.Material
import Velaro

// "Frais optionnels": the optional lines that apply to the enrolment's class, each with its state
// and one button that subscribes, ends or resumes (online only, no confirmation).
AppCard {
    id: panneau

    objectName: "SouscriptionsPanel"
    titre: "Frais optionnels"

    // The enrolment's subscription holder (a list of SouscriptionEtat), watched by the caller.
    property AsyncHolder holder: null
    property string inscriptionId
    // Whether the buttons show (the roles that may collect).
    property bool peutModifier: true
    // operation(etat, rappel): the row's call; the application's by default.
    property var operation: (etat, rappel) => Etat.souscriptionsProvider.agir(inscriptionId, etat, rappel)

    // After every successful change (the list reloads by itself).
    signal change()

    readonly property var _etats: holder && holder.hasData ? holder.data : []
    readonly property string _etat: !holder ? "chargement"
                                  : holder.hasData ? (_etats.length === 0 ? "vide" : "donnees")
                                  : holder.hasError && !holder.loading ? "erreur" : "chargement"

    BusyIndicator {
        objectName: "chargementSouscriptions"
        visible: panneau._etat === "chargement"
        running: visible
        height: visible ? 32 : 0
        padding: 0
    }
    Texte {
        objectName: "erreurSouscriptions"
        visible: panneau._etat === "erreur"
        role: RoleTexte.BodyMedium
        wrapMode: Text.WordWrap
        color: Theme.couleurs.error
        text: !visible ? "" : panneau.holder.errorCode !== "" ? panneau.holder.error
                                                               : "Impossible de charger les souscriptions."
    }
    Texte {
        objectName: "videSouscriptions"
        visible: panneau._etat === "vide"
        role: RoleTexte.BodySmall
        wrapMode: Text.WordWrap
        color: Theme.couleurs.muted
        text: "Aucune ligne optionnelle applicable à cette classe."
    }
    Column {
        id: liste

        visible: panneau._etat === "donnees"

        Repeater {
            model: panneau._etats.length

            onItemAdded: (index, item) => {
                const tuile = item as SouscriptionTile
                tuile.width = Qt.binding(() => liste.width)
                tuile.premier = index === 0
                tuile.etat = Qt.binding(() => panneau._etats[index])
                tuile.peutModifier = Qt.binding(() => panneau.peutModifier)
                tuile.agir.connect(() => panneau._agir(tuile))
            }

            SouscriptionTile {}
        }
    }

    function _agir(tuile) {
        tuile.occupe = true
        const etat = tuile.etat
        EcouteErreurs.executer(tuile, rappel => panneau.operation(etat, rappel), "", resultat => {
            tuile.occupe = false
            if (resultat.ok) {
                if (panneau.holder)
                    panneau.holder.invalidate()
                panneau.change()
            }
        })
    }
}
