import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// The arrears screen against a scripted server: its rows and amounts, the class filter, the pager,
// the empty and failed states, and the reminder dialog's texts.
TestCase {
    id: cas

    name: "Retards"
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

        BancRetards {}
    }

    Component {
        id: pageComp

        RetardsPage {
            anchors.fill: parent
        }
    }

    function retard(n, classe, matricule, nom) {
        return { eleve_id: "e" + n, inscription_id: "i" + n, nom: nom ?? ("Élève " + n), classe: classe,
                 reste: 1000 * n + 500, parent_nom: "Parent " + n, parent_tel: "+225 07 00 00 " + n,
                 matricule: matricule }
    }

    // Rows premier..dernier of a list of `total`, as page `page` of 20.
    function page(premier, dernier, total, numero) {
        const items = []
        for (let n = premier; n <= dernier; ++n)
            items.push(retard(n, "CM1", n % 2 ? "M-" + n : null))
        return JSON.stringify({ items: items, total: total, page: numero, page_size: 20 })
    }

    // The window owns the bench, created after its content item: the page goes first on teardown.
    function ouvrir(premiereReponse) {
        const fenetre = createTemporaryObject(fenetreComp, cas)
        verify(fenetre)
        fenetre.requestActivate()
        tryVerify(() => fenetre.active)
        const banc = bancComp.createObject(fenetre)
        banc.repondre(premiereReponse[0], premiereReponse[1])
        const ecran = createTemporaryObject(pageComp, fenetre.contentItem, { controleur: banc.retards })
        verify(ecran)
        tryCompare(banc.retards, "chargement", false)
        return [ecran, banc]
    }

    // The pager sits under 20 rows, below the window's height: scrolled into view before the click.
    function page_(ecran, nom) {
        ecran.contentY = Math.max(0, ecran.contentHeight - ecran.height)
        const bouton = findChild(ecran, nom)
        mouseClick(bouton)
        return bouton
    }

    function lignes(ecran) {
        const out = []
        const pile = [findChild(ecran, "carteRetards")]
        while (pile.length > 0) {
            const item = pile.pop()
            if (item.retard !== undefined && item.rappeler !== undefined)
                out.push(item)
            for (let i = item.children.length - 1; i >= 0; --i)
                pile.push(item.children[i])
        }
        return out
    }

    function test_lignes_et_pagination() {
        const [ecran, banc] = ouvrir([200, page(1, 20, 45, 1)])
        verify(findChild(ecran, "carteRetards").visible)
        const rangs = lignes(ecran)
        compare(rangs.length, 20)
        compare(findChild(rangs[0], "nomRetard").text, "Élève 1")
        compare(findChild(rangs[0], "sousTitreRetard").text, "M-1 · CM1 · Parent 1 · +225 07 00 00 1")
        // No number: no empty part in the subtitle.
        compare(findChild(rangs[1], "sousTitreRetard").text, "CM1 · Parent 2 · +225 07 00 00 2")
        compare(findChild(rangs[1], "resteRetard").texte, MoneyFormat.formatMontant(2500, ecran.devise))
        compare(banc.requete(0), "page=1&page_size=20")

        const precedent = findChild(ecran, "pagePrecedente")
        const suivant = findChild(ecran, "pageSuivante")
        compare(findChild(ecran, "textePagination").text, "45 élève(s) · page 1")
        verify(!precedent.enabled)
        verify(suivant.enabled)

        banc.repondre(200, page(21, 40, 45, 2))
        page_(ecran, "pageSuivante")
        tryCompare(findChild(ecran, "textePagination"), "text", "45 élève(s) · page 2")
        banc.repondre(200, page(41, 45, 45, 3))
        page_(ecran, "pageSuivante")
        tryCompare(findChild(ecran, "textePagination"), "text", "45 élève(s) · page 3")
        tryCompare(banc.retards, "chargement", false)
        compare(lignes(ecran).length, 5)
        verify(!suivant.enabled)
        verify(precedent.enabled)
        compare(banc.requete(2), "page=3&page_size=20")

        banc.repondre(200, page(21, 40, 45, 2))
        page_(ecran, "pagePrecedente")
        tryCompare(findChild(ecran, "textePagination"), "text", "45 élève(s) · page 2")
        compare(banc.requete(3), "page=2&page_size=20")
    }

    function test_filtre_de_classe() {
        const [ecran, banc] = ouvrir([200, page(1, 20, 45, 1)])
        const choix = findChild(ecran, "choixClasse")
        tryCompare(choix, "count", 3)
        compare(choix.currentText, "Toutes")
        const noms = []
        for (let i = 0; i < choix.count; ++i)
            noms.push(choix.textAt(i))
        compare(noms.slice(1).sort(), ["6e A", "CM1"])

        // From page 2, a class chosen reloads page 1 of that class.
        banc.repondre(200, page(21, 40, 45, 2))
        page_(ecran, "pageSuivante")
        tryCompare(banc.retards, "page", 2)
        tryCompare(banc.retards, "chargement", false)
        const indexCm1 = noms.indexOf("CM1")
        banc.repondre(200, page(1, 3, 3, 1))
        choix.currentIndex = indexCm1
        choix.activated(indexCm1)
        tryCompare(banc, "requetes", 3)
        compare(banc.requete(2), "classe_id=c1&page=1&page_size=20")
        tryCompare(findChild(ecran, "textePagination"), "text", "3 élève(s) · page 1")
        compare(banc.retards.classeId, "c1")
        compare(choix.currentText, "CM1")
        verify(!findChild(ecran, "pageSuivante").enabled)
    }

    function test_aucun_retard() {
        const [ecran] = ouvrir([200, JSON.stringify({ items: [], total: 0, page: 1, page_size: 20 })])
        const vide = findChild(ecran, "aucunRetard")
        verify(vide.visible)
        compare(findChild(vide, "titreVide").text, "Aucun retard pour le moment.")
        verify(!findChild(ecran, "carteRetards").visible)
        verify(!findChild(ecran, "paginationRetards").visible)
        verify(!findChild(ecran, "echecRetards").visible)
    }

    function test_echec_puis_reessayer() {
        const refus = JSON.stringify({ code: "ACCES_REFUSE", message: "Accès refusé." })
        const [ecran, banc] = ouvrir([403, refus])
        const echec = findChild(ecran, "echecRetards")
        verify(echec.visible)
        compare(findChild(echec, "messageErreur").text, "Accès refusé.")
        verify(!findChild(ecran, "chargementRetards").visible)
        verify(!findChild(ecran, "aucunRetard").visible)

        banc.repondre(200, page(1, 20, 45, 1))
        mouseClick(findChild(echec, "boutonReessayer"))
        tryCompare(banc, "requetes", 2)
        tryCompare(banc.retards, "chargement", false)
        verify(!echec.visible)
        verify(findChild(ecran, "carteRetards").visible)

        // A later page that fails keeps the rows shown, with its message and "Réessayer" above them.
        banc.repondre(403, refus)
        page_(ecran, "pageSuivante")
        tryCompare(banc, "requetes", 3)
        tryCompare(banc.retards, "chargement", false)
        verify(!echec.visible)
        verify(findChild(ecran, "carteRetards").visible)
        compare(lignes(ecran).length, 20)
        const message = findChild(ecran, "erreurRetards")
        verify(message.visible)
        compare(message.text, "Accès refusé.")
        banc.repondre(200, page(21, 40, 45, 2))
        // From the keyboard (a click here would pair with the pager's as a double click).
        findChild(ecran, "reessayerRetards").forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(banc, "requetes", 4)
        compare(banc.requete(3), "page=2&page_size=20")
        tryCompare(findChild(ecran, "textePagination"), "text", "45 élève(s) · page 2")
        verify(!message.visible)
    }

    function test_dialogue_rappel() {
        const longNom = "Marie-Françoise-Clémentine Ouédraogo-Kouassi-Yao-N’Guessan de la Nouvelle-Côte des Lagunes"
        const [ecran] = ouvrir([200, JSON.stringify({ items: [retard(7, "6e A", "M-7", longNom)], total: 1,
                                                      page: 1, page_size: 20 })])
        const rang = lignes(ecran)[0]
        const dialogue = findChild(rang, "dialogueRappel")
        verify(!dialogue.opened)
        ecran.contentY = 0
        mouseClick(findChild(rang, "boutonRappel"))
        tryCompare(dialogue, "opened", true)

        const objet = findChild(dialogue, "objetRappel").text
        const message = findChild(dialogue, "messageRappel").text
        const sms = findChild(dialogue, "smsRappel").text
        verify(objet.length > 0)
        verify(message.indexOf(longNom) >= 0, message)
        verify(message.indexOf("6e A") >= 0, message)
        verify(message.indexOf(MoneyFormat.formatMontant(7500, ecran.devise)) >= 0, message)
        verify(sms.length > 0 && sms.length <= 160, sms)
        verify(sms.indexOf(MoneyFormat.formatMontant(7500, ecran.devise)) >= 0, sms)
        // Accents and apostrophes cost several messages: the counter says so and a version for one
        // message is offered, then copied as shown.
        const decompte = findChild(dialogue, "decompteSms")
        verify(/^SMS · [2-9] messages/.test(decompte.text), decompte.text)
        const unePartie = findChild(dialogue, "smsUnePartie")
        verify(unePartie.visible)
        unePartie.clicked()
        tryVerify(() => findChild(dialogue, "smsRappel").text !== sms)
        verify(/^SMS · 1 message · \d+\/160 caractères$/.test(decompte.text), decompte.text)
        verify(findChild(dialogue, "smsRappel").text.indexOf("’") < 0)
        // The e-mail version goes to the mail program as one encoded address.
        verify(ecran.controleur.rappel(rang.retard).mailto.startsWith("mailto:?subject="))
        verify(findChild(dialogue, "copierMessage").activeFocus)

        keyClick(Qt.Key_Escape)
        tryCompare(dialogue, "opened", false)
    }
}
