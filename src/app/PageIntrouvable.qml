import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// Shown for a location that no screen answers; its one action goes back to "/".
Page {
    id: page

    property string chemin

    background: Rectangle {
        color: Theme.couleurs.background
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        spacing: 12

        Texte {
            Layout.fillWidth: true
            role: RoleTexte.HeadlineSmall
            horizontalAlignment: Text.AlignHCenter
            text: "Page introuvable"
        }
        Texte {
            Layout.fillWidth: true
            role: RoleTexte.BodyMedium
            couleurs: Theme.couleurs
            color: Theme.couleurs.muted
            horizontalAlignment: Text.AlignHCenter
            text: "Aucun écran ne répond à l’adresse " + page.chemin + "."
        }
        BoutonPlein {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: "Retour à l’accueil"
            onClicked: AppRouter.go("/")
        }
    }
}
