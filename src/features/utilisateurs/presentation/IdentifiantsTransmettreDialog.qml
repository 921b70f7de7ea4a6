pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// "Identifiants à transmettre": a new account's credentials, shown once. Only "J'ai noté" closes
// it (no Escape, no click beside it): the password cannot be shown again.
Dialog {
    id: dialogue

    objectName: "identifiantsDialog"

    property ControleurIdentifiants identifiants: null
    // The screen that shows the confirmations.
    property Item ecran: null
    readonly property var couleurs: Theme.couleursPour(Material.theme)
    readonly property var statuts: Theme.statutsPour(Material.theme)

    function _montrer(message: string) {
        if (message !== "")
            EcouteErreurs.afficherMessage(ecran, message, Ton.Succes)
    }

    function noter() {
        close()
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    topPadding: 0
    bottomPadding: 0
    width: Math.min(440, (parent ? parent.width : 472) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: parent ? Math.round((parent.height - height) / 2) : 24
    title: "Identifiants à transmettre"

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    onOpened: boutonNote.forceActiveFocus()
    // What the dialog left (clipboard, sheet, the password in memory) goes with it, also when the
    // screen itself goes away.
    onClosed: dialogue.identifiants.fermer()
    Component.onDestruction: {
        if (dialogue.identifiants)
            dialogue.identifiants.fermer()
    }

    background: Rectangle {
        radius: 16
        color: dialogue.couleurs.surface
        border.width: 1
        border.color: dialogue.couleurs.border
    }

    header: Texte {
        role: RoleTexte.TitleLarge
        text: dialogue.title
        padding: 24
        bottomPadding: 8
    }

    ScrollView {
        id: defilement

        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        contentHeight: contenu.implicitHeight + 16
        implicitHeight: contenu.implicitHeight + 16

        ColumnLayout {
            id: contenu

            width: defilement.availableWidth - 48
            x: 24
            y: 8
            spacing: 10

            InfoLigne {
                objectName: "ligneNom"
                libelle: "Nom"
                valeur: dialogue.identifiants.nomComplet
            }
            InfoLigne {
                objectName: "ligneRole"
                libelle: "Rôle"
                valeur: dialogue.identifiants.roleLibelle
            }
            InfoLigne {
                objectName: "ligneMatricule"
                libelle: "Matricule"
                valeur: dialogue.identifiants.matricule
                forte: true
            }
            InfoLigne {
                objectName: "ligneMotDePasse"
                libelle: "Mot de passe temporaire"
                valeur: dialogue.identifiants.motDePasse
                forte: true
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: avis.implicitHeight + 24
                radius: 8
                color: Theme.voile(dialogue.statuts.alerte, 0.10)
                border.width: 1
                border.color: Theme.voile(dialogue.statuts.alerte, 0.55)

                RowLayout {
                    id: avis

                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10

                    Symbole {
                        nom: "lock"
                        taille: 20
                        couleur: dialogue.statuts.alerte
                        Layout.alignment: Qt.AlignTop
                    }
                    Texte {
                        objectName: "avis"
                        role: RoleTexte.BodySmall
                        textFormat: Text.PlainText
                        text: dialogue.identifiants.avertissement
                        Layout.fillWidth: true
                    }
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8

                BoutonContour {
                    objectName: "boutonPdf"
                    text: "Télécharger PDF"
                    symbole: "picture_as_pdf"
                    enCours: dialogue.identifiants.pdfEnCours
                    onClicked: dialogue._montrer(dialogue.identifiants.telechargerPdf())
                }
                BoutonContour {
                    objectName: "boutonEnvoyer"
                    text: "Envoyer"
                    symbole: "send"
                    enCours: dialogue.identifiants.envoiEnCours
                    onClicked: dialogue._montrer(dialogue.identifiants.envoyer())
                }
                BoutonContour {
                    objectName: "boutonCopier"
                    text: "Copier"
                    symbole: "content_copy"
                    onClicked: dialogue._montrer(dialogue.identifiants.copier())
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        BoutonPlein {
            id: boutonNote

            objectName: "boutonNote"
            text: "J’ai noté"
            onClicked: dialogue.noter()
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            Layout.rightMargin: 24
        }
    }

    // A label in a column 150 wide, then the value, selectable.
    component InfoLigne: RowLayout {
        id: info

        property string libelle
        property string valeur
        property bool forte: false
        property var couleurs: Theme.couleursPour(Material.theme)

        spacing: 8
        Layout.fillWidth: true

        Texte {
            role: RoleTexte.BodySmall
            color: info.couleurs.muted
            text: info.libelle
            Layout.preferredWidth: 150
            Layout.alignment: Qt.AlignVCenter
        }
        TextEdit {
            objectName: "valeur"
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            text: info.valeur
            color: info.couleurs.foreground
            selectionColor: info.couleurs.primary
            selectedTextColor: info.couleurs.primaryForeground
            font.family: Theme.police(RoleTexte.BodyLarge).family
            font.pixelSize: Theme.police(RoleTexte.BodyLarge).pixelSize
            font.weight: info.forte ? Font.Bold : Font.Medium
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
