import QtQuick
import QtQuick.Controls.Material
import Velaro

// Nothing to show yet: centred, at most 380 wide, margin 24. A circle (72, primary at 10 %)
// holding the icon (34, primary), 24 gap, the title (title medium), 8 gap, the message (body
// small); a filled button with a forward arrow when both an action label and an action are given.
Item {
    id: vide

    // A Material Icons ligature name.
    property string icone: "inbox"
    property string titre
    property string message
    property string libelleAction
    // A function run by the button.
    property var action: null

    readonly property bool avecBouton: libelleAction !== "" && typeof action === "function"
    property var couleurs: Theme.couleursPour(Material.theme)

    implicitWidth: 380 + 48
    implicitHeight: colonne.implicitHeight + 48

    Column {
        id: colonne

        anchors.centerIn: parent
        width: Math.max(0, Math.min(380, vide.width - 48))

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 36
            color: Theme.voile(vide.couleurs.primary, 0.10)

            Symbole {
                anchors.centerIn: parent
                nom: vide.icone
                taille: 34
                couleur: vide.couleurs.primary
            }
        }
        Item { width: 1; height: 24 }
        Texte {
            objectName: "titreVide"
            width: parent.width
            role: RoleTexte.TitleMedium
            couleurs: vide.couleurs
            horizontalAlignment: Text.AlignHCenter
            text: vide.titre
        }
        Item { width: 1; height: 8 }
        Texte {
            objectName: "messageVide"
            width: parent.width
            role: RoleTexte.BodySmall
            couleurs: vide.couleurs
            horizontalAlignment: Text.AlignHCenter
            text: vide.message
        }
        Item { width: 1; height: 24; visible: vide.avecBouton }
        BoutonPlein {
            objectName: "actionVide"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: vide.avecBouton
            symbole: "arrow_forward"
            text: vide.libelleAction
            onClicked: {
                const lancer = vide.action
                lancer()
            }
        }
    }
}
