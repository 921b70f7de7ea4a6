import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro

TestCase {
    id: cas

    name: "Root"
    when: windowShown

    Component {
        id: appComp
        VelaroApp {}
    }

    function ouvrir(largeur, hauteur) {
        AppRouter.go("/")
        ThemeController.definir(ThemeController.Clair)
        const app = createTemporaryObject(appComp, cas, { width: largeur ?? 1280, height: hauteur ?? 800 })
        verify(app)
        const page = findChild(app, "landingPage")
        verify(page)
        return { app: app, page: page }
    }

    function test_textes_accueil() {
        const f = ouvrir()
        compare(f.app.title, "VELARO")
        compare(findChild(f.page, "slogan").text, "Gérer en toute simplicité")
        compare(findChild(f.page, "boutonOuvrir").text, "Ouvrir l’application")
        compare(findChild(f.page, "boutonCreer").text, "Créer mon établissement")
        compare(findChild(f.page, "boutonTelecharger").text, "Télécharger le bureau")
        compare(findChild(f.page, "boutonOuvrir").font.capitalization, Font.MixedCase)
    }

    function test_large_et_etroit_data() {
        return [
            { tag: "959", largeur: 959, large: false },
            { tag: "960", largeur: 960, large: true }
        ]
    }

    function test_large_et_etroit(data) {
        const f = ouvrir(data.largeur, 800)
        compare(f.page.large, data.large)
        const description = findChild(f.page, "description")
        compare(description.horizontalAlignment, data.large ? Text.AlignLeft : Text.AlignHCenter)
        const visuel = findChild(f.page, "visuelProduit")
        const colonne = findChild(f.page, "colonneTexte")
        const posVisuel = visuel.mapToItem(f.page, 0, 0)
        const posTexte = colonne.mapToItem(f.page, 0, 0)
        // Receipt beside the texts when wide, below them when narrow.
        compare(posVisuel.x > posTexte.x + colonne.width / 2, data.large)
    }

    function test_telechargement_sans_adresse_data() {
        return [{ tag: "Windows", tuile: "tuileWindows" }, { tag: "macOS", tuile: "tuileMacos" },
                { tag: "Linux", tuile: "tuileLinux" }]
    }

    function test_telechargement_sans_adresse(data) {
        if (Env.downloadWindows !== "")
            skip("build made with a download base")
        const f = ouvrir()
        // The downloads are made just after the page's first frame.
        tryVerify(() => findChild(f.page, data.tuile) !== null)
        findChild(f.page, data.tuile).clicked()
        const barre = findChild(f.page, "barreMessage")
        compare(barre.message, "Installateur bientôt disponible via les releases GitHub.")
        compare(barre.ton, Ton.Neutre)
        verify(barre.affichee)
        compare(findChild(f.page, "texteMessage").text, "Installateur bientôt disponible via les releases GitHub.")
    }

    function test_boutons_naviguent() {
        const f = ouvrir()
        findChild(f.page, "boutonOuvrir").clicked()
        compare(AppRouter.location, "/login")
        AppRouter.go("/")
        wait(0)
        const page = findChild(f.app, "landingPage")
        findChild(page, "boutonCreer").clicked()
        compare(AppRouter.location, "/inscription")
        AppRouter.go("/")
    }

    // Signed out, a workspace path ends on the sign-in screen; the public registration has its
    // own screen.
    function test_redirection_et_ecran_a_venir() {
        const f = ouvrir()
        AppRouter.go("/eleves")
        compare(AppRouter.location, "/login")
        compare(AppRouter.ecran, "LoginPage")
        tryVerify(() => findChild(f.app, "ecranCourant").item.objectName === "loginPage")
        AppRouter.go("/inscription")
        tryVerify(() => findChild(f.app, "ecranCourant").item.objectName === "inscriptionPubliquePage")
        AppRouter.go("/")
    }

    function test_vers_telechargements() {
        const f = ouvrir(1280, 800)
        const flick = findChild(f.page, "defilementAccueil")
        tryVerify(() => flick.contentHeight > flick.height)
        findChild(f.page, "boutonTelecharger").clicked()
        const attendu = Math.min(800 * 0.85, flick.contentHeight - flick.height)
        tryCompare(flick, "contentY", attendu, 2000)
    }

    function test_changement_de_theme_garde_l_ecran() {
        const f = ouvrir()
        AppRouter.go("/login")
        const ecran = findChild(f.app, "ecranCourant").item
        tryCompare(Theme.statuts, "menuFond", Qt.color("#011f56"), 2000)
        ThemeController.definir(ThemeController.Sombre)
        tryCompare(Theme.statuts, "menuFond", Qt.color("#0a1733"), 2000)
        compare(AppRouter.location, "/login")
        compare(findChild(f.app, "ecranCourant").item, ecran)
        ThemeController.definir(ThemeController.Clair)
        AppRouter.go("/")
    }

    // Every shown value of the side-bar background while the mode changes.
    property var menuFondsVus: []
    Connections {
        target: Theme.statuts
        function onMenuFondChanged() {
            cas.menuFondsVus.push(Qt.color(Theme.statuts.menuFond))
        }
    }
    // Likewise for the palette's background: every value is kept, so a busy machine that samples
    // late still sees the ones shown mid-transition.
    property var fondsVus: []
    Connections {
        target: Theme.couleurs
        function onBackgroundChanged() {
            cas.fondsVus.push(Qt.color(Theme.couleurs.background))
        }
    }

    function strictementEntre(c, a, b) {
        for (const k of ["r", "g", "b"]) {
            if (!(c[k] > Math.min(a[k], b[k]) && c[k] < Math.max(a[k], b[k])))
                return false
        }
        return true
    }

    function test_transition_de_theme_sur_200_ms() {
        const f = ouvrir()
        // The home page finishes what it makes after its first frame before the sampling starts.
        tryVerify(() => findChild(f.page, "telechargements") !== null)
        // A plain screen: on a busy machine, redrawing the sign-in form can take most of the
        // 200 ms and leave no frame in between to sample.
        AppRouter.go("/inscription")
        const clair = Qt.color("#011f56")
        const sombre = Qt.color("#0a1733")
        tryCompare(Theme.statuts, "menuFond", clair, 2000)
        tryCompare(Theme.couleurs, "background", Qt.color("#f5f7fa"), 2000)
        menuFondsVus = []
        fondsVus = []
        ThemeController.definir(ThemeController.Sombre)
        // The switch starts from the colours shown, not from the new palette.
        compare(Theme.statuts.menuFond, clair)
        tryCompare(Theme.statuts, "menuFond", sombre, 2000)
        tryCompare(Theme.couleurs, "background", Qt.color("#0d1117"), 2000)
        verify(fondsVus.some(c => strictementEntre(c, Qt.color("#f5f7fa"), Qt.color("#0d1117"))),
               "background went through values between #F5F7FA and #0D1117: " + fondsVus)
        verify(menuFondsVus.some(c => strictementEntre(c, clair, sombre)),
               "menuFond went through values between #011F56 and #0A1733: " + menuFondsVus)
        compare(AppRouter.location, "/inscription")
        ThemeController.definir(ThemeController.Clair)
        tryCompare(Theme.statuts, "menuFond", clair, 2000)
        AppRouter.go("/")
    }

    function test_accueil_reste_clair_en_mode_sombre() {
        const f = ouvrir()
        const boutonCreer = findChild(f.page, "boutonCreer")
        ThemeController.definir(ThemeController.Sombre)
        compare(f.app.Material.theme, Material.Dark)
        // Once the application's colours have fully moved to the dark palette…
        tryCompare(Theme.couleurs, "background", Qt.color("#0d1117"), 2000)
        // …the landing page still draws in the light one.
        compare(findChild(f.app, "landingPage"), f.page)
        compare(f.page.Material.theme, Material.Light)
        compare(f.page.background.color, Qt.color("#f5f7fa"))
        compare(f.page.Material.foreground, Qt.color("#1c2530"))
        compare(findChild(f.page, "slogan").color, Qt.color("#01712e"))
        compare(findChild(f.page, "description").color, Qt.color("#5b6472"))
        compare(findChild(f.page, "barreMessage").color, Qt.color("#1c2530"))
        // Theme controls take the palette of their Material context.
        compare(boutonCreer.couleurs.border, Qt.color("#e2e8f0"))
        compare(boutonCreer.background.border.color, Qt.color("#e2e8f0"))
        compare(findChild(f.page, "tuileWindows").couleurs.foreground, Qt.color("#1c2530"))
        ThemeController.definir(ThemeController.Clair)
    }

    function test_compact_data() {
        return [{ tag: "899", largeur: 899, compact: true }, { tag: "900", largeur: 900, compact: false }]
    }

    function test_compact(data) {
        ouvrir(data.largeur, 800)
        compare(Theme.estCompact, data.compact)
    }

    function test_ouverture_rejouee_a_chaque_visite() {
        const f = ouvrir()
        const hero = findChild(f.page, "hero")
        verify(hero.ouvertureEnCours)
        tryCompare(hero, "ouvertureEnCours", false, 3000)
        f.app.width = 900
        verify(!findChild(findChild(f.app, "landingPage"), "hero").ouvertureEnCours)
        AppRouter.go("/login")
        AppRouter.go("/")
        wait(0)
        verify(findChild(findChild(f.app, "landingPage"), "hero").ouvertureEnCours)
    }

    Component {
        id: marqueComp
        BrandMark {}
    }

    function test_marque_de_repli() {
        const marque = createTemporaryObject(marqueComp, cas, { height: 100, source: "qrc:/introuvable.png" })
        tryCompare(marque, "enRepli", true)
        const ok = createTemporaryObject(marqueComp, cas, { height: 100 })
        tryCompare(ok, "enRepli", false)
        verify(ok.width > 250)
    }
}
