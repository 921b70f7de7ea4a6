import QtQuick
import QtTest
import Velaro
import VelaroTests

// "/classes/<id>" opened through the application's window and router, as a signed-in manager would
// (offline, the class read from the local store): a class with a ready scale shows the read-only
// scale, one without shows the wizard's first step.
TestCase {
    id: cas

    name: "ClasseRoute"
    when: windowShown

    readonly property string ecole: "etab-route-classes"

    BancEspace {
        id: banc
    }

    Component {
        id: appComp

        VelaroApp {}
    }

    function initTestCase() {
        verify(banc.remplir(cas.ecole, "classes", JSON.stringify([
            { id: "c-neuve", annee_id: "a1", nom: "6ème A", capacite: 35, bareme_pret: false, total_annee: 0,
              updated_at: "2026-12-01T08:00:00Z" },
            { id: "c-prete", annee_id: "a1", nom: "5ème B", capacite: 40, bareme_pret: true, total_annee: 205000,
              updated_at: "2026-12-01T08:00:00Z" }
        ])))
        verify(banc.remplir(cas.ecole, "echeances", JSON.stringify([
            { id: "e1", classe_id: "c-prete", ordre: 1, type: "INSCRIPTION", libelle: "Frais d’inscription",
              montant: 25000, date_limite: "2026-09-10", updated_at: "2026-12-01T08:00:00Z" },
            { id: "e2", classe_id: "c-prete", ordre: 2, type: "SCOLARITE", libelle: "Scolarité annuelle",
              montant: 180000, date_limite: "2026-10-30", updated_at: "2026-12-01T08:00:00Z" }
        ])))
        banc.connecter(cas.ecole, "GERANT")
    }

    function cleanupTestCase() {
        banc.connecter(cas.ecole, "")
        AppRouter.go("/")
    }

    function test_page_de_la_classe_data() {
        return [
            { tag: "barème prêt", id: "c-prete", visible: "baremeLecture", absent: "baremeWizard" },
            { tag: "sans barème", id: "c-neuve", visible: "etapeClasse", absent: "baremeLecture" }
        ]
    }

    function test_page_de_la_classe(data) {
        AppRouter.go("/classes/" + data.id)
        compare(AppRouter.ecran, "ClasseDetailPage")
        const app = createTemporaryObject(appComp, cas, { width: 1400, height: 900 })
        verify(app)
        // Shown means: found, visible and drawn at a size (last time the page stayed empty).
        tryVerify(() => {
            const item = findChild(app, data.visible)
            return item !== null && item.visible && item.width > 0 && item.height > 0
        }, 5000, data.visible + " shown")
        const autre = findChild(app, data.absent)
        verify(autre === null || !autre.visible, data.absent + " hidden")
        if (data.id === "c-neuve") {
            compare(findChild(app, "titreWizard").text, "Configurer le barème — 6ème A")
            compare(findChild(app, "champNom").text, "6ème A")
        } else {
            compare(findChild(app, "titreLecture").text, "Barème — 5ème B")
        }
    }
}
