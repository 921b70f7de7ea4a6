import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// The student's file built from fixed records: badges and figures, instalment lines, the payment
// history, the optional fees, the top bar's actions by role, and the cancellation's empty reason.
TestCase {
    id: cas

    name: "EleveDetail"
    when: windowShown

    readonly property string nbsp: "\u202F"

    LecteurRecords {
        id: lecteur
    }

    Component {
        id: fenetreComp

        Window {
            property alias zone: zone
            property alias barre: barre

            width: 1100
            height: 900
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

    Component {
        id: piloteComp

        HolderPilote {}
    }

    Component {
        id: situationComp

        SituationEleve {
            width: 900
            devise: "XOF"
        }
    }

    Component {
        id: ligneComp

        LigneEcheance {
            width: 600
            devise: "XOF"
        }
    }

    Component {
        id: historiqueComp

        HistoriquePaiements {
            width: 800
            devise: "XOF"
        }
    }

    Component {
        id: panneauComp

        SouscriptionsPanel {
            width: 700
            inscriptionId: "i1"
        }
    }

    Component {
        id: barreComp

        BarreFicheEleve {
            width: 1000
            compact: false
        }
    }

    Component {
        id: contenuComp

        FicheEleveContenu {
            anchors.fill: parent
            devise: "XOF"
            suivreInscription: false
        }
    }

    Component {
        id: spyComp

        SignalSpy {}
    }

    function fenetre() {
        const f = createTemporaryObject(fenetreComp, cas)
        verify(f)
        f.requestActivate()
        tryVerify(() => f.active)
        EcouteErreurs.barre = f.barre
        return f
    }

    function detail(changements) {
        const d = {
            eleve: { id: "e1", matricule: "MAT-001", nom: "Diallo", prenom: "Awa", parent_nom: "Fatou Diallo",
                     parent_telephone: "07 00 00 01", parent_lien: "Mère" },
            inscription: { id: "i1", eleve_id: "e1", classe_id: "c1", annee_id: "a1",
                           date_inscription: "2026-09-02", statut: "INSCRIT" },
            total_du: 100000, total_paye: 40000, reste_a_payer: 60000, trop_percu: 0,
            frais_inscription_payes: true, classe_nom: "CM1",
            echeancier: [{ echeance_id: "x1", ordre: 1, type: "SCOLARITE", libelle: "1re tranche", montant: 40000,
                           montant_paye: 10000, reste: 30000, date_limite: "2026-10-15", etat: "ECHUE" }]
        }
        for (const cle in changements ?? {})
            d[cle] = changements[cle]
        return lecteur.detail(JSON.stringify(d))
    }

    function textes(racine, nom, propriete) {
        const out = []
        const parcourir = item => {
            if (item.objectName === nom && item.visible)
                out.push(item[propriete ?? "libelle"])
            for (let i = 0; i < item.children.length; ++i)
                parcourir(item.children[i])
        }
        parcourir(racine)
        return out
    }

    // The visible item named `nom` whose `propriete` is `valeur`.
    function trouver(racine, nom, propriete, valeur) {
        if (racine.objectName === nom && racine.visible && racine[propriete] === valeur)
            return racine
        for (let i = 0; i < racine.children.length; ++i) {
            const t = trouver(racine.children[i], nom, propriete, valeur)
            if (t)
                return t
        }
        return null
    }

    function test_situation_data() {
        return [
            { tag: "nothing due, fee unpaid",
              changements: { total_du: 0, total_paye: 0, reste_a_payer: 0, trop_percu: 0,
                             frais_inscription_payes: false, classe_nom: null },
              badges: ["Inscription due"],
              chiffres: ["Total dû", "Déjà payé", "Reste à payer"] },
            { tag: "partly paid",
              changements: {},
              badges: ["CM1", "Inscription payée", "Reste 60" + nbsp + "000 F CFA"],
              chiffres: ["Total dû", "Déjà payé", "Reste à payer"] },
            { tag: "paid off",
              changements: { total_paye: 100000, reste_a_payer: 0 },
              badges: ["CM1", "Inscription payée", "À jour"],
              chiffres: ["Total dû", "Déjà payé", "Reste à payer"] },
            { tag: "overpaid",
              changements: { total_paye: 105000, reste_a_payer: 0, trop_percu: 5000 },
              badges: ["CM1", "Inscription payée", "Trop-perçu"],
              chiffres: ["Total dû", "Déjà payé", "Trop-perçu"] }
        ]
    }

    function test_situation(data) {
        const f = fenetre()
        const carte = createTemporaryObject(situationComp, f.zone, { detail: detail(data.changements) })
        verify(carte)
        compare(textes(carte, "badgeSituation"), data.badges)
        const grille = findChild(carte, "_Chiffres")
        compare(grille.largeurMin, 170)
        compare(grille.tuiles.map(t => t.libelle), data.chiffres)
        if (data.tag === "overpaid") {
            compare(grille.tuiles[2].valeur, "5" + nbsp + "000 F CFA")
            compare(grille.tuiles[2].ton, Ton.Alerte)
        }
    }

    function test_ligne_echeance_data() {
        return [
            { tag: "40 000 with 10 000 paid", montant: 40000, paye: 10000, reste: 30000, etat: "ECHUE",
              part: 0.25, paye_texte: "10" + nbsp + "000 F CFA payés sur 40" + nbsp + "000 F CFA",
              reste_texte: "Reste 30" + nbsp + "000 F CFA", badge: "Échue" },
            { tag: "nothing due", montant: 0, paye: 0, reste: 0, etat: "SOLDEE", part: 1,
              paye_texte: "0 F CFA payés sur 0 F CFA", reste_texte: "", badge: "Soldée" },
            { tag: "not yet due", montant: 20000, paye: 0, reste: 20000, etat: "A_VENIR", part: 0,
              paye_texte: "0 F CFA payés sur 20" + nbsp + "000 F CFA",
              reste_texte: "Reste 20" + nbsp + "000 F CFA", badge: "À venir" }
        ]
    }

    function test_ligne_echeance(data) {
        const f = fenetre()
        const d = detail({ echeancier: [{ echeance_id: "x", ordre: 1, type: "SCOLARITE", libelle: "Tranche",
                                          montant: data.montant, montant_paye: data.paye, reste: data.reste,
                                          date_limite: "2026-10-15", etat: data.etat }] })
        const ligne = createTemporaryObject(ligneComp, f.zone, { echeance: d.echeancier[0] })
        verify(ligne)
        const piste = findChild(ligne, "pisteProgression")
        tryVerify(() => piste.width > 0)
        compare(findChild(ligne, "barreProgression").width, piste.width * data.part)
        compare(findChild(ligne, "textePaye").text, data.paye_texte)
        compare(findChild(ligne, "texteReste").visible, data.reste_texte !== "")
        if (data.reste_texte !== "") {
            compare(findChild(ligne, "texteReste").text, data.reste_texte)
            // Overdue: what remains in the danger tone.
            compare(findChild(ligne, "texteReste").ton, data.etat === "ECHUE" ? Ton.Danger : Ton.Neutre)
        }
        compare(findChild(ligne, "badgeEcheance").libelle, data.badge)
    }

    function paiements() {
        return lecteur.paiements(JSON.stringify([
            { id: "p2", inscription_id: "i1", numero_recu: "R-0002", montant: 15000, mode: "MOBILE_MONEY",
              date_paiement: "2026-11-03T10:00:00.000Z", statut: "ANNULE" },
            { id: "p1", inscription_id: "i1", numero_recu: "R-0001", montant: 25000, mode: "ESPECES",
              date_paiement: "2026-10-02", statut: "VALIDE" }
        ]))
    }

    // A cancelled payment is struck through, has the cancel icon and no undo, even for an administrator.
    function test_historique() {
        const f = fenetre()
        const pilote = createTemporaryObject(piloteComp, cas)
        const carte = createTemporaryObject(historiqueComp, f.zone, { holder: pilote, peutAnnuler: true })
        verify(carte)
        verify(findChild(carte, "chargementHistorique").visible)
        pilote.watch()
        tryCompare(pilote, "chargements", 1)
        pilote.reussir(paiements())
        tryCompare(pilote, "hasData", true)
        let lignes = []
        tryVerify(() => (lignes = textes(carte, "titrePaiement", "text")).length === 2)
        compare(lignes, ["15" + nbsp + "000 F CFA · Mobile Money", "25" + nbsp + "000 F CFA · Espèces"])
        const titres = []
        const annuler = []
        const icones = []
        const parcourir = item => {
            if (item.objectName === "lignePaiement") {
                titres.push(findChild(item, "titrePaiement").font.strikeout)
                annuler.push(findChild(item, "annulerPaiement").visible)
                icones.push(findChild(item, "iconePaiement").nom)
            }
            for (let i = 0; i < item.children.length; ++i)
                parcourir(item.children[i])
        }
        parcourir(carte)
        compare(titres, [true, false])
        compare(annuler, [false, true])
        compare(icones, ["cancel", "check_circle"])
        compare(textes(carte, "sousTitrePaiement", "text")[1], "Reçu R-0001 · 02/10/2026")
        carte.peutAnnuler = false
        compare(textes(carte, "annulerPaiement", "visible").length, 0)

        // An empty history says how to begin.
        pilote.invalidate()
        pilote.reussir(lecteur.paiements("[]"))
        tryVerify(() => findChild(carte, "videHistorique").visible)
        compare(findChild(carte, "videHistorique").text,
                "Aucun versement pour l’instant. Utilisez «\u202FEncaisser\u202F» pour commencer.")
        pilote.unwatch()
    }

    function test_souscriptions() {
        const f = fenetre()
        const pilote = createTemporaryObject(piloteComp, cas)
        pilote.watch()
        const appels = []
        let reponse = null
        const panneau = createTemporaryObject(panneauComp, f.zone, {
            holder: pilote,
            operation: (etat, rappel) => { appels.push(etat.libelleBouton); rappel(reponse, null) }
        })
        verify(panneau)
        verify(findChild(panneau, "chargementSouscriptions").visible)
        pilote.reussir(lecteur.souscriptions(JSON.stringify([
            { ligne_id: "l1", libelle: "Cantine", souscription_id: "s1", souscrit: true, date_debut: null },
            { ligne_id: "l2", libelle: "Goûter", souscription_id: null, souscrit: false },
            { ligne_id: "l3", libelle: "Car", souscription_id: "s3", souscrit: false, date_fin: "2026-12-01" }
        ])))
        tryCompare(pilote, "hasData", true)
        compare(textes(panneau, "sousTitreSouscription", "text"),
                ["Souscrit depuis —", "Non souscrit", "Résilié le 2026-12-01"])
        compare(textes(panneau, "boutonSouscription", "text"), ["Résilier", "Souscrire", "Réactiver"])

        // A refused change: the server's message, no reload, no callback.
        const spy = createTemporaryObject(spyComp, cas, { target: panneau, signalName: "change" })
        reponse = { code: "SOUSCRIPTION_DEJA_ACTIVE", message: "Cette souscription est déjà en cours.",
                    statusCode: 409, apiError: true }
        const chargements = pilote.chargements
        // The rows laid out one under the other before a click.
        const haut = t => trouver(panneau, "boutonSouscription", "text", t).mapToItem(null, 0, 0).y
        tryVerify(() => haut("Résilier") < haut("Souscrire") && haut("Souscrire") < haut("Réactiver"))
        mouseClick(trouver(panneau, "boutonSouscription", "text", "Résilier"))
        compare(appels, ["Résilier"])
        tryCompare(f.barre, "message", "Cette souscription est déjà en cours.")
        compare(spy.count, 0)
        compare(pilote.chargements, chargements)

        // A change that succeeds reloads the list and tells the file.
        reponse = null
        mouseClick(trouver(panneau, "boutonSouscription", "text", "Souscrire"))
        tryCompare(spy, "count", 1)
        tryCompare(pilote, "chargements", chargements + 1)

        pilote.reussir(lecteur.souscriptions("[]"))
        tryVerify(() => findChild(panneau, "videSouscriptions").visible)
        compare(findChild(panneau, "videSouscriptions").text, "Aucune ligne optionnelle applicable à cette classe.")
        pilote.unwatch()
    }

    function test_actions_data() {
        return [
            { tag: "secretary", role: "SECRETAIRE", visibles: [true, false, false, true] },
            { tag: "manager", role: "GERANT", visibles: [false, true, true, false] },
            { tag: "administrator", role: "ADMIN", visibles: [true, true, true, true] },
            { tag: "teacher", role: "ENSEIGNANT", visibles: [false, false, false, false] }
        ]
    }

    function test_actions(data) {
        const f = fenetre()
        const barre = createTemporaryObject(barreComp, f.zone, { droits: FicheEleve.droitsPour(data.role) })
        const boutons = ["boutonModifier", "boutonSortir", "boutonSupprimer", "boutonEncaisser"]
        // No action before the detail is known.
        compare(boutons.map(b => findChild(barre, b).visible), [false, false, false, false])
        compare(findChild(barre, "titreFiche").text, "Fiche élève")
        barre.avecDetail = true
        compare(boutons.map(b => findChild(barre, b).visible), data.visibles)
    }

    // A role that is not shown money sees identity and class only.
    function test_fiche_par_role_data() {
        return [
            { tag: "secretary", role: "SECRETAIRE", cartes: [true, true, true, true, true] },
            { tag: "manager", role: "GERANT", cartes: [false, false, false, true, false] }
        ]
    }

    function test_fiche_par_role(data) {
        const f = fenetre()
        const paiementsPilote = createTemporaryObject(piloteComp, cas)
        const souscriptionsPilote = createTemporaryObject(piloteComp, cas)
        const contenu = createTemporaryObject(contenuComp, f.zone, {
            donnees: detail({}), droits: FicheEleve.droitsPour(data.role),
            holderPaiements: paiementsPilote, holderSouscriptions: souscriptionsPilote
        })
        verify(contenu)
        compare(["_Situation", "SouscriptionsPanel", "_Echeancier", "_Informations", "_Historique"]
                .map(n => findChild(contenu, n).visible), data.cartes)
        compare(textes(contenu, "valeurInformation", "text"),
                ["MAT-001", "CM1", "02/09/2026", "Mère · Fatou Diallo · 07 00 00 01"])
        // The history is not even given to the card.
        compare(findChild(contenu, "_Historique").holder === null, data.role === "GERANT")
    }

    // An empty reason stops the cancellation with a message; nothing is sent.
    function test_motif_vide() {
        const f = fenetre()
        const page = createTemporaryObject(contenuComp, f.zone, {
            donnees: detail({}), droits: FicheEleve.droitsPour("ADMIN")
        })
        verify(page)
        const dialogue = page.dialogue
        dialogue.ouvrir(paiements()[1])
        tryCompare(dialogue, "opened", true)
        compare(findChild(dialogue, "banniereAnnulation").message,
                "Reçu R-0001 · 25" + nbsp + "000 F CFA. Les imputations des autres versements seront recalculées.")
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        tryCompare(dialogue, "visible", false)
        tryCompare(f.barre, "message", "Indiquez un motif d’annulation.")
        compare(f.barre.ton, Ton.Alerte)
    }
}
