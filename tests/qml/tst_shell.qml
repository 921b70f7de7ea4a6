import QtQuick
import QtQuick.Controls
import QtTest
import Velaro

TestCase {
    id: cas

    name: "Shell"
    when: windowShown

    // The shell in the test's own window, which receives the test's keys.
    width: 1400
    height: 900
    visible: true

    Component {
        id: shellComp

        AppShell {
            aUtilisateur: true
            role: "SECRETAIRE"
            nomComplet: "Awa Koné"
            roleLabel: "Secrétaire"
            initiale: "A"
            nombreEtablissements: 1
            nomEtablissement: "Groupe scolaire Les Baobabs"
            chemin: "/eleves/e-42"
            contenu: Component {
                Item {
                    objectName: "ecranTest"
                    property int etat: 0
                }
            }
        }
    }

    // Gives {shell} so that the cases read as before.
    function ouvrir(largeur) {
        const shell = createTemporaryObject(shellComp, cas, { width: largeur, height: 800 })
        verify(shell)
        return { shell: shell }
    }

    function visibleDans(fenetre, nom) {
        const item = findChild(fenetre.shell, nom)
        verify(item, nom)
        return item.visible
    }

    function test_disposition_data() {
        return [
            { tag: "1300", largeur: 1300, barre: 248, boite: true },
            { tag: "1100", largeur: 1100, barre: 84, boite: false },
            { tag: "800", largeur: 800, barre: 0, boite: false }
        ]
    }

    function test_disposition(data) {
        const fenetre = ouvrir(data.largeur)
        const barre = findChild(fenetre.shell, "barreLaterale")
        const etroite = data.barre === 0
        compare(barre.visible, !etroite)
        if (!etroite)
            compare(barre.width, data.barre)
        compare(visibleDans(fenetre, "barreHaute"), !etroite)
        compare(visibleDans(fenetre, "barreApplication"), etroite)
        compare(visibleDans(fenetre, "rechercheBoite"), data.boite)
        compare(visibleDans(fenetre, "rechercheIcone"), !etroite && !data.boite)
        // The content sits beside the side bar, below the top or app bar.
        const contenu = findChild(fenetre.shell, "contenuShell")
        compare(contenu.x, etroite ? 0 : data.barre)
        verify(contenu.y >= (etroite ? 56 : 40))
    }

    function test_menu_du_role() {
        const fenetre = ouvrir(1300)
        const liste = findChild(findChild(fenetre.shell, "barreLaterale"), "listeMenu")
        compare(liste.count, 5)
        liste.forceLayout()
        const libelles = []
        for (let i = 0; i < liste.count; ++i)
            libelles.push(liste.itemAtIndex(i).libelle)
        compare(libelles, ["Accueil", "Classes & Élèves", "Retards", "Clôture de caisse", "Rapports"])
        const eleves = liste.itemAtIndex(1)
        verify(eleves.actif)
        compare(eleves.Accessible.name, "Classes & Élèves")
        compare(eleves.Accessible.role, Accessible.Button)
        verify(!liste.itemAtIndex(0).actif)
        compare(findChild(fenetre.shell, "nomEtablissement").text, "Groupe scolaire Les Baobabs")
        // One establishment: no change of establishment.
        verify(!findChild(fenetre.shell, "boutonChangerEtablissement").visible)
        fenetre.shell.role = "ADMIN"
        fenetre.shell.nombreEtablissements = 2
        compare(liste.count, 11)
        verify(findChild(findChild(fenetre.shell, "barreLaterale"), "boutonChangerEtablissement").visible)
    }

    function test_etroit_titre_et_tiroir() {
        const fenetre = ouvrir(800)
        compare(findChild(fenetre.shell, "titreCourant").text, "Classes & Élèves")
        const tiroir = findChild(fenetre.shell, "tiroir")
        mouseClick(findChild(fenetre.shell, "boutonMenu"))
        tryCompare(tiroir, "position", 1)
        fenetre.shell.chemin = "/sync-conflits"
        compare(findChild(fenetre.shell, "titreCourant").text, "VELARO")
    }

    function test_contenu_garde_son_etat() {
        const fenetre = ouvrir(1300)
        const ecran = findChild(fenetre.shell, "ecranTest")
        ecran.etat = 7
        fenetre.shell.width = 800
        tryCompare(fenetre.shell, "etroite", true)
        fenetre.shell.nomComplet = "Awa Koné Diallo"
        compare(findChild(fenetre.shell, "ecranTest"), ecran)
        compare(ecran.etat, 7)
    }

    function test_ctrl_k_ouvre_la_palette() {
        const fenetre = ouvrir(1300)
        const palette = findChild(fenetre.shell, "paletteRecherche")
        keyClick(Qt.Key_K, Qt.ControlModifier)
        tryCompare(palette, "opened", true)
        const champ = findChild(palette.contentItem, "champRecherche")
        tryCompare(champ, "activeFocus", true)
        compare(findChild(palette.contentItem, "texteMessage").text,
                "Saisissez au moins 2 caractères. ↑ ↓ pour naviguer, Entrée pour ouvrir.")
        keyClick(Qt.Key_Escape)
        tryCompare(palette, "visible", false)
    }
}
