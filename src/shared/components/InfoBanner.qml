import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// A full-width notice: the tone's colour at 10 % behind, 25 % for the border, radius 12, inner
// margin 12; the icon (18, tone colour), 12 gap, the message in body medium, semi-bold.
Rectangle {
    id: banniere

    property string message
    property int ton: Ton.Primaire
    // A Material Icons ligature name.
    property string icone: "info_outline"

    readonly property color couleurTon: Theme.couleurTonPour(ton, Material.theme)
    property var couleurs: Theme.couleursPour(Material.theme)

    implicitWidth: rangee.implicitWidth + 24
    implicitHeight: rangee.implicitHeight + 24
    radius: 12
    color: Theme.voile(couleurTon, 0.10)
    border.width: 1
    border.color: Theme.voile(couleurTon, 0.25)

    RowLayout {
        id: rangee

        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        Symbole {
            Layout.alignment: Qt.AlignTop
            nom: banniere.icone
            taille: 18
            couleur: banniere.couleurTon
            visible: banniere.icone !== ""
        }
        Texte {
            objectName: "messageBanniere"
            Layout.fillWidth: true
            role: RoleTexte.BodyMedium
            couleurs: banniere.couleurs
            font.weight: Font.DemiBold
            text: banniere.message
        }
    }
}
