import QtQuick
import QtQuick.Controls.Material
import Velaro

// An amount already formatted (MoneyFormat.formatMontant…), in a style of the type scale
// (`role`, title small by default) and the tone's colour (the style's own for Ton.Neutre).
// Figures are tabular so that amounts in a column line up: Nunito draws every digit with the
// same advance by default (Qt 6.4 has no switch for the "tnum" font feature; tested).
Texte {
    id: montant

    property string texte
    property int ton: Ton.Neutre

    role: RoleTexte.TitleSmall
    text: texte
    wrapMode: Text.NoWrap
    color: ton === Ton.Neutre ? (_style.attenue ? couleurs.muted : couleurs.foreground)
                              : Theme.couleurTonPour(ton, Material.theme)
}
