import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// Shown for a location that no screen answers; its one action goes back to "/".
Page {
    id: page

    property string chemin
    // The session controller (tests put a double here).
    property var session: Etat.session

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
        // Home may lead a signed-in user straight back here: signing out is always offered.
        BoutonTexte {
            objectName: "boutonDeconnexion"
            Layout.alignment: Qt.AlignHCenter
            visible: page.session.authenticated === true
            symbole: "logout"
            text: "Déconnexion"
            onClicked: page.session.deconnecter()
        }
    }
}
