pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The student form: enrols a new student in a class of the active year (no `eleve`), or edits a
// student's identity and guardian (`eleve` given). Emits `termine` once when it closes: after an
// enrolment { detail, encaisserEnsuite }, after an edit true, null when cancelled. Opened through
// the FormulaireEleve singleton.
Dialog {
    id: dialogue

    objectName: "eleveFormDialog"

    // The student being edited (an Eleve); null for an enrolment.
    property var eleve: null
    // The operations the form calls: creer(valeurs, rappel), modifier(id, valeurs, rappel) and
    // listerClasses(rappel), each calling rappel(null, valeur) or rappel(erreur) as Etat.eleves does.
    property var operations: Etat.eleves

    readonly property bool edition: eleve !== null && eleve !== undefined

    property string sexe: edition ? eleve.sexe : ""
    property string classeId: ""
    property string modeAcces: "NORMAL"
    property bool encaisserEnsuite: true
    property bool soumission: false
    property string texteErreur: ""
    property var classes: []
    property bool chargementClasses: !edition
    // The messages of the checks, shown once the user tried to submit.
    property bool verifie: false
    // One id per enrolment intention: a retry (forced, or after a lost answer) is the same creation.
    property string idCreation: ""

    readonly property bool sansClasse: !edition && !chargementClasses && classes.length === 0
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

    function valider(): bool {
        verifie = true
        return ReglesFormulaireEleve.requis(champPrenom.text) === ""
                && ReglesFormulaireEleve.requis(champNom.text) === ""
                && (edition || ReglesFormulaireEleve.classeRequise(classeId) === "")
                && ReglesFormulaireEleve.requis(champParentNom.text) === ""
                && ReglesFormulaireEleve.requis(champTelephone.text) === ""
    }

    function soumettre(forcerCapacite: bool) {
        if (soumission || sansClasse || _repondu)
            return
        if (!valider())
            return
        soumission = true
        texteErreur = ""
        const valeurs = {
            nom: champNom.text.trim(),
            prenom: champPrenom.text.trim(),
            sexe: sexe,
            parentNom: champParentNom.text.trim(),
            parentTelephone: champTelephone.text.trim(),
            parentLien: champLien.text.trim()
        }
        if (edition) {
            operations.modifier(eleve.id, valeurs, (erreur, resultat) => {
                if (erreur)
                    _echec(erreur, false)
                else
                    _repondre(true)
            })
            return
        }
        valeurs.id = idCreation
        valeurs.classeId = classeId
        valeurs.modeAcces = modeAcces
        valeurs.forcerCapacite = forcerCapacite
        operations.creer(valeurs, (erreur, detail) => {
            if (erreur)
                _echec(erreur, forcerCapacite)
            else
                _repondre({ detail: detail, encaisserEnsuite: encaisserEnsuite })
        })
    }

    // A failure that is not an ApiError was reported as uncaught by the operation: it only ends
    // the submission here.
    function _echec(erreur: var, forcerCapacite: bool) {
        soumission = false
        if (!erreur.apiError)
            return
        if (ReglesFormulaireEleve.doitDemanderExcedent(edition, erreur.code, forcerCapacite)) {
            questionExcedent.message = ReglesFormulaireEleve.messageExcedentPour(erreur)
            questionExcedent.open()
            return
        }
        texteErreur = erreur.message
    }

    // The text as typed, transformed (capitals), the caret kept where it was.
    function _transformer(saisie: TextField, texte: string) {
        if (texte === saisie.text)
            return
        const position = saisie.cursorPosition
        saisie.text = texte
        saisie.cursorPosition = Math.min(position, texte.length)
    }

    function _chargerClasses() {
        operations.listerClasses((erreur, liste) => {
            if (erreur)
                texteErreur = erreur.message
            else
                classes = liste
            chargementClasses = false
        })
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    // Escape cancels, except while the request runs; a click beside the form keeps it.
    closePolicy: soumission ? Popup.NoAutoClose : Popup.CloseOnEscape
    padding: 0
    topPadding: 0
    bottomPadding: 0
    width: Math.min(460, (parent ? parent.width : 492) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: parent ? Math.round((parent.height - height) / 2) : 24
    title: edition ? "Modifier l’élève" : "Nouvel élève"

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    Component.onCompleted: {
        if (!edition) {
            idCreation = ReglesFormulaireEleve.nouvelIdentifiant()
            _chargerClasses()
        }
    }
    onOpened: champPrenom.saisie.forceActiveFocus()
    onClosed: _repondre(null)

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
                visible: dialogue.texteErreur !== ""
                role: RoleTexte.BodyMedium
                text: dialogue.texteErreur
                color: dialogue.couleurs.error
                Layout.fillWidth: true
            }

            // No class to enrol in: say what to do first.
            Rectangle {
                objectName: "boiteSansClasse"
                visible: dialogue.sansClasse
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
                readonly property string conseil: dialogue.edition ? "" : ReglesFormulaireEleve.conseilPour(dialogue.classes)
                visible: !dialogue.sansClasse && conseil !== ""
                role: RoleTexte.BodySmall
                text: conseil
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
                    text: dialogue.edition ? dialogue.eleve.prenom : ""
                    erreur: dialogue.verifie ? ReglesFormulaireEleve.requis(text) : ""
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onValide: dialogue.soumettre(false)

                    Connections {
                        target: champPrenom.saisie

                        function onTextEdited() {
                            dialogue._transformer(champPrenom.saisie, ReglesFormulaireEleve.motsCapitalises(champPrenom.saisie.text))
                        }
                    }
                }

                ChampConnexion {
                    id: champNom

                    objectName: "champNom"
                    libelle: "Nom *"
                    text: dialogue.edition ? dialogue.eleve.nom : ""
                    erreur: dialogue.verifie ? ReglesFormulaireEleve.requis(text) : ""
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onValide: dialogue.soumettre(false)

                    Connections {
                        target: champNom.saisie

                        function onTextEdited() {
                            dialogue._transformer(champNom.saisie, ReglesFormulaireEleve.majuscules(champNom.saisie.text))
                        }
                    }
                }
            }

            Choix {
                id: choixSexe

                objectName: "choixSexe"
                libelle: "Sexe"
                options: ReglesFormulaireEleve.sexes
                valeur: dialogue.sexe
                onChoisi: v => dialogue.sexe = v
                onValide: dialogue.soumettre(false)
            }

            ProgressBar {
                objectName: "chargementClasses"
                visible: !dialogue.edition && dialogue.chargementClasses
                indeterminate: true
                Layout.fillWidth: true
            }

            Choix {
                id: choixClasse

                objectName: "choixClasse"
                visible: !dialogue.edition && !dialogue.chargementClasses
                enabled: !dialogue.sansClasse
                libelle: "Classe *"
                options: ReglesFormulaireEleve.optionsClasses(dialogue.classes)
                valeur: dialogue.classeId
                erreur: dialogue.verifie ? ReglesFormulaireEleve.classeRequise(dialogue.classeId) : ""
                onChoisi: v => dialogue.classeId = v
                onValide: dialogue.soumettre(false)
            }

            Choix {
                id: choixMode

                objectName: "choixModeAcces"
                visible: !dialogue.edition && !dialogue.chargementClasses
                libelle: "Mode d’accès"
                options: ReglesFormulaireEleve.modesAcces
                valeur: dialogue.modeAcces
                onChoisi: v => dialogue.modeAcces = v === "" ? "NORMAL" : v
                onValide: dialogue.soumettre(false)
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
                text: dialogue.edition ? dialogue.eleve.parentNom : ""
                erreur: dialogue.verifie ? ReglesFormulaireEleve.requis(text) : ""
                Layout.fillWidth: true
                onValide: dialogue.soumettre(false)
            }

            ChampConnexion {
                id: champTelephone

                objectName: "champTelephone"
                libelle: "Téléphone *"
                symbole: "phone"
                text: dialogue.edition ? dialogue.eleve.parentTelephone : ""
                erreur: dialogue.verifie ? ReglesFormulaireEleve.requis(text) : ""
                saisie.inputMethodHints: Qt.ImhDialableCharactersOnly
                Layout.fillWidth: true
                onValide: dialogue.soumettre(false)
            }

            ChampConnexion {
                id: champLien

                objectName: "champLien"
                libelle: "Lien (Père, Mère, Tuteur…)"
                text: dialogue.edition ? dialogue.eleve.parentLien : ""
                Layout.fillWidth: true
                onValide: dialogue.soumettre(false)
            }

            // The box and its two lines side by side: a CheckBox's own content item draws its
            // text under the indicator when it wraps. A click on the text toggles too.
            RowLayout {
                objectName: "ligneEncaisser"
                visible: !dialogue.edition
                Layout.fillWidth: true
                Layout.leftMargin: -8
                spacing: 0

                CheckBox {
                    id: caseEncaisser

                    objectName: "caseEncaisser"
                    Layout.alignment: Qt.AlignTop
                    enabled: !dialogue.sansClasse
                    checked: dialogue.encaisserEnsuite
                    onToggled: dialogue.encaisserEnsuite = checked
                    Keys.onReturnPressed: dialogue.soumettre(false)
                    Keys.onEnterPressed: dialogue.soumettre(false)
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
                            dialogue.encaisserEnsuite = caseEncaisser.checked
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
            enabled: !dialogue.soumission
            onClicked: dialogue._repondre(null)
            Layout.topMargin: 8
            Layout.bottomMargin: 16
        }
        BoutonPlein {
            objectName: "boutonSoumettre"
            text: ReglesFormulaireEleve.libelleBouton(dialogue.edition, dialogue.encaisserEnsuite)
            enCours: dialogue.soumission
            enabled: !dialogue.soumission && !dialogue.sansClasse
                     && (dialogue.edition || !dialogue.chargementClasses)
            onClicked: dialogue.soumettre(false)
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

        property string message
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
                dialogue.soumettre(true)
            else
                dialogue.texteErreur = "Inscription annulée\u202F: classe pleine."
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
