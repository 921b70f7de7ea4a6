import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// One download tile: the system's icon, its name over the file name, a download icon.
// It grows to 102 % while the pointer is over it.
T.AbstractButton {
    id: tuile

    property string titre
    property string fichier
    property string nomIcone
    // The palette of the enclosing public (light) screen.
    readonly property var couleurs: Theme.couleursPour(Material.theme)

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
        color: AppTheme.vitrine.fondTuile
        border.width: tuile.visualFocus ? 2 : 1
        border.color: tuile.visualFocus ? tuile.couleurs.primary : AppTheme.vitrine.bordureCarte
    }

    // Fixed positions rather than ids: the content item is created late (deferred).
    contentItem: Item {
        Icone {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            nom: tuile.nomIcone
            couleur: tuile.couleurs.primary
        }

        Column {
            // After the system icon (16 + 28 + 14), before the download icon (8 + 20 + 16).
            x: 58
            width: parent.width - 58 - 44
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Texte {
                width: parent.width
                role: RoleTexte.TitleMedium
                text: tuile.titre
                couleurs: tuile.couleurs
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            Texte {
                width: parent.width
                role: RoleTexte.BodySmall
                text: tuile.fichier
                couleurs: tuile.couleurs
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }

        Icone {
            x: parent.width - 16 - width
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            nom: "telecharger"
            couleur: tuile.hovered ? tuile.couleurs.primary : tuile.couleurs.muted
        }
    }
}
