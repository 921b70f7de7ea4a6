/*
 * Sends real requests for every pair of role and action and compares the answers with
 * droits::autorise, so the server's checks and the shared table cannot drift apart unnoticed.
 * initTestCase first collects one access token per role and the ids of a real student, enrolment
 * and year. The data function then makes one row per pair; for each row sondes gives the requests,
 * statut sends them and reduces each answer to a status. All rows share one server, so no request
 * may change what a later one needs.
 */
#include "server_harness.h"

#include "common/droits.h"
#include "common/role_wire.h"

#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// The rights table walked against the server: for every role and every action, a request of an
// action the role is not given is refused with 403, one it is given is not.
class DroitsTest : public QObject {
    Q_OBJECT

private:
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s } };
    QHash<QString, QString> m_jetons; // role wire form → access token
    QString m_eleveId, m_inscriptionId, m_anneeId;

    // The body is empty unless given, which is what makes most of the allowed writes fail their
    // validation.
    struct Sonde {
        QByteArray methode; // GET, POST, PATCH, PUT, DELETE, or PUSH: one sync mutation
        QString chemin; // for PUSH: "entity/op"
        QJsonObject corps = {};
    };

    // A fresh random id that matches no record, so an allowed request on it finds nothing to
    // change.
    static QString inconnu() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // Requests that exercise one action, built so that nothing the walk depends on changes: an
    // allowed request fails its validation or finds nothing rather than writing.
    QList<Sonde> sondes(droits::Action action) const
    {
        using A = droits::Action;
        const QString x = inconnu();
        switch (action) {
        case A::lireEleves:
            // Reads use real ids, as they change nothing.
            return { { "GET", u"/eleves"_s }, { "GET", u"/eleves/"_s + m_eleveId } };
        case A::ecrireEleves:
            // The same right is tried on both ways in, the HTTP route and the sync mutation, since
            // either could miss its check.
            return { { "POST", u"/eleves"_s }, { "PATCH", u"/eleves/"_s + x }, { "PUSH", u"eleve/create"_s } };
        case A::gererEffectifs:
            return { { "DELETE", u"/eleves/"_s + x }, { "POST", u"/eleves/%1/sortir-annee"_s.arg(x) } };
        case A::lireClasses:
            return { { "GET", u"/classes"_s } };
        case A::ecrireClasses:
            return { { "POST", u"/classes"_s }, { "DELETE", u"/classes/"_s + x }, { "PUSH", u"classe/create"_s } };
        case A::lireAnnees:
            return { { "GET", u"/annees"_s } };
        case A::ecrireAnnees:
            return { { "POST", u"/annees"_s }, { "POST", u"/annees/%1/activer"_s.arg(x) } };
        case A::lireFrais:
            return { { "GET", u"/annees/%1/lignes-facturation"_s.arg(m_anneeId) } };
        case A::ecrireFrais:
            // The year is real but the body is empty, so an allowed request stops at validation.
            return { { "POST", u"/annees/%1/lignes-facturation"_s.arg(m_anneeId) },
                { "PUT", u"/classes/%1/bareme"_s.arg(x) },
                { "POST", u"/lignes-facturation/%1/generer-recurrence"_s.arg(x) },
                { "PUSH", u"echeances/replace"_s, QJsonObject { { u"classe_id"_s, x } } } };
        case A::voirFinance:
            return { { "GET", u"/inscriptions/%1/souscriptions"_s.arg(m_inscriptionId) } };
        case A::encaisser:
            return { { "POST", u"/paiements/preview"_s }, { "POST", u"/paiements"_s },
                { "GET", u"/inscriptions/%1/paiements"_s.arg(m_inscriptionId) },
                { "PUSH", u"paiement/create"_s } };
        case A::annulerPaiement:
            // Only an unknown payment is ever named, so no real one is cancelled by the walk.
            return { { "POST", u"/paiements/%1/annuler"_s.arg(x) },
                { "PUSH", u"paiement/annuler"_s, QJsonObject { { u"id"_s, x } } } };
        case A::gererSouscriptions:
            return { { "POST", u"/inscriptions/%1/souscriptions"_s.arg(x) }, { "PATCH", u"/souscriptions/"_s + x } };
        case A::lireRetards:
            return { { "GET", u"/retards"_s }, { "GET", u"/rapports/retards.csv"_s } };
        case A::exporterRapports:
            return { { "GET", u"/rapports/encaissements.csv"_s } };
        case A::lireAudit:
            return { { "GET", u"/audit-logs"_s } };
        case A::gererUtilisateurs:
            return { { "GET", u"/utilisateurs"_s }, { "POST", u"/utilisateurs"_s } };
        case A::modifierEtablissement:
            return { { "PATCH", u"/etablissement"_s, QJsonObject { { u"nom"_s, QString() } } } };
        case A::cloturerCaisse: // an allowed closing without its count is refused by validation
            return { { "GET", u"/caisse/periode-ouverte"_s }, { "POST", u"/caisse/clotures"_s } };
        case A::consulterClotures: // a cashier may ask for their own closings, not another's
            return { { "GET", u"/caisse/clotures?utilisateur_id="_s + x } };
        case A::gererPlateforme:
            return { { "GET", u"/plateforme/etablissements"_s } };
        case A::voirMontantsClasses: // the client's display only: the server sends every total
            return {};
        }
        // Reached only for a value outside the cases above; the empty list then makes the walk
        // fail.
        return {};
    }

    // The HTTP status, or for a sync mutation 403 when it was refused for want of the right.
    int statut(const Sonde &s, const QString &jeton)
    {
        // A push answers for a whole batch, so a mutation can be refused while the HTTP status is
        // 200. The refusal is read from the result's code, and any other outcome counts as 200,
        // that is, not refused for want of the right.
        if (s.methode == "PUSH") {
            // The path must hold both parts: "eleve/create" gives the entity "eleve" and the op
            // "create".
            const QStringList eo = s.chemin.split(u'/');
            const QJsonObject mutation { { u"client_mutation_id"_s, inconnu() }, { u"entity"_s, eo.at(0) },
                { u"op"_s, eo.at(1) }, { u"client_entity_id"_s, QJsonValue::Null }, { u"payload"_s, s.corps } };
            const HttpReply r = m_server.post(u"/sync/push"_s,
                QJsonObject { { u"device_id"_s, u"droits"_s }, { u"mutations"_s, QJsonArray { mutation } } },
                jeton);
            // A push refused as a whole keeps its own HTTP status, which may itself be 403.
            if (r.status != 200)
                return r.status;
            const QJsonObject res = r.obj()[u"results"_s][0].toObject();
            return res[u"code"_s].toString() == u"ACCES_REFUSE"_s ? 403 : 200;
        }
        if (s.methode == "GET")
            return m_server.get(s.chemin, jeton).status;
        if (s.methode == "POST")
            return m_server.post(s.chemin, s.corps, jeton).status;
        if (s.methode == "PATCH")
            return m_server.patch(s.chemin, s.corps, jeton).status;
        if (s.methode == "PUT")
            return m_server.put(s.chemin, s.corps, jeton).status;
        // Whatever is none of the methods above is sent as DELETE.
        return m_server.del(s.chemin, jeton).status;
    }

    // An account of the demo school with the given role, signed in with its password changed.
    QString nouveauCompte(const QString &role, const QString &jetonAdmin)
    {
        const HttpReply c = m_server.post(u"/utilisateurs"_s,
            QJsonObject { { u"nom_complet"_s, QString(u"Compte "_s + role) }, { u"role"_s, role } }, jetonAdmin);
        // Any failed step gives an empty token, which initTestCase reports with the name of the
        // role.
        if (c.status != 201)
            return {};
        const QString matricule = c.obj()[u"matricule"_s].toString();
        const QString provisoire = c.obj()[u"mot_de_passe_temporaire"_s].toString();
        // The account is created with a temporary password, so the first sign-in has to use that
        // one.
        const QString access = m_server.login(matricule, provisoire).obj()[u"access"_s].toString();
        const HttpReply m = m_server.post(u"/auth/changer-mot-de-passe"_s,
            QJsonObject { { u"ancien_mot_de_passe"_s, provisoire }, { u"nouveau_mot_de_passe"_s, kMotDePasse } },
            access);
        // The token returned was obtained before the password change, so the walk relies on it
        // staying valid afterwards.
        return m.status == 200 ? access : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_jetons.insert(roleWire::admin, m_server.jeton(kAdmin, kEtab1));
        m_jetons.insert(roleWire::gerant, m_server.jeton(kGerant));
        m_jetons.insert(roleWire::secretaire, m_server.jeton(kSecretaire));
        m_jetons.insert(roleWire::superAdmin, m_server.jeton(kSuper));
        const QString admin = m_jetons.value(roleWire::admin);
        // These accounts are created through the API, so the administrator's token must be there
        // first.
        for (const QString &role : { roleWire::directeurEtudes, roleWire::surveillant, roleWire::enseignant })
            m_jetons.insert(role, nouveauCompte(role, admin));
        for (auto it = m_jetons.cbegin(); it != m_jetons.cend(); ++it)
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));

        const QJsonObject eleve = m_server.get(u"/eleves"_s, admin).obj()[u"items"_s][0].toObject();
        m_eleveId = eleve[u"id"_s].toString();
        m_inscriptionId = eleve[u"inscription_id"_s].toString();
        m_anneeId = m_server.get(u"/annees"_s, admin).arr().first()[u"id"_s].toString();
        QVERIFY(!m_eleveId.isEmpty() && !m_inscriptionId.isEmpty() && !m_anneeId.isEmpty());
    }

    void everyActionOfEveryRoleAsTheTableSays_data()
    {
        QTest::addColumn<QString>("role");
        // The action travels as an int, a type QtTest can store without registration, and is cast
        // back in the test.
        QTest::addColumn<int>("action");
        // The platform's own role is put in front of the school's roles, so it is walked as well.
        for (const QString &role : QStringList { roleWire::superAdmin } + droits::rolesEtablissement()) {
            for (const droits::Regle &r : droits::table())
                QTest::addRow("%s %s", qPrintable(role), qPrintable(r.nom)) << role << int(r.action);
        }
    }

    void everyActionOfEveryRoleAsTheTableSays()
    {
        QFETCH(QString, role);
        QFETCH(int, action);
        const auto a = droits::Action(action);
        const QList<Sonde> liste = sondes(a);
        // An action added to the table without a request here must fail, not pass with nothing
        // tested. The one exception is display only and has no route.
        if (liste.isEmpty() && a != droits::Action::voirMontantsClasses)
            QFAIL("an action of the table has no request here");
        const bool donne = droits::autorise(role, a);
        for (const Sonde &s : liste) {
            const int st = statut(s, m_jetons.value(role));
            const QString quoi = u"%1 %2 → %3"_s.arg(QString::fromLatin1(s.methode), s.chemin).arg(st);
            // An allowed request need not succeed: not found or failed validation is fine, as the
            // right was granted. Only a 403 or a server error fails, so a PATCH on an unknown
            // student may answer 404.
            if (donne)
                QVERIFY2(st != 403 && st < 500, qPrintable(quoi));
            else
                QVERIFY2(st == 403, qPrintable(quoi));
        }
    }
};

QTEST_MAIN(DroitsTest)
#include "droits_test.moc"
