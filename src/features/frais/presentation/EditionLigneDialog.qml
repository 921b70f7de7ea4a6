import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// "Modifier la ligne": rename a line and change its display order (sent as its allocation order
// too). An unreadable order keeps the current one. Refusals stay in the dialog; closes once saved.
Dialog {
    id: dialogue

    objectName: "editionLigneDialog"

    // A LigneFacturation.
    required property var ligne
    // modifierLigne(id, libelle, ordre, ordreActuel, rappel): as Etat.frais.
    property var operations: Etat.frais
    property bool enCours: false
    property string texteErreur: ""
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    signal enregistree

    function enregistrer() {
        if (enCours)
            return
        enCours = true
        texteErreur = ""
        operations.modifierLigne(ligne.id, champLibelle.text, champOrdre.text, ligne.ordreAffichage,
                                 (erreur, resultat) => {
            dialogue.enCours = false
            if (erreur) {
                if (erreur.apiError)
                    dialogue.texteErreur = erreur.message
                return
            }
            dialogue.enregistree()
            dialogue.close()
        }, dialogue)
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: enCours ? Popup.NoAutoClose : Popup.CloseOnEscape
    padding: 24
    topPadding: 8
    width: Math.min(360, (parent ? parent.width : 392) - 32)
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: parent ? Math.round((parent.height - height) / 2) : 24
    title: "Modifier la ligne"

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    onOpened: champLibelle.saisie.forceActiveFocus()

    background: Rectangle {
        radius: 16
        color: dialogue.couleurs.surface
        border.width: 1
        border.color: dialogue.couleurs.border
    }

    header: Texte {
        role: RoleTexte.TitleLarge
        couleurs: dialogue.couleurs
        text: dialogue.title
        padding: 24
        bottomPadding: 8
    }

    // The popup's one content item: the popup takes its implicit size.
    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        Texte {
            objectName: "texteErreur"
            visible: dialogue.texteErreur !== ""
            role: RoleTexte.BodyMedium
            couleurs: dialogue.couleurs
            color: dialogue.couleurs.error
            text: dialogue.texteErreur
            Layout.fillWidth: true
        }
        ChampConnexion {
            id: champLibelle

            objectName: "champLibelle"
            libelle: "Libellé"
            text: dialogue.ligne.libelle
            Layout.fillWidth: true
            onValide: dialogue.enregistrer()
        }
        ChampConnexion {
            id: champOrdre

            objectName: "champOrdre"
            libelle: "Ordre d’affichage"
            text: String(dialogue.ligne.ordreAffichage)
            saisie.inputMethodHints: Qt.ImhDigitsOnly
            Layout.fillWidth: true
            onValide: dialogue.enregistrer()
        }
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        BoutonTexte {
            objectName: "boutonAnnuler"
            text: "Annuler"
            enabled: !dialogue.enCours
            onClicked: dialogue.close()
            Layout.bottomMargin: 16
        }
        BoutonPlein {
            objectName: "boutonEnregistrer"
            text: "Enregistrer"
            enCours: dialogue.enCours
            enabled: !dialogue.enCours
            onClicked: dialogue.enregistrer()
            Layout.bottomMargin: 16
            Layout.rightMargin: 24
        }
    }
}
