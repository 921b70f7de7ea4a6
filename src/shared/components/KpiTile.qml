import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import Velaro

// A figure tile: surface colour, 1-unit divider border, radius 16, inner margin 12. First row:
// the optional icon (16, tone colour), 8 gap, the label (label medium, one line, ellipsis);
// 8 below, the value as MoneyText in headline small and the tone, scaled down to fit, left
// aligned. With an action the whole tile is a button (click, Enter or Space; focus ring).
// (A Control, not a button template: a button's `action` is a final property of another type.)
T.Control {
    id: tuile

    property string libelle
    // The figure, already formatted.
    property string valeur
    property int ton: Ton.Neutre
    // A Material Icons ligature name; none when empty.
    property string icone
    // A function run when the tile is activated; without one the tile is only shown.
    property var action: null

    readonly property bool actif: typeof action === "function"
    readonly property bool _enfonce: zoneClic.pressed
    property var couleurs: Theme.couleursPour(Material.theme)

    function _activer() {
        const lancer = action
        if (typeof lancer === "function")
            lancer()
    }

    implicitWidth: 190
    implicitHeight: 88
    padding: 12
    hoverEnabled: actif
    focusPolicy: actif ? Qt.StrongFocus : Qt.NoFocus
    Accessible.name: libelle + " " + valeur

    Keys.onReturnPressed: _activer()
    Keys.onEnterPressed: _activer()
    Keys.onSpacePressed: _activer()

    MouseArea {
        id: zoneClic

        anchors.fill: parent
        enabled: tuile.actif
        cursorShape: Qt.PointingHandCursor
        onClicked: tuile._activer()
    }

    background: Rectangle {
        radius: 16
        color: tuile.couleurs.surface
        border.width: 1
        border.color: tuile.couleurs.border

        // Hover and press wash, only on an active tile.
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: tuile.couleurs.primary
            opacity: !tuile.actif ? 0 : tuile._enfonce ? 0.10 : tuile.hovered ? 0.05 : 0
        }

        // Keyboard focus ring in primary.
        Rectangle {
            objectName: "anneauFocus"
            anchors.fill: parent
            anchors.margins: -3
            radius: 19
            color: "transparent"
            border.width: 2
            border.color: tuile.couleurs.primary
            visible: tuile.visualFocus
        }
    }

    contentItem: Column {
        spacing: 8

        Row {
            width: parent.width
            spacing: 8

            Symbole {
                anchors.verticalCenter: parent.verticalCenter
                visible: tuile.icone !== ""
                nom: tuile.icone
                taille: 16
                couleur: Theme.couleurTonPour(tuile.ton, tuile.Material.theme)
            }
            Texte {
                objectName: "libelleTuile"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (tuile.icone !== "" ? 16 + parent.spacing : 0)
                role: RoleTexte.LabelMedium
                couleurs: tuile.couleurs
                text: tuile.libelle
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        MoneyText {
            objectName: "valeurTuile"
            role: RoleTexte.HeadlineSmall
            couleurs: tuile.couleurs
            texte: tuile.valeur
            ton: tuile.ton
            // Scaled down (never up) to the tile's width, from the left edge.
            transformOrigin: Item.Left
            scale: implicitWidth > parent.width && implicitWidth > 0 ? parent.width / implicitWidth : 1
        }
    }
}
