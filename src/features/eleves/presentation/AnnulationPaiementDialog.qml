import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// "Annuler ce paiement": the receipt and amount in a banner, the reason (focused; Enter confirms),
// "Fermer" (Escape too) and "Confirmer l'annulation", which emits `confirme` with the typed reason.
Dialog {
    id: dialogue

    objectName: "AnnulationPaiementDialog"

    property string devise
    // The payment being cancelled (a Paiement).
    property var paiement: null

    signal confirme(var paiement, string motif)

    function ouvrir(p) {
        paiement = p
        champMotif.text = ""
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 48 : 480)
    modal: true

    Overlay.modal: Rectangle {
        color: Theme.couleurs.voile
    }

    padding: 24
    topPadding: 8

    onOpened: champMotif.forceActiveFocus()
    onAccepted: confirme(paiement, champMotif.text)

    header: Texte {
        role: RoleTexte.TitleLarge
        padding: 24
        bottomPadding: 8
        text: "Annuler ce paiement"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        InfoBanner {
            objectName: "banniereAnnulation"
            Layout.fillWidth: true
            ton: Ton.Alerte
            icone: "warning_amber"
            message: dialogue.paiement ? "Reçu " + dialogue.paiement.numeroRecu + " · "
                                         + MoneyFormat.formatMontant(dialogue.paiement.montant, dialogue.devise)
                                         + ". Les imputations des autres versements seront recalculées." : ""
        }
        Texte {
            role: RoleTexte.LabelMedium
            text: "Motif de l’annulation"
        }
        TextField {
            id: champMotif

            objectName: "champMotif"
            Layout.fillWidth: true
            font: Theme.police(RoleTexte.BodyLarge)
            Accessible.name: "Motif de l’annulation"
            onAccepted: dialogue.accept()
        }
    }

    footer: RowLayout {
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        BoutonTexte {
            objectName: "fermer"
            Layout.bottomMargin: 16
            text: "Fermer"
            onClicked: dialogue.reject()
        }
        BoutonPlein {
            objectName: "confirmerAnnulation"
            Layout.bottomMargin: 16
            Layout.rightMargin: 16
            text: "Confirmer l’annulation"
            couleurFond: Theme.couleurs.error
            onClicked: dialogue.accept()
        }
    }
}
