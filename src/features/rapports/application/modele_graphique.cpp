/*
 * Presents one chart's data to QML as scaled series for drawing and as text rows for a table.
 * definir replaces the data and its scale together, and the other methods compute their lists from
 * these on each call.
 */
#include "features/rapports/application/modele_graphique.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

ModeleGraphique::ModeleGraphique(QObject *parent)
    : QObject(parent)
{
    // Gives the scale a value computed from the empty data, before definir is first called.
    m_echelle = graphiques::echelle(m_donnees);
}

void ModeleGraphique::definir(const DonneesGraphique &donnees)
{
    // Equal data emits nothing, so a repeated load does not make the chart redraw.
    if (donnees == m_donnees)
        return;
    m_donnees = donnees;
    m_echelle = graphiques::echelle(m_donnees);
    emit changed();
}

QVariantList ModeleGraphique::series() const
{
    QVariantList out;
    for (qsizetype s = 0; s < m_donnees.series.size(); ++s) {
        QVariantList valeurs;
        // A missing value is drawn as 0. Dividing as doubles keeps fractions: 1500 with a divisor
        // of 1000 gives 1.5.
        for (const std::optional<qint64> &v : m_donnees.valeurs.value(s))
            valeurs.append(double(v.value_or(0)) / double(m_echelle.diviseur));
        out.append(QVariantMap { { u"nom"_s, m_donnees.series.at(s) }, { u"valeurs"_s, valeurs } });
    }
    return out;
}

QStringList ModeleGraphique::entetes() const
{
    return QStringList { m_donnees.titreCategorie } + m_donnees.series;
}

QVariantList ModeleGraphique::lignes() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_donnees.categories.size(); ++i) {
        QStringList ligne { m_donnees.libelles.value(i) };
        // Columns follow the order of entetes: category first, then one per series. valeurs must
        // hold a list for each series, but a list may be short: value(i) then gives an empty
        // optional to cellule.
        for (qsizetype s = 0; s < m_donnees.series.size(); ++s)
            ligne << graphiques::cellule(m_donnees, m_donnees.valeurs.at(s).value(i));
        out.append(ligne);
    }
    return out;
}
