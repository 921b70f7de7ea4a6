import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// Shows or hides the characters of a password field: an open eye while they are hidden, a
// struck eye while they are shown. Reached with Tab after its field.
AbstractButton {
    id: bouton

    property bool masque: true
    property var couleurs: Theme.couleursPour(Material.theme)

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: masque ? "Afficher le mot de passe" : "Masquer le mot de passe"
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Symbole {
        nom: bouton.masque ? "visibility" : "visibility_off"
        taille: 20
        couleur: bouton.couleurs.muted
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: bouton.couleurs.foreground
            opacity: bouton.pressed ? 0.14 : bouton.hovered || bouton.visualFocus ? 0.08 : 0
        }
        // The focus ring.
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            visible: bouton.visualFocus
            border.width: 2
            border.color: bouton.couleurs.primary
        }
    }
}
