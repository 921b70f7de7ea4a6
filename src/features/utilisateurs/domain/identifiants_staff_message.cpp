/*
 * Writes the plain text that hands over a new account's credentials, and turns an address with its
 * texts into an encoded mailto link. The body lists the address when emailDestinataire finds a
 * usable one. mailto encodes nothing until adresseUnique has accepted the address.
 */
#include "features/utilisateurs/domain/identifiants_staff_message.h"

#include "common/role_wire.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

const QString IdentifiantsStaffMessage::avertissement
    = u"Ces identifiants sont strictement personnels. Ils vous sont destinés à vous seul(e)\u202F: ne les "
      u"communiquez à personne et conservez-les en lieu sûr. À la première connexion, vous devrez "
      u"changer votre mot de passe."_s;

bool IdentifiantsStaffMessage::estSynthetique(const QString &email)
{
    return email.trimmed().toLower().endsWith(u"@"_s + roleWire::domaineSansEmail.toLower());
}

std::optional<QString> IdentifiantsStaffMessage::emailDestinataire(const User &user)
{
    const QString email = user.email().trimmed();
    if (email.isEmpty() || estSynthetique(email))
        return std::nullopt;
    return email;
}

QString IdentifiantsStaffMessage::corps(const UtilisateurCree &cree, const std::optional<QString> &etablissementNom)
{
    const User &u = cree.user;
    QStringList lignes;
    if (etablissementNom && !etablissementNom->trimmed().isEmpty())
        lignes << u"Établissement\u202F: "_s + etablissementNom->trimmed();
    lignes << u"Nom\u202F: "_s + u.nomComplet();
    lignes << u"Rôle\u202F: "_s + userRoleLabel(u.role());
    lignes << u"Matricule\u202F: "_s + u.matricule().value_or(u"—"_s);
    if (const std::optional<QString> email = emailDestinataire(u))
        lignes << u"Email\u202F: "_s + *email;
    lignes << u"Mot de passe temporaire\u202F: "_s + cree.motDePasseTemporaire;
    // Once joined, this empty item is the blank line between the credentials and the warning.
    lignes << QString();
    lignes << avertissement;
    QString texte = lignes.join(u'\n');
    // Trailing white space, line feeds included, goes.
    qsizetype fin = texte.size();
    while (fin > 0 && texte.at(fin - 1).isSpace())
        --fin;
    texte.truncate(fin);
    return texte;
}

bool IdentifiantsStaffMessage::adresseUnique(const QString &adresse)
{
    // A dot-atom local part and a host name: no space, comma, angle bracket or quote, so no list
    // and no display name; "#", "&", "?" and "%" are allowed in the local part and are encoded.
    static const QRegularExpression forme(
        uR"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        uR"(@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+$)"_s);
    return forme.match(adresse).hasMatch();
}

std::optional<QByteArray> IdentifiantsStaffMessage::mailto(
    const QString &adresse, const QString &objet, const QString &corps)
{
    // The pattern accepts no leading space, so the address is trimmed first, and the trimmed form
    // is the one encoded below.
    const QString a = adresse.trimmed();
    if (!adresseUnique(a))
        return std::nullopt;
    QString texte = corps;
    // Going through a bare line feed first keeps an existing CRLF from gaining a second carriage
    // return: "a\r\nb\nc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    texte.replace(u"\r\n"_s, u"\n"_s).replace(u'\n', u"\r\n"_s);
    // Only the unreserved characters and the one "@" stay as they are.
    return "mailto:"_ba + QUrl::toPercentEncoding(a, "@") + "?subject="_ba + QUrl::toPercentEncoding(objet)
        + "&body="_ba + QUrl::toPercentEncoding(texte);
}
