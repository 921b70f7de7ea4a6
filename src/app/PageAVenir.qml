import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velaro

// Shown for a route of the table whose screen is not part of this version yet.
Page {
    id: page

    objectName: "pageAVenir"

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
            text: "Écran bientôt disponible"
        }
        Texte {
            Layout.fillWidth: true
            role: RoleTexte.BodyMedium
            couleurs: Theme.couleurs
            color: Theme.couleurs.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "L’écran « " + page.chemin + " » arrive dans une prochaine version de VELARO."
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
