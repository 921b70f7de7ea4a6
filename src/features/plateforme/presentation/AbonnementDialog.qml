import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// An establishment's subscription: a plan and a status by their labels. "Annuler" (or Escape)
// sends nothing; "Enregistrer" sends both and closes once the server took them, or shows its
// refusal and stays open.
Dialog {
    id: dialogue

    required property ModeleAbonnement modele
    property var couleurs: Theme.couleursPour(Material.theme)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    modal: true
    closePolicy: modele.occupe ? Popup.NoAutoClose : Popup.CloseOnEscape
    title: modele.titre
    padding: 24
    topPadding: 8

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    onOpened: listePlan.forceActiveFocus()
    onClosed: modele.annuler()

    Connections {
        target: dialogue.modele

        function onEnregistre() {
            dialogue.close()
        }
    }

    header: Texte {
        objectName: "titreDialogue"
        padding: 24
        bottomPadding: 0
        role: RoleTexte.TitleLarge
        couleurs: dialogue.couleurs
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: dialogue.title
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Texte {
            objectName: "erreurAbonnement"
            Layout.fillWidth: true
            visible: dialogue.modele.erreur !== ""
            role: RoleTexte.BodyMedium
            couleurs: dialogue.couleurs
            color: dialogue.couleurs.error
            textFormat: Text.PlainText
            text: dialogue.modele.erreur
        }
        Texte {
            role: RoleTexte.LabelMedium
            couleurs: dialogue.couleurs
            text: "Plan"
        }
        ListeDeroulante {
            id: listePlan

            objectName: "listePlan"
            Layout.fillWidth: true
            Accessible.name: "Plan"
            enabled: !dialogue.modele.occupe
            model: dialogue.modele.libellesPlans
            currentIndex: dialogue.modele.plan
            onActivated: index => dialogue.modele.plan = index
        }
        Texte {
            Layout.topMargin: 4
            role: RoleTexte.LabelMedium
            couleurs: dialogue.couleurs
            text: "Statut"
        }
        ListeDeroulante {
            objectName: "listeStatut"
            Layout.fillWidth: true
            Accessible.name: "Statut"
            enabled: !dialogue.modele.occupe
            model: dialogue.modele.libellesStatuts
            currentIndex: dialogue.modele.statut
            onActivated: index => dialogue.modele.statut = index
        }
    }

    footer: Item {
        implicitHeight: boutons.implicitHeight + 24

        Row {
            id: boutons

            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.top: parent.top
            spacing: 8

            BoutonTexte {
                objectName: "boutonAnnuler"
                text: "Annuler"
                enabled: !dialogue.modele.occupe
                onClicked: dialogue.close()
            }
            BoutonPlein {
                objectName: "boutonEnregistrer"
                text: "Enregistrer"
                enCours: dialogue.modele.occupe
                enabled: dialogue.modele.peutEnregistrer
                onClicked: dialogue.modele.enregistrer()
            }
        }
    }
}
