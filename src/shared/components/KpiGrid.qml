import QtQuick
import Velaro

// Figure tiles in a grid: as many columns as tiles of `largeurMin` fit (1 to 6), 12 between
// tiles both ways, every tile 88 high. Nothing at all when there are no tiles.
Item {
    id: grille

    property real largeurMin: 190
    // [{ libelle, valeur, ton, icone, action }, …]; ton, icone and action are optional.
    property var tuiles: []

    readonly property int colonnes: GrilleKpi.colonnes(width, largeurMin)
    readonly property int _nombre: tuiles ? tuiles.length : 0
    readonly property int _lignes: Math.ceil(_nombre / colonnes)

    visible: _nombre > 0
    implicitWidth: largeurMin
    implicitHeight: _nombre > 0 ? _lignes * 88 + (_lignes - 1) * 12 : 0

    Grid {
        id: disposition

        width: parent.width
        columns: grille.colonnes
        spacing: 12

        Repeater {
            // By index, the tiles bound here: a JavaScript array as a model would lose the tiles'
            // functions.
            model: grille._nombre
            onItemAdded: (index, item) => {
                const tuile = item as KpiTile
                tuile.width = Qt.binding(() => (disposition.width - (grille.colonnes - 1) * disposition.spacing) / grille.colonnes)
                tuile.libelle = Qt.binding(() => grille.tuiles[index]?.libelle ?? "")
                tuile.valeur = Qt.binding(() => grille.tuiles[index]?.valeur ?? "")
                tuile.ton = Qt.binding(() => grille.tuiles[index]?.ton ?? Ton.Neutre)
                tuile.icone = Qt.binding(() => grille.tuiles[index]?.icone ?? "")
                tuile.action = Qt.binding(() => grille.tuiles[index]?.action ?? null)
            }

            KpiTile {
                objectName: "tuileKpi"
                height: 88
            }
        }
    }
}
