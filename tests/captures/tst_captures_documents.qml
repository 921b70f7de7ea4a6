import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Pdf
import QtTest
import Velaro
import VelaroTests

// Pictures of the document view showing a receipt, light and dark, at 1400×900, 1100×800 and
// 800×900, of a saved CSV's offer to open it, and of the desktop's print and save dialogs opened
// from the view. Not part of the test suite: run by
// scripts/captures.sh from a folder holding recu.pdf; writes the PNGs there.
TestCase {
    id: cas

    name: "CapturesDocuments"
    when: windowShown

    Component {
        id: fenetreComp

        ApplicationWindow {
            visible: true
            color: Theme.couleurs.background
            Material.theme: Theme.sombre ? Material.Dark : Material.Light
        }
    }

    Component {
        id: bancComp

        BancDocuments {}
    }

    Component {
        id: vueComp

        VisionneuseDocument {}
    }

    function ouvrir(largeur, hauteur, sombre, dialoguesSysteme) {
        ThemeController.definir(sombre ? ThemeController.Sombre : ThemeController.Clair)
        const fenetre = createTemporaryObject(fenetreComp, cas, { width: largeur, height: hauteur })
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        const banc = createTemporaryObject(bancComp, cas)
        if (dialoguesSysteme)
            banc.afficherAvecDialoguesSysteme()
        const vue = createTemporaryObject(vueComp, fenetre.contentItem,
            { visionneuse: dialoguesSysteme ? banc.visionneuseSysteme : banc.visionneuse })
        return { fenetre, banc, vue }
    }

    function enregistrer(fenetre, nom) {
        wait(400) // the open transition, the theme's colour animation and the page rendering
        grabImage(fenetre.contentItem).save(nom)
    }

    function test_captures_data() {
        return [
            { tag: "1400x900", largeur: 1400, hauteur: 900, sombre: false },
            { tag: "1400x900-sombre", largeur: 1400, hauteur: 900, sombre: true },
            { tag: "1100x800", largeur: 1100, hauteur: 800, sombre: false },
            { tag: "1100x800-sombre", largeur: 1100, hauteur: 800, sombre: true },
            { tag: "800x900", largeur: 800, hauteur: 900, sombre: false },
            { tag: "800x900-sombre", largeur: 800, hauteur: 900, sombre: true }
        ]
    }

    function test_captures(donnees) {
        const { fenetre, banc, vue } = ouvrir(donnees.largeur, donnees.hauteur, donnees.sombre)
        verify(banc.ouvrirFichier("recu.pdf", true))
        tryCompare(vue, "opened", true)
        const pages = findChild(vue.contentItem, "pagesDocument")
        tryCompare(pages.document, "status", PdfDocument.Ready, 5000)
        enregistrer(fenetre, "visionneuse-recu-" + donnees.tag + ".png")
        vue.close()

        banc.reponseEnregistrement = banc.dossier + "/retards-6e-A.csv"
        banc.ouvrirCsv()
        tryCompare(vue, "opened", true)
        enregistrer(fenetre, "visionneuse-csv-" + donnees.tag + ".png")
    }

    function test_dialogues() {
        const { fenetre, banc, vue } = ouvrir(1400, 900, false, true)
        verify(banc.ouvrirFichier("recu.pdf", true))
        tryCompare(vue, "opened", true)
        const pages = findChild(vue.contentItem, "pagesDocument")
        tryCompare(pages.document, "status", PdfDocument.Ready, 5000)
        wait(400)
        keyClick(Qt.Key_S, Qt.ControlModifier)
        // tryVerify calls the function once more after it succeeded: remember the picture taken.
        let pris = false
        tryVerify(() => pris || (pris = banc.capturerDialogue("dialogue-enregistrement.png")), 30000)
        tryCompare(vue.visionneuse, "occupe", false)
        // Without a window manager the keyboard does not come back from the dialog's window.
        vue.visionneuse.imprimer()
        // The print dialog asks the print system for its printers first: without one (this machine),
        // half a minute and more.
        pris = false
        tryVerify(() => pris || (pris = banc.capturerDialogue("dialogue-impression.png")), 90000)
        vue.close()
    }
}
