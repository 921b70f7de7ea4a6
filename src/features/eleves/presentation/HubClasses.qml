import QtQuick
import QtQuick.Controls.Material
import Velaro

// The hub's body under the search field: the sort and filter chips ("Retards" and "Avec retards"
// only for the roles that see money), then the class cards sorted and filtered by the query, or
// the empty states. `ouvrirClasse(id)` when a card is chosen.
Column {
    id: hub

    property AsyncHolder holder: Etat.classesProvider
    property bool voitFinance: false
    property string devise: ""
    property var couleurs: Theme.couleursPour(Material.theme)
    readonly property ElevesQueryProvider requete: Etat.elevesQueryProvider

    signal ouvrirClasse(string id)

    spacing: 16

    Flow {
        id: barre

        objectName: "barreHub"
        width: parent.width
        spacing: 8

        Texte {
            height: 32
            verticalAlignment: Text.AlignVCenter
            role: RoleTexte.LabelLarge
            couleurs: hub.couleurs
            text: "Trier"
        }
        PuceChoix {
            objectName: "triNom"
            text: "Nom"
            selectionnee: Etat.listeEleves.tri === "nom"
            onClicked: Etat.listeEleves.trier("nom")
        }
        PuceChoix {
            objectName: "triEffectif"
            text: "Effectif"
            selectionnee: Etat.listeEleves.tri === "effectif"
            onClicked: Etat.listeEleves.trier("effectif")
        }
        PuceChoix {
            objectName: "triRetards"
            visible: hub.voitFinance
            text: "Retards"
            selectionnee: Etat.listeEleves.tri === "retards"
            onClicked: Etat.listeEleves.trier("retards")
        }
        Item { width: 16; height: 32 }
        Texte {
            height: 32
            verticalAlignment: Text.AlignVCenter
            role: RoleTexte.LabelLarge
            couleurs: hub.couleurs
            text: "Filtres"
        }
        PuceChoix {
            objectName: "filtreRetards"
            visible: hub.voitFinance
            text: "Avec retards"
            selectionnee: hub.requete.filtreRetardsSeuls
            onClicked: hub.requete.setFiltreRetardsSeuls(!hub.requete.filtreRetardsSeuls)
        }
        PuceChoix {
            objectName: "filtrePleines"
            text: "Classes pleines"
            selectionnee: hub.requete.filtrePleines
            onClicked: hub.requete.setFiltrePleines(!hub.requete.filtrePleines)
        }
    }

    AsyncView {
        id: vueClasses

        objectName: "vueClasses"
        width: parent.width
        height: implicitHeight
        holder: hub.holder
        vue: Component {
            GrilleClasses {}
        }
    }

    // The grid reads the rights, the currency and the card action from this hub.
    Binding {
        target: vueClasses.element
        property: "contexte"
        value: hub
        when: vueClasses.element !== null
    }
}
