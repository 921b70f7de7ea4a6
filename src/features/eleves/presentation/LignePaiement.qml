import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// One payment of the history: a round state mark, amount and means (struck through once
// cancelled), receipt number and date, the receipt button and, when allowed, the cancel button.
RowLayout {
    id: rangee

    objectName: "lignePaiement"

    // A Paiement.
    property var paiement: null
    property string devise
    property bool peutAnnuler: false

    readonly property bool valide: paiement !== null && !paiement.annule
    readonly property color couleurEtat: valide ? Theme.couleurTonPour(Ton.Succes, Material.theme) : Theme.couleurs.error

    signal recu()
    signal annulation()

    spacing: 12

    Rectangle {
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40
        radius: 20
        color: Theme.voile(rangee.couleurEtat, 0.12)

        Symbole {
            objectName: "iconePaiement"
            anchors.centerIn: parent
            nom: rangee.valide ? "check_circle" : "cancel"
            taille: 22
            couleur: rangee.couleurEtat
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        MoneyText {
            objectName: "titrePaiement"
            Layout.fillWidth: true
            texte: rangee.paiement ? MoneyFormat.formatMontant(rangee.paiement.montant, rangee.devise) + " · "
                                     + rangee.paiement.modeLibelle : ""
            font.strikeout: !rangee.valide
            elide: Text.ElideRight
        }
        Texte {
            objectName: "sousTitrePaiement"
            Layout.fillWidth: true
            role: RoleTexte.BodySmall
            text: rangee.paiement ? "Reçu " + rangee.paiement.numeroRecu + " · "
                                    + DateFormat.formatDateLocale(rangee.paiement.datePaiement) : ""
            elide: Text.ElideRight
        }
    }
    BoutonIcone {
        objectName: "ouvrirRecu"
        nomIcone: "picture_as_pdf"
        infobulle: "Ouvrir le reçu PDF"
        onClicked: rangee.recu()
    }
    BoutonIcone {
        objectName: "annulerPaiement"
        visible: rangee.peutAnnuler && rangee.valide
        nomIcone: "undo"
        couleur: Theme.couleurs.error
        infobulle: "Annuler ce paiement"
        onClicked: rangee.annulation()
    }
}
