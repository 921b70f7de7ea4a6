import QtQuick
import QtQuick.Controls.Material
import Velaro

// The list's body under the search field, through AsyncView (skeleton, error panel with retry):
// the page of students of the query (PageEleves).
Item {
    id: liste

    property AsyncHolder holder: Etat.elevesProvider
    property bool voitFinance: false
    // Whether the empty state may offer "Inscrire un élève".
    property bool peutInscrire: false
    property string devise: ""
    property var couleurs: Theme.couleursPour(Material.theme)

    signal ouvrirEleve(string id)
    // valeur: "voir", "modifier", "encaisser", "sortir" or "supprimer"; eleve: the EleveListItem.
    signal action(string valeur, var eleve)
    signal inscrire()

    implicitHeight: vueEleves.implicitHeight

    AsyncView {
        id: vueEleves

        objectName: "vueEleves"
        width: parent.width
        height: implicitHeight
        holder: liste.holder
        vue: Component {
            PageEleves {}
        }
    }

    // The page reads the rights, the currency and the actions from this list.
    Binding {
        target: vueEleves.element
        property: "contexte"
        value: liste
        when: vueEleves.element !== null
    }
}
