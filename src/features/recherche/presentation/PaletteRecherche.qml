pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// The search palette: a field, then the hint, progress, error, empty message or the results.
// Up and Down move round the results, Enter opens the selected one, Escape closes.
Popup {
    id: paletteRecherche

    objectName: "paletteRecherche"

    property ControleurPaletteRecherche controleur: Etat.paletteRecherche

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    // Top centre, 16 from the sides and 80 from the top and bottom, at most 560 × 460.
    width: Math.min(560, (parent ? parent.width : 592) - 32)
    height: Math.min(460, (parent ? parent.height : 620) - 160)
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: 80

    // The Part's barrier: black at 45 %.
    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    onOpened: {
        controleur.ouvrir()
        champ.text = ""
        champ.forceActiveFocus()
    }
    onClosed: controleur.fermer()

    Connections {
        target: paletteRecherche.controleur

        function onOuvrirChemin(chemin: string) {
            paletteRecherche.close()
            AppRouter.go(chemin)
        }
    }

    background: Rectangle {
        radius: 16
        color: Theme.couleurs.surface
        border.width: 1
        border.color: Theme.couleurs.border
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            spacing: 8

            Symbole {
                Layout.leftMargin: 16
                nom: "search"
                taille: 22
                couleur: Theme.couleurs.muted
            }
            TextField {
                id: champ

                objectName: "champRecherche"
                Layout.fillWidth: true
                placeholderText: "Nom, matricule, numéro ou code de reçu…"
                placeholderTextColor: Theme.couleurs.muted
                color: Theme.couleurs.foreground
                font: Theme.police(RoleTexte.BodyLarge)
                background: null
                leftPadding: 4
                rightPadding: 4
                selectByMouse: true
                Accessible.name: "Rechercher"

                onTextEdited: paletteRecherche.controleur.texte = text
                Keys.onPressed: event => {
                    if (paletteRecherche.controleur.gererTouche(event.key))
                        event.accepted = true
                }
            }
            Texte {
                Layout.rightMargin: 12
                Layout.minimumWidth: 60
                role: RoleTexte.LabelSmall
                horizontalAlignment: Text.AlignRight
                text: "Échap"
                wrapMode: Text.NoWrap
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.couleurs.border
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                objectName: "messageRecherche"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                spacing: 10
                visible: paletteRecherche.controleur.message !== ""

                Symbole {
                    Layout.alignment: Qt.AlignTop
                    nom: paletteRecherche.controleur.etat === ControleurPaletteRecherche.Erreur ? "error_outline"
                       : paletteRecherche.controleur.etat === ControleurPaletteRecherche.Vide ? "search_off" : "keyboard"
                    taille: 18
                    couleur: Theme.couleurs.muted
                }
                Texte {
                    objectName: "texteMessage"
                    Layout.fillWidth: true
                    role: RoleTexte.BodySmall
                    text: paletteRecherche.controleur.message
                }
            }

            // A receipt's code or marker was checked: the verdict in its tone, then the details.
            ColumnLayout {
                objectName: "verdictRecu"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                spacing: 8
                visible: paletteRecherche.controleur.etat === ControleurPaletteRecherche.Verification

                InfoBanner {
                    objectName: "banniereVerdict"
                    Layout.fillWidth: true
                    ton: paletteRecherche.controleur.tonVerdict
                    icone: paletteRecherche.controleur.tonVerdict === Ton.Succes ? "verified"
                         : paletteRecherche.controleur.tonVerdict === Ton.Danger ? "gpp_bad" : "warning_amber"
                    message: paletteRecherche.controleur.verdict
                }
                Repeater {
                    model: paletteRecherche.controleur.detailsVerdict

                    delegate: Texte {
                        required property string modelData

                        Layout.fillWidth: true
                        role: RoleTexte.BodyMedium
                        textFormat: Text.PlainText
                        text: modelData
                    }
                }
            }

            BusyIndicator {
                objectName: "progressionRecherche"
                anchors.centerIn: parent
                running: visible
                visible: paletteRecherche.controleur.etat === ControleurPaletteRecherche.Chargement
            }

            ListView {
                id: resultats

                objectName: "resultatsRecherche"
                anchors.fill: parent
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                clip: true
                visible: paletteRecherche.controleur.etat === ControleurPaletteRecherche.Resultats
                model: visible ? paletteRecherche.controleur.resultats : []
                currentIndex: paletteRecherche.controleur.selection
                onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: false

                delegate: ItemDelegate {
                    id: ligne

                    required property var modelData
                    required property int index
                    readonly property bool choisie: index === paletteRecherche.controleur.selection

                    width: ListView.view.width
                    height: 60
                    leftPadding: 16
                    rightPadding: 16
                    highlighted: choisie
                    Accessible.name: modelData.titre
                    onClicked: paletteRecherche.controleur.ouvrirLigne(index)

                    background: Rectangle {
                        color: ligne.choisie ? Qt.rgba(Theme.couleurs.primary.r, Theme.couleurs.primary.g,
                                                       Theme.couleurs.primary.b, 0.08)
                                             : ligne.hovered ? Qt.rgba(Theme.couleurs.foreground.r,
                                                                       Theme.couleurs.foreground.g,
                                                                       Theme.couleurs.foreground.b, 0.04)
                                                             : "transparent"
                    }

                    contentItem: RowLayout {
                        spacing: 12

                        Rectangle {
                            implicitWidth: 40
                            implicitHeight: 40
                            radius: 20
                            color: Qt.rgba(Theme.couleurs.primary.r, Theme.couleurs.primary.g,
                                           Theme.couleurs.primary.b, 0.12)

                            Symbole {
                                anchors.centerIn: parent
                                nom: ligne.modelData.estEleve ? "person" : "receipt_long"
                                taille: 20
                                couleur: Theme.couleurs.primary
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Texte {
                                Layout.fillWidth: true
                                role: RoleTexte.TitleSmall
                                text: ligne.modelData.titre
                                elide: Text.ElideRight
                                wrapMode: Text.NoWrap
                            }
                            Texte {
                                Layout.fillWidth: true
                                role: RoleTexte.BodySmall
                                text: ligne.modelData.sousTitre
                                elide: Text.ElideRight
                                wrapMode: Text.NoWrap
                            }
                        }
                        Symbole {
                            visible: ligne.choisie
                            nom: "keyboard_return"
                            taille: 16
                            couleur: Theme.couleurs.muted
                        }
                    }
                }
            }
        }
    }
}
