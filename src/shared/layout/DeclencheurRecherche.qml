import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// Opens the search palette: an icon button while the side bar is compact, otherwise a box that
// reads "Rechercher…" with the shortcut's key cap.
Item {
    id: declencheur

    objectName: "declencheurRecherche"

    // The icon form.
    property bool enIcone: false

    signal declenche

    implicitWidth: enIcone ? icone.implicitWidth : 280
    implicitHeight: enIcone ? icone.implicitHeight : 40

    BoutonIcone {
        id: icone

        objectName: "rechercheIcone"
        anchors.centerIn: parent
        visible: declencheur.enIcone
        nomIcone: "search"
        infobulle: "Rechercher (Ctrl+K)"
        onClicked: declencheur.declenche()
    }

    AbstractButton {
        id: boite

        objectName: "rechercheBoite"
        anchors.fill: parent
        visible: !declencheur.enIcone
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: "Rechercher (Ctrl+K)"
        onClicked: declencheur.declenche()

        background: Rectangle {
            radius: 10
            color: Theme.couleurs.surface
            border.width: 1
            border.color: boite.visualFocus ? Theme.couleurs.primary : Theme.couleurs.border
        }

        // No ids inside: the content item is created late (deferred).
        contentItem: RowLayout {
            spacing: 8

            Symbole {
                Layout.leftMargin: 12
                nom: "search"
                taille: 18
                couleur: Theme.couleurs.muted
            }
            Texte {
                Layout.fillWidth: true
                role: RoleTexte.BodySmall
                text: "Rechercher…"
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                maximumLineCount: 1
            }
            Rectangle {
                Layout.rightMargin: 8
                implicitWidth: children[0].implicitWidth + 12
                implicitHeight: children[0].implicitHeight + 6
                radius: 6
                color: Qt.rgba(Theme.couleurs.foreground.r, Theme.couleurs.foreground.g,
                               Theme.couleurs.foreground.b, 0.06)

                Texte {
                    anchors.centerIn: parent
                    role: RoleTexte.LabelSmall
                    text: "Ctrl K"
                    wrapMode: Text.NoWrap
                }
            }
        }
    }
}
