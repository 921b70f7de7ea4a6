#pragma once

#include "features/utilisateurs/domain/utilisateur_cree.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The ready-made message that hands a new staff account its credentials, and the ways it leaves the
// program. Stateless.
class IdentifiantsStaffMessage {
public:
    static inline const QString objet = QStringLiteral("Vos identifiants VELARO");
    static const QString avertissement;

    // Whether the address is one the server made for an account without e-mail (any letter case).
    static bool estSynthetique(const QString &email);
    // The user's address, unless it is empty or synthetic.
    static std::optional<QString> emailDestinataire(const User &user);
    // The message, one line per item, never ending with a line feed.
    static QString corps(const UtilisateurCree &cree, const std::optional<QString> &etablissementNom);

    // Whether the text is exactly one plain address (local@domaine, no display name, no list).
    static bool adresseUnique(const QString &adresse);
    // "mailto:" + the address + "?subject=…&body=…", every part percent-encoded (line breaks as
    // CRLF) so that nothing in the address or the texts can end a part or add a recipient. Nothing
    // when the address is not exactly one plain address.
    static std::optional<QByteArray> mailto(const QString &adresse, const QString &objet, const QString &corps);
};
