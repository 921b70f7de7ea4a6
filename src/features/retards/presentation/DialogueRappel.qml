import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// A reminder to a student's parent, prepared for the secretary: the e-mail (subject and text) and
// the text message, to copy or to open in the desktop's mail program. Nothing is sent from here.
// Escape or "Fermer" closes it. `montrer(retard)` opens it for a RetardListItem.
Dialog {
    id: dialogue

    // { objet, message, sms, decompteSms, smsUnePartie, decompteSmsUnePartie, mailto } from
    // Etat.retards.rappel().
    property var rappel: ({ objet: "", message: "", sms: "", decompteSms: "", smsUnePartie: "",
                            decompteSmsUnePartie: "", mailto: "" })
    // The one-message version chosen in place of the full text message.
    property bool unePartie: false
    readonly property string smsAffiche: unePartie ? rappel.smsUnePartie : rappel.sms
    property var couleurs: Theme.couleursPour(Material.theme)
    // The screen that shows the confirmations.
    property Item ecran: null
    property ControleurRetards controleur: Etat.retards

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(600, parent ? parent.width - 32 : 600)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    modal: true
    // The theme's dim: Material's default greys a dark window instead of darkening it.
    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }
    closePolicy: Popup.CloseOnEscape
    padding: 24
    topPadding: 8
    title: "Rappel au parent"

    function montrer(retard: var) {
        rappel = dialogue.controleur.rappel(retard)
        unePartie = false
        open()
    }

    function _confirmer(message: string) {
        EcouteErreurs.afficherMessage(ecran, message, Ton.Succes)
    }

    onOpened: boutonCopier.forceActiveFocus()

    header: Texte {
        objectName: "titreDialogue"
        padding: 24
        bottomPadding: 0
        role: RoleTexte.TitleLarge
        couleurs: dialogue.couleurs
        text: dialogue.title
    }

    // No ids inside: the content item is deferred.
    contentItem: Flickable {
        implicitHeight: contentHeight
        contentWidth: width
        // The column's own height: childrenRect follows the content item, which follows
        // contentHeight (a binding loop).
        contentHeight: contentItem.children.length > 0 ? contentItem.children[0].implicitHeight : 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            width: parent.width
            spacing: 8

            Texte {
                role: RoleTexte.LabelLarge
                couleurs: dialogue.couleurs
                text: "Objet"
            }
            Texte {
                objectName: "objetRappel"
                width: parent.width
                role: RoleTexte.BodyMedium
                couleurs: dialogue.couleurs
                textFormat: Text.PlainText
                text: dialogue.rappel.objet
            }
            Texte {
                topPadding: 8
                role: RoleTexte.LabelLarge
                couleurs: dialogue.couleurs
                text: "Message"
            }
            Rectangle {
                width: parent.width
                implicitHeight: children[0].implicitHeight + 24
                radius: 8
                color: Theme.voile(dialogue.couleurs.foreground, 0.04)
                border.width: 1
                border.color: dialogue.couleurs.border

                Texte {
                    objectName: "messageRappel"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    role: RoleTexte.BodyMedium
                    couleurs: dialogue.couleurs
                    textFormat: Text.PlainText
                    text: dialogue.rappel.message
                }
            }
            Texte {
                objectName: "decompteSms"
                topPadding: 8
                width: parent.width
                role: RoleTexte.LabelLarge
                couleurs: dialogue.couleurs
                text: dialogue.unePartie ? dialogue.rappel.decompteSmsUnePartie : dialogue.rappel.decompteSms
            }
            Texte {
                objectName: "smsRappel"
                width: parent.width
                role: RoleTexte.BodyMedium
                couleurs: dialogue.couleurs
                textFormat: Text.PlainText
                text: dialogue.smsAffiche
            }
            BoutonTexte {
                objectName: "smsUnePartie"
                visible: dialogue.rappel.smsUnePartie !== ""
                text: dialogue.unePartie ? "Revenir au texte complet" : "Proposer une version en 1 SMS"
                onClicked: dialogue.unePartie = !dialogue.unePartie
            }
            Texte {
                topPadding: 4
                width: parent.width
                role: RoleTexte.BodySmall
                couleurs: dialogue.couleurs
                text: "Rien n’est envoyé automatiquement\u202F: copiez le texte ou ouvrez-le dans votre messagerie."
            }
        }
    }

    footer: Item {
        implicitHeight: boutons.implicitHeight + 24

        Flow {
            id: boutons

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            layoutDirection: Qt.RightToLeft
            spacing: 8

            BoutonPlein {
                id: boutonCopier

                objectName: "copierMessage"
                text: "Copier"
                symbole: "content_copy"
                onClicked: {
                    dialogue.controleur.copier(dialogue.rappel.objet + "\n\n" + dialogue.rappel.message)
                    dialogue._confirmer("Message copié.")
                }
            }
            BoutonContour {
                objectName: "ouvrirMessagerie"
                text: "Ouvrir dans la messagerie"
                symbole: "mail_outline"
                onClicked: {
                    if (!dialogue.controleur.ouvrirMessagerie(dialogue.rappel.mailto))
                        EcouteErreurs.afficherMessage(dialogue.ecran, "Aucune messagerie n’a pu être ouverte.", Ton.Alerte)
                }
            }
            BoutonContour {
                objectName: "copierSms"
                text: "Copier le SMS"
                symbole: "sms"
                onClicked: {
                    dialogue.controleur.copier(dialogue.smsAffiche)
                    dialogue._confirmer("SMS copié.")
                }
            }
            BoutonTexte {
                objectName: "fermerRappel"
                text: "Fermer"
                onClicked: dialogue.close()
            }
        }
    }
}
