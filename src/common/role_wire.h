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

} // namespace roleWire
