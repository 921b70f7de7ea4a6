import QtQuick
import QtQuick.Controls
import QtTest
import Velaro
import VelaroTests

// The student form driven through a fake of its operations that answers from the event loop:
// the full-class question and its forced retry, the required checks, edit mode, no class at all.
Item {
    id: racine

    width: 1000
    height: 900

    QtObject {
        id: faux

        property var classes: [
            { id: "c1", nom: "CM1", effectif: 30, capacite: 30, fraisInscriptionOk: true },
            { id: "c2", nom: "CM2", effectif: 12, capacite: null, fraisInscriptionOk: false }
        ]
        // Calls received: { op, id, valeurs }.
        property var appels: []
        // Answers to give, in order: { erreur } or { valeur }; none left: the call waits.
        property var reponses: []

        function repondre(rappel: var) {
            const r = reponses.shift()
            if (r === undefined)
                return
            Qt.callLater(() => r.erreur ? rappel(r.erreur) : rappel(null, r.valeur))
        }
        function listerClasses(rappel: var) {
            const liste = classes
            Qt.callLater(() => rappel(null, liste))
        }
        function creer(valeurs: var, rappel: var) {
            appels.push({ op: "creer", valeurs: valeurs })
            repondre(rappel)
        }
        function modifier(id: string, valeurs: var, rappel: var) {
            appels.push({ op: "modifier", id: id, valeurs: valeurs })
            repondre(rappel)
        }
    }

    // The fake's answers reach the form's model as records and ApiErrors.
    OperationsElevesScript {
        id: operationsFaux

        script: faux
    }

    Component {
        id: fabrique

        EleveFormDialog {
            operations: operationsFaux
        }
    }

    readonly property var classePleine: ({
            apiError: true,
            code: "CLASSE_PLEINE",
            message: "La classe «\u202FCM1\u202F» est pleine (31 / 30). Confirmez pour ajouter en excédent.",
            details: { effectif: 31, capacite: 30, classe_id: "c1" }
        })

    TestCase {
        name: "EleveForm"
        when: windowShown

        property var resultats: []

        function init() {
            faux.appels = []
            faux.reponses = []
            resultats = []
        }

        function ouvrir(eleve: var): var {
            const d = createTemporaryObject(fabrique, racine, { eleve: eleve })
            d.termine.connect(r => resultats.push(r))
            d.open()
            tryCompare(d, "opened", true)
            if (!d.modele.edition)
                tryCompare(d.modele, "chargementClasses", false)
            return d
        }

        function champ(d: var, nom: string): var {
            const c = findChild(d, nom)
            verify(c, nom)
            return c
        }

        function remplir(d: var) {
            champ(d, "champPrenom").text = "Awa"
            champ(d, "champNom").text = "KEITA"
            champ(d, "champParentNom").text = "Moussa Keita"
            champ(d, "champTelephone").text = "70 12 34 56"
            d.modele.classeId = "c1"
        }

        function taper(texte: string) {
            for (const c of texte)
                keyClick(c === " " ? Qt.Key_Space : c)
        }

        function soumettreParEntree(d: var) {
            champ(d, "champTelephone").saisie.forceActiveFocus()
            keyClick(Qt.Key_Return)
        }

        function test_classePleineAcceptee() {
            const d = ouvrir(null)
            remplir(d)
            faux.reponses = [{ erreur: racine.classePleine }, { valeur: { eleve: { id: "n1" } } }]
            soumettreParEntree(d)

            const question = findChild(d, "questionExcedent")
            tryCompare(question, "opened", true)
            compare(question.contentItem.text,
                    "Effectif actuel\u202F: 31 / 30.\n\nVoulez-vous quand même inscrire cet élève en excédent\u202F?")
            compare(d.modele.soumission, false)
            mouseClick(findChild(question.footer, "accepterExcedent"))

            tryCompare(resultats, "length", 1)
            compare(faux.appels.length, 2)
            compare(faux.appels[0].valeurs.forcerCapacite, false)
            compare(faux.appels[1].valeurs.forcerCapacite, true)
            // The retry is the same creation.
            verify(faux.appels[0].valeurs.id.length === 36)
            compare(faux.appels[1].valeurs.id, faux.appels[0].valeurs.id)
            compare(faux.appels[1].valeurs.classeId, "c1")
            compare(faux.appels[1].valeurs.modeAcces, "NORMAL")
            compare(resultats[0].detail.eleve.id, "n1")
            compare(resultats[0].encaisserEnsuite, true)
        }

        function test_classePleineRefusee() {
            const d = ouvrir(null)
            remplir(d)
            faux.reponses = [{ erreur: racine.classePleine }]
            mouseClick(findChild(d.footer, "boutonSoumettre"))
            const question = findChild(d, "questionExcedent")
            tryCompare(question, "opened", true)
            mouseClick(findChild(question.footer, "refuserExcedent"))

            tryCompare(d.modele, "texteErreur", "Inscription annulée\u202F: classe pleine.")
            compare(champ(d, "texteErreur").visible, true)
            compare(d.opened, true)
            compare(faux.appels.length, 1)
            compare(resultats.length, 0)
        }

        // Forced and still refused: the server's message, no second question. Without figures in
        // the details, the question shows the server's message.
        function test_classePleineSansDetailsPuisRefusForcee() {
            const d = ouvrir(null)
            remplir(d)
            const sansDetails = { apiError: true, code: "CLASSE_PLEINE", message: "Classe pleine.", details: {} }
            faux.reponses = [{ erreur: sansDetails }, { erreur: racine.classePleine }]
            soumettreParEntree(d)
            const question = findChild(d, "questionExcedent")
            tryCompare(question, "opened", true)
            compare(question.message, "Classe pleine.")
            mouseClick(findChild(question.footer, "accepterExcedent"))

            tryCompare(d.modele, "texteErreur", racine.classePleine.message)
            compare(faux.appels.length, 2)
            compare(question.opened, false)
            compare(d.modele.soumission, false)
        }

        function test_champsRequis() {
            const d = ouvrir(null)
            champ(d, "champPrenom").text = "   "
            champ(d, "champNom").text = "KEITA"
            soumettreParEntree(d)
            compare(faux.appels.length, 0)
            compare(champ(d, "champPrenom").erreur, "Requis")
            compare(champ(d, "champNom").erreur, "")
            compare(champ(d, "champParentNom").erreur, "Requis")
            compare(champ(d, "choixClasse").erreur, "Choisissez une classe")
            compare(d.opened, true)
        }

        function test_saisieEnCapitales() {
            const d = ouvrir(null)
            champ(d, "champPrenom").saisie.forceActiveFocus()
            taper("awa marie")
            compare(champ(d, "champPrenom").text, "Awa Marie")
            keyClick(Qt.Key_Tab)
            verify(champ(d, "champNom").saisie.activeFocus)
            taper("keita")
            compare(champ(d, "champNom").text, "KEITA")
        }

        function test_modeEdition() {
            const d = ouvrir({ id: "e1", prenom: "Awa", nom: "KEITA", sexe: "F", parentNom: "Moussa Keita",
                               parentTelephone: "70 12 34 56", parentLien: "" })
            compare(champ(d, "choixClasse").visible, false)
            compare(champ(d, "choixModeAcces").visible, false)
            compare(champ(d, "caseEncaisser").visible, false)
            compare(findChild(d.footer, "boutonSoumettre").text, "Enregistrer")

            faux.reponses = [{ valeur: { id: "e1" } }]
            champ(d, "choixSexe").choisi("")
            champ(d, "champNom").text = " KONÉ "
            soumettreParEntree(d)
            tryCompare(resultats, "length", 1)
            compare(resultats[0], true)
            compare(faux.appels[0].op, "modifier")
            compare(faux.appels[0].id, "e1")
            compare(faux.appels[0].valeurs.nom, "KONÉ")
            compare(faux.appels[0].valeurs.sexe, "")
            compare(faux.appels[0].valeurs.classeId, undefined)
        }

        function test_libelleDuBouton() {
            const d = ouvrir(null)
            const bouton = findChild(d.footer, "boutonSoumettre")
            compare(bouton.text, "Inscrire et encaisser")
            champ(d, "caseEncaisser").forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(d.modele.encaisserEnsuite, false)
            compare(bouton.text, "Inscrire")
            // The label sits beside the box, whole, and a click on it toggles the box.
            const caseE = champ(d, "caseEncaisser")
            const libelle = champ(d, "libelleEncaisser")
            verify(libelle.mapToItem(d.contentItem, 0, 0).x >= caseE.mapToItem(d.contentItem, 0, 0).x + caseE.width)
            verify(!libelle.truncated && libelle.lineCount >= 1)
            // At the bottom of the form: scrolled into view first.
            const vue = champ(d, "defilementFormulaire")
            vue.contentItem.contentY = Math.max(0, vue.contentItem.contentHeight - vue.height)
            tryVerify(() => libelle.mapToItem(null, 0, libelle.height).y <= d.footer.mapToItem(null, 0, 0).y)
            mouseClick(libelle)
            compare(d.modele.encaisserEnsuite, true)
            compare(caseE.checked, true)
            compare(champ(d, "conseil").text,
                    "Conseil\u202F: 1 classe(s) sans frais d’inscription. Configurez-les avant d’inscrire si possible.")
        }

        function test_aucuneClasse() {
            const avant = faux.classes
            faux.classes = []
            const d = ouvrir(null)
            faux.classes = avant
            compare(champ(d, "boiteSansClasse").visible, true)
            compare(findChild(d.footer, "boutonSoumettre").enabled, false)
            compare(champ(d, "caseEncaisser").enabled, false)
            remplir(d)
            soumettreParEntree(d)
            compare(faux.appels.length, 0)
        }

        // The entry the screens call, on the application's own operations: offline with no store,
        // the classes cannot be read; Escape answers null.
        function test_ouvrirParLeSingleton() {
            let fin = []
            FormulaireEleve.ouvrir(racine, null, r => fin.push(r))
            let d = null
            tryVerify(() => {
                d = findChild(racine, "eleveFormDialog")
                return d !== null && d.opened && !d.modele.chargementClasses
            })
            compare(d.modele.texteErreur, "Hors ligne\u202F: synchronisez d’abord sur ce poste.")
            compare(champ(d, "boiteSansClasse").visible, true)
            keyClick(Qt.Key_Escape)
            tryCompare(fin, "length", 1)
            compare(fin[0], null)
        }

        // Escape cancels, but not while the request runs.
        function test_echapPendantEtApresEnvoi() {
            const d = ouvrir(null)
            remplir(d)
            soumettreParEntree(d) // no answer queued: the call waits
            compare(d.modele.soumission, true)
            keyClick(Qt.Key_Escape)
            compare(d.opened, true)
            compare(faux.appels.length, 1)

            const d2 = ouvrir(null)
            keyClick(Qt.Key_Escape)
            tryCompare(d2, "opened", false)
            tryCompare(resultats, "length", 1)
            verify(!resultats[0])
        }
    }
}
