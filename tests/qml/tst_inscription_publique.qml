import QtQuick
import QtTest
import Velaro
import VelaroTests

// The public registration driven with the keyboard alone, and the platform screen's suspension
// question, against a scripted server (BancPlateforme, on 1 August 2025).
TestCase {
    id: cas

    name: "InscriptionPublique"
    when: windowShown
    visible: true
    width: 1000
    height: 900

    Component {
        id: bancComp
        BancPlateforme {}
    }
    Component {
        id: inscriptionComp
        InscriptionPubliquePage {}
    }
    Component {
        id: plateformeComp
        PlateformePage {}
    }
    Component {
        id: aVenirComp
        PageAVenir {}
    }
    Component {
        id: introuvableComp
        PageIntrouvable {}
    }
    Component {
        id: sessionComp

        QtObject {
            property bool hasUser: true
            property bool authenticated: true
            property var user: ({ email: "super@velaro.test" })
            property int deconnexions: 0

            function deconnecter(rappel: var) {
                deconnexions += 1
            }
        }
    }

    function taper(texte) {
        for (let i = 0; i < texte.length; ++i)
            keyClick(texte[i])
    }

    function focalise(page, nom) {
        const item = findChild(page, nom)
        tryVerify(() => item.activeFocus, 3000, nom + " a le focus")
    }

    function test_trois_etapes_au_clavier() {
        const banc = createTemporaryObject(bancComp, cas)
        banc.repondre(200, JSON.stringify({ captcha_id: "c1", question: "Combien font 7 + 5 ?" }))
        const page = createTemporaryObject(inscriptionComp, cas,
                                           { controleur: banc, width: cas.width, height: cas.height })
        tryCompare(findChild(page, "question"), "text", "Combien font 7 + 5 ?")

        // Step 1: the name is focused; Tab reaches the type, then the telephone; Enter continues.
        focalise(page, "champNom")
        keyClick(Qt.Key_Return)
        compare(findChild(page, "erreurFormulaire").text, "Indiquez le nom de l’établissement.")
        taper("Baobabs")
        keyClick(Qt.Key_Tab)
        focalise(page, "listeType")
        keyClick(Qt.Key_Tab)
        focalise(page, "champTelephone")
        keyClick(Qt.Key_Return)
        compare(page.modele.etape, 1)
        verify(!findChild(page, "erreurFormulaire").visible)

        // Step 2: a password of 7 blocks; one more character passes.
        focalise(page, "champNomAdmin")
        taper("Awa")
        keyClick(Qt.Key_Tab)
        taper("dir@ecole.test")
        keyClick(Qt.Key_Tab)
        focalise(page, "champMotDePasse")
        taper("1234567")
        keyClick(Qt.Key_Return)
        compare(page.modele.etape, 1)
        compare(findChild(page, "erreurFormulaire").text,
                "Admin : nom, email et mot de passe (≥ 8 caractères) requis.")
        taper("8")
        keyClick(Qt.Key_Return)
        compare(page.modele.etape, 2)

        // Step 3: the proposed year, then the dates, then the answer; Enter creates.
        focalise(page, "champLibelleAnnee")
        compare(findChild(page, "champLibelleAnnee").text, "2025-2026")
        keyClick(Qt.Key_Tab)
        focalise(page, "cadreDate")
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        focalise(page, "champReponse")
        taper("12")
        banc.repondre(201, JSON.stringify({
            etablissement: { id: "e9", nom: "Baobabs", type: "AUTRE" },
            admin: { id: "u9", email: "dir@ecole.test", nom_complet: "Awa" },
            annee: { id: "a9", libelle: "2025-2026", date_debut: "2025-09-01", date_fin: "2026-07-31" }
        }))
        keyClick(Qt.Key_Return)
        tryCompare(page.modele, "cree", true, 5000)
        compare(banc.requete(1), "POST /public/inscription-etablissement")
        const corps = JSON.parse(banc.corps(1))
        compare(corps.etablissement.nom, "Baobabs")
        compare(corps.etablissement.type, "AUTRE")
        compare(corps.etablissement.devise, "XOF")
        verify(corps.etablissement.telephone === undefined)
        compare(corps.admin.mot_de_passe, "12345678")
        compare(corps.annee.date_debut, "2025-09-01")
        compare(corps.annee.date_fin, "2026-07-31")
        compare(corps.captcha_id, "c1")
        compare(corps.captcha_reponse, "12")
        compare(corps.site_web, "")

        // The success view; the password field is empty; Enter leads to the sign-in.
        verify(findChild(page, "vueSucces").visible)
        compare(findChild(page, "champMotDePasse").text, "")
        compare(findChild(page, "messageSucces").text,
                "Connectez-vous avec dir@ecole.test pour configurer votre école (logo, classes, secrétaires).")
        focalise(page, "boutonAllerConnexion")
        keyClick(Qt.Key_Return)
        compare(AppRouter.chemin, "/login")
        AppRouter.go("/")
    }

    function test_suspendre_demande_confirmation() {
        const banc = createTemporaryObject(bancComp, cas)
        banc.repondre(200, JSON.stringify([{ id: "e1", nom: "Baobabs", type: "PRIMAIRE" }]))
        const session = createTemporaryObject(sessionComp, cas)
        const page = createTemporaryObject(plateformeComp, cas, {
            plateforme: banc.plateforme, session: session, width: cas.width, height: cas.height })
        tryVerify(() => findChild(page, "carte_e1") !== null, 5000)
        compare(findChild(page, "emailConnecte").text, "super@velaro.test")
        compare(findChild(page, "sousTitreEtablissement").text, "PRIMAIRE · Actif · Plan ESSAI · ACTIF · 0 utilisateur(s)")

        findChild(page, "boutonBascule").clicked()
        const confirmation = findChild(page, "confirmationSuspension")
        tryCompare(confirmation, "opened", true)
        compare(confirmation.title, "Suspendre Baobabs ?")
        findChild(confirmation, "boutonAnnuler").clicked()
        tryCompare(confirmation, "visible", false)
        compare(banc.requetes, 1)

        banc.repondre(200, JSON.stringify({ id: "e1", nom: "Baobabs", type: "PRIMAIRE", actif: false }))
        banc.repondre(200, JSON.stringify([{ id: "e1", nom: "Baobabs", type: "PRIMAIRE", actif: false }]))
        findChild(page, "boutonBascule").clicked()
        tryCompare(confirmation, "opened", true)
        findChild(confirmation, "boutonConfirmer").clicked()
        tryCompare(banc, "requetes", 3, 5000)
        compare(banc.requete(1), "POST /plateforme/etablissements/e1/suspendre")
        // The reloaded list makes new cards.
        tryVerify(() => findChild(page, "boutonBascule") !== null && findChild(page, "boutonBascule").text === "Réactiver",
                  5000)

        findChild(page, "boutonDeconnexion").clicked()
        compare(session.deconnexions, 1)
        // The screen goes before its controller, as in the application.
        page.destroy()
        wait(0)
    }

    // "Retour à l’accueil" may bring a signed-in user straight back: signing out is always there.
    function test_pages_de_repli_offrent_la_deconnexion_data() {
        return [{ tag: "à venir", comp: aVenirComp }, { tag: "introuvable", comp: introuvableComp }]
    }

    function test_pages_de_repli_offrent_la_deconnexion(data) {
        const session = createTemporaryObject(sessionComp, cas)
        const page = createTemporaryObject(data.comp, cas, { session: session, chemin: "/x" })
        const bouton = findChild(page, "boutonDeconnexion")
        verify(bouton.visible)
        bouton.clicked()
        compare(session.deconnexions, 1)
        session.authenticated = false
        verify(!bouton.visible)
    }

    // The platform's wizard with the keyboard alone: a refusal stays inside with every entry and
    // the focus where it was; a success closes it and reloads the list.
    function test_assistant_au_clavier() {
        const banc = createTemporaryObject(bancComp, cas)
        banc.repondre(200, "[]")
        const session = createTemporaryObject(sessionComp, cas)
        const page = createTemporaryObject(plateformeComp, cas, {
            plateforme: banc.plateforme, session: session, width: cas.width, height: cas.height })
        tryVerify(() => findChild(page, "videPlateforme").visible, 5000)
        findChild(page, "boutonNouvelleEcole").clicked()
        focalise(page, "champNom")
        taper("Baobabs")
        keyClick(Qt.Key_Return)
        focalise(page, "champNomAdmin")
        taper("Awa")
        keyClick(Qt.Key_Tab)
        taper("dir@ecole.test")
        keyClick(Qt.Key_Tab)
        taper("12345678")
        keyClick(Qt.Key_Return)
        focalise(page, "champLibelleAnnee")
        compare(findChild(page, "champLibelleAnnee").text, "2025-2026")

        banc.repondre(409, JSON.stringify({ code: "CONFLIT", message: "Cet email est déjà utilisé." }))
        keyClick(Qt.Key_Return)
        tryCompare(findChild(page, "erreurFormulaire"), "text", "Cet email est déjà utilisé.", 5000)
        verify(findChild(page, "champLibelleAnnee").activeFocus)
        compare(findChild(page, "champMotDePasse").text, "12345678")
        compare(findChild(page, "champNom").text, "Baobabs")

        banc.repondre(201, JSON.stringify({
            etablissement: { id: "e9", nom: "Baobabs", type: "AUTRE" },
            admin: { id: "u9", email: "dir@ecole.test" },
            annee: { id: "a9", libelle: "2025-2026" }
        }))
        banc.repondre(200, JSON.stringify([{ id: "e9", nom: "Baobabs", type: "AUTRE" }]))
        keyClick(Qt.Key_Return)
        tryVerify(() => findChild(page, "carte_e9") !== null, 5000)
        // The wizard is gone, its inputs with it.
        tryVerify(() => findChild(page, "champMotDePasse") === null, 5000)
        compare(banc.requete(1), "POST /plateforme/etablissements")
        compare(JSON.parse(banc.corps(2)).admin.mot_de_passe, "12345678")
        compare(banc.requete(3), "GET /plateforme/etablissements")
        page.destroy()
        wait(0)
    }
}
