import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// A yes/no question of the student's file: "Annuler" closes it (Escape too), the filled button
// (focused, so Enter answers yes) emits `oui`.
Dialog {
    id: dialogue

    property string titre
    property string texte
    property string libelleOui
    // The yes button in the error colour.
    property bool danger: false

    signal oui()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 48 : 440)
    modal: true

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    padding: 24
    topPadding: 8

    onOpened: boutonOui.forceActiveFocus()
    onAccepted: oui()

    header: Texte {
        objectName: "titreDialogue"
        role: RoleTexte.TitleLarge
        padding: 24
        bottomPadding: 8
        wrapMode: Text.WordWrap
        text: dialogue.titre
    }

    contentItem: Texte {
        objectName: "texteDialogue"
        role: RoleTexte.BodyMedium
        wrapMode: Text.WordWrap
        text: dialogue.texte
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        BoutonTexte {
            objectName: "non"
            Layout.bottomMargin: 16
            text: "Annuler"
            onClicked: dialogue.reject()
        }
        BoutonPlein {
            id: boutonOui

            objectName: "oui"
            Layout.bottomMargin: 16
            Layout.rightMargin: 16
            text: dialogue.libelleOui
            couleurFond: dialogue.danger ? Theme.couleurs.error : Theme.couleurs.primary
            onClicked: dialogue.accept()
        }
    }
}
