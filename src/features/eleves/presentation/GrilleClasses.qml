import QtQuick
import Velaro

// The hub's loaded classes: the cards sorted and filtered by the query, as many per row as fit
// (at most 300 wide, 168 high), or the empty state ("Pas encore de classe" with a way to the
// classes screen, or "Aucune classe pour ces filtres" with "Réinitialiser").
Item {
    id: contenu

    // Classe values, as loaded.
    required property var donnees
    // The HubClasses showing this grid (voitFinance, devise, ouvrirClasse).
    property var contexte: null

    readonly property ElevesQueryProvider requete: Etat.elevesQueryProvider
    // Read again whenever the query's sort or filters change (the values are used, so that the
    // binding depends on them).
    readonly property var cartes: {
        const cle = [requete.tri, requete.filtrePleines, requete.filtreRetardsSeuls]
        return cle.length > 0 ? requete.classesHub(donnees) : []
    }
    readonly property bool aucuneClasse: donnees.length === 0
    readonly property int colonnes: Math.max(1, Math.ceil((width + 16) / (300 + 16)))
    // Whole pixels: a fraction too many would wrap the last card of a row.
    readonly property real largeurCarte: Math.floor(Math.min(300, (width - (colonnes - 1) * 16) / colonnes))

    implicitHeight: cartes.length === 0 ? vide.implicitHeight : grille.implicitHeight

    EmptyState {
        id: vide

        objectName: "videHub"
        width: parent.width
        visible: contenu.cartes.length === 0
        icone: contenu.aucuneClasse ? "school" : "filter_alt_off"
        titre: contenu.aucuneClasse ? "Pas encore de classe" : "Aucune classe pour ces filtres"
        message: contenu.aucuneClasse
                 ? "Créez d’abord une classe et ses frais (menu Tarifs), puis inscrivez les élèves."
                 : "Modifiez le tri ou désactivez les filtres."
        libelleAction: contenu.aucuneClasse ? "Configurer les classes" : "Réinitialiser"
        action: contenu.aucuneClasse ? (() => AppRouter.go("/classes")) : (() => Etat.listeEleves.reinitialiserFiltres())
    }

    Flow {
        id: grille

        objectName: "grilleClasses"
        width: parent.width
        spacing: 16
        visible: contenu.cartes.length > 0

        Repeater {
            // Each card's values come with the model: a delegate reads nothing outside itself.
            model: contenu.cartes.map(c => ({
                classe: c,
                largeur: contenu.largeurCarte,
                voitFinance: contenu.contexte ? contenu.contexte.voitFinance : false,
                devise: contenu.contexte ? contenu.contexte.devise : "",
                ouvrir: () => {
                    if (contenu.contexte)
                        contenu.contexte.ouvrirClasse(c.id)
                }
            }))

            ClasseHubCard {
                required property var modelData

                objectName: "carteClasse"
                width: modelData.largeur
                height: 168
                classe: modelData.classe
                voitFinance: modelData.voitFinance
                devise: modelData.devise
                onOuvrir: {
                    const ouvrirCarte = modelData.ouvrir
                    ouvrirCarte()
                }
            }
        }
    }
}
