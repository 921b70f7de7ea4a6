import QtQuick
import QtQuick.Controls.Material
import Velaro

// Opening section, exactly as high as the window: brand, tagline, description, the three
// actions and the sample receipt. The opening timeline (1,100 ms) plays once per page.
Item {
    id: hero

    property bool large: true
    // The palette of the enclosing public (light) screen.
    readonly property var couleurs: Theme.couleursPour(Material.theme)
    readonly property alias ouvertureEnCours: ouverture.running

    signal ouvrirApplication
    signal creerEtablissement
    signal versTelechargements

    readonly property real _margeH: large ? 48 : 24
    readonly property real _margeV: large ? 40 : 28
    readonly property real _ecart: 32

    // Animated by the opening timeline.
    property real _fondu: 0
    property real _glissement: 1
    property real _fonduVisuel: 0

    Item {
        id: zone

        anchors.fill: parent
        anchors.leftMargin: hero._margeH
        anchors.rightMargin: hero._margeH
        anchors.topMargin: hero._margeV
        anchors.bottomMargin: hero._margeV

        Item {
            id: zoneTexte

            x: 0
            y: 0
            width: hero.large ? (zone.width - hero._ecart) * 5 / 11 : zone.width
            height: hero.large ? zone.height : zone.height / 2

            Column {
                id: colonneTexte

                objectName: "colonneTexte"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                opacity: hero._fondu
                transform: Translate {
                    y: hero._glissement * colonneTexte.height * 0.12
                }

                BrandMark {
                    objectName: "marqueAccueil"
                    variante: "marque"
                    height: hero.large ? 120 : 96
                    x: hero.large ? 0 : (colonneTexte.width - width) / 2
                }

                Item {
                    width: 1
                    height: 16
                }

                Texte {
                    objectName: "slogan"
                    width: colonneTexte.width
                    role: hero.large ? RoleTexte.HeadlineLarge : RoleTexte.HeadlineMedium
                    text: "Gérer en toute simplicité"
                    couleurs: hero.couleurs
                    color: hero.couleurs.secondary
                    horizontalAlignment: hero.large ? Text.AlignLeft : Text.AlignHCenter
                }

                Item {
                    width: 1
                    height: 12
                }

                Texte {
                    objectName: "description"
                    width: Math.min(colonneTexte.width, 420)
                    x: hero.large ? 0 : (colonneTexte.width - width) / 2
                    role: RoleTexte.Lead
                    text: "Savoir en un instant qui a payé quoi — inscriptions, encaissements et reçus pour les écoles d’Afrique francophone."
                    couleurs: hero.couleurs
                    color: hero.couleurs.muted
                    horizontalAlignment: hero.large ? Text.AlignLeft : Text.AlignHCenter
                }

                Item {
                    width: 1
                    height: 28
                }

                Flow {
                    id: actions

                    readonly property real _largeurUneLigne: boutonOuvrir.implicitWidth + boutonCreer.implicitWidth
                                                             + boutonTelecharger.implicitWidth + 2 * spacing

                    width: Math.min(colonneTexte.width, _largeurUneLigne)
                    x: hero.large ? 0 : (colonneTexte.width - width) / 2
                    spacing: 12

                    BoutonPlein {
                        id: boutonOuvrir

                        objectName: "boutonOuvrir"
                        text: "Ouvrir l’application"
                        nomIcone: "fleche"
                        onClicked: hero.ouvrirApplication()
                    }
                    BoutonContour {
                        id: boutonCreer

                        objectName: "boutonCreer"
                        text: "Créer mon établissement"
                        onClicked: hero.creerEtablissement()
                    }
                    BoutonTexte {
                        id: boutonTelecharger

                        objectName: "boutonTelecharger"
                        text: "Télécharger le bureau"
                        nomIcone: "telecharger"
                        onClicked: hero.versTelechargements()
                    }
                }
            }
        }

        Item {
            id: zoneVisuel

            x: hero.large ? zoneTexte.width + hero._ecart : 0
            y: hero.large ? 0 : zoneTexte.height
            width: hero.large ? zone.width - zoneTexte.width - hero._ecart : zone.width
            height: hero.large ? zone.height : zone.height - zoneTexte.height

            LandingVisuelProduit {
                objectName: "visuelProduit"
                largeurDisponible: zoneVisuel.width
                hauteurDisponible: zoneVisuel.height
                anchors.verticalCenter: parent.verticalCenter
                x: hero.large ? zoneVisuel.width - width : (zoneVisuel.width - width) / 2
                opacity: hero._fonduVisuel
            }
        }
    }

    ParallelAnimation {
        id: ouverture

        running: true

        // Ease-out is the cubic Bézier (0, 0, 0.58, 1).
        NumberAnimation {
            target: hero
            property: "_fondu"
            from: 0
            to: 1
            duration: 495
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
        SequentialAnimation {
            PauseAnimation {
                duration: 220
            }
            NumberAnimation {
                target: hero
                property: "_glissement"
                from: 1
                to: 0
                duration: 550
                easing.type: Easing.OutCubic
            }
        }
        SequentialAnimation {
            PauseAnimation {
                duration: 385
            }
            NumberAnimation {
                target: hero
                property: "_fonduVisuel"
                from: 0
                to: 1
                duration: 715
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }
}
