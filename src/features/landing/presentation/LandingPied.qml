import QtQuick
import QtQuick.Controls.Material
import Velaro

// Footer line.
Item {
    id: pied

    // The palette of the enclosing public (light) screen.
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    implicitHeight: ligne.implicitHeight + 40

    Texte {
        id: ligne

        width: parent.width - 48
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        role: RoleTexte.BodySmall
        text: "VELARO — gérer en toute simplicité."
        couleurs: pied.couleurs
    }
}
