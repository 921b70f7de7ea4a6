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

    // The router names the screen of the location; no name means no route answers it.
    function _ecranPour(nom: string): Component {
        // Every shell route shares one shell; only its content follows the route.
        if (AppRouter.dansShell)
            return _composant("EspaceShell.qml")
        if (nom === "LandingPage")
            return ecranAccueil
        if (nom === "LoginPage")
            return _composant("../features/auth/presentation/LoginPage.qml")
        if (nom === "ChangerMotDePassePage")
            return _composant("../features/auth/presentation/ChangerMotDePassePage.qml")
        if (nom === "MesEtablissementsPage")
            return _composant("../features/auth/presentation/MesEtablissementsPage.qml")
        if (nom === "PlateformePage")
            return _composant("../features/plateforme/presentation/PlateformePage.qml")
        if (nom === "InscriptionPubliquePage")
            return _composant("../features/inscription_publique/presentation/InscriptionPubliquePage.qml")
        if (nom === "")
            return ecranIntrouvable
        return ecranAVenir
    }

    // The screens past the home page are compiled when first shown, not at start-up: the first
    // frame waits only for the home page.
    property var _composants: ({})
    function _composant(chemin: string): Component {
        if (!_composants[chemin])
            _composants[chemin] = Qt.createComponent(Qt.resolvedUrl(chemin))
        return _composants[chemin]
    }

    Loader {
        id: ecran
        objectName: "ecranCourant"
        anchors.fill: parent
        sourceComponent: fenetre._ecranPour(AppRouter.ecran)
    }

    // The window's one message bar, used by EcouteErreurs.afficherMessage.
    BarreMessage {
        id: barreMessage

        objectName: "barreFenetre"
        Component.onCompleted: EcouteErreurs.barre = barreMessage
    }

    // Every document the program makes is shown here.
    VisionneuseDocument {
        visionneuse: Etat.visionneuse
    }

    Component {
        id: ecranAccueil
        LandingPage {}
    }

    Component {
        id: ecranAVenir
        PageAVenir {
            chemin: AppRouter.chemin
        }
    }

    Component {
        id: ecranIntrouvable
        PageIntrouvable {
            chemin: AppRouter.location
        }
    }
}
