pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The "Clôtures" screen ("/clotures"): every cashier's closings, the latest first, with the cash
// expected, counted and the difference (in the alert colour when not zero); each report can be
// printed again. F5 reloads.
Item {
    id: page

    objectName: "CloturesPage"

    property ControleurClotures clotures: Etat.clotures
    readonly property int marge: Theme.estCompact ? 16 : 24
    property var couleurs: Theme.couleursPour(Material.theme)

    function recharger() {
        clotures.charger()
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
        titre: "Clôtures de caisse"
        actions: [
            BoutonTexte {
                objectName: "boutonRafraichir"
                symbole: "refresh"
                text: "Actualiser"
                enabled: !page.clotures.chargement
                onClicked: page.recharger()
            }
        ]
    }

    InfoBanner {
        id: erreurImpression

        objectName: "erreurImpression"
        x: page.marge
        y: entete.y + entete.height + 8
        width: page.width - 2 * page.marge
        height: visible ? implicitHeight : 0
        visible: page.clotures.erreurImpression !== ""
        ton: Ton.Danger
        icone: "error_outline"
        message: page.clotures.erreurImpression
    }

    Item {
        id: corps

        anchors.fill: parent
        anchors.topMargin: erreurImpression.y + erreurImpression.height + 12

        BusyIndicator {
            anchors.centerIn: parent
            running: visible
            visible: page.clotures.chargement
        }

        ErrorState {
            objectName: "erreurClotures"
            anchors.fill: parent
            visible: !page.clotures.chargement && page.clotures.erreur !== ""
            message: page.clotures.erreur
            onReessayer: page.recharger()
        }

        EmptyState {
            objectName: "videClotures"
            anchors.fill: parent
            visible: !page.clotures.chargement && page.clotures.erreur === "" && page.clotures.lignes.length === 0
            icone: "point_of_sale"
            titre: "Aucune clôture de caisse pour le moment."
        }

        ListView {
            id: liste

            objectName: "listeClotures"
            anchors.fill: parent
            anchors.leftMargin: page.marge
            anchors.rightMargin: page.marge
            visible: !page.clotures.chargement && page.clotures.erreur === "" && page.clotures.lignes.length > 0
            clip: true
            model: visible ? page.clotures.lignes : []
            bottomMargin: page.marge
            keyNavigationEnabled: true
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
                            text: "N° " + rangee.modelData.numero + " · " + rangee.modelData.caissier
                        }
                        Texte {
                            Layout.fillWidth: true
                            role: RoleTexte.BodySmall
                            color: page.couleurs.muted
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            text: rangee.modelData.date + " · attendu " + rangee.modelData.attendu + " · compté "
                                  + rangee.modelData.compte
                        }
                    }
                    Texte {
                        Layout.preferredWidth: 2
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignRight
                        role: RoleTexte.BodyMedium
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        color: rangee.modelData.alerte ? Theme.couleurTonPour(Ton.Danger, Material.theme)
                                                       : page.couleurs.foreground
                        text: rangee.modelData.ecart
                    }
                    BoutonTexte {
                        objectName: "imprimer" + rangee.index
                        symbole: "print"
                        text: Theme.estCompact ? "" : "Rapport"
                        enCours: page.clotures.impression
                        Accessible.name: "Imprimer le rapport de la clôture " + rangee.modelData.numero
                        onClicked: page.clotures.imprimer(rangee.index)
                    }
                }
            }
        }
    }
}
