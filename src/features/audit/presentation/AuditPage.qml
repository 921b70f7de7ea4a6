pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The "Journal d’audit" screen ("/audit"): the 50 most recent entries of the establishment's log
// matching the filters (person, action, period), and their total, loaded on opening, on each filter
// change and on refresh (the icon or F5).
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

    Flow {
        id: filtres

        objectName: "filtresAudit"
        x: page.marge
        y: entete.y + entete.height + 8
        width: page.width - 2 * page.marge
        spacing: 12

        readonly property real largeurFiltre: Theme.estCompact ? width : Math.min(260, (width - 2 * spacing) / 3)

        ListeDeroulante {
            objectName: "filtrePersonne"
            width: filtres.largeurFiltre
            model: page.audit.personnes
            currentIndex: page.audit.indexPersonne
            Accessible.name: "Personne"
            onActivated: choix => page.audit.indexPersonne = choix
        }
        ListeDeroulante {
            objectName: "filtreAction"
            width: filtres.largeurFiltre
            model: page.audit.actions
            currentIndex: page.audit.indexAction
            Accessible.name: "Action"
            onActivated: choix => page.audit.indexAction = choix
        }
        ListeDeroulante {
            objectName: "filtrePeriode"
            width: filtres.largeurFiltre
            model: page.audit.periodes
            currentIndex: page.audit.indexPeriode
            Accessible.name: "Période"
            onActivated: choix => page.audit.indexPeriode = choix
        }
    }

    Item {
        id: corps

        anchors.fill: parent
        anchors.topMargin: filtres.y + filtres.height + 12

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
            titre: page.audit.texteVide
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
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        text: rangee.modelData.details
                    }
                }
            }
        }
    }
}
