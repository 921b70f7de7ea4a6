/*
 * Puts a demo data set into a database: a super administrator, two establishments, three staff
 * accounts with their roles and one school year per establishment. The inserts run between the
 * opening of one Transaction and its commit, after a check that the demo is not already there.
 * Seeder carries the timestamp and password hash that the rows share, and hands back the ids that
 * later rows refer to.
 */
#include "demo_seed.h"

#include "changes.h"
#include "context.h"
#include "crypto.h"
#include "database.h"

using namespace Qt::StringLiterals;

QString demoPassword()
{
    // A variable set to an empty string counts as unset, here and in
    // demoPasswordFromEnvironment(), so the two agree on whether the default is in use.
    const QString env = qEnvironmentVariable("VELARO_DEMO_PASSWORD");
    return env.isEmpty() ? u"velaro-demo"_s : env;
}

bool demoPasswordFromEnvironment()
{
    return !qEnvironmentVariableIsEmpty("VELARO_DEMO_PASSWORD");
}

namespace {

struct Seeder {
    Services &s;
    // Read once, so the seeded rows carry the same created_at and updated_at.
    QString at;
    // Hashed once and stored for each account, so all demo logins share one password.
    QString motDePasseHash;

    QString etablissement(const QString &nom, const QString &adresse)
    {
        const QString id = nouvelId();
        s.db.exec(
            u"INSERT INTO etablissements(id, nom, devise, adresse, created_at, updated_at) VALUES (?, ?, 'XOF', ?, ?, ?)"_s,
            { id, nom, adresse, at, at });
        return id;
    }

    QString utilisateur(
        const QString &email, const QString &nomComplet, const QString &matricule, bool superAdmin)
    {
        const QString id = nouvelId();
        s.db.exec(u"INSERT INTO utilisateurs(id, email, matricule, nom_complet, mot_de_passe, super_admin, "
                  u"created_at, "
                  "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
            { id, email, matricule.isEmpty() ? QVariant() : QVariant(matricule), nomComplet, motDePasseHash,
                superAdmin, at, at });
        return id;
    }

    void adhesion(const QString &userId, const QString &etabId, const QString &role)
    {
        s.db.exec(
            u"INSERT INTO adhesions(utilisateur_id, etablissement_id, role, created_at) VALUES (?, ?, ?, ?)"_s,
            { userId, etabId, role, at });
    }

    QString annee(const QString &etabId, int debut)
    {
        const QString id = nouvelId();
        // The stamp has to come before the insert, which writes its seq into the row.
        const Stamp st = tamponner(s.db, etabId, at);
        // With debut 2024 the label is "2024-2025" and the year runs from 2024-09-01 to
        // 2025-07-31.
        s.db.exec(u"INSERT INTO annees(id, etablissement_id, libelle, date_debut, date_fin, active, seq, "
                  u"created_at, "
                  "updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"_s,
            { id, etabId, u"%1-%2"_s.arg(debut).arg(debut + 1), u"%1-09-01"_s.arg(debut),
                u"%1-07-31"_s.arg(debut + 1), st.seq, at, at });
        return id;
    }
};

} // namespace

void seedDemo(Services &services, const QString &password)
{
    Database &db = services.db;
    // This one account is the marker for the whole demo; no other row is looked at.
    if (db.exists(u"SELECT 1 FROM utilisateurs WHERE email = 'super@velaro.test'"_s))
        return;
    Transaction tx(db);
    Seeder sd { services, services.horodatage(), crypto::hashPassword(password) };

    const QDate today = services.aujourdhui();
    // From August on, the year about to open is used: 15 March 2025 gives 2024, 1 August 2025
    // gives 2025.
    const int debut = today.month() >= 8 ? today.year() : today.year() - 1;

    sd.utilisateur(u"super@velaro.test"_s, u"Super Administrateur"_s, {}, true);
    const QString etab1 = sd.etablissement(u"Groupe Scolaire Les Flamboyants"_s, u"Cocody, Abidjan"_s);
    const QString etab2 = sd.etablissement(u"École Les Baobabs"_s, u"Koko, Bouaké"_s);
    const QString admin = sd.utilisateur(u"admin@demo.velaro.test"_s, u"Awa Koné"_s, u"ADM-001"_s, false);
    const QString gerant
        = sd.utilisateur(u"gerant@demo.velaro.test"_s, u"Ibrahim Ouédraogo"_s, u"GER-001"_s, false);
    const QString secretaire
        = sd.utilisateur(u"secretaire@demo.velaro.test"_s, u"Mariam Traoré"_s, u"SEC-001"_s, false);
    sd.adhesion(admin, etab1, u"ADMIN"_s);
    sd.adhesion(admin, etab2, u"ADMIN"_s);
    sd.adhesion(gerant, etab1, u"GERANT"_s);
    sd.adhesion(secretaire, etab1, u"SECRETAIRE"_s);

    DemoEtablissement principal { etab1, sd.annee(etab1, debut), secretaire, {} };
    DemoEtablissement second { etab2, sd.annee(etab2, debut), admin, {} };
    Q_UNUSED(second);
    tx.commit();
}
