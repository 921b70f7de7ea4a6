import QtQuick
import QtQuick.Controls.Material
import Velaro

// A text in one style of the type scale (RoleTexte.TitleLarge, …), in the palette of its
// Material context. The role has no default: a Texte without one does not build.
Text {
    id: texte

    required property int role
    property var couleurs: Theme.couleursPour(Material.theme)
    readonly property styleTexte _style: AppTheme.style(AppTheme.roleExiste(role) ? role : RoleTexte.BodyMedium)

    // A misspelt role leaves `role` unset (0): say so where the text is built.
    function _verifierRole() {
        if (!AppTheme.roleExiste(role))
            throw new Error("Rôle de texte inconnu\u202F: " + role)
    }

    Component.onCompleted: _verifierRole()
    onRoleChanged: _verifierRole()

    font.family: _style.police.family
    font.pixelSize: _style.taille
    font.weight: _style.graisse
    font.letterSpacing: _style.espacement
    // Line heights are multiples of the font size, as in the type scale.
    lineHeightMode: _style.interligne > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: _style.interligne > 0 ? Math.round(_style.taille * _style.interligne) : 1.0
    color: _style.attenue ? couleurs.muted : couleurs.foreground
    wrapMode: Text.WordWrap
}
