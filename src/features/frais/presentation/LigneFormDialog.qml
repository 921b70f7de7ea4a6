pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// "Nouvelle ligne de frais": a line for the whole establishment or for chosen classes, with an
// optional uniform instalment. Stays open while the server works and when it refuses; when the
// line was made but its instalment refused, the form keeps that line and only adds its instalment
// on the next attempt. Emits `creee(message)` once the line and its instalment are saved.
Dialog {
    id: dialogue

    objectName: "ligneFormDialog"

    // creerLigne(formulaire, rappel), classes, dateLimiteInitiale: as Etat.frais.
    property var operations: Etat.frais
    property string devise: Etat.etatSession.devise
    property string texteErreur: ""
    readonly property alias formulaire: form
    readonly property bool ligneExiste: form.ligneCreeeId !== ""
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    signal creee(string message)

    function valider() {
        if (form.occupe)
            return
        if (!form.valider()) {
            if (form.erreurLibelle !== "")
                champLibelle.saisie.forceActiveFocus()
            return
        }
        texteErreur = ""
        operations.creerLigne(form, (erreur, resultat) => {
            if (erreur) {
                if (erreur.apiError)
                    dialogue.texteErreur = erreur.message
                return
            }
            dialogue.creee(resultat.message)
            dialogue.close()
        })
    }

    FormulaireLigne {
        id: form

        dateLimite: dialogue.operations.dateLimiteInitiale
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: form.occupe ? Popup.NoAutoClose : Popup.CloseOnEscape
    padding: 0
    width: Math.min(420, (parent ? parent.width : 452) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: parent ? Math.round((parent.height - height) / 2) : 24
    title: "Nouvelle ligne de frais"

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
            spacing: 14

            InfoBanner {
                objectName: "banniereSansEcheance"
                visible: dialogue.ligneExiste
                ton: Ton.Alerte
                icone: "warning_amber"
                message: "La ligne «\u202F" + form.ligneCreeeLibelle + "\u202F» existe, sans échéance. "
                         + "Corrigez le montant ou la date, puis ajoutez l’échéance."
                Layout.fillWidth: true
            }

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
                enabled: !dialogue.ligneExiste
                erreur: form.erreurLibelle
                saisie.placeholderText: "ex. Conseil d’École"
                Layout.fillWidth: true
                onValide: dialogue.valider()
                onTextChanged: form.libelle = text
            }

            ColumnLayout {
                spacing: 6
                enabled: !dialogue.ligneExiste
                Layout.fillWidth: true

                Texte {
                    role: RoleTexte.LabelLarge
                    couleurs: dialogue.couleurs
                    text: "Portée"
                    Layout.fillWidth: true
                }
                ListeDeroulante {
                    id: choixPortee

                    objectName: "choixPortee"
                    model: ["Tout l’établissement", "Classes ciblées"]
                    currentIndex: form.classesCiblees ? 1 : 0
                    Accessible.name: "Portée"
                    Layout.fillWidth: true
                    onActivated: index => form.classesCiblees = index === 1
                    Keys.onReturnPressed: dialogue.valider()
                    Keys.onEnterPressed: dialogue.valider()
                }
            }

            ColumnLayout {
                objectName: "classesConcernees"
                visible: form.classesCiblees
                enabled: !dialogue.ligneExiste
                spacing: 0
                Layout.fillWidth: true

                Texte {
                    role: RoleTexte.LabelLarge
                    couleurs: dialogue.couleurs
                    text: "Classes concernées"
                    Layout.fillWidth: true
                }
                Flow {
                    spacing: 4
                    Layout.fillWidth: true

                    Repeater {
                        model: dialogue.operations.classes

                        CheckBox {
                            required property var modelData

                            objectName: "classe_" + modelData.id
                            text: modelData.nom
                            checked: form.classesCochees.indexOf(modelData.id) >= 0
                            onToggled: form.cocher(modelData.id, checked)
                            Keys.onReturnPressed: dialogue.valider()
                            Keys.onEnterPressed: dialogue.valider()
                        }
                    }
                }
                Texte {
                    objectName: "erreurClasses"
                    visible: form.erreurClasses !== ""
                    role: RoleTexte.BodySmall
                    couleurs: dialogue.couleurs
                    color: dialogue.couleurs.error
                    text: form.erreurClasses
                    Layout.fillWidth: true
                }
            }

            MoneyField {
                id: champMontant

                objectName: "champMontant"
                libelle: "Montant (uniforme, optionnel)"
                devise: dialogue.devise
                phraseVide: "ex. 1000 — sans montant, la ligne est créée sans échéance."
                Layout.fillWidth: true
                onTexteChanged: form.montant = texte
                onValide: dialogue.valider()
            }

            ChampDateCalendrier {
                objectName: "champDateLimite"
                libelle: "Date limite"
                valeur: form.dateLimite
                couleurs: dialogue.couleurs
                Layout.fillWidth: true
                onChoisi: v => form.dateLimite = v
            }

            RowLayout {
                enabled: !dialogue.ligneExiste
                spacing: 12
                Layout.fillWidth: true

                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true

                    Texte {
                        role: RoleTexte.BodyLarge
                        couleurs: dialogue.couleurs
                        text: "Obligatoire"
                        Layout.fillWidth: true
                    }
                    Texte {
                        role: RoleTexte.BodySmall
                        couleurs: dialogue.couleurs
                        text: "Désactiver pour Cantine, Goûter, etc."
                        Layout.fillWidth: true
                    }
                }
                Switch {
                    objectName: "interrupteurObligatoire"
                    checked: form.obligatoire
                    Accessible.name: "Obligatoire"
                    onToggled: form.obligatoire = checked
                    Keys.onReturnPressed: dialogue.valider()
                    Keys.onEnterPressed: dialogue.valider()
                }
            }

            ChampConnexion {
                objectName: "champOrdre"
                libelle: "Ordre"
                enabled: !dialogue.ligneExiste
                text: "10"
                saisie.inputMethodHints: Qt.ImhDigitsOnly
                Layout.fillWidth: true
                onValide: dialogue.valider()
                onTextChanged: form.ordre = text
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
            enabled: !form.occupe
            onClicked: dialogue.close()
            Layout.topMargin: 8
            Layout.bottomMargin: 16
        }
        BoutonPlein {
            objectName: "boutonCreer"
            text: form.libelleBouton
            enCours: form.occupe
            enabled: !form.occupe
            onClicked: dialogue.valider()
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            Layout.rightMargin: 24
        }
    }
}
