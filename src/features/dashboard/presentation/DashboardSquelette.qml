import QtQuick
import QtQuick.Controls.Material
import Velaro

// The dashboard while its first synthesis loads: a block of the banner's size in a faint tint of
// the text colour, then a skeleton list of 4 rows.
Item {
    id: squelette

    objectName: "_SqueletteAccueil"

    property var couleurs: Theme.couleursPour(Material.theme)
    readonly property int marge: Theme.estCompact ? 16 : 24

    implicitHeight: colonne.implicitHeight + 2 * marge

    Column {
        id: colonne

        x: squelette.marge
        y: squelette.marge
        width: Math.min(squelette.width - 2 * squelette.marge, 1200)
        spacing: 16

        Rectangle {
            width: parent.width
            height: 190
            radius: 16
            color: Theme.voile(squelette.couleurs.foreground, 0.06)
        }
        SkeletonList {
            width: parent.width
            lignes: 4
        }
    }
}
