/*
 * Fills a database with two demonstration schools, their accounts, fee scales, classes, pupils,
 * payments and cash closures. The seeding function does nothing if the demo is already there;
 * otherwise it works in one transaction, creating accounts and schools first, then years, fees,
 * classes and pupils, and at the end payments and closures that build on those enrolments. A
 * single helper carries the timestamp, the password hash and the random generator through all the
 * insertions. Names, dates and phone numbers are drawn from that generator in a fixed sequence, so
 * the order of the calls is part of the result.
 */
#include "demo/demo_seed.h"

#include "auth/crypto.h"
#include "caisse/clotures.h"
#include "common/database.h"
#include "eleves/eleves.h"
#include "http/context.h"
#include "store/changes.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace velaro::server {

// A variable that is set but empty counts as not set and leads to the built-in default.
QString demoPassword()
{
    const QString env = qEnvironmentVariable("VELARO_DEMO_PASSWORD");
    return env.isEmpty() ? u"velaro-demo"_s : env;
}

// Uses the same test for emptiness as demoPassword, so the two agree on whether the default is in
// use.
bool demoPasswordFromEnvironment()
{
    return !qEnvironmentVariableIsEmpty("VELARO_DEMO_PASSWORD");
}

namespace {

// Deterministic generator (xorshift64*): the same demo on every machine.
struct Alea {
    // Must not be zero: shifts and XORs of zero give zero, and the generator would return 0 for
    // ever.
    quint64 etat;
    // The multiplication shapes only the returned number; the state keeps the value from before
    // it. Each call moves the state on, so one more draw anywhere changes everything drawn after
    // it.
    quint64 suivant()
    {
        etat ^= etat >> 12;
        etat ^= etat << 25;
        etat ^= etat >> 27;
        return etat * 2685821657736338717ULL;
    }
    // Both bounds are included: entre(10, 99) takes the remainder by 90 and adds 10. max must not
    // be below min, since max = min - 1 would divide by zero.
    int entre(int min, int max) { return min + int(suivant() % quint64(max - min + 1)); }
    // The list must not be empty, or entre would be called with a max of -1.
    template<typename T> const T &choix(const QList<T> &l) { return l.at(entre(0, int(l.size()) - 1)); }
};

// Entries are picked by index, so adding, removing or moving a name changes the pupils generated
// in this and later draws.
const QList<QString> kNoms { u"Diallo"_s, u"Traoré"_s, u"Koné"_s, u"Ouédraogo"_s, u"Sawadogo"_s,
    u"Coulibaly"_s, u"Diop"_s, u"Ndiaye"_s, u"Fall"_s, u"Sow"_s, u"Ba"_s, u"Kouassi"_s, u"Kouamé"_s, u"Yao"_s,
    u"N’Guessan"_s, u"Konaté"_s, u"Camara"_s, u"Cissé"_s, u"Touré"_s, u"Sanogo"_s, u"Zongo"_s, u"Kaboré"_s,
    u"Compaoré"_s, u"Agbodjan"_s, u"Mensah"_s, u"Adjovi"_s, u"Hounkpatin"_s, u"Sylla"_s, u"Keïta"_s,
    u"Bamba"_s, u"Dembélé"_s, u"Sangaré"_s, u"Ouattara"_s, u"Tapsoba"_s, u"Gnahoré"_s, u"Kpodar"_s,
    u"Amoussou"_s, u"Faye"_s, u"Mbaye"_s, u"Soro"_s };
// Also used for the first names of fathers and guardians, as the girls' list is for mothers.
const QList<QString> kPrenomsGarcons { u"Moussa"_s, u"Amadou"_s, u"Ibrahima"_s, u"Oumar"_s, u"Abdoulaye"_s,
    u"Mamadou"_s, u"Seydou"_s, u"Issa"_s, u"Koffi"_s, u"Kouadio"_s, u"Serge"_s, u"Wilfried"_s, u"Cheick"_s,
    u"Souleymane"_s, u"Boubacar"_s, u"Lassina"_s, u"Arouna"_s, u"Désiré"_s, u"Kodjo"_s, u"Ousmane"_s,
    u"Yacouba"_s, u"Jean-Marc"_s, u"Rodrigue"_s, u"Aboubacar"_s, u"Fabrice"_s };
const QList<QString> kPrenomsFilles { u"Aminata"_s, u"Fatoumata"_s, u"Awa"_s, u"Mariam"_s, u"Aïcha"_s,
    u"Kadiatou"_s, u"Adjoa"_s, u"Akissi"_s, u"Affoué"_s, u"Rokia"_s, u"Salimata"_s, u"Ramatou"_s, u"Fanta"_s,
    u"Bintou"_s, u"Nafissatou"_s, u"Christelle"_s, u"Grâce"_s, u"Estelle"_s, u"Mariama"_s, u"Oumou"_s,
    u"Ndèye"_s, u"Prisca"_s, u"Ténin"_s, u"Assita"_s, u"Djeneba"_s };

// The rows in seedDemo fill this by position. Five neighbouring fields are numbers, so a swap
// would compile without an error.
struct ClasseDemo {
    QString nom;
    QString niveau;
    // Written to the class as its limit. ecole does not compare it with eleves, so the two have to
    // be kept consistent by hand in the tables.
    int capacite;
    int eleves;
    // Subtracted from the starting year to give the birth year, so pupils of one class are all
    // born in the same calendar year.
    int age;
    qint64 inscription;
    // The amount of one instalment, charged three times. For the "6e" class, 25000 + 3 * 50000
    // makes 175000, and the 15000 of other fees brings it to 190000.
    qint64 tranche;
};

// An aggregate: seedDemo gives the first three members in this order and the generator keeps its
// default. A member added before alea has to be added there as well.
struct Seeder {
    Services &s;
    // One instant for the whole seeding, written as both the creation and the update time.
    QString at;
    // Computed once and stored for all the demo accounts, which therefore share one password.
    QString motDePasseHash;
    // A fixed seed, shared by both schools: the second one continues the sequence where the first
    // one stopped.
    Alea alea { 0x5eed20260a1eULL };

    QString etablissement(const QString &nom, const QString &type, const QString &adresse,
        const QString &telephone, const QString &email)
    {
        const QString id = nouvelId();
        s.db.exec(u"INSERT INTO etablissements(id, nom, type, devise, adresse, telephone, email, created_at, "
                  "updated_at) VALUES (?, ?, ?, 'XOF', ?, ?, ?, ?, ?)"_s,
            { id, nom, type, adresse, telephone, email, at, at });
        return id;
    }

    // An empty matricule is stored as NULL, as for the super administrator.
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

    // From the starting year 2024 it makes "2024-2025", running from 2024-09-01 to 2025-07-31, and
    // marks it active.
    QString annee(const QString &etabId, int debut)
    {
        const QString id = nouvelId();
        // A fresh stamp is taken for each row in the tables that have a seq column, so two rows do
        // not share one.
        const Stamp st = tamponner(s.db, etabId, at);
        s.db.exec(u"INSERT INTO annees(id, etablissement_id, libelle, date_debut, date_fin, active, seq, "
                  u"created_at, "
                  "updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"_s,
            { id, etabId, u"%1-%2"_s.arg(debut).arg(debut + 1), u"%1-09-01"_s.arg(debut),
                u"%1-07-31"_s.arg(debut + 1), st.seq, at, at });
        return id;
    }

    // rang serves both as the order in which payments are allocated and as the display order.
    // differencie must match the instalments added later: true calls for a class on each of them,
    // false for none.
    QString ligne(const QString &etabId, const QString &anneeId, const QString &libelle, const QString &type,
        bool differencie, bool obligatoire, int rang)
    {
        const QString id = nouvelId();
        const Stamp st = tamponner(s.db, etabId, at);
        s.db.exec(u"INSERT INTO lignes_facturation(id, etablissement_id, annee_id, libelle, type, portee, "
                  "differencie_par_classe, obligatoire, ordre_imputation, ordre_affichage, seq, created_at, "
                  "updated_at) "
                  "VALUES (?, ?, ?, ?, ?, 'ETABLISSEMENT', ?, ?, ?, ?, ?, ?, ?)"_s,
            { id, etabId, anneeId, libelle, type, differencie, obligatoire, rang, rang, st.seq, at, at });
        return id;
    }

    // An empty classeId is stored as NULL, which means the instalment is not tied to one class.
    // The dashboard looks for that NULL when the line is not differentiated by class.
    void echeance(const QString &etabId, const QString &ligneId, const QString &classeId, int ordre,
        const QString &libelle, qint64 montant, const QString &date)
    {
        const Stamp st = tamponner(s.db, etabId, at);
        s.db.exec(u"INSERT INTO echeances(id, etablissement_id, ligne_facturation_id, classe_id, ordre, "
                  u"libelle, montant, "
                  "date_limite, seq, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            { nouvelId(), etabId, ligneId, classeId.isEmpty() ? QVariant() : QVariant(classeId), ordre,
                libelle, montant, date, st.seq, at, at });
    }

    // Takes five draws, one for the prefix and four for the pairs. Starting the pairs at 10 keeps
    // them at two digits without padding.
    QString telephone()
    {
        static const QList<QString> prefixes { u"01"_s, u"05"_s, u"07"_s };
        return u"+225 %1 %2 %3 %4 %5"_s.arg(alea.choix(prefixes))
            .arg(alea.entre(10, 99))
            .arg(alea.entre(10, 99))
            .arg(alea.entre(10, 99))
            .arg(alea.entre(10, 99));
    }

    // A school with its classes, fee scale and students; returns the active year's enrolments.
    DemoEtablissement ecole(const QString &etabId, int debut, const QList<ClasseDemo> &classes,
        bool autresFrais, const QString &caissier)
    {
        // The year comes first because the fee lines, classes and enrolments below all store its
        // id. The list of enrolments starts empty and grows in the class loop.
        DemoEtablissement d { etabId, annee(etabId, debut), caissier, {} };
        const QString lInscription
            = ligne(etabId, d.anneeId, u"INSCRIPTION"_s, u"INSCRIPTION"_s, true, true, 1);
        const QString lScolarite = ligne(etabId, d.anneeId, u"SCOLARITE"_s, u"SCOLARITE"_s, true, true, 2);
        const QString lAutres = autresFrais
            ? ligne(etabId, d.anneeId, u"AUTRES FRAIS"_s, u"AUTRE"_s, true, true, 3)
            : QString();
        // The canteen is optional and the same for all classes, so its one instalment has no
        // class. This shows the case opposite to the three mandatory lines.
        if (autresFrais) {
            const QString cantine = ligne(etabId, d.anneeId, u"Cantine"_s, u"AUTRE"_s, false, false, 4);
            echeance(etabId, cantine, {}, 1, u"Cantine — 1er trimestre"_s, 25000, u"%1-10-05"_s.arg(debut));
        }
        // Due dates from September to December fall in the first calendar year, those from January
        // on in the second.
        const QString y1 = QString::number(debut);
        const QString y2 = QString::number(debut + 1);
        for (const ClasseDemo &c : classes) {
            const QString classeId = nouvelId();
            const Stamp st = tamponner(s.db, etabId, at);
            s.db.exec(u"INSERT INTO classes(id, etablissement_id, annee_id, nom, niveau, capacite, seq, "
                      u"created_at, "
                      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                { classeId, etabId, d.anneeId, c.nom, c.niveau, c.capacite, st.seq, at, at });
            // The class row must exist before its instalments, which refer to it. Each class gets
            // its own set because the mandatory lines are differentiated by class.
            echeance(
                etabId, lInscription, classeId, 1, u"Frais d’inscription"_s, c.inscription, y1 + u"-09-15"_s);
            echeance(etabId, lScolarite, classeId, 1, u"1re tranche"_s, c.tranche, y1 + u"-10-15"_s);
            echeance(etabId, lScolarite, classeId, 2, u"2e tranche"_s, c.tranche, y2 + u"-01-15"_s);
            echeance(etabId, lScolarite, classeId, 3, u"3e tranche"_s, c.tranche, y2 + u"-04-15"_s);
            if (autresFrais) {
                echeance(etabId, lAutres, classeId, 1, u"Tenue scolaire"_s, 10000, y1 + u"-10-31"_s);
                echeance(etabId, lAutres, classeId, 2, u"Cotisation APE"_s, 5000, y1 + u"-11-30"_s);
            }
            for (int i = 0; i < c.eleves; ++i)
                d.inscriptionIds << eleve(etabId, d.anneeId, classeId, debut, c.age);
        }
        return d;
    }

    QString eleve(const QString &etabId, const QString &anneeId, const QString &classeId, int debut, int age)
    {
        const bool fille = alea.entre(0, 1) == 1;
        const QString nom = alea.choix(kNoms);
        const QString prenom = fille ? alea.choix(kPrenomsFilles) : alea.choix(kPrenomsGarcons);
        // Ten equally likely values: 0 to 4 give a mother, 5 to 8 a father and 9 a guardian, so
        // about 50, 40 and 10 percent.
        const int lien = alea.entre(0, 9);
        const QString parentLien = lien < 5 ? u"Mère"_s : lien < 9 ? u"Père"_s : u"Tuteur"_s;
        const QString parentPrenom
            = parentLien == u"Mère"_s ? alea.choix(kPrenomsFilles) : alea.choix(kPrenomsGarcons);
        // A mother or father takes the pupil's family name; a guardian gets one drawn apart, which
        // may happen to be the same.
        const QString parentNom = parentPrenom + u' ' + (parentLien == u"Tuteur"_s ? alea.choix(kNoms) : nom);
        // Days stop at 28 so that the date is valid in every month, February included.
        const QDate naissance(debut - age, alea.entre(1, 12), alea.entre(1, 28));
        // Between 20 August and 9 October, 50 days later. Some pupils thus enrol after 15
        // September, when the registration fee is due.
        const QDate inscription = QDate(debut, 8, 20).addDays(alea.entre(0, 50));
        const QString eleveId = nouvelId();
        const QString inscriptionId = nouvelId();
        Stamp st = tamponner(s.db, etabId, at);
        s.db.exec(
            u"INSERT INTO eleves(id, etablissement_id, matricule, nom, prenom, sexe, date_naissance, "
            u"parent_nom, "
            "parent_telephone, parent_lien, seq, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            { eleveId, etabId, nouveauMatricule(s.db, etabId, debut), nom, prenom, fille ? u"F"_s : u"M"_s,
                naissance.toString(Qt::ISODate), parentNom, telephone(), parentLien, st.seq, at, at });
        // The enrolment is a row of its own and takes a second stamp; the first one belongs to the
        // pupil.
        st = tamponner(s.db, etabId, at);
        s.db.exec(u"INSERT INTO inscriptions(id, etablissement_id, eleve_id, classe_id, annee_id, "
                  u"date_inscription, statut, "
                  "numero_dossier, mode_acces, seq, created_at, updated_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, 'INSCRIT', ?, 'NORMAL', ?, ?, ?)"_s,
            { inscriptionId, etabId, eleveId, classeId, anneeId, inscription.toString(Qt::ISODate),
                compteurSuivant(s.db, etabId, u"dossier"_s), st.seq, at, at });
        return inscriptionId;
    }
};

} // namespace

void seedDemo(Services &services, const QString &password)
{
    Database &db = services.db;
    // This account marks a database that already holds the demo, so a second call leaves it
    // untouched. Changing the address here means changing it in the insertion below too.
    if (db.exists(u"SELECT 1 FROM utilisateurs WHERE email = 'super@velaro.test'"_s))
        return;
    // Covers everything down to the closures, so that the marker account is committed together
    // with the data it stands for.
    Transaction tx(db);
    Seeder sd { services, services.horodatage(), crypto::hashPassword(password) };

    const QDate today = services.aujourdhui();
    // From August on, the school year is the one about to start: August 2025 gives 2025, while
    // March 2025 gives 2024.
    const int debut = today.month() >= 8 ? today.year() : today.year() - 1;

    // Has no membership in a school; its access rests on the super_admin flag.
    sd.utilisateur(u"super@velaro.test"_s, u"Super Administrateur"_s, {}, true);
    const QString etab1 = sd.etablissement(u"Groupe Scolaire Les Flamboyants"_s, u"PRIMAIRE"_s, u"Cocody, Abidjan"_s,
        u"+225 27 22 44 58 90"_s, u"contact@flamboyants.demo.velaro.test"_s);
    const QString etab2 = sd.etablissement(u"École Les Baobabs"_s, u"COLLEGE"_s, u"Koko, Bouaké"_s, u"+225 27 31 63 12 45"_s,
        u"secretariat@baobabs.demo.velaro.test"_s);
    const QString admin = sd.utilisateur(u"admin@demo.velaro.test"_s, u"Awa Koné"_s, u"ADM-001"_s, false);
    const QString gerant
        = sd.utilisateur(u"gerant@demo.velaro.test"_s, u"Ibrahim Ouédraogo"_s, u"GER-001"_s, false);
    const QString secretaire
        = sd.utilisateur(u"secretaire@demo.velaro.test"_s, u"Mariam Traoré"_s, u"SEC-001"_s, false);
    // The administrator belongs to both schools, the manager and the secretary to the first one,
    // so the demo can show an account with several schools.
    sd.adhesion(admin, etab1, u"ADMIN"_s);
    sd.adhesion(admin, etab2, u"ADMIN"_s);
    sd.adhesion(gerant, etab1, u"GERANT"_s);
    sd.adhesion(secretaire, etab1, u"SECRETAIRE"_s);

    // CM2 is full on purpose, to show the capacity rule.
    const QList<ClasseDemo> flamboyants {
        { u"CP1"_s, u"Primaire"_s, 30, 20, 6, 15000, 30000 },
        { u"CP2"_s, u"Primaire"_s, 30, 19, 7, 15000, 30000 },
        { u"CE1"_s, u"Primaire"_s, 35, 21, 8, 15000, 35000 },
        { u"CE2"_s, u"Primaire"_s, 35, 18, 9, 15000, 35000 },
        { u"CM1"_s, u"Primaire"_s, 40, 20, 10, 20000, 40000 },
        { u"CM2"_s, u"Primaire"_s, 20, 20, 11, 20000, 40000 },
        { u"6e"_s, u"Collège"_s, 45, 17, 12, 25000, 50000 },
        { u"5e"_s, u"Collège"_s, 45, 15, 13, 25000, 50000 },
    };
    // A much smaller school, with 22 pupils against 150 and without the other fees or the canteen.
    const QList<ClasseDemo> baobabs {
        { u"CP1"_s, u"Primaire"_s, 25, 12, 6, 10000, 25000 },
        { u"CE1"_s, u"Primaire"_s, 25, 10, 8, 10000, 25000 },
    };
    // The last argument is the user recorded with the school for its payments and closures. The
    // second school uses the administrator because the secretary is not a member there. Swapping
    // these two calls would give both schools different pupils.
    const DemoEtablissement principal = sd.ecole(etab1, debut, flamboyants, true, secretaire);
    const DemoEtablissement second = sd.ecole(etab2, debut, baobabs, false, admin);
    // Needs the enrolment ids collected by ecole, so it cannot run earlier.
    seedDemoPayments(services, principal);
    seedDemoPayments(services, second);
    // Closures come after the payments of both schools, which have to be in place before the cash
    // is closed over them.
    for (const DemoEtablissement &e : { principal, second })
        seedDemoClotures(services.db, e.etablissementId, e.utilisateurId, services.aujourdhui());
    tx.commit();
}

} // namespace velaro::server
