import QtQuick
import QtQuick.Controls.Material
import QtCharts
import Velaro

// The bars of a ModeleGraphique (Qt Charts): one bar set per series, in the theme's chart colours,
// vertical bars by default, horizontal ones for long category names. Screen readers get the
// chart's title and its text alternative (every figure).
ChartView {
    id: graphique

    // A ModeleGraphique.
    required property var modele
    property bool horizontal: false
    property var couleurs: Theme.couleursPour(Material.theme)
    property var statuts: Theme.statutsPour(Material.theme)
    // The bar series drawn (a BarSeries or HorizontalBarSeries), for tests.
    property var serie: null

    property ValueAxis axeValeurs: ValueAxis {
        min: 0
        max: graphique.modele.maximum
        tickCount: 6
        labelFormat: "%g"
        labelsFont: Theme.police(RoleTexte.LabelSmall)
        labelsColor: graphique.couleurs.muted
        gridLineColor: graphique.statuts.graphiqueGrille
        color: graphique.statuts.graphiqueGrille
    }
    property BarCategoryAxis axeCategories: BarCategoryAxis {
        // Horizontal bars are drawn from the bottom up: reversed, they read in the model's order.
        categories: graphique.horizontal ? graphique.modele.categories.slice().reverse() : graphique.modele.categories
        labelsFont: Theme.police(RoleTexte.LabelSmall)
        labelsColor: graphique.couleurs.foreground
        gridVisible: false
        color: graphique.statuts.graphiqueGrille
    }

    function _couleurSerie(index: int): color {
        return index === 0 ? statuts.graphiqueA : statuts.graphiqueB
    }

    // The bar sets follow the model's series; their colours follow the theme.
    function _remplir() {
        if (!serie)
            serie = createSeries(horizontal ? ChartView.SeriesTypeHorizontalBar : ChartView.SeriesTypeBar, "",
                                 horizontal ? axeValeurs : axeCategories, horizontal ? axeCategories : axeValeurs)
        // Horizontal bars keep about one thickness whatever the number of categories (a single
        // cashier would otherwise fill the whole plot).
        if (horizontal && serie)
            serie.barWidth = Qt.binding(() => Math.min(0.7,
                28 / Math.max(28, graphique.plotArea.height / Math.max(1, graphique.modele.categories.length))))
        serie.clear()
        const series = modele.series
        for (let i = 0; i < series.length; ++i) {
            const valeurs = horizontal ? series[i].valeurs.slice().reverse() : series[i].valeurs
            const ensemble = serie.append(series[i].nom, valeurs)
            const index = i
            ensemble.color = Qt.binding(() => graphique._couleurSerie(index))
            ensemble.borderColor = Qt.binding(() => graphique._couleurSerie(index))
        }
    }

    antialiasing: true
    backgroundColor: "transparent"
    plotAreaColor: "transparent"
    backgroundRoundness: 0
    dropShadowEnabled: false
    margins.left: 0
    margins.right: 0
    margins.top: 0
    margins.bottom: 0
    legend.visible: modele.nombreSeries > 1
    legend.alignment: Qt.AlignBottom
    legend.labelColor: couleurs.foreground
    legend.font: Theme.police(RoleTexte.BodySmall)

    Accessible.role: Accessible.Chart
    Accessible.name: modele.titre
    Accessible.description: modele.description

    Component.onCompleted: _remplir()

    Connections {
        target: graphique.modele
        function onChanged() {
            graphique._remplir()
        }
    }
}
