pragma Singleton

import QtQuick
import QtQuick.Controls.Material
import Velaro

// What screens read of the theme: the current palette (colours move over 200 ms when
// the mode changes), the status colours, the fonts of the type scale and the compact flag.
QtObject {
    id: theme

    readonly property int dureeTransition: 200
    // How long a message bar without an action stays on screen.
    readonly property int dureeMessage: 4000

    readonly property bool sombre: ThemeController.sombreEffectif
    readonly property themeVelaro cible: AppTheme.pour(sombre)

    readonly property PaletteAnimee couleurs: PaletteAnimee {
        cible: theme.cible.couleurs
    }
    readonly property StatutsAnimes statuts: StatutsAnimes {
        cible: AppTheme.statutsDe(theme.cible)
    }

    // Set by the root window; compact below 900.
    property real largeurFenetre: 1280
    readonly property bool estCompact: AppTheme.estCompact(largeurFenetre)

    // The palette for a Material context: the animated one where the context follows the
    // application's mode, the fixed one of the other brightness (a public light screen
    // while the mode is dark, for instance).
    function couleursPour(themeMaterial: int): var {
        const contexteSombre = themeMaterial === Material.Dark
        if (contexteSombre === sombre)
            return couleurs
        return AppTheme.pour(contexteSombre).couleurs
    }

    // The status colours for a Material context, chosen as couleursPour chooses the palette.
    function statutsPour(themeMaterial: int): var {
        const contexteSombre = themeMaterial === Material.Dark
        if (contexteSombre === sombre)
            return statuts
        return AppTheme.statutsDe(AppTheme.pour(contexteSombre))
    }

    // The colour of a tone (Ton.Neutre … Ton.Danger) in the current palette.
    function couleurTon(ton: int): color {
        return couleurTonPour(ton, sombre ? Material.Dark : Material.Light)
    }

    // The colour of a tone in the palette of a Material context (see couleursPour).
    function couleurTonPour(ton: int, themeMaterial: int): color {
        const palette = couleursPour(themeMaterial)
        switch (ton) {
        case Ton.Primaire:
            return palette.primary
        case Ton.Succes:
            return statutsPour(themeMaterial).succes
        case Ton.Alerte:
            return statutsPour(themeMaterial).alerte
        case Ton.Danger:
            return palette.error
        default:
            return palette.muted
        }
    }

    // A colour at an opacity (tinted backgrounds and borders of pills and banners).
    function voile(couleur: color, opacite: real): color {
        return Qt.rgba(couleur.r, couleur.g, couleur.b, opacite)
    }

    // The font of a style of the type scale (RoleTexte.…).
    function police(role: int): font {
        return AppTheme.style(role).police
    }
}
