#pragma once

#include <QString>

// The seven roles as the server stores and sends them and the client reads them: one spelling for
// both programs.
namespace roleWire {

inline const QString superAdmin = QStringLiteral("SUPER_ADMIN");
inline const QString admin = QStringLiteral("ADMIN");
inline const QString gerant = QStringLiteral("GERANT");
inline const QString secretaire = QStringLiteral("SECRETAIRE");
inline const QString directeurEtudes = QStringLiteral("DIRECTEUR_ETUDES");
inline const QString surveillant = QStringLiteral("SURVEILLANT");
inline const QString enseignant = QStringLiteral("ENSEIGNANT");

// How a role is named to people ("Secrétaire"); an unknown wire form is answered as it is.
inline QString libelle(const QString &wire)
{
    if (wire == superAdmin)
        return QStringLiteral("Super administrateur");
    if (wire == admin)
        return QStringLiteral("Administrateur");
    if (wire == gerant)
        return QStringLiteral("Gérant");
    if (wire == secretaire)
        return QStringLiteral("Secrétaire");
    if (wire == directeurEtudes)
        return QStringLiteral("Directeur des études");
    if (wire == surveillant)
        return QStringLiteral("Surveillant");
    if (wire == enseignant)
        return QStringLiteral("Enseignant");
    return wire;
}

// Accounts created without an e-mail get "<matricule>@" this domain so that every account has an
// address to sign in with; the reserved ".invalid" name reaches nobody, and the client treats such
// an address as none.
inline const QString domaineSansEmail = QStringLiteral("personnel.velaro.invalid");

} // namespace roleWire
