import QtQuick
import Velaro

// Switches between the light and the dark palette from the one shown.
BoutonIcone {
    id: bouton

    objectName: "boutonTheme"
    nomIcone: Theme.sombre ? "light_mode" : "dark_mode"
    infobulle: Theme.sombre ? "Passer en clair" : "Passer en sombre"
    onClicked: ThemeController.basculer(Theme.sombre)
}
