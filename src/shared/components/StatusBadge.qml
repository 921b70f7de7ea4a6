import QtQuick
import QtQuick.Controls.Material
import Velaro

// A status pill: the tone's colour at 12 % behind, 28 % for the border, round ends, inner margin
// 12 × 5; the icon (14) and the label (label small, bold), both in the tone's colour.
Rectangle {
    id: badge

    property string libelle
    property int ton: Ton.Neutre
    // A Material Icons ligature name; none when empty.
    property string icone

    readonly property color couleurTon: Theme.couleurTonPour(ton, Material.theme)

    implicitWidth: rangee.implicitWidth + 24
    implicitHeight: rangee.implicitHeight + 10
    radius: height / 2
    color: Theme.voile(couleurTon, 0.12)
    border.width: 1
    border.color: Theme.voile(couleurTon, 0.28)

    Row {
        id: rangee

        anchors.centerIn: parent
        spacing: 4

        Symbole {
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.icone !== ""
            nom: badge.icone
            taille: 14
            couleur: badge.couleurTon
        }
        Texte {
            objectName: "libelleBadge"
            anchors.verticalCenter: parent.verticalCenter
            role: RoleTexte.LabelSmall
            font.weight: Font.Bold
            wrapMode: Text.NoWrap
            text: badge.libelle
            color: badge.couleurTon
        }
    }
}
