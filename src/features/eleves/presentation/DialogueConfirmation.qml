import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velaro

// A yes/no question over the window: the title, the text, "Annuler" and the confirming button
// (filled, in the error colour when `danger`). Escape or "Annuler" answers no; the confirming
// button has the focus, so Enter answers yes. `demander(…)` opens it; its `suite(oui)` is called once.
Dialog {
    id: dialogue

    property string texte
    property string libelleConfirmer
    property bool danger: false
    property var couleurs: Theme.couleursPour(Material.theme)
    // function(oui), called once with the answer.
    property var suite: null
    property bool _repondu: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 32 : 440)
    modal: true

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    closePolicy: Popup.CloseOnEscape
    padding: 24
    topPadding: 8

    function demander(titre: string, question: string, libelle: string, enRouge: bool, reponse: var) {
        title = titre
        texte = question
        libelleConfirmer = libelle
        danger = enRouge
        suite = reponse
        _repondu = false
        open()
    }

    function _repondre(oui: bool) {
        if (_repondu)
            return
        _repondu = true
        close()
        const repondre = suite
        suite = null
        if (typeof repondre === "function")
            repondre(oui)
    }

    onOpened: boutonConfirmer.forceActiveFocus()
    onClosed: _repondre(false)

    header: Texte {
        objectName: "titreDialogue"
        padding: 24
        bottomPadding: 0
        role: RoleTexte.TitleLarge
        couleurs: dialogue.couleurs
        text: dialogue.title
    }

    contentItem: Texte {
        objectName: "texteDialogue"
        role: RoleTexte.BodyMedium
        couleurs: dialogue.couleurs
        textFormat: Text.PlainText
        text: dialogue.texte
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
                onClicked: dialogue._repondre(false)
            }
            BoutonPlein {
                id: boutonConfirmer

                objectName: "boutonConfirmer"
                text: dialogue.libelleConfirmer
                couleurFond: dialogue.danger ? dialogue.couleurs.error : dialogue.couleurs.primary
                onClicked: dialogue._repondre(true)
            }
        }
    }
}
