import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// The staff screen against a scripted server: the actions each row offers to a gérant, deletion
// only after its confirmation, and the hand-over dialog that only "J’ai noté" closes.
TestCase {
    id: cas

    name: "Utilisateurs"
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

        BancUtilisateurs {}
    }

    Component {
        id: pageComp

        UtilisateursPage {
            anchors.fill: parent
        }
    }

    function compte(id, role, actif) {
        return { id: id, nom_complet: "Compte " + id, email: id + "@ecole.test", matricule: "M-" + id,
                 role: role, actif: actif }
    }

    // The window owns the bench, created after its content item: the page goes first on teardown.
    function ouvrir(role, comptes) {
        const fenetre = createTemporaryObject(fenetreComp, cas)
        verify(fenetre)
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        const banc = bancComp.createObject(fenetre)
        banc.role = role
        banc.repondre(200, JSON.stringify(comptes))
        const page = createTemporaryObject(pageComp, fenetre.contentItem, { utilisateurs: banc.utilisateurs })
        verify(page)
        tryCompare(banc.utilisateurs, "chargement", false)
        return [page, banc]
    }

    function test_actions_selon_le_role() {
        const [page, banc] = ouvrir("GERANT", [compte("s", "SECRETAIRE", true), compte("a", "ADMIN", true),
                                               compte("e", "ENSEIGNANT", false)])
        const secretaire = findChild(page, "ligne_s")
        const admin = findChild(page, "ligne_a")
        const enseignant = findChild(page, "ligne_e")
        verify(secretaire && admin && enseignant)
        compare(findChild(secretaire, "sousTitre").text, "M-s · s@ecole.test · Secrétaire")
        verify(findChild(secretaire, "boutonDesactiver").visible)
        verify(!findChild(secretaire, "boutonReactiver").visible)
        verify(findChild(secretaire, "boutonSupprimer").visible)
        verify(!findChild(admin, "boutonDesactiver").visible)
        verify(!findChild(admin, "boutonReactiver").visible)
        verify(!findChild(admin, "boutonSupprimer").visible)
        verify(findChild(enseignant, "boutonReactiver").visible)
        verify(!findChild(enseignant, "boutonDesactiver").visible)

        // Deactivation acts at once, then reloads.
        banc.repondre(200, "{}")
        banc.repondre(200, JSON.stringify([compte("s", "SECRETAIRE", false)]))
        mouseClick(findChild(secretaire, "boutonDesactiver"))
        tryCompare(banc, "requetes", 3)
        compare(banc.derniere, "GET /utilisateurs")
        tryCompare(banc.utilisateurs, "chargement", false)
    }

    function test_suppression_confirmee() {
        const [page, banc] = ouvrir("ADMIN", [compte("s", "SECRETAIRE", true)])
        mouseClick(findChild(findChild(page, "ligne_s"), "boutonSupprimer"))
        const confirmation = findChild(page, "confirmationSuppression")
        tryCompare(confirmation, "opened", true)
        compare(findChild(confirmation, "texteConfirmation").text, "Compte s (Secrétaire) sera définitivement supprimé.")
        mouseClick(findChild(confirmation.footer, "boutonAnnulerSuppression"))
        tryCompare(confirmation, "visible", false)
        compare(banc.requetes, 1)

        banc.repondre(200, "{}")
        banc.repondre(200, "[]")
        mouseClick(findChild(findChild(page, "ligne_s"), "boutonSupprimer"))
        tryCompare(confirmation, "opened", true)
        mouseClick(findChild(confirmation.footer, "boutonConfirmerSuppression"))
        tryCompare(banc, "requetes", 3)
        tryCompare(banc.utilisateurs, "chargement", false)
    }

    function test_creation_puis_remise_des_identifiants() {
        const [page, banc] = ouvrir("ADMIN", [])
        mouseClick(findChild(page, "boutonNouvelUtilisateur"))
        const formulaire = findChild(page, "utilisateurFormDialog")
        tryCompare(formulaire, "opened", true)
        compare(findChild(formulaire, "choixRole").count, 6)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_W)
        keyClick(Qt.Key_A)
        compare(banc.utilisateurs.formulaire.nomComplet, "awa")

        const cree = compte("n", "SECRETAIRE", true)
        cree.mot_de_passe_temporaire = "Tmp-9x#2"
        banc.repondre(201, JSON.stringify(cree))
        banc.repondre(200, JSON.stringify([compte("n", "SECRETAIRE", true)]))
        mouseClick(findChild(formulaire.footer, "boutonCreer"))
        const remise = findChild(page, "identifiantsDialog")
        tryCompare(remise, "opened", true)
        tryCompare(formulaire, "visible", false)
        verify(!banc.utilisateurs.formulaire.enCours)
        compare(findChild(findChild(remise, "ligneMotDePasse"), "valeur").text, "Tmp-9x#2")
        compare(findChild(findChild(remise, "ligneMatricule"), "valeur").text, "M-n")

        // Neither Escape nor a click beside it closes it.
        keyClick(Qt.Key_Escape)
        wait(0)
        compare(remise.opened, true)
        mouseClick(page, 5, page.height - 5)
        wait(0)
        compare(remise.opened, true)

        mouseClick(findChild(remise, "boutonCopier"))
        verify(banc.pressePapiers.indexOf("Mot de passe temporaire\u202F: Tmp-9x#2") >= 0)
        mouseClick(findChild(remise, "boutonEnvoyer"))
        compare(banc.liensOuverts, 1)
        compare(remise.opened, true)

        mouseClick(findChild(remise.footer, "boutonNote"))
        tryCompare(remise, "visible", false)
        compare(banc.pressePapiers, "")
        compare(banc.utilisateurs.identifiants.motDePasse, "")
    }
}
