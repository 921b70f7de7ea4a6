import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// "Nouvelle école": a school, its first administrator and its first year, in three steps. The
// rules are the ModeleNouvelleEcole's. A refusal stays inside, every entry kept; a success closes
// the dialog and answers `cree(message)`. Closing releases the inputs, the password with them.
Dialog {
    id: dialogue

    required property ModeleNouvelleEcole modele
    property var couleurs: Theme.couleursPour(Material.theme)

    signal cree(string message)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480 + 48, parent ? parent.width - 32 : 528)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    modal: true
    closePolicy: modele.occupe ? Popup.NoAutoClose : Popup.CloseOnEscape
    title: "Nouvelle école"
    padding: 24
    topPadding: 8

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    onOpened: champs.focaliser()
    onClosed: modele.fermer()

    Connections {
        target: dialogue.modele

        function onCree(message: string) {
            dialogue.cree(message)
            dialogue.close()
        }
    }

    header: Texte {
        objectName: "titreDialogue"
        padding: 24
        bottomPadding: 0
        role: RoleTexte.TitleLarge
        couleurs: dialogue.couleurs
        text: dialogue.title
    }

    ScrollView {
        id: defilement

        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        implicitHeight: colonne.implicitHeight

        ColumnLayout {
            id: colonne

            width: defilement.availableWidth
            spacing: 12

            Texte {
                Layout.fillWidth: true
                role: RoleTexte.BodySmall
                couleurs: dialogue.couleurs
                text: "L’administrateur pourra ensuite créer secrétaires, tarifs et encaisser."
            }
            ChampsNouvelleEcole {
                id: champs

                Layout.fillWidth: true
                modele: dialogue.modele
                couleurs: dialogue.couleurs
            }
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
            BoutonTexte {
                objectName: "boutonRetour"
                visible: dialogue.modele.etape > 0
                text: "Retour"
                enabled: !dialogue.modele.occupe
                onClicked: dialogue.modele.retour()
            }
            BoutonPlein {
                objectName: "boutonContinuer"
                text: dialogue.modele.derniereEtape ? "Créer l’établissement" : "Continuer"
                enCours: dialogue.modele.occupe
                onClicked: dialogue.modele.continuer()
            }
        }
    }
}
