import QtQuick
import QtQuick.Controls.Material
import Velaro

// One page of students: a card holding the rows separated by thin dividers and the pager under
// it; or, with no student, the empty state of the directory, class or search.
Column {
    id: contenu

    // An EleveListResult.
    required property var donnees
    // The ListeEleves showing this page (voitFinance, peutInscrire, devise, ouvrirEleve, action,
    // inscrire).
    property var contexte: null
    property var couleurs: Theme.couleursPour(Material.theme)

    readonly property bool vide: donnees.items.length === 0
    readonly property bool voitFinance: contexte ? contexte.voitFinance : false
    readonly property string devise: contexte ? contexte.devise : ""

    spacing: 12

    EmptyState {
        objectName: "videListe"
        width: parent.width
        visible: contenu.vide
        icone: "groups"
        titre: Etat.listeEleves.titreVide
        message: Etat.listeEleves.messageVide
        libelleAction: contenu.contexte && contenu.contexte.peutInscrire && Etat.listeEleves.videInscrire
                       ? "Inscrire un élève" : ""
        action: () => contenu.contexte.inscrire()
    }

    Rectangle {
        width: parent.width
        height: lignes.implicitHeight
        visible: !contenu.vide
        color: contenu.couleurs.surface
        border.width: 1
        border.color: contenu.couleurs.border
        radius: 8

        Column {
            id: lignes

            width: parent.width

            Repeater {
                objectName: "lignesEleves"
                // Each row's values come with the model: a delegate reads nothing outside itself.
                model: contenu.donnees.items.map((e, i) => ({
                    eleve: e,
                    premier: i === 0,
                    largeur: lignes.width,
                    couleurFilet: contenu.couleurs.border,
                    voitFinance: contenu.voitFinance,
                    devise: contenu.devise,
                    ouvrir: () => contenu.contexte.ouvrirEleve(e.id),
                    agir: valeur => contenu.contexte.action(valeur, e)
                }))

                Column {
                    id: entree

                    required property var modelData

                    width: modelData.largeur

                    Rectangle {
                        width: parent.width
                        height: 1
                        visible: !entree.modelData.premier
                        color: entree.modelData.couleurFilet
                    }
                    LigneEleve {
                        objectName: "ligneEleve"
                        width: parent.width
                        eleve: entree.modelData.eleve
                        voitFinance: entree.modelData.voitFinance
                        devise: entree.modelData.devise
                        onOuvrir: {
                            const ouvrirFiche = entree.modelData.ouvrir
                            ouvrirFiche()
                        }
                        onChoisir: valeur => {
                            const agir = entree.modelData.agir
                            agir(valeur)
                        }
                    }
                }
            }
        }
    }

    Item {
        width: parent.width
        height: pager.implicitHeight
        visible: !contenu.vide

        PaginationEleves {
            id: pager

            anchors.right: parent.right
            resultat: contenu.donnees
        }
    }
}
