pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// One billing line: its label (struck through and marked "Archivée" once archived), the summary
// under it, and, for managers, the menu of what may be done with it.
Rectangle {
    id: carte

    // A LigneFacturation.
    required property var ligne
    property string devise
    property bool gestionnaire: false
    property var couleurs: Theme.couleursPour(Material.theme)

    // "edit", "recurrence" or "archive".
    signal action(string valeur)

    readonly property var actions: ReglesFrais.actionsPour(ligne, gestionnaire)

    implicitHeight: contenu.implicitHeight + 32
    radius: 12
    color: couleurs.surface
    border.width: 1
    border.color: couleurs.border

    RowLayout {
        id: contenu

        anchors.fill: parent
        anchors.margins: 16
        anchors.rightMargin: 8
        spacing: 12

        Symbole {
            nom: carte.ligne.mensuelle ? "date_range" : "receipt_long"
            taille: 22
            couleur: carte.ligne.actif ? carte.couleurs.primary : carte.couleurs.muted
            Layout.alignment: Qt.AlignTop
        }

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true

            // The label at its own width, cut only when the card is too narrow for it and the chip.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(titre.implicitHeight, puce.visible ? puce.implicitHeight : 0)

                Texte {
                    id: titre

                    objectName: "titreLigne"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - (puce.visible ? puce.width + 8 : 0))
                    role: RoleTexte.TitleMedium
                    couleurs: carte.couleurs
                    font.strikeout: !carte.ligne.actif
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    text: carte.ligne.libelle
                }
                StatusBadge {
                    id: puce

                    objectName: "puceArchivee"
                    x: titre.width + 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !carte.ligne.actif
                    libelle: "Archivée"
                    ton: Ton.Neutre
                }
            }
            Texte {
                objectName: "sousTitreLigne"
                role: RoleTexte.BodySmall
                couleurs: carte.couleurs
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: ReglesFrais.sousTitrePour(carte.ligne, carte.devise)
                Layout.fillWidth: true
            }
        }

        BoutonIcone {
            id: boutonMenu

            objectName: "boutonMenuLigne"
            visible: carte.actions.length > 0
            nomIcone: "more_vert"
            infobulle: "Actions"
            couleur: carte.couleurs.foreground
            Layout.alignment: Qt.AlignVCenter
            onClicked: menu.open()
            Keys.onReturnPressed: menu.open()
            Keys.onEnterPressed: menu.open()

            Menu {
                id: menu

                objectName: "menuLigne"
                y: boutonMenu.height

                Repeater {
                    model: carte.actions

                    MenuItem {
                        required property var modelData

                        objectName: "action_" + modelData.valeur
                        text: modelData.texte
                        Material.foreground: modelData.valeur === "archive" ? carte.couleurs.error
                                                                           : carte.couleurs.foreground
                        onTriggered: carte.action(modelData.valeur)
                    }
                }
            }
        }
    }
}
