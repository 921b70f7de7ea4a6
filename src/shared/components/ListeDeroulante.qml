import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// A drop-down framed as the text fields are: the input fill and a border that takes the primary
// colour with the focus, the error colour when `enErreur`. Material's own frame is only a shadow,
// which a dark page swallows.
ComboBox {
    id: liste

    property bool enErreur: false
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    implicitHeight: 48
    topInset: 0
    bottomInset: 0
    // The open list takes the same fill.
    Material.background: couleurs.inputFill

    background: Rectangle {
        radius: 8
        color: liste.couleurs.inputFill
        opacity: liste.enabled ? 1 : 0.5
        border.width: liste.activeFocus ? 2 : 1
        border.color: liste.enErreur ? liste.couleurs.error
                                     : liste.activeFocus ? liste.couleurs.primary : liste.couleurs.border
    }
}
