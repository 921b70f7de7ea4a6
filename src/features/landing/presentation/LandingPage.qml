import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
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

        // A soft navy tint behind the sample receipt gives the page some depth; it spans
        // the whole content so that it never stops at a section's edge.
        Shape {
            width: colonne.width
            height: colonne.height

            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: page.large ? page.width * 0.74 : page.width * 0.5
                    centerY: page.large ? page.height * 0.48 : page.height * 0.74
                    centerRadius: Math.max(page.width, page.height) * 0.45
                    focalX: centerX
                    focalY: centerY
                    GradientStop { position: 0; color: AppTheme.vitrine.halo }
                    GradientStop {
                        position: 1
                        color: Qt.rgba(AppTheme.vitrine.halo.r, AppTheme.vitrine.halo.g, AppTheme.vitrine.halo.b, 0)
                    }
                }
                startX: 0
                startY: 0
                PathLine { x: colonne.width; y: 0 }
                PathLine { x: colonne.width; y: colonne.height }
                PathLine { x: 0; y: colonne.height }
                PathLine { x: 0; y: 0 }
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

            LandingTelechargements {
                objectName: "telechargements"
                width: colonne.width
                onTelecharger: adresse => page._ouvrirTelechargement(adresse)
            }

            LandingPied {
                width: colonne.width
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
