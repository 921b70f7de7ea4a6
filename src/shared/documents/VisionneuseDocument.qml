pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Pdf
import Velaro

// The document view: every PDF the program makes (receipts, lists, credential sheets, reports)
// shown inside the window, with "Imprimer", "Enregistrer sous…", "Ouvrir avec…" and "Fermer". A
// CSV export, which cannot be shown, arrives here once saved, with the offer to open it. State
// and actions are the VisionneuseDocuments'. Keys: Escape closes, Ctrl+P prints, Ctrl+S saves.
Popup {
    id: vue

    objectName: "visionneuseDocument"

    required property VisionneuseDocuments visionneuse
    // The last action's outcome, shown under the buttons.
    property string avis: ""
    property bool avisErreur: false
    readonly property bool _pdf: visionneuse.estPdf
    readonly property var _imprimantes: visionneuse.imprimantes

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0

    width: parent ? (vue._pdf ? Math.min(parent.width - 32, 1100) : Math.min(parent.width - 32, 520)) : 800
    height: parent ? (vue._pdf ? parent.height - 48 : Math.min(parent.height - 48, contenuCsv.implicitHeight + 48)) : 600
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: parent ? Math.round((parent.height - height) / 2) : 24

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    background: Rectangle {
        radius: 16
        color: Theme.couleurs.surface
        border.width: 1
        border.color: Theme.couleurs.border
    }

    Connections {
        target: vue.visionneuse

        function onDocumentChanged() {
            vue.avis = ""
            if (vue.visionneuse.ouverte && !vue.opened)
                vue.open()
            else if (!vue.visionneuse.ouverte && vue.opened)
                vue.close()
        }

        function onSucces(message: string) {
            vue.avisErreur = false
            vue.avis = message
        }

        function onEchec(message: string) {
            vue.avisErreur = true
            vue.avis = message
            // A CSV whose saving failed has no view to show it.
            if (!vue.opened)
                EcouteErreurs.afficherMessage(vue, message, Ton.Danger)
        }
    }

    onOpened: vue.forceActiveFocus()
    onClosed: {
        if (visionneuse.ouverte)
            visionneuse.fermer()
    }

    Shortcut {
        sequence: "Ctrl+P"
        enabled: vue.opened && vue._pdf
        onActivated: vue.visionneuse.imprimer()
    }

    Shortcut {
        sequence: "Ctrl+S"
        enabled: vue.opened && vue._pdf
        onActivated: vue.visionneuse.enregistrer()
    }

    PdfDocument {
        id: documentPdf

        source: vue.visionneuse.source
        onStatusChanged: {
            if (documentPdf.status === PdfDocument.Ready)
                ajustement.restart()
        }
    }

    // Once the size and the pages settle.
    Timer {
        id: ajustement

        interval: 0
        onTriggered: vue._ajuster()
    }

    function _ajuster() {
        if (!vue._pdf || documentPdf.status !== PdfDocument.Ready)
            return
        // A one-page document (a receipt) fits whole; longer ones fill the width.
        if (documentPdf.pageCount === 1)
            pages.scaleToPage(pages.width - 32, pages.height - 32)
        else
            pages.scaleToWidth(pages.width - 32, pages.height - 32)
    }

    ColumnLayout {
        id: contenuPdf

        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        visible: vue._pdf

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Texte {
                Layout.fillWidth: true
                role: RoleTexte.TitleMedium
                text: vue.visionneuse.nomFichier
                elide: Text.ElideMiddle
            }

            BoutonPlein {
                objectName: "imprimerDocument"
                text: "Imprimer"
                enabled: !vue.visionneuse.occupe && documentPdf.status === PdfDocument.Ready
                onClicked: vue.visionneuse.imprimer()
            }

            BoutonContour {
                objectName: "enregistrerDocument"
                text: "Enregistrer sous…"
                enabled: !vue.visionneuse.occupe
                onClicked: vue.visionneuse.enregistrer()
            }

            BoutonContour {
                objectName: "ouvrirAvecDocument"
                text: "Ouvrir avec…"
                visible: vue.visionneuse.ouvrirAvecDisponible
                onClicked: vue.visionneuse.ouvrirAvec()
            }

            BoutonTexte {
                objectName: "fermerDocument"
                text: "Fermer"
                onClicked: vue.close()
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 12
            visible: vue.visionneuse.estRecu

            CheckBox {
                id: recuAutomatique

                objectName: "impressionAutomatique"
                text: "Imprimer le reçu automatiquement"
                checked: vue.visionneuse.impressionAutomatique
                enabled: vue.visionneuse.imprimantes.length > 0
                onToggled: vue.visionneuse.impressionAutomatique = checked
            }

            ListeDeroulante {
                objectName: "imprimanteRecu"
                width: 280
                visible: vue.visionneuse.imprimantes.length > 0
                model: vue.visionneuse.imprimantes
                currentIndex: vue._imprimantes.indexOf(vue.visionneuse.imprimanteRecu)
                displayText: currentIndex < 0 ? "Choisir l’imprimante des reçus" : currentText
                onActivated: index => vue.visionneuse.imprimanteRecu = vue.visionneuse.imprimantes[index]
            }

            Texte {
                role: RoleTexte.BodySmall
                color: Theme.couleurs.muted
                visible: vue.visionneuse.imprimantes.length === 0
                text: "Aucune imprimante n’est installée sur ce poste."
                height: recuAutomatique.height
                verticalAlignment: Text.AlignVCenter
            }
        }

        Texte {
            objectName: "avisDocument"
            Layout.fillWidth: true
            role: RoleTexte.BodySmall
            visible: text !== ""
            color: vue.avisErreur ? Theme.couleurs.error : Theme.couleurs.muted
            text: vue.avis
            wrapMode: Text.Wrap
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 8
            color: Theme.couleurs.background
            border.width: 1
            border.color: Theme.couleurs.border
            clip: true

            PdfMultiPageView {
                id: pages

                objectName: "pagesDocument"
                anchors.fill: parent
                anchors.margins: 1
                document: documentPdf
                onWidthChanged: ajustement.restart()
                onHeightChanged: ajustement.restart()
            }
        }
    }

    ColumnLayout {
        id: contenuCsv

        x: 24
        y: 24
        width: vue.width - 48
        spacing: 16
        visible: !vue._pdf

        Texte {
            Layout.fillWidth: true
            role: RoleTexte.TitleMedium
            text: "Fichier enregistré"
        }

        Texte {
            objectName: "cheminEnregistre"
            Layout.fillWidth: true
            role: RoleTexte.BodyMedium
            text: vue.visionneuse.enregistreSous
            wrapMode: Text.WrapAnywhere
        }

        Texte {
            Layout.fillWidth: true
            role: RoleTexte.BodySmall
            visible: vue.avisErreur && vue.avis !== ""
            color: Theme.couleurs.error
            text: vue.avis
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            BoutonTexte {
                objectName: "fermerFichier"
                text: "Fermer"
                onClicked: vue.close()
            }

            BoutonPlein {
                objectName: "ouvrirFichier"
                text: "Ouvrir le fichier"
                visible: vue.visionneuse.ouvrirAvecDisponible
                onClicked: vue.visionneuse.ouvrirAvec()
            }
        }
    }
}
