import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// A labelled text field of the sign-in screens: an optional icon in front, optional items at
// the end (an eye button), and the message of its check under it. The frame thickens in the
// primary colour while the field has the keyboard focus.
ColumnLayout {
    id: champ

    property string libelle
    property string symbole: ""
    property bool masque: false
    // The message of the field's check ("" when accepted).
    property string erreur: ""
    property alias text: saisie.text
    readonly property alias saisie: saisie
    property var couleurs: Theme.couleursPour(Material.theme)
    // Items placed after the text, inside the frame.
    default property alias fin: finDuChamp.data

    // Enter pressed in the field.
    signal valide

    spacing: 6

    Texte {
        role: RoleTexte.LabelLarge
        text: champ.libelle
        couleurs: champ.couleurs
        Layout.fillWidth: true
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 48
        radius: 8
        color: champ.couleurs.inputFill
        border.width: saisie.activeFocus ? 2 : 1
        border.color: champ.erreur !== "" ? champ.couleurs.error
                                          : saisie.activeFocus ? champ.couleurs.primary : champ.couleurs.border

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 8

            Symbole {
                visible: champ.symbole !== ""
                nom: champ.symbole
                taille: 20
                couleur: champ.couleurs.muted
            }

            TextField {
                id: saisie

                Layout.fillWidth: true
                Layout.fillHeight: true
                background: null
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                echoMode: champ.masque ? TextInput.Password : TextInput.Normal
                color: champ.couleurs.foreground
                selectionColor: champ.couleurs.primary
                selectedTextColor: champ.couleurs.primaryForeground
                selectByMouse: true
                Accessible.name: champ.libelle
                onAccepted: champ.valide()
            }

            Row {
                id: finDuChamp
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }

    Texte {
        objectName: "erreurChamp"
        visible: champ.erreur !== ""
        role: RoleTexte.BodySmall
        text: champ.erreur
        color: champ.couleurs.error
        Layout.fillWidth: true
    }
}
