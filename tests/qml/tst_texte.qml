import QtQuick
import QtTest
import Velaro

TestCase {
    id: cas

    name: "Texte"

    function creer(role) {
        return Qt.createQmlObject("import QtQuick; import Velaro; Texte { " + role + " }", cas, "essai")
    }

    function test_styles_data() {
        return [
            { tag: "TitleLarge", role: "role: RoleTexte.TitleLarge", taille: 18, graisse: 700, attenue: false },
            { tag: "BodySmall", role: "role: RoleTexte.BodySmall", taille: 13, graisse: 400, attenue: true },
            { tag: "Overline", role: "role: RoleTexte.Overline", taille: 13, graisse: 700, attenue: false }
        ]
    }

    function test_styles(data) {
        const texte = creer(data.role)
        compare(texte.font.family, "Nunito")
        compare(texte.font.pixelSize, data.taille)
        compare(texte.font.weight, data.graisse)
        compare(texte.color, data.attenue ? Theme.couleurs.muted : Theme.couleurs.foreground)
        texte.destroy()
    }

    // A misspelt or out-of-range role is reported (ignoreWarning fails the test when it is not).
    function test_role_inconnu_data() {
        return [
            { tag: "nom mal écrit", role: "role: RoleTexte.TitelLarge" },
            { tag: "valeur hors échelle", role: "role: 999" }
        ]
    }

    function test_role_inconnu(data) {
        ignoreWarning(new RegExp("Rôle de texte inconnu"))
        creer(data.role).destroy()
    }

    // The names of the former string roles, or no role at all, do not build.
    function test_role_refuse_data() {
        return [{ tag: "texte", role: "role: \"titleLarge\"" }, { tag: "absent", role: "" }]
    }

    function test_role_refuse(data) {
        let erreur = null
        try {
            creer(data.role)
        } catch (e) {
            erreur = e
        }
        verify(erreur !== null, "the component was built")
    }
}
