import QtQuick
import QtQuick.Controls
import Velaro

// Public home at "/": the opening section, the desktop downloads and the footer, always
// in the light palette.
ThemePublicClair {
    id: page

    objectName: "landingPage"

    // Wide from 960; decided again on every resize.
    readonly property bool large: width >= 960

    function _afficherMessage(texte: string) {
        barreMessage.afficher(texte, Ton.Neutre, "", null)
    }

    function _ouvrirTelechargement(adresse: string) {
        if (adresse === "") {
            _afficherMessage("Installateur bientôt disponible via les releases GitHub.")
            return
        }
        if (!Qt.openUrlExternally(adresse))
            _afficherMessage("Impossible d’ouvrir le lien de téléchargement.")
    }

    function _versTelechargements() {
        defilement.stop()
        defilement.to = Math.max(0, Math.min(page.height * 0.85, flick.contentHeight - flick.height))
        defilement.start()
    }

    Flickable {
        id: flick

        objectName: "defilementAccueil"
        anchors.fill: parent
        contentWidth: width
        contentHeight: colonne.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // The tint behind the sample receipt, loaded by its address in the background once the
        // first frame is on screen: naming its type here would load QtQuick.Shapes before that frame.
        Loader {
            id: halo

            asynchronous: true
            width: colonne.width
            height: colonne.height
            onLoaded: {
                item.largeurVue = Qt.binding(() => page.width)
                item.hauteurVue = Qt.binding(() => page.height)
                item.large = Qt.binding(() => page.large)
            }
        }

        Connections {
            target: page.Window.window
            enabled: !basDePage.active

            function onFrameSwapped() {
                apresPremiereImage.start()
            }
        }

        // Out of the frame's signal: the loading starts from the event loop.
        Timer {
            id: apresPremiereImage

            interval: 0
            onTriggered: {
                basDePage.active = true
                halo.source = Qt.resolvedUrl("LandingHalo.qml")
            }
        }

        Column {
            id: colonne

            width: flick.width

            LandingHero {
                objectName: "hero"
                width: colonne.width
                height: page.height
                large: page.large
                onOuvrirApplication: AppRouter.go("/login")
                onCreerEtablissement: AppRouter.go("/inscription")
                onVersTelechargements: page._versTelechargements()
            }

            // Below the fold: made in the background once the first frame is on screen.
            Loader {
                id: basDePage

                width: colonne.width
                asynchronous: true
                active: false
                // The loader gives its width to the column.
                sourceComponent: Column {
                    LandingTelechargements {
                        objectName: "telechargements"
                        width: parent.width
                        onTelecharger: adresse => page._ouvrirTelechargement(adresse)
                    }

                    LandingPied {
                        width: parent.width
                    }
                }
            }
        }
    }

    NumberAnimation {
        id: defilement

        target: flick
        property: "contentY"
        duration: 550
        easing.type: Easing.InOutCubic
    }

    BarreMessage {
        id: barreMessage

        objectName: "barreMessage"
    }
}
