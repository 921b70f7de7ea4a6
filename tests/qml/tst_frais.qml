import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// The fees screen on fixed lines and fake operations: controls by role, the archived and the
// per-class lines' menus, the load's error and empty states, the creation form's refusals and the
// recurrence dialog's checks (nothing is sent while they refuse).
TestCase {
    id: cas

    name: "Frais"
    when: windowShown

    FabriqueQml {
        id: fabrique
    }

    readonly property string lignesJson: JSON.stringify([
        { id: "l1", annee_id: "a1", libelle: "Conseil d’École", total_echeances: 1, montant_total_indicatif: 1500 },
        { id: "l2", annee_id: "a1", libelle: "Ancienne cotisation", actif: false },
        { id: "l3", annee_id: "a1", libelle: "SCOLARITE", type: "SCOLARITE", differencie_par_classe: true,
          total_echeances: 9 }
    ])

    Component {
        id: fenetreComp

        Window {
            property alias zone: zone

            width: 1100
            height: 800
            visible: true
            Material.theme: Material.Light

            Item {
                id: zone

                anchors.fill: parent
            }
            property alias barre: barre

            BarreMessage {
                id: barre
            }
        }
    }

    Component {
        id: operationsComp

        QtObject {
            property var lignes: []
            property var classes: fabrique.classes(JSON.stringify([
                { id: "c1", annee_id: "a1", nom: "CP" }, { id: "c2", annee_id: "a1", nom: "CE1" }]))
            property bool chargement: false
            property string erreur: ""
            property string aujourdhui: "2026-12-16"
            property string dateLimiteInitiale: "2026-12-01"
            property int chargements: 0
            property var envois: []

            function charger() { chargements += 1 }
            function creerLigne(formulaire, rappel) { envois.push("creer") }
            function modifierLigne(id, libelle, ordre, ordreActuel, rappel, contexte) { envois.push("modifier") }
            function archiverLigne(id, rappel) { envois.push("archiver") }
            function genererRecurrence(modele) { envois.push("generer") }
        }
    }

    Component {
        id: pageComp

        FraisPage {
            anchors.fill: parent
        }
    }

    function ouvrir(gestionnaire: bool, lignes: var): var {
        const fenetre = createTemporaryObject(fenetreComp, cas)
        // Keyboard focus needs the active window.
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        EcouteErreurs.barre = fenetre.barre
        const ops = createTemporaryObject(operationsComp, cas)
        ops.lignes = lignes
        const page = pageComp.createObject(fenetre.zone, { operations: ops, gestionnaire: gestionnaire,
                                                           devise: "XOF" })
        waitForRendering(page)
        return { fenetre: fenetre, ops: ops, page: page }
    }

    function cartes(page: var): var {
        const liste = findChild(page, "listeLignes")
        const out = []
        for (let i = 0; i < liste.count; ++i) {
            liste.currentIndex = i
            out.push(liste.currentItem)
        }
        return out
    }

    function valeurs(carte: var): var {
        return carte.actions.map(a => a.valeur)
    }

    function test_controlesParRole() {
        const lignes = fabrique.lignesFacturation(lignesJson)
        const lecteur = ouvrir(false, lignes)
        compare(lecteur.ops.chargements, 1)
        verify(!findChild(lecteur.page, "boutonNouvelleLigne").visible)
        for (const carte of cartes(lecteur.page))
            verify(!findChild(carte, "boutonMenuLigne").visible)
        lecteur.page.ouvrirCreation()
        compare(lecteur.page.dialogue, null)

        const gerant = ouvrir(true, lignes)
        verify(findChild(gerant.page, "boutonNouvelleLigne").visible)
        const [active, archivee, differenciee] = cartes(gerant.page)
        compare(valeurs(active), ["edit", "recurrence", "archive"])
        compare(valeurs(archivee), ["edit"])
        compare(valeurs(differenciee), ["edit", "archive"])
        verify(findChild(archivee, "titreLigne").font.strikeout)
        verify(findChild(archivee, "puceArchivee").visible)
        verify(!findChild(active, "puceArchivee").visible)
        compare(findChild(active, "sousTitreLigne").text,
                "Tout l’établissement · obligatoire · 1 échéance(s) · 1\u202F500 F CFA")
        compare(findChild(differenciee, "sousTitreLigne").text,
                "Tout l’établissement · différencié par classe · obligatoire · 9 échéance(s)")

        // The menu's actions are checked again: no recurrence for an archived line.
        gerant.page.agir("recurrence", lignes[1])
        compare(gerant.page.dialogue, null)
        gerant.page.agir("recurrence", lignes[2])
        compare(gerant.page.dialogue, null)
    }

    function test_etatsDuChargement() {
        const vide = ouvrir(true, [])
        verify(findChild(vide.page, "videFrais").visible)
        verify(!findChild(vide.page, "erreurFrais").visible)
        vide.ops.erreur = "Impossible de contacter le serveur. Vérifiez votre connexion."
        verify(findChild(vide.page, "erreurFrais").visible)
        verify(!findChild(vide.page, "videFrais").visible)
        vide.ops.chargement = true
        verify(findChild(vide.page, "chargementFrais").visible)
        verify(!findChild(vide.page, "boutonNouvelleLigne").enabled)
    }

    function test_refusDuFormulaire() {
        const g = ouvrir(true, [])
        g.page.ouvrirCreation()
        const dialogue = g.page.dialogue
        verify(dialogue)
        tryCompare(dialogue, "opened", true)
        const form = dialogue.formulaire
        compare(form.dateLimite, "2026-12-01")
        compare(findChild(dialogue, "texteDate").text, "2026-12-01")

        // Enter on an empty label: the message, nothing sent, the dialog open.
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Return)
        compare(form.erreurLibelle, "Indiquez un libellé.")
        compare(findChild(dialogue, "champLibelle").erreur, "Indiquez un libellé.")
        compare(g.ops.envois, [])
        verify(dialogue.opened)

        keyClick(Qt.Key_C)
        keyClick(Qt.Key_A)
        compare(form.libelle, "ca")
        compare(form.erreurLibelle, "")
        form.classesCiblees = true
        verify(findChild(dialogue, "classesConcernees").visible)
        mouseClick(findChild(dialogue, "boutonCreer"))
        compare(form.erreurClasses, "Choisissez au moins une classe.")
        verify(findChild(dialogue, "erreurClasses").visible)
        compare(g.ops.envois, [])

        form.cocher("c2", true)
        compare(form.classesCochees, ["c2"])
        mouseClick(findChild(dialogue, "boutonCreer"))
        compare(g.ops.envois, ["creer"])

        // Escape closes the dialog.
        keyClick(Qt.Key_Escape)
        tryCompare(g.page, "dialogue", null)
    }

    function test_verificationsRecurrence() {
        const lignes = fabrique.lignesFacturation(lignesJson)
        const g = ouvrir(true, lignes)
        g.page.agir("recurrence", lignes[0])
        const dialogue = g.page.dialogue
        verify(dialogue)
        tryCompare(dialogue, "opened", true)
        compare(dialogue.title, "Récurrence — Conseil d’École")
        const modele = dialogue.modele
        compare(modele.jour, "5")
        compare(modele.debut, "2026-09-01")
        compare(modele.fin, "2027-05-31")
        compare(findChild(dialogue, "champMontantMensuel").montant, 7000)

        modele.jour = "29"
        mouseClick(findChild(dialogue, "boutonGenerer"))
        compare(findChild(dialogue, "erreurRecurrence").text, "Jour entre 1 et 28.")
        verify(findChild(dialogue, "erreurRecurrence").visible)
        modele.jour = "28"
        findChild(dialogue, "champMontantMensuel").texte = ""
        mouseClick(findChild(dialogue, "boutonGenerer"))
        compare(modele.erreur, "Montant invalide.")
        compare(g.ops.envois, [])

        findChild(dialogue, "champMontantMensuel").texte = "7 000"
        modele.fin = "2026-08-31"
        mouseClick(findChild(dialogue, "boutonGenerer"))
        compare(modele.erreur, "La fin doit suivre le début.")
        modele.fin = "2027-05-31"
        mouseClick(findChild(dialogue, "boutonGenerer"))
        compare(modele.erreur, "")
        compare(g.ops.envois, ["generer"])
    }
}
