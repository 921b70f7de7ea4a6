import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro

TestCase {
    id: cas

    name: "BarreMessage"
    when: windowShown

    Component {
        id: barreComp

        // A window of its own: the test case itself is not shown.
        Window {
            property alias barre: barre

            width: 600
            height: 400
            visible: true
            Material.theme: Material.Light

            BarreMessage {
                id: barre
            }
        }
    }

    function creer(proprietes) {
        const ecran = createTemporaryObject(barreComp, cas)
        verify(ecran)
        for (const nom in proprietes ?? {})
            ecran.barre[nom] = proprietes[nom]
        return ecran.barre
    }

    function test_tons_data() {
        const clair = AppTheme.clair
        return [
            { tag: "neutre", ton: Ton.Neutre, fond: clair.couleurs.tooltip },
            { tag: "primaire", ton: Ton.Primaire, fond: clair.couleurs.tooltip },
            { tag: "succes", ton: Ton.Succes, fond: clair.statuts.succes },
            { tag: "danger", ton: Ton.Danger, fond: clair.couleurs.error },
            { tag: "alerte", ton: Ton.Alerte, fond: clair.statuts.alerte }
        ]
    }

    function test_tons(data) {
        const barre = creer()
        verify(!barre.affichee)
        barre.afficher("Enregistré.", data.ton, "", null)
        verify(barre.affichee)
        compare(barre.color, data.fond)
        compare(findChild(barre, "texteMessage").text, "Enregistré.")
        compare(findChild(barre, "texteMessage").color, AppTheme.texteSur(data.fond))
        verify(!findChild(barre, "actionMessage").visible)
    }

    // A second message replaces the first one and starts its own delay.
    function test_un_message_a_la_fois() {
        const barre = creer({ duree: 200 })
        barre.afficher("Premier", Ton.Danger, "", null)
        barre.afficher("Second", Ton.Succes, "", null)
        compare(barre.message, "Second")
        compare(barre.color, AppTheme.clair.statuts.succes)
        tryCompare(barre, "affichee", false, 2000)
        compare(barre.message, "")
    }

    // With an action the bar waits for the user; without one it hides after its delay.
    function test_action() {
        const avecAction = creer({ duree: 50 })
        const sansAction = creer({ duree: 50 })
        let appels = 0
        avecAction.afficher("Élève supprimé.", Ton.Neutre, "Annuler", () => appels++)
        sansAction.afficher("Copié.", Ton.Neutre, "", null)
        tryCompare(sansAction, "affichee", false, 2000)
        verify(avecAction.affichee)
        tryCompare(avecAction, "opacity", 1, 2000)
        const bouton = findChild(avecAction, "actionMessage")
        verify(bouton.visible)
        compare(bouton.text, "Annuler")
        mouseClick(bouton)
        compare(appels, 1)
        verify(!avecAction.affichee)
    }

    // The label alone makes no button: there is nothing to run.
    function test_libelle_sans_action() {
        const barre = creer({ duree: 50 })
        barre.afficher("Hors ligne.", Ton.Alerte, "Réessayer", null)
        compare(barre.libelleAction, "")
        tryCompare(barre, "affichee", false, 2000)
    }
}
