pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The student form: enrols a new student in a class of the active year (no `eleve`), or edits a
// student's identity and guardian (`eleve` given). Emits `termine` once when it closes: after an
// enrolment { detail, encaisserEnsuite }, after an edit true, null when cancelled. Opened through
// the FormulaireEleve singleton. Its state and rules are its model's (ModeleFormulaireEleve): this
// file lays them out and forwards the keys.
Dialog {
    id: dialogue

    objectName: "eleveFormDialog"

    // The student being edited (an Eleve); null for an enrolment.
    property var eleve: null
    // What makes the form's model: formulaire(eleve, parent), as Etat.eleves does.
    property var operations: Etat.eleves
    // The form's state, checks and submission, made once with the dialog.
    readonly property ModeleFormulaireEleve modele: operations.formulaire(eleve, dialogue)
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    signal termine(var resultat)

    property bool _repondu: false

    function _repondre(resultat: var) {
        if (_repondu)
            return
        _repondu = true
        termine(resultat)
        close()
    }

    // The text as typed, transformed (capitals), the caret kept where it was.
    function _transformer(saisie: TextField, texte: string) {
        if (texte === saisie.text)
            return
        const position = saisie.cursorPosition
        saisie.text = texte
        saisie.cursorPosition = Math.min(position, texte.length)
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    // Escape cancels, except while the request runs; a click beside the form keeps it.
    closePolicy: modele.soumission ? Popup.NoAutoClose : Popup.CloseOnEscape
    padding: 0
    topPadding: 0
    bottomPadding: 0
    width: Math.min(460, (parent ? parent.width : 492) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: parent ? Math.round((parent.height - height) / 2) : 24
    title: modele.titre

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    onOpened: champPrenom.saisie.forceActiveFocus()
    onClosed: _repondre(null)

    Connections {
        target: dialogue.modele

        function onQuestionExcedent() {
            questionExcedent.open()
        }
        function onReussi(resultat: var) {
            dialogue._repondre(resultat)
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

    // The popup's one content item: the popup takes its implicit size.
    ScrollView {
        id: defilement

        objectName: "defilementFormulaire"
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
                objectName: "texteErreur"
                visible: dialogue.modele.texteErreur !== ""
                role: RoleTexte.BodyMedium
                text: dialogue.modele.texteErreur
                color: dialogue.couleurs.error
                Layout.fillWidth: true
            }

            // No class to enrol in: say what to do first.
            Rectangle {
                objectName: "boiteSansClasse"
                visible: dialogue.modele.sansClasse
                Layout.fillWidth: true
                implicitHeight: boite.implicitHeight + 24
                radius: 12
                color: Theme.voile(Theme.statuts.alerte, 0.10)
                border.width: 1
                border.color: Theme.voile(Theme.statuts.alerte, 0.25)

                ColumnLayout {
                    id: boite

                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6

                    Texte {
                        role: RoleTexte.BodyMedium
                        font.weight: Font.Bold
                        text: "Aucune classe configurée"
                        Layout.fillWidth: true
                    }
                    Texte {
                        role: RoleTexte.BodySmall
                        text: "Créez d’abord une classe et ses frais d’inscription, puis revenez ici."
                        Layout.fillWidth: true
                    }
                    BoutonTexte {
                        objectName: "allerAuxClasses"
                        text: "Aller aux classes"
                        symbole: "school"
                        onClicked: {
                            dialogue._repondre(null)
                            AppRouter.go("/classes")
                        }
                    }
                }
            }

            Texte {
                objectName: "conseil"
                visible: !dialogue.modele.sansClasse && dialogue.modele.conseil !== ""
                role: RoleTexte.BodySmall
                text: dialogue.modele.conseil
                Layout.fillWidth: true
            }

            Texte {
                role: RoleTexte.TitleSmall
                font.weight: Font.Bold
                text: "Identité"
                Layout.fillWidth: true
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                ChampConnexion {
                    id: champPrenom

                    objectName: "champPrenom"
                    libelle: "Prénom *"
                    text: dialogue.modele.prenom
                    erreur: dialogue.modele.erreurPrenom
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onTextChanged: dialogue.modele.prenom = text
                    onValide: dialogue.modele.soumettre()

                    Connections {
                        target: champPrenom.saisie

                        function onTextEdited() {
                            dialogue._transformer(champPrenom.saisie, dialogue.modele.prenomTape(champPrenom.saisie.text))
                        }
                    }
                }

                ChampConnexion {
                    id: champNom

                    objectName: "champNom"
                    libelle: "Nom *"
                    text: dialogue.modele.nom
                    erreur: dialogue.modele.erreurNom
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onTextChanged: dialogue.modele.nom = text
                    onValide: dialogue.modele.soumettre()

                    Connections {
                        target: champNom.saisie

                        function onTextEdited() {
                            dialogue._transformer(champNom.saisie, dialogue.modele.nomTape(champNom.saisie.text))
                        }
                    }
                }
            }

            Choix {
                id: choixSexe

                objectName: "choixSexe"
                libelle: "Sexe"
                options: dialogue.modele.sexes
                valeur: dialogue.modele.sexe
                onChoisi: v => dialogue.modele.sexe = v
                onValide: dialogue.modele.soumettre()
            }

            ProgressBar {
                objectName: "chargementClasses"
                visible: !dialogue.modele.edition && dialogue.modele.chargementClasses
                indeterminate: true
                Layout.fillWidth: true
            }

            Choix {
                id: choixClasse

                objectName: "choixClasse"
                visible: !dialogue.modele.edition && !dialogue.modele.chargementClasses
                enabled: !dialogue.modele.sansClasse
                libelle: "Classe *"
                options: dialogue.modele.optionsClasses
                valeur: dialogue.modele.classeId
                erreur: dialogue.modele.erreurClasse
                onChoisi: v => dialogue.modele.classeId = v
                onValide: dialogue.modele.soumettre()
            }

            Choix {
                id: choixMode

                objectName: "choixModeAcces"
                visible: !dialogue.modele.edition && !dialogue.modele.chargementClasses
                libelle: "Mode d’accès"
                options: dialogue.modele.modesAcces
                valeur: dialogue.modele.modeAcces
                onChoisi: v => dialogue.modele.modeAcces = v
                onValide: dialogue.modele.soumettre()
            }

            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Layout.topMargin: 4

                Texte {
                    role: RoleTexte.TitleSmall
                    font.weight: Font.Bold
                    text: "Parent / contact d’urgence *"
                    Layout.fillWidth: true
                }
                Texte {
                    role: RoleTexte.BodySmall
                    text: "Obligatoire pour joindre la famille en cas de besoin."
                    Layout.fillWidth: true
                }
            }

            ChampConnexion {
                id: champParentNom

                objectName: "champParentNom"
                libelle: "Nom du parent *"
                text: dialogue.modele.parentNom
                erreur: dialogue.modele.erreurParentNom
                Layout.fillWidth: true
                onTextChanged: dialogue.modele.parentNom = text
                onValide: dialogue.modele.soumettre()
            }

            ChampConnexion {
                id: champTelephone

                objectName: "champTelephone"
                libelle: "Téléphone *"
                symbole: "phone"
                text: dialogue.modele.parentTelephone
                erreur: dialogue.modele.erreurParentTelephone
                saisie.inputMethodHints: Qt.ImhDialableCharactersOnly
                Layout.fillWidth: true
                onTextChanged: dialogue.modele.parentTelephone = text
                onValide: dialogue.modele.soumettre()
            }

            ChampConnexion {
                id: champLien

                objectName: "champLien"
                libelle: "Lien (Père, Mère, Tuteur…)"
                text: dialogue.modele.parentLien
                Layout.fillWidth: true
                onTextChanged: dialogue.modele.parentLien = text
                onValide: dialogue.modele.soumettre()
            }

            // The box and its two lines side by side: a CheckBox's own content item draws its
            // text under the indicator when it wraps. A click on the text toggles too.
            RowLayout {
                objectName: "ligneEncaisser"
                visible: !dialogue.modele.edition
                Layout.fillWidth: true
                Layout.leftMargin: -8
                spacing: 0

                CheckBox {
                    id: caseEncaisser

                    objectName: "caseEncaisser"
                    Layout.alignment: Qt.AlignTop
                    enabled: !dialogue.modele.sansClasse
                    checked: dialogue.modele.encaisserEnsuite
                    onToggled: dialogue.modele.encaisserEnsuite = checked
                    Keys.onReturnPressed: dialogue.modele.soumettre()
                    Keys.onEnterPressed: dialogue.modele.soumettre()
                    Accessible.name: libelleEncaisser.text
                    Accessible.description: aideEncaisser.text
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 0
                    opacity: caseEncaisser.enabled ? 1 : 0.5

                    Texte {
                        id: libelleEncaisser

                        objectName: "libelleEncaisser"
                        Layout.fillWidth: true
                        role: RoleTexte.BodyMedium
                        text: "Encaisser les frais d’inscription ensuite"
                    }
                    Texte {
                        id: aideEncaisser

                        Layout.fillWidth: true
                        role: RoleTexte.BodySmall
                        color: Theme.couleurs.muted
                        text: "Ouverture automatique du paiement après inscription"
                    }

                    TapHandler {
                        enabled: caseEncaisser.enabled
                        onTapped: {
                            caseEncaisser.toggle()
                            dialogue.modele.encaisserEnsuite = caseEncaisser.checked
                        }
                    }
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
            enabled: !dialogue.modele.soumission
            onClicked: dialogue._repondre(null)
            Layout.topMargin: 8
            Layout.bottomMargin: 16
        }
        BoutonPlein {
            objectName: "boutonSoumettre"
            text: dialogue.modele.libelleBouton
            enCours: dialogue.modele.soumission
            enabled: dialogue.modele.peutSoumettre
            onClicked: dialogue.modele.soumettre()
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            Layout.rightMargin: 24
        }
    }

    // A labelled choice among { texte, valeur } options, with the message of its check under it.
    component Choix: ColumnLayout {
        id: choix

        property string libelle
        property var options: []
        property string valeur
        property string erreur: ""
        property var couleurs: Theme.couleursPour(Material.theme)

        signal choisi(string valeur)
        // Enter pressed on the closed list.
        signal valide

        spacing: 6
        Layout.fillWidth: true

        Texte {
            role: RoleTexte.LabelLarge
            text: choix.libelle
            Layout.fillWidth: true
        }
        ListeDeroulante {
            id: liste

            objectName: "liste"
            model: choix.options
            textRole: "texte"
            valueRole: "valeur"
            // From the options themselves: indexOfValue would be read before the model is set.
            currentIndex: choix.options.findIndex(o => o.valeur === choix.valeur)
            enErreur: choix.erreur !== ""
            Accessible.name: choix.libelle
            Layout.fillWidth: true
            onActivated: choix.choisi(currentValue)
            Keys.onReturnPressed: choix.valide()
            Keys.onEnterPressed: choix.valide()
        }
        Texte {
            objectName: "erreurChamp"
            visible: choix.erreur !== ""
            role: RoleTexte.BodySmall
            text: choix.erreur
            color: choix.couleurs.error
            Layout.fillWidth: true
        }
    }

    // The full-class question: yes sends the creation again with the capacity forced.
    Dialog {
        id: questionExcedent

        objectName: "questionExcedent"

        property string message: dialogue.modele.messageExcedent
        property bool _oui: false

        parent: Overlay.overlay
        modal: true
        closePolicy: Popup.CloseOnEscape
        width: Math.min(420, (parent ? parent.width : 452) - 32)
        x: parent ? Math.round((parent.width - width) / 2) : 16
        y: parent ? Math.round((parent.height - height) / 2) : 24
        padding: 24
        title: "Classe pleine"

        Overlay.modal: Rectangle {
            color: Theme.couleurs.voile
        }

        onAboutToShow: _oui = false
        onOpened: boutonExcedent.forceActiveFocus()
        onClosed: {
            if (_oui)
                dialogue.modele.accepterExcedent()
            else
                dialogue.modele.refuserExcedent()
        }

        background: Rectangle {
            radius: 16
            color: dialogue.couleurs.surface
            border.width: 1
            border.color: dialogue.couleurs.border
        }
        header: Texte {
            role: RoleTexte.TitleLarge
            text: questionExcedent.title
            padding: 24
            bottomPadding: 0
        }
        contentItem: Texte {
            objectName: "messageExcedent"
            role: RoleTexte.BodyMedium
            text: questionExcedent.message + "\n\nVoulez-vous quand même inscrire cet élève en excédent\u202F?"
            textFormat: Text.PlainText
        }
        footer: RowLayout {
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            BoutonTexte {
                objectName: "refuserExcedent"
                text: "Annuler"
                onClicked: questionExcedent.close()
                Layout.bottomMargin: 16
            }
            BoutonPlein {
                id: boutonExcedent

                objectName: "accepterExcedent"
                text: "Inscrire en excédent"
                couleurFond: Theme.statuts.alerte
                // The dark mode's amber is light: dark ink on it; white on the light mode's.
                couleurTexte: dialogue.couleurs.sombre ? dialogue.couleurs.background : dialogue.couleurs.primaryForeground
                onClicked: {
                    questionExcedent._oui = true
                    questionExcedent.close()
                }
                Layout.bottomMargin: 16
                Layout.rightMargin: 24
            }
        }
    }
}
