pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The "Journal d’audit" screen ("/audit"): the 50 most recent entries of the establishment's log
// and the total, loaded on opening and on refresh (the icon or F5).
Item {
    id: page

    objectName: "AuditPage"

    property ControleurAudit audit: Etat.audit
    readonly property int marge: Theme.estCompact ? 16 : 24
    property var couleurs: Theme.couleursPour(Material.theme)

    function recharger() {
        audit.charger()
    }

    Component.onCompleted: recharger()

    Shortcut {
        sequence: "F5"
        onActivated: page.recharger()
    }

    PageHeader {
        id: entete

        x: page.marge
        y: page.marge
        width: page.width - 2 * page.marge
        titre: "Journal d’audit"
        actions: [
            BoutonTexte {
                objectName: "boutonRafraichir"
                symbole: "refresh"
                text: "Actualiser"
                enabled: !page.audit.chargement
                onClicked: page.recharger()
            }
        ]
    }

    Item {
        id: corps

        anchors.fill: parent
        anchors.topMargin: entete.y + entete.height + 8

        BusyIndicator {
            objectName: "chargementAudit"
            anchors.centerIn: parent
            running: visible
            visible: page.audit.chargement
        }

        ErrorState {
            objectName: "erreurAudit"
            anchors.fill: parent
            visible: !page.audit.chargement && page.audit.erreur !== ""
            message: page.audit.erreur
            onReessayer: page.recharger()
        }

        EmptyState {
            objectName: "videAudit"
            anchors.fill: parent
            visible: !page.audit.chargement && page.audit.erreur === "" && page.audit.lignes.length === 0
            icone: "history"
            titre: "Aucune entrée d’audit pour le moment."
        }

        Texte {
            id: ligneTotal

            objectName: "ligneTotal"
            x: page.marge
            width: parent.width - 2 * page.marge
            visible: liste.visible
            role: RoleTexte.BodySmall
            color: page.couleurs.muted
            text: page.audit.ligneTotal
        }

        ListView {
            id: liste

            objectName: "listeAudit"
            anchors.fill: parent
            anchors.topMargin: ligneTotal.height + 8
            anchors.leftMargin: page.marge
            anchors.rightMargin: page.marge
            visible: !page.audit.chargement && page.audit.erreur === "" && page.audit.lignes.length > 0
            clip: true
            model: visible ? page.audit.lignes : []
            bottomMargin: page.marge
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: rangee

                required property var modelData
                required property int index

                width: liste.width
                implicitHeight: ligne.implicitHeight + 20

                Rectangle {
                    width: parent.width
                    height: 1
                    color: page.couleurs.border
                    visible: rangee.index > 0
                }

                RowLayout {
                    id: ligne

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 3
                        spacing: 2

                        Texte {
                            Layout.fillWidth: true
                            role: RoleTexte.TitleSmall
                            font.weight: Font.Bold
                            textFormat: Text.PlainText
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            text: rangee.modelData.titre
                        }
                        Texte {
                            Layout.fillWidth: true
                            role: RoleTexte.BodySmall
                            color: page.couleurs.muted
                            textFormat: Text.PlainText
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            text: rangee.modelData.sousTitre
                        }
                    }
                    Texte {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 2
                        Layout.maximumWidth: liste.width * 0.45
                        visible: rangee.modelData.details !== ""
                        role: RoleTexte.BodySmall
                        color: page.couleurs.muted
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        text: rangee.modelData.details
                    }
                }
            }
        }
    }
}
