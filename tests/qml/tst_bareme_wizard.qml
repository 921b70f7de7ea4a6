import QtQuick
import QtQuick.Controls
import QtTest
import Velaro
import VelaroTests

// The fee scale wizard's checks step by step, driven through its fields and buttons on a fixed
// day (no server: the device is offline in these tests), and the apply dialog's button.
Item {
    id: racine

    width: 1100
    height: 900

    FabriqueQml {
        id: fabrique
    }

    readonly property var classeNeuve: fabrique.classes(JSON.stringify([
        { id: "c1", annee_id: "a1", nom: "6ème A", capacite: 40 }
    ]))[0]
    readonly property var classePrete: fabrique.classes(JSON.stringify([
        { id: "c2", annee_id: "a1", nom: "5ème B", capacite: null, bareme_pret: true, total_annee: 210000 }
    ]))[0]
    readonly property var baremeExistant: fabrique.echeances(JSON.stringify([
        { id: "e1", ordre: 1, type: "INSCRIPTION", libelle: "Frais d’inscription", montant: 30000, date_limite: "2026-09-10" },
        { id: "e2", ordre: 1, type: "SCOLARITE", libelle: "Trimestre 1", montant: 60000, date_limite: "2026-10-31" },
        { id: "e3", ordre: 2, type: "SCOLARITE", libelle: "Trimestre 2", montant: 60000, date_limite: "2027-01-31" },
        { id: "e4", ordre: 1, type: "AUTRE", libelle: "Tenue", montant: 7500, date_limite: "2026-10-01" }
    ]))

    Component {
        id: fabriqueWizard

        BaremeWizard {
            width: 1000
        }
    }

    Component {
        id: fabriqueDialogue

        DialogueAppliquerBareme {
            ecran: racine
        }
    }

    TestCase {
        name: "BaremeWizard"
        when: windowShown

        function ouvrir(classe: var, echeances: var): var {
            const w = createTemporaryObject(fabriqueWizard, racine, { classe: classe, echeances: echeances })
            verify(w)
            w.assistant.aujourdhui = new Date(2026, 11, 15)
            return w
        }

        function cliquer(w: Item, nom: string) {
            const bouton = findChild(w, nom)
            verify(bouton, nom)
            verify(bouton.visible, nom + " visible")
            mouseClick(bouton)
        }

        function saisir(w: Item, nom: string, texte: string) {
            const champ = findChild(w, nom)
            verify(champ, nom)
            champ.forceActiveFocus()
            champ.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const c of texte)
                keyClick(c)
        }

        // A mode chip, clicked where it is drawn. Layouts place a step just shown when the window
        // next draws: until then the chips sit at the card's top (where the click lands on nothing)
        // and all at the Flow's top left; a chip just chosen also grows by its check mark. So the
        // click waits until each chip lies after the one before it and the window has drawn.
        function cliquerPuce(w: Item, nom: string) {
            const puce = findChild(w, nom)
            verify(puce, nom)
            tryVerify(() => {
                for (let i = 1; i < 4; ++i) {
                    const a = findChild(w, "mode" + (i - 1))
                    const b = findChild(w, "mode" + i)
                    if (b.y === a.y && b.x < a.x + a.width)
                        return false
                }
                return true
            }, 2000, "chips placed")
            // The step's own place in the card is set when the window next draws.
            waitForRendering(w, 2000)
            mouseClick(puce)
        }

        function erreur(w: Item): string {
            return findChild(w, "erreurWizard").text
        }

        function test_etapeClasse() {
            const w = ouvrir(racine.classeNeuve, [])
            compare(w.assistant.etape, 0)
            compare(findChild(w, "champNom").text, "6ème A")
            compare(w.assistant.capaciteTexte, "40")
            verify(!w.assistant.illimitee)

            saisir(w, "champNom", "   ")
            cliquer(w, "continuerClasse")
            compare(erreur(w), "Le nom est requis.")

            saisir(w, "champNom", "6e A")
            saisir(w, "champCapacite", "0")
            keyClick(Qt.Key_Return)
            compare(erreur(w), "Capacité > 0 ou cochez Illimité.")

            // "Illimité" empties the capacity and disables its field.
            cliquer(w, "puceIllimite")
            verify(w.assistant.illimitee)
            compare(findChild(w, "champCapacite").text, "")
            verify(!findChild(w, "champCapacite").enabled)

            // The checks pass: the save is tried (offline here, and the class is not stored locally).
            cliquer(w, "continuerClasse")
            tryCompare(w.assistant, "occupe", false)
            compare(erreur(w), "Classe introuvable hors ligne.")
            compare(w.assistant.etape, 0)
        }

        function test_etapePrix() {
            const w = ouvrir(racine.classeNeuve, [])
            w.assistant.etape = 1
            saisir(w, "champInscription", "25000")
            saisir(w, "champScolarite", "150 000")
            compare(findChild(w, "totalPrix").children[0].text.indexOf("Total année\u202F: "), 0)
            cliquer(w, "continuerPrix")
            compare(erreur(w), "Les deux montants sont requis.")
            compare(w.assistant.etape, 1)

            saisir(w, "champScolarite", "150000")
            keyClick(Qt.Key_Return)
            compare(w.assistant.etape, 2)
            compare(erreur(w), "")
            // "3 périodes" by default: registration in 15 days, then three equal parts.
            const p = w.assistant.periodes
            compare(p.length, 4)
            compare(p.map(x => x.montant), [25000, 50000, 50000, 50000])
            compare(p[0].dateLimite, "2026-12-30")
            verify(findChild(w, "periode0"))
            verify(!findChild(w, "periode0").supprimable)
            verify(findChild(w, "periode1").supprimable)

            // Escape goes back one step.
            keyClick(Qt.Key_Escape)
            compare(w.assistant.etape, 1)
        }

        function test_etapePeriodes() {
            const w = ouvrir(racine.classeNeuve, [])
            w.assistant.inscriptionTexte = "25000"
            w.assistant.scolariteTexte = "180000"
            w.assistant.etape = 1
            cliquer(w, "continuerPrix")
            compare(w.assistant.etape, 2)
            cliquerPuce(w, "mode2")
            compare(w.assistant.periodes.length, 10)
            compare(w.assistant.periodes[1].libelle, "Scolarité — septembre 2027")
            verify(!findChild(w, "ajouterPeriode").visible)

            // Custom keeps the monthly periods; a period added at 0 breaks the sum check only once
            // its amount is typed wrong.
            cliquerPuce(w, "mode3")
            compare(w.assistant.periodes.length, 10)
            cliquer(w, "ajouterPeriode")
            compare(w.assistant.periodes.length, 11)
            saisir(findChild(w, "periode10"), "champMontant", "5000")
            cliquer(w, "validerBareme")
            compare(erreur(w), "La somme des périodes scolarité (185000) doit égaler 180000 F.")

            // Clearing a tuition amount keeps its former amount for the check.
            mouseClick(findChild(findChild(w, "periode10"), "supprimerLigne"))
            compare(w.assistant.periodes.length, 10)
            saisir(findChild(w, "periode1"), "champMontant", "")
            cliquer(w, "ajouterFrais")
            saisir(findChild(w, "frais0"), "champLibelle", "Tenue")
            cliquer(w, "validerBareme")
            compare(erreur(w), "Chaque frais annexe doit avoir un libellé et un montant > 0.")

            // Every check passes: the save is tried and, offline, says nothing was saved.
            saisir(findChild(w, "frais0"), "champMontant", "7500")
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryCompare(w.assistant, "occupe", false)
            compare(erreur(w), "Hors ligne\u202F: enregistrer un barème demande une connexion au serveur. Rien n’a été enregistré.")
        }

        function test_baremeCharge() {
            const w = ouvrir(racine.classePrete, racine.baremeExistant)
            compare(w.assistant.mode, 3)
            verify(w.assistant.illimitee)
            compare(w.assistant.inscriptionTexte, "30000")
            compare(w.assistant.scolariteTexte, "120000")
            compare(w.assistant.periodes.length, 3)
            compare(w.assistant.autresFrais.length, 1)
            compare(w.assistant.autresFrais[0].libelle, "Tenue")

            // "Continuer" on the prices keeps the loaded tuition and rebuilds the registration fee.
            w.assistant.etape = 1
            saisir(w, "champInscription", "35000")
            cliquer(w, "continuerPrix")
            const p = w.assistant.periodes
            compare(p.map(x => x.libelle), ["Frais d’inscription", "Trimestre 1", "Trimestre 2"])
            compare(p[0].montant, 35000)
            compare(p[0].dateLimite, "2026-09-10")
        }

        function test_appliquerDemandeUneClasse() {
            const classes = fabrique.classes(JSON.stringify([
                { id: "c1", annee_id: "a1", nom: "6ème A" },
                { id: "c2", annee_id: "a1", nom: "6ème B", bareme_pret: true },
                { id: "c3", annee_id: "a1", nom: "6ème C" }
            ]))
            const d = createTemporaryObject(fabriqueDialogue, racine, { depuisDetail: true })
            d.ouvrirPour("c1", classes)
            tryCompare(d, "opened", true)
            compare(d.title, "Appliquer ce barème à…")
            compare(d.candidates.length, 2)
            const bouton = findChild(d.footer, "confirmerApplication")
            verify(!bouton.enabled)
            d.basculer("c3", true)
            d.basculer("c2", true)
            verify(bouton.enabled)
            compare(d.coches, ["c3", "c2"])
            d.basculer("c3", false)
            d.basculer("c2", false)
            verify(!bouton.enabled)
            d.close()
        }
    }
}
