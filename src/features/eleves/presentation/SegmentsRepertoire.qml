import QtQuick
import QtQuick.Controls.Material
import Velaro

// The two-segment choice of the students' directory: "Année active" ("actifs") and "Anciens
// élèves" ("anciens"). `choisi(valeur)` when the user picks the other segment.
Rectangle {
    id: segments

    property string valeur: "actifs"
    signal choisi(string valeur)

    property var couleurs: Theme.couleursPour(Material.theme)

    implicitWidth: rangee.implicitWidth + 2
    implicitHeight: 40
    radius: 20
    color: "transparent"
    border.width: 1
    border.color: couleurs.border

    Row {
        id: rangee

        x: 1
        y: 1

        BoutonSegment {
            objectName: "segment_actifs"
            text: "Année active"
            icone: "groups"
            choisi: segments.valeur === "actifs"
            couleurs: segments.couleurs
            onClicked: {
                if (!choisi)
                    segments.choisi("actifs")
            }
        }
        BoutonSegment {
            objectName: "segment_anciens"
            text: "Anciens élèves"
            icone: "history"
            choisi: segments.valeur === "anciens"
            couleurs: segments.couleurs
            onClicked: {
                if (!choisi)
                    segments.choisi("anciens")
            }
        }
    }
}
