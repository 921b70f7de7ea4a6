import QtQuick
import QtQuick.Window
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// Pictures of the student form (not a test of the suite): run by scripts/captures.sh,
// which starts it in the folder where the PNGs go. The form gets demo-like classes from a fake
// of its operations; the second picture shows the full-class question.
Item {
    id: racine

    QtObject {
        id: faux

        property var classes: [
            { id: "c1", nom: "CP1", effectif: 28, capacite: 35, fraisInscriptionOk: true },
            { id: "c2", nom: "CM1", effectif: 30, capacite: 30, fraisInscriptionOk: true },
            { id: "c3", nom: "6e A", effectif: 41, capacite: null, fraisInscriptionOk: false }
        ]

        function listerClasses(rappel: var) {
            const liste = classes
            Qt.callLater(() => rappel(null, liste))
        }
        function creer(valeurs: var, rappel: var) {
            Qt.callLater(() => rappel({
                apiError: true,
                code: "CLASSE_PLEINE",
                message: "La classe « CM1 » est pleine (30 / 30). Confirmez pour ajouter en excédent.",
                details: { effectif: 30, capacite: 30 }
            }))
        }
        function modifier(id: string, valeurs: var, rappel: var) {
        }
    }

    Component {
        id: fabriqueFenetre

        Window {
            visible: true
            color: Theme.couleurs.background
            Material.theme: Theme.sombre ? Material.Dark : Material.Light
        }
    }

    // The fake's answers reach the form's model as records and errors.
    OperationsElevesScript {
        id: operationsFaux

        script: faux
    }

    Component {
        id: fabriqueDialogue

        EleveFormDialog {
            operations: operationsFaux
        }
    }

    TestCase {
        name: "CaptureFormulaire"
        when: windowShown

        function capturer(largeur: int, hauteur: int, sombre: bool) {
            ThemeController.definir(sombre ? ThemeController.Sombre : ThemeController.Clair)
            const fenetre = createTemporaryObject(fabriqueFenetre, racine, { width: largeur, height: hauteur })
            waitForRendering(fenetre.contentItem)
            const d = fabriqueDialogue.createObject(fenetre.contentItem)
            d.open()
            tryCompare(d, "opened", true)
            tryCompare(d.modele, "chargementClasses", false)
            d.modele.prenom = "Awa Marie"
            d.modele.nom = "KEITA"
            d.modele.parentNom = "Moussa Keita"
            d.modele.parentTelephone = "70 12 34 56"
            d.modele.parentLien = "Père"
            d.modele.sexe = "F"
            d.modele.classeId = "c2"
            wait(400) // the opening transition and the theme's colour change
            const suffixe = largeur + "x" + hauteur + (sombre ? "-sombre" : "")
            grabImage(fenetre.contentItem).save("formulaire-creation-" + suffixe + ".png")

            d.modele.soumettre()
            const question = findChild(d, "questionExcedent")
            tryCompare(question, "opened", true)
            wait(400)
            grabImage(fenetre.contentItem).save("formulaire-classe-pleine-" + suffixe + ".png")
            question.close()
            d.destroy()
        }

        function test_captures() {
            capturer(1400, 900, false)
            capturer(1100, 800, false)
            capturer(800, 900, false)
            capturer(1400, 900, true)
            capturer(1100, 800, true)
            capturer(800, 900, true)
        }
    }
}
