import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// The application root: one window, the theme of the current mode, and the screen of the
// router's location. A change of mode re-colours everything over 200 ms and keeps the
// location and the screen in place.
ApplicationWindow {
    id: fenetre

    title: "VELARO"
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true

    font.family: Theme.police(RoleTexte.BodyMedium).family
    font.pixelSize: Theme.police(RoleTexte.BodyMedium).pixelSize
    // Material upper-cases button labels by default; ours keep their case.
    font.capitalization: Font.MixedCase

    Material.theme: Theme.sombre ? Material.Dark : Material.Light
    Material.primary: Theme.couleurs.primary
    Material.accent: Theme.couleurs.primary
    Material.background: Theme.couleurs.background
    Material.foreground: Theme.couleurs.foreground
    color: Theme.couleurs.background

    Binding {
        target: Theme
        property: "largeurFenetre"
        value: fenetre.width
    }

    // Screens by location. The full route table replaces this.
    function _ecranPour(location: string): Component {
        const chemin = location.split("?")[0]
        if (chemin === "/")
            return ecranAccueil
        return ecranIntrouvable
    }

    Loader {
        id: ecran
        objectName: "ecranCourant"
        anchors.fill: parent
        sourceComponent: fenetre._ecranPour(AppRouter.location)
    }

    Component {
        id: ecranAccueil
        LandingPage {}
    }

    Component {
        id: ecranIntrouvable
        PageIntrouvable {
            chemin: AppRouter.location
        }
    }
}
