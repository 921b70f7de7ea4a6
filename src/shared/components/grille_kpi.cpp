#include "shared/components/grille_kpi.h"

#include <algorithm>
#include <cmath>

namespace grille_kpi {

int colonnes(qreal largeur, qreal largeurMin)
{
    constexpr int maximum = 6;
    // A width not yet known (NaN) or a minimum that divides nothing still shows the tiles.
    if (!(largeur > 0) || !(largeurMin > 0))
        return 1;
    const qreal n = std::floor(largeur / largeurMin);
    return n >= maximum ? maximum : std::max(1, int(n));
}

} // namespace grille_kpi

GrilleKpi::GrilleKpi(QObject *parent)
    : QObject(parent)
{ }
