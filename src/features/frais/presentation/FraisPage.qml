pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// "Frais & facturation" ("/frais"): the billing lines of the active year, online only. Managers
// create a line, rename or reorder it, give it a monthly recurrence and archive it; other roles
// read the list. F5 reloads. Each dialog is made when opened and destroyed when closed.
Item {
    id: page

    objectName: "FraisPage"

    // lignes, classes, chargement, erreur, charger(), creerLigne, modifierLigne, archiverLigne,
    // genererRecurrence, aujourdhui, dateLimiteInitiale: as Etat.frais.
    property var operations: Etat.frais
    property bool gestionnaire: Etat.droits.peutGererFrais
    property string devise: Etat.etatSession.devise
    readonly property var couleurs: Theme.couleursPour(Material.theme)
    readonly property var lignes: operations.lignes
    // The dialog shown, if any (for the tests and pictures).
    property var dialogue: null

    Component.onCompleted: operations.charger()

    function charger() {
        operations.charger()
    }

    function _ouvrir(composant: Component, proprietes: var): var {
        const d = composant.createObject(page, proprietes)
        d.closed.connect(() => {
            if (page.dialogue === d)
                page.dialogue = null
            d.destroy()
        })
        page.dialogue = d
        d.open()
        return d
    }

    function ouvrirCreation() {
        if (!gestionnaire || operations.chargement)
            return
        _ouvrir(creationComp, { operations: page.operations, devise: page.devise })
    }

    function agir(valeur: string, ligne: var) {
        if (!gestionnaire)
            return
        if (valeur === "edit") {
            _ouvrir(editionComp, { ligne: ligne, operations: page.operations })
        } else if (valeur === "recurrence") {
            if (ligne.actif && !ligne.differencieParClasse)
                _ouvrir(recurrenceComp, { ligne: ligne, operations: page.operations, devise: page.devise })
        } else if (valeur === "archive") {
            if (ligne.actif)
                confirmationArchivage.demander("Archiver cette ligne\u202F?", ReglesFrais.archivage(ligne.libelle),
                                               "Archiver", true, oui => {
                    if (oui)
                        page.archiver(ligne)
                })
        }
    }

    function archiver(ligne: var) {
        const id = ligne.id
        EcouteErreurs.executer(page, rappel => page.operations.archiverLigne(id, rappel),
                               "Ligne «\u202F" + ligne.libelle + "\u202F» archivée.", () => {})
    }

    Shortcut {
        sequence: "F5"
        onActivated: page.charger()
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: page.gestionnaire && page.dialogue === null
        onActivated: page.ouvrirCreation()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.estCompact ? 16 : 24
        spacing: 16

        PageHeader {
            Layout.fillWidth: true
            titre: "Frais & facturation"
            sousTitre: "Créez une fois les frais transversaux (ex. Conseil d’École) pour tout l’établissement, "
                       + "ou ciblez des classes. Les barèmes par classe restent dans Tarifs."
            actions: [
                BoutonIcone {
                    objectName: "boutonActualiser"
                    nomIcone: "refresh"
                    infobulle: "Actualiser"
                    couleur: page.couleurs.foreground
                    enabled: !page.operations.chargement
                    onClicked: page.charger()
                },
                BoutonPlein {
                    objectName: "boutonNouvelleLigne"
                    visible: page.gestionnaire
                    text: "Nouvelle ligne"
                    symbole: "add"
                    enabled: !page.operations.chargement
                    onClicked: page.ouvrirCreation()
                }
            ]
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "chargementFrais"
                anchors.centerIn: parent
                running: visible
                visible: page.operations.chargement && page.lignes.length === 0
            }

            ErrorState {
                objectName: "erreurFrais"
                anchors.fill: parent
                visible: !page.operations.chargement && page.operations.erreur !== ""
                message: page.operations.erreur
                onReessayer: page.charger()
            }

            EmptyState {
                objectName: "videFrais"
                anchors.fill: parent
                visible: !page.operations.chargement && page.operations.erreur === "" && page.lignes.length === 0
                icone: "receipt_long"
                titre: "Aucune ligne de facturation pour cette année."
                message: page.gestionnaire ? "Créez la première avec «\u202FNouvelle ligne\u202F»." : ""
                libelleAction: page.gestionnaire ? "Nouvelle ligne" : ""
                action: () => page.ouvrirCreation()
            }

            ListView {
                id: liste

                objectName: "listeLignes"
                anchors.fill: parent
                visible: page.lignes.length > 0 && (page.operations.erreur === "" || page.operations.chargement)
                clip: true
                spacing: 8
                model: page.lignes
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: CarteLigneFrais {
                    required property var modelData

                    width: ListView.view.width
                    ligne: modelData
                    devise: page.devise
                    gestionnaire: page.gestionnaire
                    couleurs: page.couleurs
                    onAction: valeur => page.agir(valeur, modelData)
                }
            }
        }
    }

    DialogueConfirmation {
        id: confirmationArchivage

        objectName: "confirmationArchivage"
    }

    Component {
        id: creationComp

        LigneFormDialog {
            onCreee: message => {
                EcouteErreurs.afficherMessage(page, message, Ton.Succes)
            }
        }
    }
    Component {
        id: editionComp

        EditionLigneDialog {}
    }
    Component {
        id: recurrenceComp

        RecurrenceDialog {
            onGenere: message => {
                EcouteErreurs.afficherMessage(page, message, Ton.Succes)
            }
        }
    }
}
