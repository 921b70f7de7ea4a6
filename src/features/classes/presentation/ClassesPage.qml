pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// "Tarifs" ("/classes"): every class as a card with its seats, readiness and, for the roles shown
// amounts, its yearly total; creating and deleting classes. Pulled down, the page reloads.
Item {
    id: page

    objectName: "ClassesPage"

    property bool voitMontants: Etat.droits.voitMontantsClasses
    property string devise: Etat.etatSession.devise
    property bool chargement: true
    property string erreur: ""
    // Classe values.
    property var classes: []

    readonly property int marge: Theme.estCompact ? 16 : 24
    readonly property real ratio: voitMontants ? 1.18 : 1.28
    property var couleurs: Theme.couleursPour(Material.theme)

    Component.onCompleted: charger()

    function charger() {
        chargement = true
        Etat.tarifs.lister((echec, valeur) => {
            if (echec) {
                page.erreur = echec.message
            } else {
                page.classes = valeur
                page.erreur = ""
            }
            page.chargement = false
        })
    }

    function creer() {
        dialogueCreation.demander((nom, capacite) => {
            if (nom === "")
                return
            EcouteErreurs.executer(page, rappel => Etat.tarifs.creer(nom, capacite, rappel), "", resultat => {
                if (!resultat.ok)
                    return
                AppRouter.go("/classes/" + resultat.valeur.id)
            })
        })
    }

    function supprimer(classe: var) {
        const id = classe.id
        confirmation.demander("Supprimer cette classe\u202F?", "La classe «\u202F" + classe.nom + "\u202F» et son barème seront supprimés.",
                              "Supprimer", true, oui => {
            if (!oui)
                return
            EcouteErreurs.executer(page, rappel => Etat.tarifs.supprimer(id, rappel), "", resultat => {
                if (!resultat.ok)
                    return
                page.charger()
            })
        })
    }

    PageHeader {
        id: entete

        x: page.marge
        y: page.marge
        width: page.width - 2 * page.marge
        titre: "Tarifs"
        actions: [
            BoutonPlein {
                objectName: "nouvelleClasse"
                text: "Nouvelle classe"
                symbole: "add"
                onClicked: page.creer()
            }
        ]
    }

    BusyIndicator {
        objectName: "chargementClasses"
        anchors.centerIn: parent
        running: visible
        visible: page.chargement && page.classes.length === 0
    }

    Texte {
        objectName: "erreurClasses"
        anchors.centerIn: parent
        width: Math.min(480, page.width - 2 * page.marge)
        horizontalAlignment: Text.AlignHCenter
        visible: !page.chargement && page.erreur !== "" && page.classes.length === 0
        role: RoleTexte.BodyMedium
        color: page.couleurs.error
        text: page.erreur
    }

    EmptyState {
        objectName: "videClasses"
        anchors.top: entete.bottom
        anchors.bottom: parent.bottom
        width: page.width
        visible: !page.chargement && page.erreur === "" && page.classes.length === 0
        icone: "school"
        titre: "Commencez par les classes"
        message: "Créez une classe, définissez le barème (inscription + périodes), puis inscrivez les élèves."
        libelleAction: "Créer une classe"
        action: () => page.creer()
    }

    Flickable {
        id: defilement

        objectName: "defilementClasses"
        anchors.top: entete.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        width: page.width
        visible: page.classes.length > 0
        contentWidth: width
        contentHeight: colonne.implicitHeight + page.marge
        boundsBehavior: Flickable.DragOverBounds
        clip: true

        ScrollBar.vertical: ScrollBar {}

        onDragEnded: {
            if (contentY < -72)
                page.charger()
        }

        Column {
            id: colonne

            x: page.marge
            width: defilement.width - 2 * page.marge
            spacing: 16

            Texte {
                width: parent.width
                role: RoleTexte.BodyMedium
                couleurs: page.couleurs
                text: "Configurez chaque barème (objectifs de période) avant d’inscrire les élèves."
            }

            Flow {
                id: grille

                objectName: "grilleTarifs"
                readonly property int colonnes: Math.max(1, Math.ceil((width + 16) / (320 + 16)))
                readonly property real largeurCarte: Math.floor(Math.min(320, (width - (colonnes - 1) * 16) / colonnes))

                width: parent.width
                spacing: 16

                Repeater {
                    model: page.classes

                    CarteTarifClasse {
                        required property var modelData

                        objectName: "carteTarif"
                        width: grille.largeurCarte
                        height: Math.round(grille.largeurCarte / page.ratio)
                        classe: modelData
                        voitMontants: page.voitMontants
                        devise: page.devise
                        onOuvrir: AppRouter.go("/classes/" + modelData.id)
                        onSupprimer: page.supprimer(modelData)
                    }
                }
            }
        }
    }

    DialogueNouvelleClasse {
        id: dialogueCreation

        objectName: "dialogueNouvelleClasse"
    }

    DialogueConfirmation {
        id: confirmation

        objectName: "confirmationSuppressionClasse"
    }
}
