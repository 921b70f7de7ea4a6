import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro

// The dashboard's content built from a fixed synthesis: which sections, tiles and buttons show.
TestCase {
    id: cas

    name: "Dashboard"
    when: windowShown

    Component {
        id: fenetreComp

        Window {
            width: 1100
            height: 900
            visible: true
            Material.theme: Material.Light
        }
    }

    Component {
        id: contenuComp

        DashboardContenu {
            anchors.fill: parent
        }
    }

    // A synthesis with every figure and one entry in each list; `changements` replaces keys.
    function synthese(changements) {
        const s = {
            annee: { id: "a1", libelle: "2026-2027", date_debut: "2026-09-01", date_fin: "2027-07-31" },
            nb_inscrits: 240, nb_classes: 12, nb_classes_sans_bareme: 0,
            inscriptions_payees: 200, inscriptions_dues: 40, encaisse_jour: 25000, encaisse_semaine: 180000,
            encaisse_mois: 1250000, encaisse_annee: 48000000, reste_global: 12500, taux_recouvrement_pct: 0,
            nb_eleves_en_retard: 5, montant_retard_total: 12500,
            guidance: { code: "RELANCER_RETARDS", message: "5 élèves sont en retard de paiement.",
                        cta_path: "/retards", cta_label: "Voir les retards" },
            a_faire: [{ type: "ELEVES_EN_RETARD", label: "Relancer 5 élèves en retard", count: 5, path: "/retards" }],
            top_retards: [{ eleve_id: "e1", nom: "Awa Diallo", classe: "CM1", reste: 45000, parent_tel: "07 00 00 01" }],
            derniers_paiements: [{ id: "p1", eleve_nom: "Ali Ba", montant: 25000, numero_recu: "R-0001",
                                   date: "2026-10-02T09:30:00Z" }]
        }
        for (const cle in changements ?? {})
            s[cle] = changements[cle]
        return Etat.accueil.lireSynthese(JSON.stringify(s))
    }

    function creer(donnees, role) {
        const fenetre = createTemporaryObject(fenetreComp, cas)
        verify(fenetre)
        // Keyboard focus needs the active window.
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        const contenu = createTemporaryObject(contenuComp, fenetre.contentItem,
                                              { donnees: donnees, role: role, devise: "XOF" })
        verify(contenu)
        return contenu
    }

    function libellesTuiles(contenu) {
        return findChild(contenu, "_Indicateurs").tuiles.map(t => t.libelle)
    }

    function test_tuiles_sans_figures_data() {
        const nulles = {}
        for (const cle of ["inscriptions_payees", "inscriptions_dues", "encaisse_jour", "encaisse_semaine",
                           "encaisse_mois", "encaisse_annee", "reste_global", "taux_recouvrement_pct",
                           "nb_eleves_en_retard", "montant_retard_total"])
            nulles[cle] = null
        return [
            { tag: "every class priced", changements: Object.assign({ nb_classes_sans_bareme: 0 }, nulles),
              attendu: ["Élèves inscrits", "Classes"] },
            { tag: "one class unpriced", changements: Object.assign({ nb_classes_sans_bareme: 1 }, nulles),
              attendu: ["Élèves inscrits", "Classes", "Classes sans barème"] }
        ]
    }

    function test_tuiles_sans_figures(data) {
        const contenu = creer(synthese(data.changements), "SECRETAIRE")
        compare(libellesTuiles(contenu), data.attendu)
        tryCompare(findChild(contenu, "_Indicateurs"), "height", 88)
    }

    function test_sections_data() {
        const vides = { a_faire: [], top_retards: [], derniers_paiements: [] }
        return [
            { tag: "secretary, every list", changements: {}, role: "SECRETAIRE", sections: [true, true, true] },
            { tag: "secretary, empty lists", changements: vides, role: "SECRETAIRE", sections: [false, false, false] },
            // Arrears and receipts stay hidden from a role that does not see money, even if sent.
            { tag: "teacher, every list", changements: {}, role: "ENSEIGNANT", sections: [true, false, false] },
            { tag: "manager, every list", changements: {}, role: "GERANT", sections: [true, false, false] }
        ]
    }

    function test_sections(data) {
        const contenu = creer(synthese(data.changements), data.role)
        verify(findChild(contenu, "_Banniere").visible)
        verify(findChild(contenu, "_Indicateurs").visible)
        compare([findChild(contenu, "_AFaire").visible, findChild(contenu, "_Retards").visible,
                 findChild(contenu, "_Encaissements").visible], data.sections)
    }

    function test_lignes() {
        const contenu = creer(synthese({}), "SECRETAIRE")
        const retard = findChild(contenu, "ligneRetard")
        compare(retard.titre, "Awa Diallo")
        compare(retard.sousTitre, "CM1 · 07 00 00 01")
        compare(retard.montant, "45\u202F000 F CFA")
        compare(retard.cible, "/eleves/e1")
        const paiement = findChild(contenu, "lignePaiement")
        compare(paiement.titre, "Ali Ba")
        verify(paiement.sousTitre.endsWith(" · R-0001"), paiement.sousTitre)
        compare(paiement.montant, "25\u202F000 F CFA")
        verify(findChild(paiement, "rouvrirRecu").visible)
        compare(findChild(contenu, "ligneAFaire").titre, "Relancer 5 élèves en retard")
    }

    function test_boutons_data() {
        const guidance = (path, label) => ({ guidance: { code: "X", message: "Message.", cta_path: path, cta_label: label } })
        return [
            { tag: "both, secretary", changements: guidance("/retards", "Voir les retards"), role: "SECRETAIRE",
              cta: true, rapports: true },
            { tag: "path only", changements: guidance("/retards", null), role: "ADMIN", cta: false, rapports: true },
            { tag: "label only", changements: guidance(null, "Voir"), role: "ADMIN", cta: false, rapports: true },
            { tag: "manager", changements: guidance("/classes", "Définir les barèmes"), role: "GERANT",
              cta: true, rapports: false },
            { tag: "manager without a call to action", changements: guidance(null, null), role: "GERANT",
              cta: false, rapports: false }
        ]
    }

    function test_boutons(data) {
        const contenu = creer(synthese(data.changements), data.role)
        const cta = findChild(contenu, "boutonCta")
        compare(cta.visible, data.cta)
        if (data.cta)
            compare(cta.text, data.changements.guidance.cta_label)
        compare(findChild(contenu, "boutonRapports").visible, data.rapports)
        compare(findChild(contenu, "boutonsBanniere").visible, data.cta || data.rapports)
        compare(findChild(contenu, "annee").text, "Année 2026-2027")
        compare(findChild(contenu, "message").text, "Message.")
    }

    // Tab goes through every control of the screen in reading order; Enter opens a row.
    function test_clavier() {
        const contenu = creer(synthese({}), "SECRETAIRE")
        const fenetre = contenu.Window.window
        findChild(contenu, "boutonCta").forceActiveFocus()
        const vus = []
        for (let i = 0; i < 9; ++i) {
            const item = fenetre.activeFocusItem
            verify(item, "focus after " + vus.join(", "))
            vus.push(item.objectName === "tuileKpi" ? item.libelle : item.objectName)
            keyClick(Qt.Key_Tab)
        }
        // Only the tiles that open something take the focus; after the last control, the first again.
        compare(vus, ["boutonCta", "boutonRapports", "ligneAFaire", "Inscriptions dues", "Élèves en retard",
                      "voirTous", "ligneRetard", "rouvrirRecu", "boutonCta"])

        const ligne = findChild(contenu, "ligneRetard")
        ligne.forceActiveFocus()
        const spy = createTemporaryObject(spyComp, cas, { target: ligne, signalName: "clicked" })
        keyClick(Qt.Key_Return)
        compare(spy.count, 1)
    }

    Component {
        id: spyComp

        SignalSpy {}
    }
}
