import QtQuick
import Velaro

// An icon of the Material Icons font, named by its ligature ("home", "search", "cloud_done", …;
// the list is Google's Material Icons set). Outline forms are the names ending in "_outline"
// or the set's own outlined icons where they exist.
Text {
    id: symbole

    // The ligature name of the icon.
    property string nom
    // Size of the icon's square, in logical pixels.
    property int taille: 24
    property color couleur: Theme.couleurs.foreground

    text: nom
    color: couleur
    font.family: "Material Icons"
    font.pixelSize: taille
    width: taille
    height: taille
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    // Ligatures are whole words: never elide or wrap them.
    renderType: Text.QtRendering
    Accessible.ignored: true
}
