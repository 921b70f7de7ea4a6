import QtQuick
import QtQuick.Controls.Material
import Velaro

// A load that failed: centred, at most 380 wide, margin 24. The error icon (40, error colour),
// 16 gap, the message (body medium), 24 gap, an outlined "Réessayer" button.
Item {
    id: erreur

    // The ApiError's message.
    property string message

    signal reessayer()

    property var couleurs: Theme.couleursPour(Material.theme)

    implicitWidth: 380 + 48
    implicitHeight: colonne.implicitHeight + 48

    Column {
        id: colonne

        anchors.centerIn: parent
        width: Math.max(0, Math.min(380, erreur.width - 48))

        Symbole {
            anchors.horizontalCenter: parent.horizontalCenter
            nom: "error_outline"
            taille: 40
            couleur: erreur.couleurs.error
        }
        Item { width: 1; height: 16 }
        Texte {
            objectName: "messageErreur"
            width: parent.width
            role: RoleTexte.BodyMedium
            couleurs: erreur.couleurs
            horizontalAlignment: Text.AlignHCenter
            text: erreur.message
        }
        Item { width: 1; height: 24 }
        BoutonContour {
            objectName: "boutonReessayer"
            anchors.horizontalCenter: parent.horizontalCenter
            symbole: "refresh"
            text: "Réessayer"
            onClicked: erreur.reessayer()
        }
    }
}
