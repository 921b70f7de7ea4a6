import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// A chip of the hub's toolbar: a single-choice sort chip or an on/off filter chip. Selected, it is
// tinted with the primary colour and shows a check mark. Space or Enter toggles it.
T.AbstractButton {
    id: puce

    property bool selectionnee: false
    property var couleurs: Theme.couleursPour(Material.theme)

    implicitWidth: contenu.implicitWidth + 24
    implicitHeight: 32
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: selectionnee

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 8
        color: puce.selectionnee ? Theme.voile(puce.couleurs.primary, 0.14)
                                 : puce.hovered ? Theme.voile(puce.couleurs.foreground, 0.05) : "transparent"
        border.width: puce.visualFocus ? 2 : 1
        border.color: puce.visualFocus || puce.selectionnee ? puce.couleurs.primary : puce.couleurs.border
    }
    // Children rather than a contentItem: a deferred contentItem cannot hold ids.
    Item {
        anchors.fill: parent

        Row {
            id: contenu

            anchors.centerIn: parent
            spacing: 6

            Symbole {
                anchors.verticalCenter: parent.verticalCenter
                visible: puce.selectionnee
                nom: "check"
                taille: 16
                couleur: puce.couleurs.primary
            }
            Texte {
                anchors.verticalCenter: parent.verticalCenter
                role: RoleTexte.LabelLarge
                couleurs: puce.couleurs
                wrapMode: Text.NoWrap
                text: puce.text
                color: puce.selectionnee ? puce.couleurs.primary : puce.couleurs.foreground
            }
        }
    }
}
