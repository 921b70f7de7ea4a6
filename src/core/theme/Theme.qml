pragma Singleton

import QtQuick
import QtQuick.Controls.Material
import Velaro

// What screens read of the theme: the current palette (colours move over 200 ms when
// the mode changes), the status colours, the type scale and the compact flag.
QtObject {
    id: theme

    readonly property int dureeTransition: 200

    readonly property bool sombre: ThemeController.sombreEffectif
    readonly property themeVelaro cible: AppTheme.pour(sombre)

    readonly property PaletteAnimee couleurs: PaletteAnimee {
        cible: theme.cible.couleurs
    }
    readonly property StatutsAnimes statuts: StatutsAnimes {
        cible: AppTheme.statutsDe(theme.cible)
    }
    readonly property EchelleTextes textes: EchelleTextes {}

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


    // Type scale in Nunito. `attenue` styles use the muted colour; `interligne` is a
    // proportional line height (0: the font's own).
    component EchelleTextes: QtObject {
        readonly property var styles: ({
                "displaySmall": { taille: 30, graisse: 800, interligne: 1.2, attenue: false },
                "headlineMedium": { taille: 24, graisse: 800, interligne: 1.25, attenue: false },
                "headlineSmall": { taille: 20, graisse: 800, interligne: 1.3, attenue: false },
                "titleLarge": { taille: 18, graisse: 700, interligne: 0, attenue: false },
                "titleMedium": { taille: 16, graisse: 700, interligne: 0, attenue: false },
                "titleSmall": { taille: 14, graisse: 700, interligne: 0, attenue: false },
                "bodyLarge": { taille: 15, graisse: 400, interligne: 1.45, attenue: false },
                "bodyMedium": { taille: 14, graisse: 400, interligne: 1.45, attenue: false },
                "bodySmall": { taille: 13, graisse: 400, interligne: 1.4, attenue: true },
                "labelLarge": { taille: 14, graisse: 700, interligne: 0, attenue: false },
                "labelMedium": { taille: 12, graisse: 600, interligne: 0, attenue: true },
                "labelSmall": { taille: 11, graisse: 600, interligne: 0, attenue: true }
            })

        readonly property font displaySmall: police("displaySmall")
        readonly property font headlineMedium: police("headlineMedium")
        readonly property font headlineSmall: police("headlineSmall")
        readonly property font titleLarge: police("titleLarge")
        readonly property font titleMedium: police("titleMedium")
        readonly property font titleSmall: police("titleSmall")
        readonly property font bodyLarge: police("bodyLarge")
        readonly property font bodyMedium: police("bodyMedium")
        readonly property font bodySmall: police("bodySmall")
        readonly property font labelLarge: police("labelLarge")
        readonly property font labelMedium: police("labelMedium")
        readonly property font labelSmall: police("labelSmall")

        function police(role: string): font {
            const s = styles[role] ?? styles["bodyMedium"]
            return Qt.font({ family: "Nunito", pixelSize: s.taille, weight: s.graisse })
        }
    }
}
