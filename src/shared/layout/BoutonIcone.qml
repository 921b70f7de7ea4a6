import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// A round icon button with its tooltip, which is also its accessible name.
T.ToolButton {
    id: bouton

    property string nomIcone
    property int tailleIcone: 22
    property color couleur: Theme.couleurs.foreground
    property string infobulle

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0

    Accessible.role: Accessible.Button
    Accessible.name: infobulle

    // Once the button is used its tooltip stays away until the pointer leaves, and it never lingers:
    // the menu button's would otherwise sit over the page title after the drawer closes.
    property bool bulleEcartee: false

    onPressed: bulleEcartee = true
    onHoveredChanged: {
        if (!hovered)
            bulleEcartee = false
    }

    ToolTip.visible: infobulle !== "" && !bulleEcartee && (hovered || visualFocus)
    ToolTip.delay: 500
    ToolTip.timeout: 4000
    ToolTip.text: infobulle

    contentItem: Item {
        Symbole {
            anchors.centerIn: parent
            nom: bouton.nomIcone
            taille: bouton.tailleIcone
            couleur: bouton.couleur
            opacity: bouton.enabled ? 1 : 0.38
        }
    }

    background: Rectangle {
        radius: width / 2
        color: bouton.couleur
        opacity: bouton.down ? 0.16 : bouton.hovered || bouton.visualFocus ? 0.08 : 0
    }
}
