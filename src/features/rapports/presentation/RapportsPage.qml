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

    function telechargerEncaissements() {
        if (!rapports.occupe)
            _telecharger(rapports.fichierEncaissements, rappel => rapports.telechargerEncaissements(rappel))
    }

    Column {
        id: colonne

        x: page.marge
        y: page.marge
        width: Math.min(page.width - 2 * page.marge, 880)
        spacing: 16

        PageHeader {
            width: parent.width
            titre: "Rapports"
            sousTitre: "Exports CSV de l'année scolaire active."
        }

        // The overdue payments: the card opens the arrears screen, its button downloads the export.
        Item {
            id: carteRetards

            objectName: "carteRetards"
            width: parent.width
            implicitHeight: carte.implicitHeight

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: AppRouter.go("/retards")
            }

            AppCard {
                id: carte

                anchors.fill: parent

                RowLayout {
                    spacing: 16

                    Symbole {
                        nom: "warning_amber"
                        taille: 28
                        couleur: page.couleurs.error
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2

                        Texte {
                            Layout.fillWidth: true
                            role: RoleTexte.TitleMedium
                            text: "Retards de paiement"
                        }
                        Texte {
                            Layout.fillWidth: true
                            role: RoleTexte.BodySmall
                            color: page.couleurs.muted
                            wrapMode: Text.WordWrap
                            text: "Élève, classe, parent, téléphone, reste dû échu"
                        }
                    }
                    BoutonContour {
                        objectName: "boutonCsvRetards"
                        symbole: "download"
                        text: "CSV"
                        enabled: !page.rapports.occupe
                        Accessible.name: "Télécharger le CSV des retards"
                        onClicked: page.telechargerRetards()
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
                        role: RoleTexte.LabelMedium
                        text: "Période"
                    }
                    ComboBox {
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
                BoutonPlein {
                    objectName: "boutonCsvEncaissements"
                    y: choixPeriode.y + 4
                    symbole: "download"
                    text: "Télécharger CSV"
                    enabled: !page.rapports.occupe
                    onClicked: page.telechargerEncaissements()
                }
            }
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
