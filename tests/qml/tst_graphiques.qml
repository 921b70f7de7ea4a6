import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// A chart card: Qt Charts draws the model's series in the theme's chart colours, the table beside
// it writes the same figures, screen readers get the text alternative, and the CSV button asks for
// the export.
TestCase {
    id: cas

    name: "Graphiques"
    when: windowShown

    Component {
        id: fenetreComp

        Window {
            width: 1100
            height: 800
            visible: true
        }
    }

    Component {
        id: bancComp

        BancGraphiques {}
    }

    Component {
        id: carteComp

        CarteGraphique {
            width: 1000
        }
    }

    Component {
        id: espion

        SignalSpy {}
    }

    function ouvrir(sombre, proprietes) {
        const fenetre = createTemporaryObject(fenetreComp, cas)
        fenetre.Material.theme = sombre ? Material.Dark : Material.Light
        const banc = createTemporaryObject(bancComp, cas)
        banc.remplir(10)
        const p = proprietes(banc)
        const carte = createTemporaryObject(carteComp, fenetre.contentItem, p)
        verify(carte)
        return [carte, banc]
    }

    function test_series_du_modele_data() {
        return [{ tag: "clair", sombre: false }, { tag: "sombre", sombre: true }]
    }

    function test_series_du_modele(donnee) {
        const [carte, banc] = ouvrir(donnee.sombre, b => ({ modele: b.mensuel }))
        const graphique = findChild(carte, "graphique")
        verify(graphique)
        tryVerify(() => graphique.serie !== null && graphique.serie.count === 2)
        const serie = graphique.serie
        compare(serie.at(0).label, "Encaissé")
        compare(serie.at(1).label, "Échu dans le mois")
        // Divided for the axis: thousands of F CFA.
        compare(serie.at(0).values.length, 10)
        compare(serie.at(0).values[0], 100)
        compare(serie.at(0).values[9], 1000)
        compare(serie.at(1).values[3], 150)
        compare(graphique.axeValeurs.max, 1000)
        compare(findChild(carte, "uniteGraphique").text, "En milliers de F CFA")
        compare(graphique.axeCategories.categories[0], "sept.")
        const statuts = Theme.statutsPour(donnee.sombre ? Material.Dark : Material.Light)
        tryVerify(() => Qt.colorEqual(serie.at(0).color, statuts.graphiqueA))
        verify(Qt.colorEqual(serie.at(1).color, statuts.graphiqueB))
        verify(!Qt.colorEqual(serie.at(0).color, serie.at(1).color))

        compare(graphique.Accessible.name, "Encaissements et échéances par mois")
        verify(graphique.Accessible.description.indexOf("Septembre 2026\u202F: Encaissé 100\u202F000 F CFA") > 0)

        // The same figures in the table, every one written out.
        const tableau = findChild(carte, "tableauGraphique")
        verify(tableau.visible)
        compare(tableau.columns, 3)
        let textes = []
        for (let i = 0; i < tableau.children.length; ++i) {
            if (tableau.children[i].text !== undefined)
                textes.push(tableau.children[i].text)
        }
        verify(textes.indexOf("Septembre 2026") >= 0)
        verify(textes.indexOf("1\u202F000\u202F000 F CFA") >= 0)

        const clics = createTemporaryObject(espion, cas, { target: carte, signalName: "exporter" })
        mouseClick(findChild(carte, "boutonCsvGraphique"))
        compare(clics.count, 1)
    }

    // Horizontal bars for the classes' rates, the first class on top (Qt Charts draws the first
    // category at the bottom); new figures redraw the bars.
    function test_barres_horizontales_et_nouvelles_figures() {
        const [carte, banc] = ouvrir(false, b => ({ modele: b.classes, horizontal: true }))
        const graphique = findChild(carte, "graphique")
        tryVerify(() => graphique.serie !== null && graphique.serie.count === 1)
        compare(graphique.serie.at(0).values, [40, 75])
        compare(graphique.axeValeurs.max, 100)
        compare(graphique.axeCategories.categories, ["6e A", "CP1"])
        verify(!graphique.legend.visible)

        const mensuel = createTemporaryObject(carteComp, carte.parent, { modele: banc.mensuel })
        const barres = findChild(mensuel, "graphique")
        tryVerify(() => barres.serie !== null && barres.serie.count === 2)
        compare(barres.serie.at(0).values.length, 10)
        banc.remplir(2)
        tryCompare(barres.serie, "count", 2)
        compare(barres.serie.at(0).values, [100, 200])
        compare(barres.axeCategories.categories, ["sept.", "oct."])
    }

    function test_vide_sans_graphique() {
        const [carte, banc] = ouvrir(false, b => ({ modele: b.mensuel, erreur: "Aucune année scolaire active." }))
        compare(findChild(carte, "etatGraphique").text, "Aucune année scolaire active.")
    }
}
