import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velaro

// One instalment being edited: label, amount, due date (year-month-day, typed or picked) and,
// unless it is the registration fee, a delete button. Edits go to the wizard as they are typed.
RowLayout {
    id: ligne

    // { ordre, type, libelle, montant, montantTexte, dateLimite }
    required property var periode
    property bool supprimable: true
    property var couleurs: Theme.couleursPour(Material.theme)

    signal libelleModifie(string texte)
    signal montantModifie(string texte)
    signal dateModifiee(string texte)
    signal supprimer()

    spacing: 8

    TextField {
        id: champLibelle

        objectName: "champLibelle"
        Layout.fillWidth: true
        Layout.preferredWidth: 3
        Layout.minimumWidth: 120
        placeholderText: "Libellé"
        Accessible.name: "Libellé"
        text: ligne.periode.libelle
        font: Theme.police(RoleTexte.BodyMedium)
        onTextEdited: ligne.libelleModifie(text)
    }
    TextField {
        objectName: "champMontant"
        Layout.preferredWidth: 120
        placeholderText: "Montant"
        Accessible.name: "Montant"
        horizontalAlignment: TextInput.AlignRight
        inputMethodHints: Qt.ImhDigitsOnly
        text: ligne.periode.montantTexte
        font: Theme.police(RoleTexte.BodyMedium)
        onTextEdited: ligne.montantModifie(text)
    }
    TextField {
        id: champDate

        objectName: "champDate"
        Layout.preferredWidth: 118
        placeholderText: "Date limite"
        Accessible.name: "Date limite"
        inputMethodHints: Qt.ImhDate
        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,4}-?[0-9]{0,2}-?[0-9]{0,2}/ }
        text: ligne.periode.dateLimite
        font: Theme.police(RoleTexte.BodyMedium)
        onEditingFinished: {
            ligne.dateModifiee(text)
            // A date that cannot be read goes back to the one kept.
            text = Qt.binding(() => ligne.periode.dateLimite)
        }
    }
    ToolButton {
        objectName: "choisirDate"
        Accessible.name: "Choisir la date limite"
        focusPolicy: Qt.StrongFocus
        contentItem: Symbole {
            nom: "calendar_month"
            taille: 20
            couleur: ligne.couleurs.primary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: selecteur.ouvrir(ligne.periode.dateLimite)

        CalendrierPopup {
            id: selecteur

            couleurs: ligne.couleurs
            onChoisie: date => ligne.dateModifiee(date)
        }
    }
    ToolButton {
        objectName: "supprimerLigne"
        Accessible.name: "Supprimer"
        focusPolicy: Qt.StrongFocus
        enabled: ligne.supprimable
        opacity: ligne.supprimable ? 1 : 0
        contentItem: Symbole {
            nom: "delete_outline"
            taille: 20
            couleur: ligne.couleurs.error
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: ligne.supprimer()
    }
}
