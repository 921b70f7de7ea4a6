import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// The reports and audit screens against a scripted server: one export at a time, and an audit log
// that cannot be read ends in an error with "Réessayer", never in a spinner.
TestCase {
    id: cas

    name: "Rapports"
    when: windowShown

    Component {
        id: fenetreComp

        Window {
            width: 1100
            height: 800
            visible: true
            Material.theme: Material.Light
        }
    }

    Component {
        id: bancComp

        BancRapports {}
    }

    Component {
        id: rapportsComp

        RapportsPage {
            anchors.fill: parent
        }
    }

    Component {
        id: auditComp

        AuditPage {
            anchors.fill: parent
        }
    }

    // The window owns the bench, created after its content item: the page goes first on teardown.
    function ouvrir(composant, cle, avant) {
        const fenetre = createTemporaryObject(fenetreComp, cas)
        verify(fenetre)
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        const banc = bancComp.createObject(fenetre)
        if (avant)
            avant(banc)
        const proprietes = {}
        proprietes[cle] = banc[cle]
        const page = createTemporaryObject(composant, fenetre.contentItem, proprietes)
        verify(page)
        return [page, banc]
    }

    function entree(id, action, date) {
        return { id: id, action: action, entite: "Paiement", entite_id: "p" + id, utilisateur_id: "u1",
                 utilisateur_nom: "Awa Koné", details: { "reçu": "REC-00000" + id }, created_at: date }
    }

    function test_un_export_a_la_fois() {
        const [page, banc] = ouvrir(rapportsComp, "rapports")
        const csvRetards = findChild(page, "boutonCsvRetards")
        const csvEncaissements = findChild(page, "boutonCsvEncaissements")
        const liste = findChild(page, "boutonListeRetards")
        verify(csvRetards.enabled && csvEncaissements.enabled)
        verify(!findChild(page, "exportEnCours").visible)

        banc.retenir()
        mouseClick(csvRetards)
        tryCompare(banc, "retenues", 1)
        verify(banc.rapports.occupe)
        verify(!csvRetards.enabled)
        verify(!csvEncaissements.enabled)
        verify(findChild(page, "exportEnCours").visible)
        verify(liste.enabled)

        // Neither button nor a direct call starts a second export.
        mouseClick(csvEncaissements)
        mouseClick(csvRetards)
        page.telechargerEncaissements()
        wait(0)
        compare(banc.requetes, 1)

        verify(banc.liberer())
        tryCompare(banc.rapports, "occupe", false)
        tryCompare(banc, "ouverts", 1)
        verify(csvRetards.enabled && csvEncaissements.enabled)
        verify(!findChild(page, "exportEnCours").visible)

        // From the keyboard this time (a click here would pair with the earlier ones as a double click).
        csvEncaissements.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(banc, "requetes", 2)
    }

    function test_periode_choisie() {
        const [page, banc] = ouvrir(rapportsComp, "rapports")
        const choix = findChild(page, "choixPeriode")
        compare(choix.currentText, "Ce mois")
        compare(choix.count, 4)
        choix.currentIndex = 3
        choix.activated(3)
        compare(banc.rapports.periode, "annee")
        compare(banc.rapports.fichierEncaissements, "encaissements-annee.csv")
    }

    function test_audit_illisible_puis_reessayer() {
        const [page, banc] = ouvrir(auditComp, "audit", b => b.repondre(200, JSON.stringify(
            { items: [entree(1, "Connexion", "pas une date")], total: 1 })))
        tryCompare(banc.audit, "chargement", false)
        const erreur = findChild(page, "erreurAudit")
        verify(erreur.visible)
        verify(erreur.message !== "")
        verify(!findChild(page, "chargementAudit").visible)
        verify(!findChild(page, "listeAudit").visible)

        banc.repondre(200, JSON.stringify({ items: [entree(2, "Paiement annulé", "2026-12-15T09:30:00Z"),
                                                    entree(1, "Paiement encaissé", "2026-12-15T09:00:00Z")],
                                            total: 120 }))
        mouseClick(findChild(erreur, "boutonReessayer"))
        tryCompare(banc.audit, "chargement", false)
        const liste = findChild(page, "listeAudit")
        tryVerify(() => liste.visible)
        verify(!erreur.visible)
        compare(liste.count, 2)
        compare(findChild(page, "ligneTotal").text, "120 événement(s) — les plus récents en premier.")
    }

    function test_audit_vide() {
        const [page, banc] = ouvrir(auditComp, "audit", b => b.repondre(200, JSON.stringify({ items: [], total: 0 })))
        tryCompare(banc.audit, "chargement", false)
        verify(findChild(page, "videAudit").visible)
        verify(!findChild(page, "listeAudit").visible)
        verify(!findChild(page, "erreurAudit").visible)
    }
}
