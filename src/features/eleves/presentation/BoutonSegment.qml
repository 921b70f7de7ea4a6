import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// One segment of SegmentsRepertoire: its icon (a check mark once chosen) and its label.
T.AbstractButton {
    id: segment

    property string icone
    property bool choisi: false
    property var couleurs: Theme.couleursPour(Material.theme)

    implicitWidth: rangee.implicitWidth + 32
    implicitHeight: 38
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checked: choisi

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: height / 2
        color: segment.choisi ? Theme.voile(segment.couleurs.primary, 0.14)
                              : segment.hovered ? Theme.voile(segment.couleurs.foreground, 0.05) : "transparent"
        border.width: segment.visualFocus ? 2 : 0
        border.color: segment.couleurs.primary
    }

    // Children rather than a contentItem: a deferred contentItem cannot hold ids.
    Row {
        id: rangee

        anchors.centerIn: parent
        spacing: 8

        Symbole {
            anchors.verticalCenter: parent.verticalCenter
            nom: segment.choisi ? "check" : segment.icone
            taille: 18
            couleur: segment.choisi ? segment.couleurs.primary : segment.couleurs.foreground
        }
        Texte {
            anchors.verticalCenter: parent.verticalCenter
            role: RoleTexte.LabelLarge
            couleurs: segment.couleurs
            wrapMode: Text.NoWrap
            text: segment.text
            color: segment.choisi ? segment.couleurs.primary : segment.couleurs.foreground
        }
    }
}
