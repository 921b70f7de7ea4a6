import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Pdf
import QtTest
import Velaro
import VelaroTests

// The document view over a real PDF: shown inside the window, printed on a PDF "printer" at the
// document's own size, saved where the (replaced) file dialog says, the folder remembered; a CSV is
// saved first, then offered to open; the receipt just collected prints itself when asked.
TestCase {
    id: cas

    name: "VisionneuseDocument"
    when: windowShown

    Component {
        id: fenetreComp

        ApplicationWindow {
            width: 1100
            height: 800
            visible: true
            Material.theme: Material.Light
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

    function preparer() {
        const fenetre = createTemporaryObject(fenetreComp, cas)
        verify(fenetre)
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        const banc = createTemporaryObject(bancComp, cas)
        const vue = createTemporaryObject(vueComp, fenetre.contentItem, { visionneuse: banc.visionneuse })
        verify(vue)
        return { fenetre, banc, vue }
    }

    function pagesAffichees(vue) {
        const pages = findChild(vue.contentItem, "pagesDocument")
        verify(pages)
        tryCompare(pages.document, "status", PdfDocument.Ready, 5000)
        return pages.document.pageCount
    }

    function test_imprimer_enregistrer_fermer() {
        const { fenetre, banc, vue } = preparer()
        banc.ouvrirRecu(false)
        tryCompare(vue, "opened", true)
        compare(pagesAffichees(vue), 2)
        verify(findChild(vue.contentItem, "ouvrirAvecDocument").visible)

        // Ctrl+P: the print dialog, then both pages on an A5 sheet each.
        keySequence(StandardKey.Print)
        tryVerify(() => banc.pages(banc.sortieImpression) === 2, 5000)
        compare(banc.dialoguesImpression(), 1)
        const taille = banc.taillePage(banc.sortieImpression)
        fuzzyCompare(taille.width, 148, 1)
        fuzzyCompare(taille.height, 210, 1)

        // Ctrl+S: the cleaned name proposed; the chosen file holds the document's bytes.
        const cible = banc.dossier + "/recu.pdf"
        banc.reponseEnregistrement = cible
        keySequence(StandardKey.Save)
        tryVerify(() => banc.memeContenu(cible, banc.dernierDocument()), 5000)
        verify(banc.proposes()[0].endsWith("/recu-REC-000325.pdf"))
        tryVerify(() => findChild(vue.contentItem, "avisDocument").text.indexOf("recu.pdf") >= 0)

        // A cancelled dialog writes nothing; the next one proposes the folder used last.
        banc.reponseEnregistrement = ""
        mouseClick(findChild(vue.contentItem, "enregistrerDocument"))
        tryCompare(banc.proposes(), "length", 2)
        compare(banc.proposes()[1], banc.dossier + "/recu-REC-000325.pdf")

        keyClick(Qt.Key_Escape)
        tryCompare(vue, "opened", false)
        tryCompare(banc.visionneuse, "ouverte", false)
        // Printing never went through the desktop's program.
        compare(banc.ouverts().length, 0)
    }

    function test_csv_enregistre_puis_ouvert() {
        const { fenetre, banc, vue } = preparer()
        // Cancelled: nothing shown.
        banc.ouvrirCsv()
        tryCompare(banc.proposes(), "length", 1)
        verify(banc.proposes()[0].endsWith("/retards_6e.csv"))
        wait(0)
        compare(vue.opened, false)

        const cible = banc.dossier + "/retards.csv"
        banc.reponseEnregistrement = cible
        banc.ouvrirCsv()
        tryCompare(vue, "opened", true)
        verify(banc.memeContenu(cible, banc.dernierDocument()))
        compare(findChild(vue.contentItem, "cheminEnregistre").text, cible)
        mouseClick(findChild(vue.contentItem, "ouvrirFichier"))
        compare(banc.ouverts(), [cible])
    }

    function test_recu_imprime_automatiquement() {
        const { fenetre, banc, vue } = preparer()
        // Off by default: the receipt is only shown.
        banc.ouvrirRecu(true)
        tryCompare(vue, "opened", true)
        compare(banc.pages(banc.sortieImpression), -1)
        verify(findChild(vue.contentItem, "impressionAutomatique").visible)

        banc.visionneuse.imprimanteRecu = "Imprimante du guichet"
        mouseClick(findChild(vue.contentItem, "impressionAutomatique"))
        compare(banc.visionneuse.impressionAutomatique, true)
        banc.ouvrirRecu(true)
        compare(banc.pages(banc.sortieImpression), 2)
        compare(banc.dialoguesImpression(), 0)

        // A reprint from the history is shown, not printed again.
        banc.supprimerSortie()
        banc.ouvrirRecu(false)
        compare(banc.pages(banc.sortieImpression), -1)
        verify(!findChild(vue.contentItem, "impressionAutomatique").visible)

        // A printer gone from the device: said in the view, nothing printed.
        banc.visionneuse.imprimanteRecu = "Ancienne imprimante"
        banc.ouvrirRecu(true)
        compare(banc.pages(banc.sortieImpression), -1)
        verify(findChild(vue.contentItem, "avisDocument").text.indexOf("Ancienne imprimante") >= 0)
    }
}
