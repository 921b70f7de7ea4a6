import QtQuick
import QtTest
import Velaro

// The three sign-in screens against a session double that records each call and keeps its
// callback, so that a test decides when and how the "server" answers.
TestCase {
    id: cas

    name: "Connexion"
    when: windowShown
    // TestCase is hidden by default; the pages need to be shown to take the focus and show their
    // messages.
    visible: true
    width: 1000
    height: 800

    Component {
        id: sessionComp

        QtObject {
            property var appels: []
            property var rappels: []
            property var user: ({ matricule: "" })
            property var etablissementsHub: []

            function _noter(appel: var, rappel: var) {
                appels = appels.concat([appel])
                rappels = rappels.concat([rappel])
            }
            function connecter(identifiant: string, motDePasse: string, rappel: var) {
                _noter({ operation: "connecter", identifiant: identifiant, motDePasse: motDePasse }, rappel)
            }
            function changerMdp(ancien: string, nouveau: string, rappel: var) {
                _noter({ operation: "changerMdp", ancien: ancien, nouveau: nouveau }, rappel)
            }
            function choisirEtablissement(id: string, rappel: var) {
                _noter({ operation: "choisirEtablissement", id: id }, rappel)
            }
            function deconnecter(rappel: var) {
                _noter({ operation: "deconnecter" }, rappel)
            }
        }
    }

    Component {
        id: loginComp
        LoginPage {}
    }
    Component {
        id: changerComp
        ChangerMotDePassePage {}
    }
    Component {
        id: etablissementsComp
        MesEtablissementsPage {}
    }

    function ouvrir(comp, proprietes) {
        const session = createTemporaryObject(sessionComp, cas, proprietes ?? {})
        const page = createTemporaryObject(comp, cas, { session: session, width: cas.width, height: cas.height })
        verify(page)
        return { page: page, session: session }
    }

    function champ(page, nom) {
        return findChild(page, nom)
    }

    function saisir(page, nom, texte) {
        champ(page, nom).text = texte
    }

    function erreurSous(page, nom) {
        const texte = findChild(champ(page, nom), "erreurChamp")
        return texte.visible ? texte.text : ""
    }

    // ---- sign-in ----

    function test_verifications_connexion_data() {
        return [
            { tag: "identifiant d’espaces", identifiant: "   ", motDePasse: "secret",
              erreurIdentifiant: "Indiquez votre matricule ou email", erreurMotDePasse: "" },
            { tag: "mot de passe vide", identifiant: "awa", motDePasse: "",
              erreurIdentifiant: "", erreurMotDePasse: "Indiquez votre mot de passe" },
            { tag: "mot de passe d’espaces envoyé tel quel", identifiant: "  awa@demo.velaro.test ", motDePasse: "   ",
              erreurIdentifiant: "", erreurMotDePasse: "", envoye: "awa@demo.velaro.test" }
        ]
    }

    function test_verifications_connexion(data) {
        const f = ouvrir(loginComp)
        saisir(f.page, "champIdentifiant", data.identifiant)
        saisir(f.page, "champMotDePasse", data.motDePasse)
        findChild(f.page, "boutonConnexion").clicked()
        compare(erreurSous(f.page, "champIdentifiant"), data.erreurIdentifiant)
        compare(erreurSous(f.page, "champMotDePasse"), data.erreurMotDePasse)
        if (data.envoye === undefined) {
            compare(f.session.appels.length, 0)
            verify(!f.page.enCours)
            return
        }
        compare(f.session.appels.length, 1)
        compare(f.session.appels[0].identifiant, data.envoye)
        compare(f.session.appels[0].motDePasse, data.motDePasse)
    }

    // Enter in the password field submits; a second Enter while signing in sends nothing; a
    // failure shows its message and gives the form back.
    function test_entree_une_seule_fois_puis_formulaire_rendu() {
        const f = ouvrir(loginComp)
        saisir(f.page, "champIdentifiant", "awa")
        saisir(f.page, "champMotDePasse", "secret")
        champ(f.page, "champMotDePasse").saisie.forceActiveFocus()
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        findChild(f.page, "boutonConnexion").clicked()
        compare(f.session.appels.length, 1)
        verify(f.page.enCours)
        const bouton = findChild(f.page, "boutonConnexion")
        verify(!bouton.enabled)
        compare(bouton.text, "")
        verify(!findChild(f.page, "boutonAccueil").enabled)
        verify(!findChild(f.page, "boutonCreer").enabled)

        f.session.rappels[0]({ apiError: true, code: "CONNEXION_IMPOSSIBLE", statusCode: 0,
                               message: "Impossible de contacter le serveur. Vérifiez votre connexion." })
        verify(!f.page.enCours)
        verify(bouton.enabled)
        compare(bouton.text, "Se connecter")
        verify(findChild(f.page, "boiteErreur").visible)
        compare(findChild(f.page, "texteErreur").text, "Impossible de contacter le serveur. Vérifiez votre connexion.")

        keyClick(Qt.Key_Return)
        compare(f.session.appels.length, 2)
        // A new submission clears the previous message.
        verify(!findChild(f.page, "boiteErreur").visible)
    }

    // The answer of a sign-in whose page has closed changes nothing and touches nothing: a callback
    // reaching the destroyed page would warn (a TypeError on its items) or throw.
    function test_reponse_apres_fermeture_ignoree() {
        failOnWarning(/.*/)
        const f = ouvrir(loginComp)
        saisir(f.page, "champIdentifiant", "awa")
        saisir(f.page, "champMotDePasse", "secret")
        f.page.soumettre()
        const rappel = f.session.rappels[0]
        f.page.destroy()
        wait(0)
        rappel({ apiError: true, message: "Identifiant ou mot de passe incorrect." })
        wait(0)
        compare(f.session.appels.length, 1)
    }

    // The identifier holds the focus at once; Tab follows the eye: identifier, password, eye,
    // "Se connecter".
    function test_focus_et_tabulation() {
        const f = ouvrir(loginComp)
        const identifiant = champ(f.page, "champIdentifiant").saisie
        const motDePasse = champ(f.page, "champMotDePasse").saisie
        tryVerify(() => identifiant.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(motDePasse.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(findChild(f.page, "boutonOeil").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(findChild(f.page, "boutonConnexion").activeFocus)
    }

    function test_oeil() {
        const f = ouvrir(loginComp)
        const motDePasse = champ(f.page, "champMotDePasse").saisie
        const oeil = findChild(f.page, "boutonOeil")
        compare(motDePasse.echoMode, TextInput.Password)
        compare(oeil.contentItem.nom, "visibility")
        oeil.clicked()
        compare(motDePasse.echoMode, TextInput.Normal)
        compare(oeil.contentItem.nom, "visibility_off")
    }

    function test_liens() {
        AppRouter.go("/login")
        const f = ouvrir(loginComp)
        findChild(f.page, "boutonCreer").clicked()
        compare(AppRouter.location, "/inscription")
        findChild(f.page, "boutonAccueil").clicked()
        compare(AppRouter.location, "/")
    }

    // ---- password change ----

    function test_verifications_changement_data() {
        return [
            { tag: "temporaire vide", temporaire: "", nouveau: "12345678", confirmation: "12345678",
              erreurs: ["Requis", "", ""] },
            { tag: "7 caractères", temporaire: "tmp", nouveau: "1234567", confirmation: "1234567",
              erreurs: ["", "Au moins 8 caractères", ""] },
            { tag: "8 caractères", temporaire: "tmp", nouveau: "12345678", confirmation: "12345678",
              erreurs: ["", "", ""] },
            { tag: "8 lettres accentuées", temporaire: "tmp", nouveau: "éèêëàâîï", confirmation: "éèêëàâîï",
              erreurs: ["", "", ""] },
            { tag: "confirmation différente", temporaire: "tmp", nouveau: "12345678", confirmation: "12345679",
              erreurs: ["", "", "Les mots de passe ne correspondent pas"] }
        ]
    }

    function test_verifications_changement(data) {
        const f = ouvrir(changerComp)
        saisir(f.page, "champTemporaire", data.temporaire)
        saisir(f.page, "champNouveau", data.nouveau)
        saisir(f.page, "champConfirmation", data.confirmation)
        findChild(f.page, "boutonEnregistrer").clicked()
        compare([erreurSous(f.page, "champTemporaire"), erreurSous(f.page, "champNouveau"),
                 erreurSous(f.page, "champConfirmation")], data.erreurs)
        const accepte = data.erreurs.every(e => e === "")
        compare(f.session.appels.length, accepte ? 1 : 0)
        if (accepte) {
            compare(f.session.appels[0].ancien, data.temporaire)
            compare(f.session.appels[0].nouveau, data.nouveau)
        }
    }

    function test_changement_echec_et_invitation() {
        const f = ouvrir(changerComp, { user: { matricule: "SEC-0042" } })
        compare(findChild(f.page, "invitation").text,
                "Matricule SEC-0042 — pour votre sécurité, choisissez un nouveau mot de passe.")
        saisir(f.page, "champTemporaire", "tmp")
        saisir(f.page, "champNouveau", "nouveau-mdp")
        saisir(f.page, "champConfirmation", "nouveau-mdp")
        champ(f.page, "champConfirmation").saisie.forceActiveFocus()
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Return)
        compare(f.session.appels.length, 1)
        verify(!findChild(f.page, "boutonDeconnexion").enabled)
        f.session.rappels[0]({ apiError: true, message: "Session expirée." })
        verify(!f.page.enCours)
        compare(findChild(f.page, "texteErreur").text, "Session expirée.")
        findChild(f.page, "boutonDeconnexion").clicked()
        compare(f.session.appels[1].operation, "deconnecter")

        const sans = ouvrir(changerComp)
        compare(findChild(sans.page, "invitation").text, "Pour votre sécurité, choisissez un nouveau mot de passe.")
    }

    // ---- establishment choice ----

    readonly property var deuxEcoles: [
        { id: "e1", nom: "École Les Palmiers", adresse: "Rue 12, Dakar", logoUrl: "" },
        { id: "e2", nom: "Lycée Soleil", adresse: "", logoUrl: "" }
    ]

    function carte(page, index) {
        return findChild(page, "carteEtablissement" + index)
    }

    function test_une_ouverture_a_la_fois() {
        AppRouter.go("/")
        const f = ouvrir(etablissementsComp, { etablissementsHub: deuxEcoles })
        tryVerify(() => carte(f.page, 1) !== null)
        const premiere = carte(f.page, 0)
        const seconde = carte(f.page, 1)

        premiere.clicked()
        seconde.clicked()
        compare(f.session.appels.length, 1)
        compare(f.session.appels[0].id, "e1")
        verify(findChild(premiere, "progression").visible)
        verify(!findChild(seconde, "progression").visible)
        verify(!seconde.enabled)

        // A failure that is not an ApiError: the fixed message, and both cards open again.
        f.session.rappels[0]({ apiError: false, code: "", message: "", statusCode: 0 })
        compare(findChild(f.page, "texteErreur").text, "Impossible de rejoindre cet établissement.")
        verify(premiere.enabled && seconde.enabled)
        verify(!findChild(premiere, "progression").visible)

        seconde.clicked()
        compare(f.session.appels.length, 2)
        compare(f.session.appels[1].id, "e2")
        verify(!findChild(f.page, "texteErreur").visible)
        f.session.rappels[1](null)
        // Signed out in this test, so the redirect answers "/login" for "/dashboard".
        compare(AppRouter.location, "/login")
        AppRouter.go("/")
    }

    function test_cartes_sans_logo_ni_adresse() {
        const f = ouvrir(etablissementsComp, { etablissementsHub: deuxEcoles })
        tryVerify(() => carte(f.page, 1) !== null)
        verify(findChild(carte(f.page, 0), "iconeEcole").visible)
        verify(!findChild(carte(f.page, 0), "logo").visible)
        verify(findChild(carte(f.page, 0), "adresse").visible)
        verify(!findChild(carte(f.page, 1), "adresse").visible)
        verify(!findChild(f.page, "aucunEtablissement").visible)
        const c = carte(f.page, 0)
        fuzzyCompare(c.width / c.height, 1.05, 0.01)
        verify(c.width <= 280)
    }

    function test_logo_introuvable() {
        const f = ouvrir(etablissementsComp, { etablissementsHub: [
            { id: "e3", nom: "Collège Horizon", adresse: "", logoUrl: "qrc:/introuvable.png" }] })
        tryVerify(() => carte(f.page, 0) !== null)
        tryVerify(() => findChild(carte(f.page, 0), "iconeEcole").visible)
        verify(!findChild(carte(f.page, 0), "logo").visible)
    }

    function test_aucun_etablissement() {
        const f = ouvrir(etablissementsComp)
        verify(findChild(f.page, "aucunEtablissement").visible)
        compare(findChild(f.page, "aucunEtablissement").text, "Aucun établissement rattaché à ce compte.")
    }
}
