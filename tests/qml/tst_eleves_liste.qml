import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// The students screen's search debounce, the hub's chips by role and its empty filter state,
// driven through the real query holder with pilot holders for the classes and the students.
TestCase {
    id: cas

    name: "ElevesListe"
    when: windowShown

    Component {
        id: fenetreComp

        Window {
            width: 1200
            height: 900
            visible: true
            Material.theme: Material.Light
        }
    }

    Component {
        id: piloteComp

        HolderPilote {}
    }

    Component {
        id: pageComp

        ElevesListPage {
            anchors.fill: parent
        }
    }

    FabriqueQml {
        id: fabrique
    }

    SignalSpy {
        id: changements

        target: Etat.elevesQueryProvider
        signalName: "queryChanged"
    }

    readonly property string classesJson: JSON.stringify([
        { id: "c1", annee_id: "a1", nom: "CM1", capacite: 30, effectif: 12, est_pleine: false,
          nb_eleves_en_retard: 2, reste_a_recouvrer: 45000 },
        { id: "c2", annee_id: "a1", nom: "6ème A", capacite: 40, effectif: 31, est_pleine: false,
          nb_eleves_en_retard: 0, reste_a_recouvrer: 0 }
    ])

    function init() {
        Etat.listeEleves.retourHub()
        Etat.listeEleves.reinitialiserFiltres()
        changements.clear()
    }

    // The page in a window of its own, with pilot holders; `droits` overrides the rights.
    function creer(droits) {
        const fenetre = createTemporaryObject(fenetreComp, cas)
        verify(fenetre)
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        const classes = createTemporaryObject(piloteComp, cas)
        const eleves = createTemporaryObject(piloteComp, cas)
        const proprietes = Object.assign({ classesHolder: classes, elevesHolder: eleves, devise: "XOF",
                                           voitFinance: false, peutEcrire: false, peutGererEffectifs: false },
                                         droits ?? {})
        const page = createTemporaryObject(pageComp, fenetre.contentItem, proprietes)
        verify(page)
        return { page: page, classes: classes, eleves: eleves }
    }

    function taper(page, texte) {
        page.champRecherche.forceActiveFocus()
        for (const c of texte)
            keyClick(c)
    }

    function test_debounce_une_seule_recherche() {
        Etat.elevesQueryProvider.setPage(3)
        changements.clear()
        const { page } = creer()
        taper(page, "du")
        taper(page, "p")
        compare(changements.count, 0)
        verify(page.minuterieRecherche.running)
        tryCompare(changements, "count", 1)
        compare(Etat.elevesQueryProvider.recherche, "dup")
        compare(Etat.elevesQueryProvider.page, 1)
        verify(!Etat.listeEleves.estHub)
        // Back to the hub: the field is emptied and the query's search dropped.
        findChild(page, "retourClasses").clicked()
        compare(page.champRecherche.text, "")
        verify(Etat.listeEleves.estHub)
    }

    function test_espaces_gardent_le_hub() {
        const { page } = creer()
        taper(page, "   ")
        tryVerify(() => !page.minuterieRecherche.running)
        compare(changements.count, 0)
        verify(Etat.listeEleves.estHub)
        verify(findChild(page, "enteteHub").visible)
    }

    // A directory chosen while a search is pending: the pending text never comes back.
    function test_segment_annule_la_recherche_en_attente() {
        const { page } = creer()
        taper(page, "dup")
        verify(page.minuterieRecherche.running)
        findChild(page, "segment_anciens").clicked()
        verify(!page.minuterieRecherche.running)
        compare(page.champRecherche.text, "")
        compare(changements.count, 1)
        compare(Etat.elevesQueryProvider.repertoire, "anciens")
        compare(Etat.elevesQueryProvider.recherche, "")
        compare(Etat.listeEleves.titre, "Anciens élèves")
    }

    function test_puces_par_role_data() {
        return [
            { tag: "secrétaire", droits: { voitFinance: true, peutEcrire: true }, finance: true, inscrire: true },
            { tag: "gérant", droits: { peutGererEffectifs: true }, finance: false, inscrire: false },
            { tag: "administrateur", droits: { voitFinance: true, peutEcrire: true, peutGererEffectifs: true },
              finance: true, inscrire: true },
            { tag: "enseignant", droits: {}, finance: false, inscrire: false }
        ]
    }

    function test_puces_par_role(data) {
        const { page, classes } = creer(data.droits)
        classes.reussir(fabrique.classes(classesJson))
        tryVerify(() => findChild(page, "grilleClasses") && findChild(page, "grilleClasses").visible)
        verify(findChild(page, "triNom").visible)
        verify(findChild(page, "triEffectif").visible)
        verify(findChild(page, "filtrePleines").visible)
        compare(findChild(page, "triRetards").visible, data.finance)
        compare(findChild(page, "filtreRetards").visible, data.finance)
        compare(findChild(page, "inscrireHub").visible, data.inscrire)
        compare(findChild(page, "retardsClasse").visible, data.finance)
    }

    function test_filtres_vides_reinitialiser() {
        const { page, classes } = creer({ voitFinance: true })
        classes.reussir(fabrique.classes(classesJson))
        findChild(page, "triEffectif").clicked()
        findChild(page, "filtrePleines").clicked()
        compare(Etat.listeEleves.tri, "effectif")
        tryVerify(() => findChild(page, "videHub") && findChild(page, "videHub").visible)
        compare(findChild(page, "titreVide").text, "Aucune classe pour ces filtres")
        const bouton = findChild(page, "actionVide")
        compare(bouton.text, "Réinitialiser")
        bouton.clicked()
        verify(!Etat.elevesQueryProvider.filtrePleines)
        compare(Etat.listeEleves.tri, "nom")
        tryVerify(() => findChild(page, "grilleClasses").visible)
    }

    // A card chosen by the keyboard opens its class; the list's header names it.
    function test_carte_ouvre_la_classe() {
        const { page, classes, eleves } = creer({ voitFinance: true })
        classes.reussir(fabrique.classes(classesJson))
        tryVerify(() => findChild(page, "grilleClasses") && findChild(page, "grilleClasses").visible)
        const grille = findChild(page, "grilleClasses")
        let carte = null
        for (let i = 0; i < grille.children.length && !carte; ++i)
            if (grille.children[i].objectName === "carteClasse")
                carte = grille.children[i]
        compare(carte.classe.nom, "6ème A")
        carte.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(Etat.elevesQueryProvider.classeId, "c2")
        verify(!Etat.listeEleves.estHub)
        eleves.reussir(fabrique.resultatEleves(JSON.stringify({ items: [], total: 0, page: 1, page_size: 20 })))
        tryVerify(() => findChild(page, "videListe") && findChild(page, "videListe").visible)
    }

    // A class list's row: subtitle, badge for a money role, pager, the actions menu.
    function test_lignes_et_menu() {
        const { page, eleves } = creer({ voitFinance: true, peutEcrire: true })
        Etat.listeEleves.ouvrirClasse("c1")
        const item = { id: "e1", matricule: null, nom: "Diallo", prenom: "awa", parent_nom: "Mamadou Diallo",
                       parent_telephone: "600", classe_id: "c1", classe_nom: "CM1", inscription_id: "i1",
                       total_du: 90000, total_paye: 50000, reste_a_payer: 40000, trop_percu: 0,
                       frais_inscription_payes: true }
        eleves.reussir(fabrique.resultatEleves(JSON.stringify({ items: [item], total: 21, page: 2, page_size: 20 })))
        tryVerify(() => findChild(page, "nomEleve") && findChild(page, "nomEleve").visible)
        compare(findChild(page, "sousTitreEleve").text, "CM1 · Parent\u202F: Mamadou Diallo")
        verify(findChild(page, "libelleBadge").text.startsWith("Reste 40"))
        compare(findChild(page, "textePagination").text, "21–21 sur 21")
        verify(findChild(page, "pagePrecedente").enabled)
        verify(!findChild(page, "pageSuivante").enabled)
        const menu = findChild(page, "ligneEleve").menuActions
        findChild(page, "boutonActions").clicked()
        tryVerify(() => menu.opened)
        const libelles = []
        for (let i = 0; i < menu.count; ++i)
            libelles.push(menu.itemAt(i).text)
        // The items follow the session's rights (Etat.droits): nobody is signed in here.
        compare(libelles, ["Voir la fiche"])
        menu.close()
        tryVerify(() => !menu.visible)
    }
}
