import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// "Nouvelle classe": the name (focused) and an optional capacity. "Créer" or Enter answers
// suite(nom, capaciteTexte), both trimmed; "Annuler" or Escape answers nothing.
Dialog {
    id: dialogue

    property var couleurs: Theme.couleursPour(Material.theme)
    // function(nom, capaciteTexte), called on "Créer" only.
    property var suite: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 32 : 360)
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: "Nouvelle classe"
    padding: 24
    topPadding: 8

    function demander(reponse: var) {
        suite = reponse
        champNom.text = ""
        champCapacite.text = ""
        open()
    }

    function _creer() {
        const repondre = suite
        suite = null
        const nom = champNom.text.trim()
        const capacite = champCapacite.text.trim()
        close()
        if (typeof repondre === "function")
            repondre(nom, capacite)
    }

    onOpened: champNom.forceActiveFocus()
    onClosed: suite = null

    header: Texte {
        padding: 24
        bottomPadding: 0
        role: RoleTexte.TitleLarge
        couleurs: dialogue.couleurs
        text: dialogue.title
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TextField {
            id: champNom

            objectName: "champNomClasse"
            Layout.fillWidth: true
            placeholderText: "Nom (ex. 6ème A)"
            Accessible.name: "Nom (ex. 6ème A)"
            font: Theme.police(RoleTexte.BodyLarge)
            onAccepted: dialogue._creer()
        }
        Texte {
            Layout.topMargin: 8
            role: RoleTexte.LabelMedium
            couleurs: dialogue.couleurs
            text: "Capacité (optionnel)"
        }
        TextField {
            id: champCapacite

            objectName: "champCapaciteClasse"
            Layout.fillWidth: true
            placeholderText: "ex. 35"
            Accessible.name: "Capacité (optionnel)"
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,5}/ }
            font: Theme.police(RoleTexte.BodyLarge)
            onAccepted: dialogue._creer()
        }
    }

    footer: Item {
        implicitHeight: boutons.implicitHeight + 24

        Row {
            id: boutons

            anchors.right: parent.right
            anchors.rightMargin: 24
            spacing: 8

            BoutonTexte {
                objectName: "annulerCreation"
                text: "Annuler"
                onClicked: dialogue.close()
            }
            BoutonPlein {
                objectName: "creerClasse"
                text: "Créer"
                onClicked: dialogue._creer()
            }
        }
    }
}
