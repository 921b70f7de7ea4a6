pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// A labelled date shown as year-month-day with a calendar icon. Choosing it (click, Enter or
// Space) opens the program's calendar (CalendrierPopup) at the current value, within `dateMin` and
// `dateMax`.
ColumnLayout {
    id: champ

    property string libelle
    // ISO "yyyy-MM-dd".
    property string valeur
    property var couleurs: Theme.couleursPour(Material.theme)
    readonly property alias bouton: cadre
    readonly property alias calendrier: popup

    signal choisi(string valeur)

    property date dateMin: new Date(2020, 0, 1)
    property date dateMax: new Date(2099, 11, 31)

    function ouvrir() {
        popup.ouvrir(valeur)
    }

    spacing: 6

    Texte {
        role: RoleTexte.LabelLarge
        text: champ.libelle
        couleurs: champ.couleurs
        Layout.fillWidth: true
    }

    Rectangle {
        id: cadre

        objectName: "cadreDate"
        Layout.fillWidth: true
        implicitHeight: 48
        radius: 8
        color: champ.couleurs.inputFill
        border.width: activeFocus ? 2 : 1
        border.color: activeFocus ? champ.couleurs.primary : champ.couleurs.border
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: champ.libelle + " " + champ.valeur
        Keys.onReturnPressed: champ.ouvrir()
        Keys.onEnterPressed: champ.ouvrir()
        Keys.onSpacePressed: champ.ouvrir()

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8

            Texte {
                objectName: "texteDate"
                role: RoleTexte.BodyLarge
                couleurs: champ.couleurs
                text: champ.valeur
                Layout.fillWidth: true
            }
            Symbole {
                nom: "calendar_month"
                taille: 20
                couleur: champ.couleurs.muted
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                cadre.forceActiveFocus()
                champ.ouvrir()
            }
        }
    }

    CalendrierPopup {
        id: popup

        dateMin: champ.dateMin
        dateMax: champ.dateMax
        couleurs: champ.couleurs
        onChoisie: date => {
            champ.valeur = date
            champ.choisi(date)
        }
        onClosed: cadre.forceActiveFocus()
    }
}
