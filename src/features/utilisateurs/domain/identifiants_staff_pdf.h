#pragma once

#include "features/utilisateurs/domain/utilisateur_cree.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The one-page A5 sheet that hands a new staff account its credentials, in Nunito. Raises PdfErreur.
QByteArray genererPdfIdentifiantsStaff(const UtilisateurCree &cree, const std::optional<QString> &etablissementNom);
