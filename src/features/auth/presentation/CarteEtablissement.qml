import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// One establishment the user may open: its logo (or a school icon), name, address and
// "Ouvrir", or a thin progress bar while it is being opened.
AbstractButton {
    id: carte

    required property var etablissement
    property bool ouverture: false
    // The logo could not be loaded: the school icon stands in.
    property bool _logoIndisponible: etablissement.logoUrl === ""

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: etablissement.nom
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 12
        color: Theme.couleurs.surface
        border.width: carte.visualFocus ? 2 : 1
        border.color: carte.visualFocus ? Theme.couleurs.primary : Theme.couleurs.border

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.couleurs.primary
            opacity: !carte.enabled ? 0 : carte.pressed ? 0.10 : carte.hovered ? 0.04 : 0
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            objectName: "zoneLogo"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.round(width * 9 / 16)
            // Inside the 1-unit border.
            Layout.topMargin: 1
            Layout.leftMargin: 1
            Layout.rightMargin: 1
            clip: true

            // Taller than the area, so that only the top corners are round.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: parent.height + radius
                radius: 11
                color: Qt.rgba(Theme.couleurs.primary.r, Theme.couleurs.primary.g, Theme.couleurs.primary.b, 0.08)
            }
            Image {
                objectName: "logo"
                anchors.fill: parent
                visible: !carte._logoIndisponible
                source: carte.etablissement.logoUrl
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                onStatusChanged: carte._logoIndisponible = carte.etablissement.logoUrl === "" || status === Image.Error
            }
            Symbole {
                objectName: "iconeEcole"
                anchors.centerIn: parent
                visible: carte._logoIndisponible
                nom: "school"
                taille: 40
                couleur: Theme.couleurs.primary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 2

            Texte {
                role: RoleTexte.TitleMedium
                text: carte.etablissement.nom
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            // At most two lines, as many as the room left above "Ouvrir" holds; the last one
            // shown is elided.
            Texte {
                objectName: "adresse"
                readonly property int hauteurLigne: lineHeightMode === Text.FixedHeight ? lineHeight : font.pixelSize
                readonly property int lignes: Math.min(2, Math.floor(height / hauteurLigne))

                visible: carte.etablissement.adresse !== ""
                opacity: lignes > 0 ? 1 : 0
                role: RoleTexte.BodySmall
                text: carte.etablissement.adresse
                maximumLineCount: Math.max(1, lignes)
                elide: Text.ElideRight
                clip: true
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 0
                Layout.preferredHeight: 2 * hauteurLigne
                verticalAlignment: Text.AlignTop
            }
            Item {
                visible: carte.etablissement.adresse === ""
                Layout.fillHeight: true
            }
            ProgressBar {
                objectName: "progression"
                visible: carte.ouverture
                indeterminate: true
                implicitHeight: 2
                Material.accent: Theme.couleurs.primary
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
            }
            Texte {
                visible: !carte.ouverture
                role: RoleTexte.LabelLarge
                text: "Ouvrir"
                color: Theme.couleurs.primary
            }
        }
    }
}
