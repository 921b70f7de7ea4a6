/*
 * Sets up a school from nothing: the establishment, its active year, an administrator and the
 * membership linking the two, written in one transaction. An account already holding this e-mail
 * ends the call before the other inputs are looked at. Otherwise they are checked before the
 * transaction opens, so a refusal leaves no row behind.
 */
#include "auth/bootstrap.h"

#include "auth/crypto.h"
#include "http/context.h"
#include "store/changes.h"

#include <QDate>
#include <QRegularExpression>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velaro::server {

static void refuser(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

void creerPremierAdministrateur(
    Services &services, const QString &email, const QString &nomEtablissement, const QString &motDePasse)
{
    Database &db = services.db;
    // Restarting with the same options changes nothing.
    if (db.exists(u"SELECT 1 FROM utilisateurs WHERE email = ?"_s, { email }))
        return;
    static const QRegularExpression reEmail(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    if (!reEmail.match(email).hasMatch())
        refuser(u"Adresse e-mail invalide\u202F: %1"_s.arg(email));
    if (nomEtablissement.trimmed().isEmpty())
        refuser(u"Indiquez le nom de l’établissement avec --etablissement NOM."_s);
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two.
    if (motDePasse.size() < 8)
        refuser(u"VELARO_ADMIN_PASSWORD doit contenir au moins 8 caractères."_s);

    Transaction tx(db);
    const QString at = services.horodatage();
    const QString etab = nouvelId();
    db.exec(
        u"INSERT INTO etablissements(id, nom, devise, created_at, updated_at) VALUES (?, ?, 'XOF', ?, ?)"_s,
        { etab, nomEtablissement.trimmed(), at, at });
    const QDate today = services.aujourdhui();
    // From August on, the year about to begin is created: 2025-07-31 gives 2024, 2025-08-01 gives
    // 2025, hence "2025-2026" from 2025-09-01 to 2026-07-31.
    const int debut = today.month() >= 8 ? today.year() : today.year() - 1;
    const Stamp s = tamponner(db, etab, at);
    db.exec(u"INSERT INTO annees(id, etablissement_id, libelle, date_debut, date_fin, active, seq, "
            u"created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"_s,
        { nouvelId(), etab, u"%1-%2"_s.arg(debut).arg(debut + 1), u"%1-09-01"_s.arg(debut),
            u"%1-07-31"_s.arg(debut + 1), s.seq, at, at });
    const QString user = nouvelId();
    db.exec(u"INSERT INTO utilisateurs(id, email, nom_complet, mot_de_passe, doit_changer_mdp, created_at, "
            u"updated_at) "
            "VALUES (?, ?, ?, ?, 1, ?, ?)"_s,
        { user, email, u"Administrateur"_s, crypto::hashPassword(motDePasse), at, at });
    db.exec(
        u"INSERT INTO adhesions(utilisateur_id, etablissement_id, role, created_at) VALUES (?, ?, 'ADMIN', ?)"_s,
        { user, etab, at });
    tx.commit();
}

} // namespace velaro::server
