pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// "Récurrence — <line>": the monthly amount, the day of the month and the period; "Générer" sets
// the line's day when it differs and asks the server for the month's instalments. Refusals stay in
// the dialog; on success it emits `genere(message)` and closes. Its model dies with it, and the
// operation then leaves it alone.
Dialog {
    id: dialogue

    objectName: "recurrenceDialog"

    // A LigneFacturation.
    required property var ligne
    // genererRecurrence(modele), aujourdhui: as Etat.frais.
    property var operations: Etat.frais
    property string devise: Etat.etatSession.devise
    readonly property alias modele: modeleRecurrence
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    signal genere(string message)

    function generer() {
        if (modeleRecurrence.occupe || !modeleRecurrence.verifier())
            return
        operations.genererRecurrence(modeleRecurrence)
    }

    ModeleRecurrence {
        id: modeleRecurrence

        ligne: dialogue.ligne
        Component.onCompleted: initialiserPeriode(dialogue.operations.aujourdhui)
        onGenere: (nombre, message) => {
            dialogue.genere(message)
            dialogue.close()
        }
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: modeleRecurrence.occupe ? Popup.NoAutoClose : Popup.CloseOnEscape
    padding: 0
    width: Math.min(400, (parent ? parent.width : 432) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    x: parent ? Math.round((parent.width - width) / 2) : 16
    y: parent ? Math.round((parent.height - height) / 2) : 24
    title: modeleRecurrence.titre

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    onOpened: champMontant.champ.forceActiveFocus()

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
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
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

            MoneyField {
                id: champMontant

                objectName: "champMontantMensuel"
                libelle: "Montant mensuel"
                devise: dialogue.devise
                texte: MoneyFormat.formatNombre(7000)
                phraseVide: "Le montant dû chaque mois."
                Layout.fillWidth: true
                onTexteChanged: modeleRecurrence.montant = texte
                onValide: dialogue.generer()
            }

            ChampConnexion {
                objectName: "champJour"
                libelle: "Jour du mois (1–28)"
                text: modeleRecurrence.jour
                saisie.placeholderText: "ex. 5"
                saisie.inputMethodHints: Qt.ImhDigitsOnly
                Layout.fillWidth: true
                onTextChanged: modeleRecurrence.jour = text
                onValide: dialogue.generer()
            }

            RowLayout {
                spacing: 12
                Layout.fillWidth: true

                ChampDateCalendrier {
                    objectName: "champDebut"
                    libelle: "Début"
                    valeur: modeleRecurrence.debut
                    couleurs: dialogue.couleurs
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onChoisi: v => modeleRecurrence.debut = v
                }
                ChampDateCalendrier {
                    objectName: "champFin"
                    libelle: "Fin"
                    valeur: modeleRecurrence.fin
                    couleurs: dialogue.couleurs
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onChoisi: v => modeleRecurrence.fin = v
                }
            }

            Texte {
                objectName: "erreurRecurrence"
                visible: modeleRecurrence.erreur !== ""
                role: RoleTexte.BodyMedium
                couleurs: dialogue.couleurs
                color: dialogue.couleurs.error
                text: modeleRecurrence.erreur
                Layout.fillWidth: true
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
            enabled: !modeleRecurrence.occupe
            onClicked: dialogue.close()
            Layout.topMargin: 8
            Layout.bottomMargin: 16
        }
        BoutonPlein {
            objectName: "boutonGenerer"
            text: "Générer"
            enCours: modeleRecurrence.occupe
            enabled: !modeleRecurrence.occupe
            onClicked: dialogue.generer()
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            Layout.rightMargin: 24
        }
    }
}
