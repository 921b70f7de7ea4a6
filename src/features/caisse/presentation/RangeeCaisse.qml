import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Velaro

// One line of a till period (LigneCaisseVue): receipt and student, then time, class, mode and
// reference; the amount, a cancellation's in the alert colour.
RowLayout {
    id: rangee

    required property var modelData
    property var couleurs: Theme.couleursPour(Material.theme)

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0

        Texte {
            Layout.fillWidth: true
            role: RoleTexte.BodyMedium
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: rangee.modelData.recu + " · " + rangee.modelData.eleve
        }
        Texte {
            Layout.fillWidth: true
            role: RoleTexte.BodySmall
            color: rangee.couleurs.muted
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: rangee.modelData.details
        }
    }
    Texte {
        role: RoleTexte.BodyMedium
        font.weight: Font.Bold
        color: rangee.modelData.negatif ? Theme.couleurTonPour(Ton.Danger, Material.theme) : rangee.couleurs.foreground
        text: rangee.modelData.montant
    }
}
