import QtQuick
import QtQuick.Controls.Material
import Velaro

// Footer line.
Item {
    id: pied

    // The palette of the enclosing public (light) screen.
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    implicitHeight: ligne.implicitHeight + 40

    Text {
        id: ligne

        width: parent.width - 48
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: "VELARO — gérer en toutes simplicité."
        color: pied.couleurs.muted
        font.family: "Nunito"
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
}
