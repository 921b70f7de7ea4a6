#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace grille_kpi {

// Columns of a grid of figure tiles: as many tiles of the minimum width as fit, from 1 to 6.
int colonnes(qreal largeur, qreal largeurMin);

} // namespace grille_kpi

// QML face of grille_kpi, as the singleton "GrilleKpi" (used by KpiGrid).
class GrilleKpi : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit GrilleKpi(QObject *parent = nullptr);

    Q_INVOKABLE int colonnes(qreal largeur, qreal largeurMin) const
    {
        return grille_kpi::colonnes(largeur, largeurMin);
    }
};
