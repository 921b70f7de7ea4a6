import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// Public screens (landing, sign-in, self-registration) are drawn in the light palette
// whatever the theme mode. Inside, read `couleurs` and `statuts` of this item, or rely on
// the Material context it sets (theme controls follow it).
Page {
    id: racine

    readonly property paletteCouleurs couleurs: AppTheme.clair.couleurs
    readonly property couleursStatut statuts: AppTheme.clair.statuts
    readonly property bool estCompact: AppTheme.estCompact(width)

    Material.theme: Material.Light
    Material.primary: couleurs.primary
    Material.accent: couleurs.primary
    Material.background: couleurs.background
    Material.foreground: couleurs.foreground

    background: Rectangle {
        color: racine.couleurs.background
    }
}
