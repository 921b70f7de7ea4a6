import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro

// Pictures of the collection dialog (with a preview and change to give back) and of its
// confirmation, light and dark, at 1400×900, 1100×800 and 800×900. Not part of the test suite: run by
// scripts/captures.sh, which writes the PNGs into the current folder.
TestCase {
    id: cas

    name: "CapturesEncaissement"
    when: windowShown

    Component {
        id: fenetreComp

        Window {
            visible: true
            color: Theme.couleurs.background
            Material.theme: Theme.sombre ? Material.Dark : Material.Light
        }
    }

    Component {
        id: dialogueComp

        PaiementDialog {}
    }

    function detail() {
        const echeance = (id, type, libelle, montant, reste, etat) => ({
            echeance_id: id, ordre: 1, type: type, libelle: libelle, montant: montant,
            montant_paye: montant - reste, reste: reste, date_limite: "2026-01-31", etat: etat })
        return Etat.encaissement.lireDetail(JSON.stringify({
            eleve: { id: "el1", nom: "Traoré", prenom: "Djeneba", parent_nom: "Traoré", parent_telephone: "70000000" },
            inscription: { id: "i1", eleve_id: "el1", classe_id: "c1", annee_id: "a1",
                           date_inscription: "2025-09-01", statut: "ACTIVE" },
            total_du: 185000, total_paye: 60000, reste_a_payer: 125000, trop_percu: 0, classe_nom: "CM2 A",
            echeancier: [echeance("e1", "INSCRIPTION", "Frais d’inscription", 25000, 25000, "ECHUE"),
                         echeance("e2", "SCOLARITE", "Scolarité — 1er trimestre", 60000, 40000, "ECHUE"),
                         echeance("e3", "SCOLARITE", "Scolarité — 2e trimestre", 60000, 60000, "A_VENIR")],
            lignes: [{ ligne_id: "l1", libelle: "Inscription", reste: 25000 },
                     { ligne_id: "l2", libelle: "Scolarité", reste: 100000 }]
        }))
    }

    function ouvrir(largeur, hauteur, sombre) {
        ThemeController.definir(sombre ? ThemeController.Sombre : ThemeController.Clair)
        const fenetre = createTemporaryObject(fenetreComp, cas, { width: largeur, height: hauteur })
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        const modele = Etat.encaissement.creer(detail(), "XOF")
        const dialogue = createTemporaryObject(dialogueComp, fenetre.contentItem, { modele: modele })
        dialogue.open()
        tryVerify(() => dialogue.opened)
        const champ = findChild(dialogue.contentItem, "champMontant")
        for (const c of "50000")
            keyClick(c)
        // Typed, as the cashier does: the field groups the figures as they come.
        findChild(dialogue.contentItem, "champRemis").champ.forceActiveFocus()
        for (const c of "60000")
            keyClick(c)
        champ.champ.forceActiveFocus()
        modele.montrerApercu(JSON.stringify({
            imputations: [{ echeance_id: "e1", echeance_libelle: "Frais d’inscription", montant_impute: 25000 },
                          { echeance_id: "e2", echeance_libelle: "Scolarité — 1er trimestre", montant_impute: 25000 }],
            reste_a_payer: 75000, trop_percu: 0 }))
        tryVerify(() => findChild(dialogue.contentItem, "apercu").visible)
        return { fenetre: fenetre, dialogue: dialogue, champ: champ }
    }

    function enregistrer(fenetre, nom) {
        wait(250) // let the open transitions and the theme's colour animation end before the picture
        const image = grabImage(fenetre.contentItem)
        image.save(nom)
    }

    function test_captures_data() {
        return [
            { tag: "1400x900", largeur: 1400, hauteur: 900, sombre: false },
            { tag: "1400x900-sombre", largeur: 1400, hauteur: 900, sombre: true },
            { tag: "1100x800", largeur: 1100, hauteur: 800, sombre: false },
            { tag: "1100x800-sombre", largeur: 1100, hauteur: 800, sombre: true },
            { tag: "800x900", largeur: 800, hauteur: 900, sombre: false },
            { tag: "800x900-sombre", largeur: 800, hauteur: 900, sombre: true }
        ]
    }

    function test_captures(donnees) {
        const o = ouvrir(donnees.largeur, donnees.hauteur, donnees.sombre)
        enregistrer(o.fenetre, "paiement-" + donnees.tag + ".png")
        o.champ.champ.forceActiveFocus()
        keyClick(Qt.Key_Return)
        const confirmation = findChild(o.dialogue, "confirmationPaiement")
        tryVerify(() => confirmation.opened)
        enregistrer(o.fenetre, "confirmation-" + donnees.tag + ".png")
        confirmation.close()
        o.dialogue.close()
        tryVerify(() => !o.dialogue.visible)
    }
}
