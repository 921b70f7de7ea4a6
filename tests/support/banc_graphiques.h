/*
 * Holds two chart models that live as long as the bench; remplir recomputes their content in
 * place, so the pointers QML holds stay valid.
 */
#pragma once

#include "features/rapports/application/modele_graphique.h"
#include "features/rapports/domain/graphiques.h"

#include <QDate>
#include <QObject>

// Chart models with known figures, for QML tests (VelaroTests' BancGraphiques).
class BancGraphiques : public QObject {
    Q_OBJECT
    Q_PROPERTY(ModeleGraphique *mensuel READ mensuel CONSTANT)
    Q_PROPERTY(ModeleGraphique *classes READ classes CONSTANT)

public:
    explicit BancGraphiques(QObject *parent = nullptr)
        : QObject(parent)
    { }

    ModeleGraphique *mensuel() { return &m_mensuel; }
    ModeleGraphique *classes() { return &m_classes; }

    // `mois` months from September 2026: collected 100 000 × (n + 1), due 150 000 each; two classes.
    Q_INVOKABLE void remplir(int mois)
    {
        FiguresAnnee f;
        QDate m(2026, 9, 1);
        // For mois = 3 this gives 2026-09, 2026-10 and 2026-11, with 100 000, 200 000 and 300 000
        // collected. With zero or less no month is added, but the classes are still filled.
        for (int i = 0; i < mois; ++i, m = m.addMonths(1))
            f.mois.append({ m.toString(QStringLiteral("yyyy-MM")), 100'000 * (i + 1), 150'000 });
        // The last figure is the percentage collected: 150 000 of 200 000 is 75.
        f.classes = { { QStringLiteral("c1"), QStringLiteral("CP1"), 200'000, 150'000, 75 },
            { QStringLiteral("c2"), QStringLiteral("6e A"), 100'000, 40'000, 40 } };
        m_mensuel.definir(graphiques::encaissementsParMois(f, QStringLiteral("XOF")));
        m_classes.definir(graphiques::recouvrementParClasse(f));
    }

private:
    ModeleGraphique m_mensuel;
    ModeleGraphique m_classes;
};
