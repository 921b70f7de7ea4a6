import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// "Nouvel utilisateur": the form of a staff account, bound to its C++ model. It closes by itself
// once the account exists (the hand-over follows); a failure stays shown in it.
Dialog {
    id: dialogue

    objectName: "utilisateurFormDialog"

    property FormulaireUtilisateur formulaire: null
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    parent: Overlay.overlay
    modal: true
    focus: true
    // Escape cancels, except while the request runs; a click beside the form keeps it.
    closePolicy: formulaire && formulaire.enCours ? Popup.NoAutoClose : Popup.CloseOnEscape
    padding: 0
    topPadding: 0
    bottomPadding: 0
    width: Math.min(380, (parent ? parent.width : 412) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: parent ? Math.round((parent.height - height) / 2) : 24
    title: "Nouvel utilisateur"

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    onOpened: champNom.saisie.forceActiveFocus()

    Connections {
        target: dialogue.formulaire

        function onCree() {
            dialogue.close()
        }
    }

    background: Rectangle {
        radius: 16
        color: dialogue.couleurs.surface
        border.width: 1
        border.color: dialogue.couleurs.border
    }

    header: Texte {
        role: RoleTexte.TitleLarge
        text: dialogue.title
        padding: 24
        bottomPadding: 8
    }

    ScrollView {
        id: defilement

        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        contentHeight: contenu.implicitHeight + 16
        implicitHeight: contenu.implicitHeight + 16

        ColumnLayout {
            id: contenu

            width: defilement.availableWidth - 48
            x: 24
            y: 8
            spacing: 12

            Texte {
                role: RoleTexte.BodySmall
                color: dialogue.couleurs.muted
                text: "Un matricule et un mot de passe temporaire seront générés automatiquement."
                Layout.fillWidth: true
            }

            Texte {
                objectName: "texteErreur"
                visible: dialogue.formulaire.erreur !== ""
                role: RoleTexte.BodyMedium
                textFormat: Text.PlainText
                text: dialogue.formulaire.erreur
                color: dialogue.couleurs.error
                Layout.fillWidth: true
            }

            ChampConnexion {
                id: champNom

                objectName: "champNomComplet"
                libelle: "Nom complet"
                text: dialogue.formulaire.nomComplet
                erreur: dialogue.formulaire.erreurNom
                Layout.fillWidth: true
                onTextChanged: dialogue.formulaire.nomComplet = text
                onValide: dialogue.formulaire.creer()
            }

            ChampConnexion {
                objectName: "champEmail"
                libelle: dialogue.formulaire.libelleEmail
                symbole: "mail"
                text: dialogue.formulaire.email
                erreur: dialogue.formulaire.erreurEmail
                saisie.inputMethodHints: Qt.ImhEmailCharactersOnly
                Layout.fillWidth: true
                onTextChanged: dialogue.formulaire.email = text
                onValide: dialogue.formulaire.creer()
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                Texte {
                    role: RoleTexte.LabelLarge
                    text: "Rôle"
                    Layout.fillWidth: true
                }
                ListeDeroulante {
                    objectName: "choixRole"
                    model: dialogue.formulaire.roles
                    currentIndex: dialogue.formulaire.roleIndex
                    Accessible.name: "Rôle"
                    Layout.fillWidth: true
                    onActivated: index => dialogue.formulaire.roleIndex = index
                    Keys.onReturnPressed: dialogue.formulaire.creer()
                    Keys.onEnterPressed: dialogue.formulaire.creer()
                }
            }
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
            enabled: !dialogue.formulaire.enCours
            onClicked: dialogue.close()
            Layout.topMargin: 8
            Layout.bottomMargin: 16
        }
        BoutonPlein {
            objectName: "boutonCreer"
            text: "Créer"
            enCours: dialogue.formulaire.enCours
            onClicked: dialogue.formulaire.creer()
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            Layout.rightMargin: 24
        }
    }
}
