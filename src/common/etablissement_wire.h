#pragma once

#include <QList>
#include <QString>

// The establishment types and the subscription plans and statuses as the server stores and sends
// them, with the labels people read: one list for both programs (the server refuses what is not
// here, the client's forms offer what is).
namespace etablissementWire {

struct Valeur {
    QString wire;
    QString libelle;
};

// In the order the forms offer them.
inline const QList<Valeur> &types()
{
    static const QList<Valeur> liste {
        { QStringLiteral("PRIMAIRE"), QStringLiteral("Primaire") },
        { QStringLiteral("COLLEGE"), QStringLiteral("Collège") },
        { QStringLiteral("LYCEE"), QStringLiteral("Lycée") },
        { QStringLiteral("UNIVERSITE"), QStringLiteral("Université") },
        { QStringLiteral("AUTRE"), QStringLiteral("Autre") },
    };
    return liste;
}
inline const QString typeParDefaut = QStringLiteral("AUTRE");

inline const QList<Valeur> &plans()
{
    static const QList<Valeur> liste {
        { QStringLiteral("ESSAI"), QStringLiteral("Essai") },
        { QStringLiteral("STANDARD"), QStringLiteral("Standard") },
        { QStringLiteral("PREMIUM"), QStringLiteral("Premium") },
    };
    return liste;
}
inline const QString planParDefaut = QStringLiteral("ESSAI");

inline const QList<Valeur> &statutsAbonnement()
{
    static const QList<Valeur> liste {
        { QStringLiteral("ACTIF"), QStringLiteral("Actif") },
        { QStringLiteral("ESSAI"), QStringLiteral("Essai") },
        { QStringLiteral("SUSPENDU"), QStringLiteral("Suspendu") },
        { QStringLiteral("EXPIRE"), QStringLiteral("Expiré") },
    };
    return liste;
}
inline const QString statutAbonnementParDefaut = QStringLiteral("ACTIF");

inline bool contient(const QList<Valeur> &liste, const QString &wire)
{
    for (const Valeur &v : liste) {
        if (v.wire == wire)
            return true;
    }
    return false;
}

// The label of a known spelling; an unknown one is answered as it is.
inline QString libelle(const QList<Valeur> &liste, const QString &wire)
{
    for (const Valeur &v : liste) {
        if (v.wire == wire)
            return v.libelle;
    }
    return wire;
}

} // namespace etablissementWire
