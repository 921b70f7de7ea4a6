import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// The collection dialog at the keyboard: the amount field has the focus, Enter opens the
// confirmation with its texts, "Modifier" goes back with nothing sent, Enter on "Confirmer"
// collects. The test container has no store and no network: the collection ends in "Hors ligne."
TestCase {
    id: cas

    name: "PaiementDialog"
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

    FabriqueQml {
        id: fabrique
    }

    Component {
        id: dialogueComp

        PaiementDialog {}
    }

    function detail() {
        const echeance = (type, reste, etat) => ({ echeance_id: type + etat, ordre: 1, type: type, libelle: type,
                                                   montant: reste, montant_paye: 0, reste: reste,
                                                   date_limite: "2026-01-31", etat: etat })
        return Etat.encaissement.lireDetail(JSON.stringify({
            eleve: { id: "el1", nom: "Diallo", prenom: "Awa", parent_nom: "Diallo", parent_telephone: "70000000" },
            inscription: { id: "i1", eleve_id: "el1", classe_id: "c1", annee_id: "a1",
                           date_inscription: "2025-09-01", statut: "ACTIVE" },
            total_du: 50000, total_paye: 0, reste_a_payer: 50000, trop_percu: 0, classe_nom: "CM2 A",
            echeancier: [echeance("INSCRIPTION", 15000, "A_VENIR"), echeance("SCOLARITE", 35000, "ECHUE")],
            lignes: [{ ligne_id: "l1", libelle: "Scolarité", reste: 35000 }]
        }))
    }

    function ouvrir(modeleRetenu, hauteur) {
        const fenetre = createTemporaryObject(fenetreComp, cas, hauteur ? { height: hauteur } : {})
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        const modele = modeleRetenu ? fabrique.modeleEncaissementRetenu(detail())
                                    : Etat.encaissement.creer(detail(), "XOF")
        verify(modele)
        const dialogue = createTemporaryObject(dialogueComp, fenetre.contentItem, { modele: modele })
        dialogue.open()
        tryVerify(() => dialogue.opened)
        return dialogue
    }

    function taper(texte) {
        for (const c of texte)
            keyClick(c)
    }

    function test_clavier_et_confirmation() {
        const dialogue = ouvrir()
        const champ = findChild(dialogue.contentItem, "champMontant")
        tryVerify(() => champ.champ.activeFocus)
        compare(findChild(dialogue.contentItem, "sousTitrePaiement").text, "Awa Diallo · CM2 A")
        compare(findChild(dialogue.contentItem, "banniereCompte").message, "Reste à payer\u202F: 50\u202F000 F CFA")
        verify(findChild(dialogue.contentItem, "choixLigne").visible)

        taper("25000")
        compare(champ.texte, "25\u202F000")
        // Offline the preview has no allocation: the panel says so instead of a settled account.
        tryVerify(() => findChild(dialogue.contentItem, "apercuDiffere").visible)
        verify(!findChild(dialogue.contentItem, "resteApres").visible)
        const remis = findChild(dialogue.contentItem, "champRemis")
        remis.texte = "30000"
        compare(findChild(dialogue.contentItem, "banniereMonnaie").message, "Monnaie à rendre\u202F: 5\u202F000 F CFA")
        champ.champ.forceActiveFocus()

        // Enter: the confirmation, "Confirmer" focused.
        keyClick(Qt.Key_Return)
        const confirmation = findChild(dialogue, "confirmationPaiement")
        tryVerify(() => confirmation.opened)
        compare(findChild(confirmation.contentItem, "montantConfirme").text, "25\u202F000 F CFA")
        compare(findChild(confirmation.contentItem, "lettresConfirmees").text, "vingt-cinq mille F CFA")
        compare(findChild(confirmation.contentItem, "monnaieConfirmee").message, "Monnaie à rendre\u202F: 5\u202F000 F CFA")
        const confirmer = findChild(confirmation.contentItem, "boutonConfirmer")
        tryVerify(() => confirmer.activeFocus)

        // "Modifier": back to the dialog as it was, nothing sent.
        mouseClick(findChild(confirmation.contentItem, "boutonModifier"))
        tryVerify(() => !confirmation.visible)
        compare(champ.texte, "25\u202F000")
        compare(dialogue.modele.encaissement, false)
        compare(findChild(dialogue.contentItem, "erreurPaiement").visible, false)

        // Enter, Enter: collected, here refused for want of a store; the dialog stays with its input.
        tryVerify(() => champ.champ.activeFocus)
        keyClick(Qt.Key_Return)
        tryVerify(() => confirmation.opened)
        tryVerify(() => confirmer.activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(findChild(dialogue.contentItem, "erreurPaiement"), "message", "Hors ligne.")
        verify(dialogue.opened)
        compare(champ.texte, "25\u202F000")
    }

    // A short window and a long preview: the title and the actions stay in view, the middle scrolls;
    // an amount above what remains is said before the confirmation.
    function test_actions_visibles_et_depassement() {
        const dialogue = ouvrir(false, 560)
        const champ = findChild(dialogue.contentItem, "champMontant")
        tryVerify(() => champ.champ.activeFocus)
        taper("60000")
        compare(findChild(dialogue.contentItem, "banniereDepassement").message,
                "Ce montant dépasse le reste à payer (50\u202F000 F CFA)\u202F: 10\u202F000 F CFA seront gardés au compte de l’élève en trop-perçu.")
        const lignes = []
        for (let i = 0; i < 8; ++i)
            lignes.push({ echeance_id: "e" + i, echeance_libelle: "Tranche " + (i + 1), montant_impute: 5000 })
        dialogue.modele.montrerApercu(JSON.stringify({ imputations: lignes, reste_a_payer: 0, trop_percu: 10000 }))
        tryVerify(() => findChild(dialogue.contentItem, "apercu").visible)
        const fenetre = dialogue.parent
        verify(dialogue.height <= fenetre.height)
        verify(findChild(dialogue.contentItem, "defilementPaiement").contentHeight
               > findChild(dialogue.contentItem, "defilementPaiement").height)
        for (const nom of ["boutonEncaisser", "boutonAnnuler", "sousTitrePaiement"]) {
            const item = findChild(dialogue.contentItem, nom)
            const haut = item.mapToItem(fenetre, 0, 0).y
            verify(haut >= 0 && haut + item.height <= fenetre.height, nom)
        }
        keyClick(Qt.Key_Return)
        const confirmation = findChild(dialogue, "confirmationPaiement")
        tryVerify(() => confirmation.opened)
        verify(findChild(confirmation.contentItem, "depassementConfirme").visible)
    }

    function test_montant_vide_refuse_et_echap_ferme() {
        const dialogue = ouvrir()
        const champ = findChild(dialogue.contentItem, "champMontant")
        tryVerify(() => champ.champ.activeFocus)
        keyClick(Qt.Key_Return)
        compare(findChild(dialogue.contentItem, "erreurPaiement").message, "Le montant doit être supérieur à 0.")
        verify(!findChild(dialogue, "confirmationPaiement").visible)
        let fin = "aucun"
        dialogue.termine.connect(r => fin = r)
        keyClick(Qt.Key_Escape)
        tryCompare(dialogue, "visible", false)
        tryVerify(() => fin === null)
    }

    // While the collection is being sent: Escape, a click outside, "Annuler" and Enter do nothing,
    // and the answer that arrives closes the dialog with its result.
    function test_retenu_pendant_encaissement() {
        const dialogue = ouvrir(true)
        const champ = findChild(dialogue.contentItem, "champMontant")
        tryVerify(() => champ.champ.activeFocus)
        let fin = "aucun"
        dialogue.termine.connect(r => fin = r)
        const envoyes = fabrique.encaissementsRecus
        taper("15000")
        keyClick(Qt.Key_Return)
        const confirmation = findChild(dialogue, "confirmationPaiement")
        tryVerify(() => confirmation.opened)
        keyClick(Qt.Key_Return)
        tryVerify(() => dialogue.modele.encaissement)
        tryVerify(() => !confirmation.visible)
        compare(fabrique.encaissementsRecus, envoyes + 1)

        keyClick(Qt.Key_Escape)
        mouseClick(dialogue.parent, 4, 4)
        verify(!findChild(dialogue.contentItem, "boutonAnnuler").enabled)
        champ.champ.forceActiveFocus()
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Return)
        verify(dialogue.opened)
        verify(!confirmation.visible)
        compare(fabrique.encaissementsRecus, envoyes + 1)

        fabrique.repondreEncaissement(JSON.stringify({
            paiement: { id: "p1", inscription_id: "i1", numero_recu: "REC-000007", montant: 15000,
                        mode: "ESPECES", date_paiement: "2026-03-10", statut: "VALIDE" },
            imputations: [], reste_a_payer: 35000, trop_percu: 0, recu_url: "/paiements/p1/recu" }))
        tryCompare(dialogue, "visible", false)
        tryVerify(() => fin !== "aucun" && fin !== null)
        compare(fin.paiement.numeroRecu, "REC-000007")
    }
}
