import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The "Rapports" screen ("/rapports"): the server's CSV exports of the active year, handed to the
// desktop. One export at a time: both download buttons wait while one runs.
Flickable {
    id: page

    objectName: "RapportsPage"

    property ControleurRapports rapports: Etat.rapports
    property ControleurGraphiques graphiques: Etat.graphiques
    readonly property int marge: Theme.estCompact ? 16 : 24
    property var couleurs: Theme.couleursPour(Material.theme)

    contentWidth: width
    contentHeight: colonne.implicitHeight + 2 * marge
    flickableDirection: Flickable.VerticalFlick
    clip: true

    ScrollBar.vertical: ScrollBar {}

    function _telecharger(nomFichier: string, demarrer: var) {
        EcouteErreurs.executer(page, rappel => demarrer(rappel), rapports.messagePret(nomFichier))
    }

    function telechargerRetards() {
        if (!rapports.occupe)
            _telecharger(rapports.fichierRetards, rappel => rapports.telechargerRetards(rappel))
    }

    function _exporterGraphique(modele: var) {
        EcouteErreurs.executer(page, rappel => page.graphiques.exporter(modele, rappel),
                               page.graphiques.messagePret(modele.nomFichier))
    }

    Component.onCompleted: page.graphiques.chargerEncaissements()

    function telechargerEncaissements() {
        if (!rapports.occupe)
            _telecharger(rapports.fichierEncaissements, rappel => rapports.telechargerEncaissements(rappel))
    }

    Column {
        id: colonne

        x: page.marge
        y: page.marge
        width: Math.min(page.width - 2 * page.marge, 1100)
        spacing: 16

        PageHeader {
            width: parent.width
            titre: "Rapports"
            sousTitre: "Exports CSV de l’année scolaire active."
        }

        // The overdue payments: the card opens the arrears screen, its button downloads the export.
        Item {
            id: carteRetards

            objectName: "carteRetards"
            width: parent.width
            height: carte.height

            // Under the card, which takes no clicks itself: the button keeps its own.
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: AppRouter.go("/retards")
            }

            AppCard {
                id: carte

                width: parent.width
                titre: "Retards de paiement"
                action: BoutonContour {
                    objectName: "boutonCsvRetards"
                    symbole: "download"
                    text: "CSV"
                    enabled: !page.rapports.occupe
                    Accessible.name: "Télécharger le CSV des retards"
                    onClicked: page.telechargerRetards()
                }

                Row {
                    spacing: 12

                    Symbole {
                        nom: "warning_amber"
                        taille: 20
                        couleur: page.couleurs.error
                    }
                    Texte {
                        width: parent.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        role: RoleTexte.BodySmall
                        color: page.couleurs.muted
                        text: "Élève, classe, parent, téléphone, reste dû échu"
                    }
                }
            }
        }

        AppCard {
            width: parent.width

            Texte {
                role: RoleTexte.TitleMedium
                font.weight: Font.Bold
                text: "Encaissements"
            }
            Item { width: 1; height: 4 }
            Flow {
                spacing: 16

                ColumnLayout {
                    spacing: 4

                    Texte {
                        id: libellePeriode

                        role: RoleTexte.LabelMedium
                        text: "Période"
                    }
                    ListeDeroulante {
                        id: choixPeriode

                        objectName: "choixPeriode"
                        implicitWidth: 220
                        model: page.rapports.periodes
                        textRole: "libelle"
                        valueRole: "valeur"
                        currentIndex: indexOfValue(page.rapports.periode)
                        Accessible.name: "Période"
                        onActivated: page.rapports.periode = currentValue
                        Component.onCompleted: currentIndex = indexOfValue(page.rapports.periode)
                    }
                }
                // Level with the choice, below its label.
                Column {
                    spacing: 4

                    Item {
                        width: 1
                        height: libellePeriode.height + (choixPeriode.height - boutonEncaissements.height) / 2
                    }
                    BoutonPlein {
                        id: boutonEncaissements

                        objectName: "boutonCsvEncaissements"
                        symbole: "download"
                        text: "Télécharger CSV"
                        enabled: !page.rapports.occupe
                        onClicked: page.telechargerEncaissements()
                    }
                }
            }
        }

        // ---- the chosen period's collections by mode and by cashier ----
        CarteGraphique {
            objectName: "graphiqueModes"
            width: parent.width
            horizontal: true
            modele: page.graphiques.modes
            chargement: page.graphiques.chargementEncaissements
            erreur: page.graphiques.erreurEncaissements
            onExporter: page._exporterGraphique(modele)
        }
        CarteGraphique {
            objectName: "graphiqueCaissiers"
            width: parent.width
            horizontal: true
            modele: page.graphiques.caissiers
            chargement: page.graphiques.chargementEncaissements
            erreur: page.graphiques.erreurEncaissements
            onExporter: page._exporterGraphique(modele)
        }

        RowLayout {
            objectName: "exportEnCours"
            visible: page.rapports.occupe
            spacing: 12

            BusyIndicator {
                implicitWidth: 28
                implicitHeight: 28
                running: page.rapports.occupe
            }
            Texte {
                role: RoleTexte.BodyMedium
                text: "Export en cours…"
            }
        }

        BoutonContour {
            objectName: "boutonListeRetards"
            symbole: "list"
            text: "Ouvrir la liste des retards"
            onClicked: AppRouter.go("/retards")
        }
    }
}
