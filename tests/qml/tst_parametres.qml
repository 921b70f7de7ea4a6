import QtQuick
import QtQuick.Controls.Material
import QtTest
import Velaro
import VelaroTests

// The settings screen against a scripted server: a failed load offers "Réessayer" and no form to
// save; once loaded, the form shows the establishment.
TestCase {
    id: cas

    name: "Parametres"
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

        BancParametres {}
    }

    Component {
        id: pageComp

        ParametresPage {
            anchors.fill: parent
        }
    }

    function test_echec_puis_reessayer() {
        const fenetre = createTemporaryObject(fenetreComp, cas)
        verify(fenetre)
        const banc = bancComp.createObject(fenetre)
        banc.repondre(500, JSON.stringify({ message: "Serveur indisponible." }))
        const page = createTemporaryObject(pageComp, fenetre.contentItem, { parametres: banc.parametres })
        verify(page)
        tryCompare(banc.parametres, "chargement", false)
        const erreur = findChild(page, "erreurParametres")
        verify(erreur.visible)
        verify(erreur.message !== "")
        verify(!findChild(page, "formulaireParametres").visible)
        verify(!findChild(page, "boutonEnregistrer").enabled)
        verify(!findChild(page, "boutonLogo").enabled)

        banc.repondre(200, JSON.stringify({ id: "e1", nom: "Lycée Moderne", type: "LYCEE", devise: "XOF",
                                            telephone: "+225 01 02", email: null, adresse: "Rue 12\nAbidjan",
                                            logo_url: null, actif: true }))
        mouseClick(findChild(erreur, "boutonReessayer"))
        tryCompare(banc.parametres, "chargement", false)
        verify(findChild(page, "formulaireParametres").visible)
        verify(!erreur.visible)
        compare(findChild(page, "champNom").text, "Lycée Moderne")
        compare(findChild(page, "choixType").currentText, "Lycée")
        compare(findChild(page, "ligneDevise").text, "Devise\u202F: XOF")
        verify(findChild(page, "boutonEnregistrer").enabled)
        verify(findChild(page, "boutonLogo").enabled)
    }
}
