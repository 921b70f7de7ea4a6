import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

TestCase {
    id: cas

    name: "Composants"
    when: windowShown

    property Item ecranFerme: null

    // A window of its own per test, light, with a message bar registered as the window's.
    Component {
        id: fenetreComp

        Window {
            property alias zone: zone
            property alias barre: barre

            width: 800
            height: 600
            visible: true
            Material.theme: Material.Light

            Item {
                id: zone

                anchors.fill: parent
            }
            BarreMessage {
                id: barre
            }
        }
    }

    function fenetre() {
        const f = createTemporaryObject(fenetreComp, cas)
        verify(f)
        // Keyboard focus needs the active window.
        f.requestActivate()
        tryVerify(() => f.active)
        EcouteErreurs.barre = f.barre
        return f
    }

    function creer(composant, parent, proprietes) {
        const objet = createTemporaryObject(composant, parent, proprietes ?? {})
        verify(objet)
        return objet
    }

    // --- KpiGrid ---

    Component {
        id: grilleComp

        KpiGrid {}
    }

    function test_grille_colonnes_data() {
        return [
            { tag: "1000", largeur: 1000, colonnes: 5 },
            { tag: "380", largeur: 380, colonnes: 2 },
            { tag: "100", largeur: 100, colonnes: 1 },
            { tag: "2000", largeur: 2000, colonnes: 6 }
        ]
    }

    function test_grille_colonnes(data) {
        const f = fenetre()
        const tuiles = []
        for (let i = 0; i < 7; ++i)
            tuiles.push({ libelle: "Tuile " + i, valeur: String(i) })
        const grille = creer(grilleComp, f.zone, { width: data.largeur, tuiles: tuiles })
        compare(grille.colonnes, data.colonnes)
        const lignes = Math.ceil(7 / data.colonnes)
        compare(grille.implicitHeight, lignes * 88 + (lignes - 1) * 12)
    }

    function test_grille_vide() {
        const f = fenetre()
        const grille = creer(grilleComp, f.zone, { width: 1000, tuiles: [] })
        verify(!grille.visible)
        compare(grille.implicitHeight, 0)
    }

    // Only a tile with an action takes the focus and reacts, to Enter and Space alike.
    function test_tuile_action_clavier() {
        const f = fenetre()
        let appels = 0
        const grille = creer(grilleComp, f.zone, {
            width: 600,
            tuiles: [{ libelle: "Sans action", valeur: "1" },
                     { libelle: "Avec action", valeur: "2", ton: Ton.Succes, action: () => appels++ }]
        })
        const tuiles = findChildren(grille, "KpiTile")
        compare(tuiles.length, 2)
        verify(!tuiles[0].actif)
        verify(tuiles[1].actif)
        mouseClick(tuiles[0])
        compare(appels, 0)
        tuiles[1].forceActiveFocus(Qt.TabFocusReason)
        verify(tuiles[1].visualFocus)
        verify(findChild(tuiles[1], "anneauFocus").visible)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        compare(appels, 2)
        mouseClick(tuiles[1])
        compare(appels, 3)
    }

    // A value wider than the tile is scaled down to the tile's inner width, never cut.
    function test_tuile_valeur_reduite_data() {
        return [{ tag: "longue", valeur: "98\u202F765\u202F432\u202F100 F CFA", reduite: true },
                { tag: "courte", valeur: "412", reduite: false }]
    }

    function test_tuile_valeur_reduite(data) {
        const f = fenetre()
        const grille = creer(grilleComp, f.zone, { width: 190, tuiles: [{ libelle: "Reste", valeur: data.valeur }] })
        const tuile = findChildren(grille, "KpiTile")[0]
        const valeur = findChild(tuile, "valeurTuile")
        compare(valeur.text, data.valeur)
        compare(valeur.scale < 1, data.reduite)
        verify(valeur.implicitWidth * valeur.scale <= tuile.availableWidth + 0.5)
    }

    function findChildren(racine, type) {
        const trouves = []
        const parcourir = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const enfant = item.children[i]
                if (String(enfant).startsWith(type + "_") || String(enfant).startsWith(type + "("))
                    trouves.push(enfant)
                parcourir(enfant)
            }
        }
        parcourir(racine)
        return trouves
    }

    // --- AsyncView ---

    Component {
        id: holderComp

        HolderPilote {}
    }

    Component {
        id: asyncComp

        AsyncView {
            anchors.fill: parent
            vue: Component {
                Item {
                    required property var donnees

                    objectName: "vueDonnees"
                    implicitHeight: 100
                }
            }
        }
    }

    function test_async_garde_les_donnees() {
        const f = fenetre()
        const holder = creer(holderComp, cas)
        const vue = creer(asyncComp, f.zone, { holder: holder })
        compare(holder.observateurs(), 1)
        tryCompare(holder, "chargements", 1)
        compare(vue.etat, "chargement")
        verify(findChild(vue, "squeletteAsync"))
        compare(findChild(vue, "squeletteAsync").lignes, 6)

        holder.reussir({ total: 12 })
        tryCompare(vue, "etat", "donnees")
        const element = vue.element
        compare(element.donnees.total, 12)

        // Reload: the same view keeps the old data, then takes the new ones in place.
        holder.invalidate()
        tryCompare(holder, "chargements", 2)
        verify(holder.loading)
        compare(vue.etat, "donnees")
        compare(vue.element, element)
        compare(element.donnees.total, 12)
        holder.reussir({ total: 13 })
        tryCompare(element, "donnees", { total: 13 })
        verify(!findChild(vue, "ligneErreur").visible)

        // A failed reload keeps the data too, under a small error line with its own retry.
        holder.invalidate()
        tryCompare(holder, "chargements", 3)
        holder.echouer("CONNEXION_IMPOSSIBLE", "Impossible de contacter le serveur. Vérifiez votre connexion.")
        tryCompare(findChild(vue, "ligneErreur"), "visible", true)
        compare(vue.etat, "donnees")
        compare(vue.element, element)
        compare(element.donnees.total, 13)
        compare(findChild(vue, "texteLigneErreur").text, "Impossible de contacter le serveur. Vérifiez votre connexion.")
        compare(findChild(vue, "texteLigneErreur").color, AppTheme.clair.couleurs.error)
        const reessayer = findChild(vue, "reessayerLigne")
        compare(reessayer.text, "Réessayer")
        mouseClick(reessayer)
        tryCompare(holder, "chargements", 4)
        holder.reussir({ total: 14 })
        tryCompare(findChild(vue, "ligneErreur"), "visible", false)
        compare(element.donnees.total, 14)
    }

    function test_async_erreur_premier_chargement_data() {
        return [
            { tag: "ApiError", api: true, message: "Impossible de contacter le serveur. Vérifiez votre connexion." },
            { tag: "autre exception", api: false, message: "Une erreur inattendue est survenue." }
        ]
    }

    function test_async_erreur_premier_chargement(data) {
        const f = fenetre()
        const holder = creer(holderComp, cas)
        const vue = creer(asyncComp, f.zone, { holder: holder })
        tryCompare(holder, "chargements", 1)
        if (data.api) {
            holder.echouer("CONNEXION_IMPOSSIBLE", data.message)
        } else {
            // Also reported on the console as an uncaught error (not a Qt message: not checked).
            holder.planter("panne interne")
        }
        tryCompare(vue, "etat", "erreur")
        compare(findChild(vue, "messageErreur").text, data.message)
        const bouton = findChild(vue, "boutonReessayer")
        compare(bouton.text, "Réessayer")
        verify(!vue.element)
        mouseClick(bouton)
        tryCompare(holder, "chargements", 2)
        compare(vue.etat, "chargement")
        holder.reussir([])
        tryCompare(vue, "etat", "donnees")
    }

    Component {
        id: asyncVideComp

        AsyncView {
            anchors.fill: parent
            estVide: (donnees) => donnees.length === 0
            vueVide: Component {
                EmptyState {
                    objectName: "vueVide"
                    titre: "Aucun élève"
                }
            }
            vue: Component {
                Item {
                    required property var donnees
                }
            }
        }
    }

    function test_async_vide_et_arret_du_suivi() {
        const f = fenetre()
        const holder = creer(holderComp, cas)
        const vue = creer(asyncVideComp, f.zone, { holder: holder })
        tryCompare(holder, "chargements", 1)
        holder.reussir([])
        tryCompare(vue, "etat", "vide")
        verify(findChild(vue, "vueVide"))
        compare(holder.observateurs(), 1)
        // Another holder: the first one is left, the second one watched.
        const autre = creer(holderComp, cas)
        vue.holder = autre
        compare(holder.observateurs(), 0)
        compare(autre.observateurs(), 1)
        vue.destroy()
        tryVerify(() => autre.observateurs() === 0)
    }

    // --- EcouteErreurs ---

    Component {
        id: ecranComp

        Item {
            anchors.fill: parent
        }
    }

    // An operation answered later, from the event loop, like a C++ task would.
    function operation(erreur, valeur) {
        return (rappel) => Qt.callLater(() => rappel(erreur, valeur))
    }

    function test_executer_data() {
        const apiError = { code: "CONFLIT", message: "Ce matricule existe déjà.", statusCode: 409, apiError: true }
        return [
            { tag: "succès avec texte", erreur: null, succes: "Élève enregistré.", message: "Élève enregistré.", ton: Ton.Succes, ok: true },
            { tag: "succès sans texte", erreur: null, succes: "", message: "", ok: true },
            { tag: "ApiError", erreur: apiError, succes: "Élève enregistré.", message: "Ce matricule existe déjà.", ton: Ton.Danger, ok: false },
            { tag: "autre erreur", erreur: { code: "", message: "boom", statusCode: 0, apiError: false }, succes: "Élève enregistré.", message: "", ok: false },
            { tag: "autre erreur déjà signalée", erreur: { code: "", message: "", statusCode: 0, apiError: false, signalee: true }, succes: "x", message: "", ok: false }
        ]
    }

    function test_executer(data) {
        const f = fenetre()
        const ecran = creer(ecranComp, f.zone)
        const resultats = []
        EcouteErreurs.executer(ecran, operation(data.erreur, 42), data.succes, (r) => resultats.push(r))
        tryCompare(resultats, "length", 1)
        compare(resultats[0].ok, data.ok)
        if (data.ok)
            compare(resultats[0].valeur, 42)
        compare(f.barre.message, data.message)
        if (data.message !== "")
            compare(f.barre.ton, data.ton)
    }

    // The screen is gone when the answer comes: nothing shown, fin never called.
    function test_executer_ecran_ferme_data() {
        return [
            { tag: "détruit", detruire: true },
            { tag: "sorti de la fenêtre", detruire: false }
        ]
    }

    function test_executer_ecran_ferme(data) {
        const f = fenetre()
        const ecran = creer(ecranComp, f.zone)
        let rappelDiffere = null
        let fins = 0
        EcouteErreurs.executer(ecran, (rappel) => { rappelDiffere = rappel }, "Enregistré.", () => fins++)
        verify(rappelDiffere)
        if (data.detruire) {
            // A guarded property turns null once the screen is really deleted.
            ecranFerme = ecran
            ecran.destroy()
            tryCompare(cas, "ecranFerme", null)
        } else {
            ecran.parent = null
        }
        rappelDiffere({ code: "CONNEXION_IMPOSSIBLE", message: "Impossible de contacter le serveur.", statusCode: 0, apiError: true })
        rappelDiffere(null)
        compare(fins, 0)
        verify(!f.barre.affichee)
    }

    function test_afficher_message_deux_fois() {
        const f = fenetre()
        const ecran = creer(ecranComp, f.zone)
        EcouteErreurs.afficherMessage(ecran, "Premier", Ton.Danger)
        EcouteErreurs.afficherMessage(ecran, "Second", Ton.Succes)
        compare(f.barre.message, "Second")
        compare(f.barre.color, AppTheme.clair.statuts.succes)
        compare(findChild(f.barre, "texteMessage").text, "Second")
        let appels = 0
        EcouteErreurs.afficherMessage(ecran, "Élève supprimé.", Ton.Neutre, "Annuler", () => appels++)
        compare(f.barre.libelleAction, "Annuler")
        tryCompare(f.barre, "opacity", 1)
        tryCompare(f.barre.anchors, "bottomMargin", 24)
        mouseClick(findChild(f.barre, "actionMessage"))
        compare(appels, 1)
        verify(!f.barre.affichee)
    }

    // --- SkeletonList ---

    Component {
        id: squeletteComp

        SkeletonList {
            width: 600
            lignes: 4
        }
    }

    // Widths 160 + 40 × (i mod 3) and 100 + 60 × (i mod 2).
    function test_lignes_squelette() {
        const f = fenetre()
        const squelette = creer(squeletteComp, f.zone)
        const titres = []
        const sousTitres = []
        const parcourir = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const enfant = item.children[i]
                if (enfant.objectName === "blocTitre")
                    titres.push(enfant.width)
                if (enfant.objectName === "blocSousTitre")
                    sousTitres.push(enfant.width)
                parcourir(enfant)
            }
        }
        parcourir(squelette)
        compare(titres, [160, 200, 240, 160])
        compare(sousTitres, [100, 160, 100, 160])
        compare(squelette.height, 4 * 72)
    }

    // --- PageHeader ---

    Component {
        id: enteteComp

        PageHeader {
            titre: "Élèves"
            sousTitre: "412 élèves"
            actions: [
                BoutonContour { objectName: "exporter"; text: "Exporter" },
                BoutonPlein { objectName: "nouveau"; text: "Nouvel élève" }
            ]
        }
    }

    // Wide: the actions at the right of the titles; compact: below them, from the left.
    function test_entete_actions_data() {
        return [{ tag: "large", compact: false }, { tag: "compact", compact: true }]
    }

    function test_entete_actions(data) {
        const f = fenetre()
        const entete = creer(enteteComp, f.zone, { width: 700, compact: data.compact })
        const titre = findChild(entete, "titrePage")
        const nouveau = findChild(entete, "nouveau")
        const exporter = findChild(entete, "exporter")
        const posTitre = titre.mapToItem(entete, 0, 0)
        const posNouveau = nouveau.mapToItem(entete, 0, 0)
        const posExporter = exporter.mapToItem(entete, 0, 0)
        if (data.compact) {
            compare(posExporter.x, 0)
            verify(posExporter.y >= titre.height + 12)
        } else {
            fuzzyCompare(posNouveau.x + nouveau.width, entete.width, 0.5)
            compare(posNouveau.x - (posExporter.x + exporter.width), 8)
            verify(posExporter.x >= posTitre.x + titre.implicitWidth + 16)
        }
        verify(entete.implicitHeight >= posNouveau.y + nouveau.height)
    }

    // --- Buttons ---

    Component {
        id: boutonComp

        BoutonPlein {
            text: "Enregistrer"
        }
    }

    function test_bouton_clavier() {
        const f = fenetre()
        const bouton = creer(boutonComp, f.zone)
        let clics = 0
        bouton.clicked.connect(() => clics++)
        bouton.forceActiveFocus(Qt.TabFocusReason)
        verify(bouton.visualFocus)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        compare(clics, 2)
    }

    // --- EmptyState, ErrorState ---

    Component {
        id: videComp

        EmptyState {
            width: 500
            height: 400
            titre: "Aucune classe"
            message: "Créez votre première classe."
        }
    }

    function test_etat_vide_bouton_data() {
        return [
            { tag: "libellé et action", libelle: "Créer une classe", action: () => {}, bouton: true },
            { tag: "libellé sans action", libelle: "Créer une classe", action: null, bouton: false },
            { tag: "action sans libellé", libelle: "", action: () => {}, bouton: false }
        ]
    }

    function test_etat_vide_bouton(data) {
        const f = fenetre()
        const vide = creer(videComp, f.zone, { libelleAction: data.libelle, action: data.action })
        compare(findChild(vide, "actionVide").visible, data.bouton)
        compare(findChild(vide, "titreVide").text, "Aucune classe")
    }

    // --- MoneyField ---

    Component {
        id: champComp

        MoneyField {
            width: 360
            libelle: "Montant"
            devise: "XOF"
            phraseVide: "Saisissez le montant encaissé."
            autoFocus: true
        }
    }

    function test_saisie_groupee() {
        const f = fenetre()
        const champ = creer(champComp, f.zone)
        const saisie = findChild(champ, "saisieMontant")
        tryVerify(() => saisie.activeFocus)
        const montants = []
        champ.montantModifie.connect((m) => montants.push(m))
        const attendus = ["1", "12", "123", "1\u202F234"]
        const touches = [Qt.Key_1, Qt.Key_2, Qt.Key_3, Qt.Key_4]
        for (let i = 0; i < 4; ++i) {
            keyClick(touches[i])
            compare(champ.texte, attendus[i])
            compare(saisie.cursorPosition, attendus[i].length)
        }
        compare(montants[montants.length - 1], 1234)
        compare(findChild(champ, "montantEnLettres").text, "mille deux cent trente-quatre F CFA")
        compare(findChild(champ, "suffixeMontant").text, "F CFA")
    }

    function test_saisie_lettre_data() {
        return [
            { tag: "champ vide", depart: "", curseur: 0, attendu: "", curseurAttendu: 0 },
            { tag: "entre deux chiffres", depart: "12", curseur: 1, attendu: "12", curseurAttendu: 1 },
            { tag: "au milieu d’un groupe", depart: "1\u202F234", curseur: 3, attendu: "1\u202F234", curseurAttendu: 3 }
        ]
    }

    function test_saisie_lettre(data) {
        const f = fenetre()
        const champ = creer(champComp, f.zone)
        const saisie = findChild(champ, "saisieMontant")
        tryVerify(() => saisie.activeFocus)
        champ.texte = data.depart
        saisie.cursorPosition = data.curseur
        keyClick(Qt.Key_A)
        compare(champ.texte, data.attendu)
        compare(saisie.cursorPosition, data.curseurAttendu)
    }

    function test_phrase_vide_data() {
        return [
            { tag: "vide", texte: "", ligne: "Saisissez le montant encaissé." },
            { tag: "zéro", texte: "0", ligne: "Saisissez le montant encaissé." },
            { tag: "montant", texte: "2\u202F500", ligne: "deux mille cinq cent F CFA" }
        ]
    }

    function test_phrase_vide(data) {
        const f = fenetre()
        const champ = creer(champComp, f.zone)
        champ.texte = data.texte
        compare(findChild(champ, "montantEnLettres").text, data.ligne)
    }

    function test_saisie_valide_et_focus() {
        const f = fenetre()
        const champ = creer(champComp, f.zone)
        const saisie = findChild(champ, "saisieMontant")
        tryVerify(() => saisie.activeFocus)
        compare(saisie.background.border.color, AppTheme.clair.couleurs.primary)
        let valides = 0
        champ.valide.connect(() => valides++)
        keyClick(Qt.Key_5)
        keyClick(Qt.Key_Return)
        compare(valides, 1)
    }

    // --- MoneyText: tabular figures ---

    Component {
        id: montantComp

        MoneyText {
            role: RoleTexte.HeadlineSmall
        }
    }

    FontMetrics {
        id: mesure
    }

    function test_chiffres_tabulaires() {
        const texte = creer(montantComp, cas, { texte: "1\u202F234 F CFA", ton: Ton.Danger })
        compare(texte.color, Theme.couleurTon(Ton.Danger))
        mesure.font = texte.font
        const largeur = mesure.advanceWidth("0")
        for (let d = 1; d <= 9; ++d)
            compare(mesure.advanceWidth(String(d)), largeur, "chiffre " + d)
    }

    // --- Ton ---

    function test_couleurs_des_tons_data() {
        const c = AppTheme.clair
        return [
            { tag: "neutre", ton: Ton.Neutre, couleur: c.couleurs.muted },
            { tag: "primaire", ton: Ton.Primaire, couleur: c.couleurs.primary },
            { tag: "succes", ton: Ton.Succes, couleur: c.statuts.succes },
            { tag: "alerte", ton: Ton.Alerte, couleur: c.statuts.alerte },
            { tag: "danger", ton: Ton.Danger, couleur: c.couleurs.error }
        ]
    }

    function test_couleurs_des_tons(data) {
        compare(Theme.couleurTonPour(data.ton, Material.Light), data.couleur)
    }
}
