import QtQuick
import QtQuick.Controls.Material
import Velaro

// Placeholder while a list loads: a card of `lignes` rows, each with inner margin 16, a round
// block 40 × 40, 12 gap, two text-like blocks (160 + 40 × (i mod 3) by 12, 8 gap, 100 + 60 ×
// (i mod 2) by 10) and a block 84 × 24 at the right; blocks in on-surface at 7 %, radius 8.
Rectangle {
    id: squelette

    property int lignes: 6

    property var couleurs: Theme.couleursPour(Material.theme)

    implicitWidth: 360
    implicitHeight: colonne.implicitHeight
    color: couleurs.surface
    border.width: 1
    border.color: couleurs.border
    radius: 8

    Column {
        id: colonne

        width: parent.width

        Repeater {
            model: Math.max(0, squelette.lignes)

            // The row reads its number and width from its column (a delegate does not reach
            // this file's ids).
            Item {
                id: ligne

                // Row number, from 0.
                readonly property int rang: Positioner.index
                readonly property color couleurBloc: Theme.voile(Theme.couleursPour(Material.theme).foreground, 0.07)

                objectName: "ligneSquelette"
                width: parent ? parent.width : 0
                height: 72

                Rectangle {
                    id: avatar

                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 20
                    color: ligne.couleurBloc
                }
                Column {
                    id: textes

                    x: avatar.x + avatar.width + 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, droite.x - 12 - x)
                    spacing: 8

                    Rectangle {
                        objectName: "blocTitre"
                        width: Math.min(textes.width, 160 + 40 * (ligne.rang % 3))
                        height: 12
                        radius: 8
                        color: ligne.couleurBloc
                    }
                    Rectangle {
                        objectName: "blocSousTitre"
                        width: Math.min(textes.width, 100 + 60 * (ligne.rang % 2))
                        height: 10
                        radius: 8
                        color: ligne.couleurBloc
                    }
                }
                Rectangle {
                    id: droite

                    x: ligne.width - 16 - width
                    anchors.verticalCenter: parent.verticalCenter
                    width: 84
                    height: 24
                    radius: 8
                    color: ligne.couleurBloc
                }
            }
        }
    }
}
