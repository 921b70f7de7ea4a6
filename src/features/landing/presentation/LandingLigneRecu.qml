import QtQuick
import QtQuick.Controls.Material
import Velaro

// One label and value line of the sample receipt.
Row {
    id: ligne

    property string libelle
    property string valeur
    readonly property var couleurs: Theme.couleursPour(Material.theme)

    Texte {
        width: 96
        role: RoleTexte.BodyMedium
        text: ligne.libelle
        couleurs: ligne.couleurs
        color: ligne.couleurs.muted
        wrapMode: Text.NoWrap
    }
    Texte {
        width: ligne.width - 96
        role: RoleTexte.LabelLarge
        text: ligne.valeur
        couleurs: ligne.couleurs
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
}
