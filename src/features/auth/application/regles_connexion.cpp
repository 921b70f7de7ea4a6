/*
 * Validates the sign-in and password forms with stateless functions that QML calls through the
 * singleton.
 */
#include "features/auth/application/regles_connexion.h"

using namespace Qt::StringLiterals;

ReglesConnexion::ReglesConnexion(QObject *parent)
    : QObject(parent)
{ }

// Three spaces trim to nothing and give the message, in line with identifiantEnvoye(), which would
// send an empty text.
QString ReglesConnexion::verifierIdentifiant(const QString &identifiant)
{
    return identifiant.trimmed().isEmpty() ? u"Indiquez votre matricule ou email"_s : QString();
}

QString ReglesConnexion::verifierMotDePasse(const QString &motDePasse)
{
    return motDePasse.isEmpty() ? u"Indiquez votre mot de passe"_s : QString();
}

QString ReglesConnexion::verifierMotDePasseTemporaire(const QString &motDePasse)
{
    return motDePasse.isEmpty() ? u"Requis"_s : QString();
}

// Seven emoji of two UTF-16 units each make 14 units but 7 code points, so they are refused. The
// message spells out 8 and must change together with longueurMinimale.
QString ReglesConnexion::verifierNouveauMotDePasse(const QString &motDePasse)
{
    // Code points, so that an accented letter or an emoji counts once.
    return motDePasse.toUcs4().size() < longueurMinimale ? u"Au moins 8 caractères"_s : QString();
}

// The comparison is exact, case and spaces included. Two empty fields match, so the minimum length
// is left to verifierNouveauMotDePasse().
QString ReglesConnexion::verifierConfirmation(const QString &nouveau, const QString &confirmation)
{
    return confirmation != nouveau ? u"Les mots de passe ne correspondent pas"_s : QString();
}

QString ReglesConnexion::identifiantEnvoye(const QString &identifiant)
{
    return identifiant.trimmed();
}

QString ReglesConnexion::invitationChangement(const QString &matricule)
{
    if (matricule.isEmpty())
        return u"Pour votre sécurité, choisissez un nouveau mot de passe."_s;
    return u"Matricule "_s + matricule + u" — pour votre sécurité, choisissez un nouveau mot de passe."_s;
}
