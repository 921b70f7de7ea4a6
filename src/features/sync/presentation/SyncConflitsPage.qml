pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// "/sync-conflits": the open conflicts of the local store, one card each, with the user's two
// decisions. A card's buttons are off while its decision is on its way.
Page {
    id: page

    objectName: "syncConflitsPage"

    readonly property ConflitsSync conflits: ConflitsSync {
        source: Etat.syncSnapshotProvider
        onEchec: message => barreMessage.afficher(message, BarreMessage.Danger, "", null)
    }

    background: Rectangle {
        color: Theme.couleurs.background
    }

    header: Item {
        implicitHeight: 64

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 16
            spacing: 8

            Texte {
                Layout.fillWidth: true
                role: RoleTexte.TitleLarge
                text: "Conflits de synchronisation"
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
            BoutonIcone {
                objectName: "boutonActualiser"
                nomIcone: "refresh"
                infobulle: "Actualiser"
                onClicked: page.conflits.actualiser()
            }
        }
    }

    Texte {
        objectName: "aucunConflit"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, implicitWidth)
        visible: liste.count === 0
        role: RoleTexte.BodyLarge
        color: Theme.couleurs.muted
        horizontalAlignment: Text.AlignHCenter
        text: "Aucun conflit en attente."
    }

    ListView {
        id: liste

        objectName: "listeConflits"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        topMargin: 8
        bottomMargin: 24
        spacing: 12
        clip: true
        model: page.conflits.conflits

        delegate: Rectangle {
            id: carte

            required property var modelData

            objectName: "conflit:" + modelData.id
            width: ListView.view.width
            implicitHeight: colonne.implicitHeight + 32
            radius: 12
            color: Theme.couleurs.surface
            border.width: 1
            border.color: Theme.couleurs.border

            ColumnLayout {
                id: colonne

                anchors.fill: parent
                anchors.margins: 16
                spacing: 8

                Texte {
                    Layout.fillWidth: true
                    role: RoleTexte.TitleSmall
                    font.weight: Font.Bold
                    text: carte.modelData.titre
                    wrapMode: Text.WrapAnywhere
                }
                Texte {
                    Layout.fillWidth: true
                    role: RoleTexte.BodyMedium
                    text: carte.modelData.texte
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 8

                    BoutonPlein {
                        objectName: "garderServeur"
                        text: "Garder la version serveur"
                        enabled: !carte.modelData.enCours
                        onClicked: page.conflits.resoudre(carte.modelData.id, "keep_server")
                    }
                    BoutonContour {
                        objectName: "ecarterLocal"
                        text: "Écarter le local"
                        enabled: !carte.modelData.enCours
                        onClicked: page.conflits.resoudre(carte.modelData.id, "discard_local")
                    }
                }
            }
        }
    }

    BarreMessage {
        id: barreMessage

        objectName: "barreMessage"
    }
}
