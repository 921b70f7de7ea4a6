#pragma once

#include "features/eleves/domain/eleve_list.h"

#include <QString>

// The keys of the students' alphabetical order: "nom" then "prenom" in lower case, then "matricule"
// (none as empty) as it is; character codes. Computed once per item where many are sorted.
struct CleAlpha {
    QString nom;
    QString prenom;
    QString matricule;

    static CleAlpha de(const EleveListItem &item)
    {
        return { item.nom().toLower(), item.prenom().toLower(), item.matricule().value_or(QString()) };
    }
    int comparer(const CleAlpha &o) const
    {
        if (const int c = nom.compare(o.nom))
            return c;
        if (const int c = prenom.compare(o.prenom))
            return c;
        return matricule.compare(o.matricule);
    }
};
