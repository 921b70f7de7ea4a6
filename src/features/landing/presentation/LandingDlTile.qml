import QtQuick
import QtQuick.Templates as T
import Velaro

// One download tile: the system's icon, its name over the file name, a download icon.
// It grows to 102 % while the pointer is over it.
T.AbstractButton {
    id: tuile

    property string titre
    property string fichier
    property string nomIcone

    width: 240
    implicitHeight: 76
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    scale: hovered ? 1.02 : 1.0

    Behavior on scale { NumberAnimation { duration: 160 } }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.72)
        border.width: tuile.visualFocus ? 2 : 1
        border.color: tuile.visualFocus ? "#011F56" : "#D7DEE8"
    }

    contentItem: Item {
        Icone {
            id: iconeSysteme

            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            nom: tuile.nomIcone
            couleur: "#011F56"
        }

        Column {
            anchors.left: iconeSysteme.right
            anchors.leftMargin: 14
            anchors.right: iconeTelecharger.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                width: parent.width
                text: tuile.titre
                color: "#1C2530"
                font.family: "Nunito"
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: tuile.fichier
                color: "#5B6472"
                font.family: "Nunito"
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }

        Icone {
            id: iconeTelecharger

            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            nom: "telecharger"
            couleur: tuile.hovered ? "#011F56" : "#5B6472"
        }
    }
}
