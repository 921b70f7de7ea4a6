pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// The fields of a new school in three steps, shared by the platform's wizard and the public
// registration: the step chips, the error, then "École" (name, type, telephone), "Admin" (name,
// e-mail, password) or "Année" (label, start and end dates, then `supplementAnnee`, then the
// summary). The inputs and rules are the model's. Enter in a text field continues; each step opens
// with its first field focused. The fields stay enabled while a creation runs (the request carries
// the values of its start), so the keyboard focus stays where the user pressed Enter.
ColumnLayout {
    id: champs

    required property FormulaireNouvelleEcole modele
    property string libelleMotDePasse: "Mot de passe provisoire *"
    property string libelleAnnee: "Libellé année *"
    property var couleurs: Theme.couleursPour(Material.theme)
    // Items placed under the year's dates, above the summary.
    default property alias supplementAnnee: supplement.data

    function focaliser() {
        const premiers = [champNom, champNomAdmin, champLibelle]
        premiers[Math.max(0, Math.min(2, modele.etape))].forceActiveFocus()
    }

    spacing: 12

    Connections {
        target: champs.modele

        function onEtapeChanged() {
            champs.focaliser()
        }
    }

    PucesEtapes {
        objectName: "pucesEtapes"
        Layout.fillWidth: true
        Layout.bottomMargin: 4
        libelles: champs.modele.libellesEtapes
        courante: champs.modele.etape
        couleurs: champs.couleurs
    }

    Texte {
        objectName: "erreurFormulaire"
        Layout.fillWidth: true
        visible: champs.modele.erreur !== ""
        role: RoleTexte.BodyMedium
        couleurs: champs.couleurs
        color: champs.couleurs.error
        textFormat: Text.PlainText
        text: champs.modele.erreur
    }

    StackLayout {
        Layout.fillWidth: true
        currentIndex: champs.modele.etape

        ColumnLayout {
            spacing: 12

            TextField {
                id: champNom

                objectName: "champNom"
                Layout.fillWidth: true
                placeholderText: "Nom de l’établissement *"
                Accessible.name: placeholderText
                text: champs.modele.nom
                onTextEdited: champs.modele.nom = text
                onAccepted: champs.modele.continuer()
            }
            Texte {
                role: RoleTexte.LabelMedium
                couleurs: champs.couleurs
                text: "Type *"
            }
            ListeDeroulante {
                objectName: "listeType"
                Layout.fillWidth: true
                Accessible.name: "Type *"
                model: champs.modele.libellesTypes
                currentIndex: champs.modele.typeIndex
                onActivated: index => champs.modele.typeIndex = index
            }
            TextField {
                objectName: "champTelephone"
                Layout.fillWidth: true
                placeholderText: "Téléphone (optionnel)"
                Accessible.name: placeholderText
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: champs.modele.telephone
                onTextEdited: champs.modele.telephone = text
                onAccepted: champs.modele.continuer()
            }
        }

        ColumnLayout {
            spacing: 12

            TextField {
                id: champNomAdmin

                objectName: "champNomAdmin"
                Layout.fillWidth: true
                placeholderText: "Nom complet Admin *"
                Accessible.name: placeholderText
                text: champs.modele.nomAdmin
                onTextEdited: champs.modele.nomAdmin = text
                onAccepted: champs.modele.continuer()
            }
            TextField {
                objectName: "champEmailAdmin"
                Layout.fillWidth: true
                placeholderText: "Email Admin *"
                Accessible.name: placeholderText
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: champs.modele.emailAdmin
                onTextEdited: champs.modele.emailAdmin = text
                onAccepted: champs.modele.continuer()
            }
            TextField {
                objectName: "champMotDePasse"
                Layout.fillWidth: true
                placeholderText: champs.libelleMotDePasse
                Accessible.name: placeholderText
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                text: champs.modele.motDePasse
                onTextEdited: champs.modele.motDePasse = text
                onAccepted: champs.modele.continuer()
            }
        }

        ColumnLayout {
            spacing: 12

            TextField {
                id: champLibelle

                objectName: "champLibelleAnnee"
                Layout.fillWidth: true
                placeholderText: champs.libelleAnnee
                Accessible.name: placeholderText
                text: champs.modele.libelleAnnee
                onTextEdited: champs.modele.libelleAnnee = text
                onAccepted: champs.modele.continuer()
            }
            ChampDateCalendrier {
                objectName: "dateDebut"
                Layout.fillWidth: true
                libelle: "Date de début"
                couleurs: champs.couleurs
                valeur: champs.modele.dateDebut
                onChoisi: v => champs.modele.dateDebut = v
            }
            ChampDateCalendrier {
                objectName: "dateFin"
                Layout.fillWidth: true
                libelle: "Date de fin"
                couleurs: champs.couleurs
                valeur: champs.modele.dateFin
                onChoisi: v => champs.modele.dateFin = v
            }
            ColumnLayout {
                id: supplement

                Layout.fillWidth: true
                spacing: 12
                visible: children.length > 0
            }
            Texte {
                objectName: "resume"
                Layout.fillWidth: true
                role: RoleTexte.BodySmall
                couleurs: champs.couleurs
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: champs.modele.resume
            }
        }
    }
}
