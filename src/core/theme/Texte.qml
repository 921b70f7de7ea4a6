import QtQuick
import QtQuick.Controls.Material
import Velaro

// A text in one style of the type scale, in the palette of its Material context.
Text {
    id: texte

    property string role: "bodyMedium"
    property var couleurs: Theme.couleursPour(Material.theme)
    readonly property var _style: Theme.textes.styles[role] ?? Theme.textes.styles["bodyMedium"]

    font: Theme.textes.police(role)
    // Line heights are multiples of the font size, as in the type scale.
    lineHeightMode: _style.interligne > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: _style.interligne > 0 ? Math.round(_style.taille * _style.interligne) : 1.0
    color: _style.attenue ? couleurs.muted : couleurs.foreground
    wrapMode: Text.WordWrap
}
