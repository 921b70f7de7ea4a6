/*
 * Checks how the JSON of a signed-in user and of the login answers becomes domain objects, and how
 * a user is written back as text for the cache. JSON literals go through one small parsing helper
 * into the fromJson readers, then the accessors are compared with expected values. Bad input must
 * surface as JsonReadError. The cached text is compared character by character, then read again
 * and compared with the user it came from, so reader and writer must change together.
 */
#include "core/network/json_reader.h"
#include "features/auth/domain/auth_results.h"
#include "features/auth/domain/user.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Malformed text gives an empty object here, not an error. A typo in a literal therefore shows up
// later as a missing field in the reader under test.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Optional values here differ from the reader's defaults: GNF instead of XOF, and doit_changer_mdp
// true instead of false. A reader that ignored one of these keys would fail the comparisons.
const char *const fullUser
    = R"({ )"
      R"("id": "u1", "etablissement_id": "e1", "nom_complet": "Awa Marie Diop", "email": "awa@ecole.sn", )"
      R"("matricule": "AG-001", "role": "GERANT", "actif": true, "doit_changer_mdp": true, )"
      R"("doit_choisir_etablissement": false, )"
      R"("etablissement": {"id": "e1", "nom": "Lycée « Les Palmiers »", "devise": "GNF", "logo_url": "https://x/l.png"} )"
      R"(})";

} // namespace

class UserTest : public QObject {
    Q_OBJECT

private slots:
    void readsFullUser();
    void defaultsWhenAbsent();
    // Qt Test runs the slot with the _data suffix first, then calls the slot of the same name once
    // per row.
    void rejectsInvalid_data();
    void rejectsInvalid();
    void rolesWireFormsAndLabels();
    void derivedNames_data();
    void derivedNames();
    void cachedJsonKeepsKeyOrderAndRoundTrips();
    void loginResultReading();
};

void UserTest::readsFullUser()
{
    const User user = User::fromJson(object(fullUser));
    QCOMPARE(user.id(), u"u1"_s);
    QCOMPARE(user.etablissementId(), std::optional<QString>(u"e1"_s));
    QCOMPARE(user.role(), UserRole::gerant);
    QVERIFY(user.actif());
    QVERIFY(user.doitChangerMdp());
    QVERIFY(!user.doitChoisirEtablissement());
    QVERIFY(user.etablissement());
    QCOMPARE(user.etablissement()->nom(), u"Lycée « Les Palmiers »"_s);
    QCOMPARE(user.etablissement()->devise(), u"GNF"_s);
    QCOMPARE(user.etablissement()->logoUrl(), std::optional<QString>(u"https://x/l.png"_s));

    // The copy is a new object with the flag raised; the source keeps its own value, which is read
    // again below.
    const User choosing = user.copyWithDoitChoisirEtablissement();
    QVERIFY(choosing.doitChoisirEtablissement());
    QCOMPARE(User::fromJson(object(fullUser)), user); // unchanged original
    // Equality has to include doitChoisirEtablissement, since that flag is what separates the two
    // users.
    QVERIFY(!(choosing == user));
}

void UserTest::defaultsWhenAbsent()
{
    // Two ways of saying nothing are mixed: etablissement_id and doit_choisir_etablissement are
    // absent, while matricule and doit_changer_mdp are null. Both must give the same result, an
    // empty optional or false.
    const User user = User::fromJson(object(
        R"({"id": "u2", "nom_complet": "Ibrahima", "email": "i@e.sn", "role": "ADMIN", "actif": false, )"
        R"("matricule": null, "doit_changer_mdp": null, )"
        R"("etablissement": {"id": "e9", "nom": "École", "devise": null}})"));
    QCOMPARE(user.etablissementId(), std::nullopt);
    QCOMPARE(user.matricule(), std::nullopt);
    QVERIFY(!user.doitChangerMdp());
    QVERIFY(!user.doitChoisirEtablissement());
    // A null currency falls back to XOF, while a missing logo stays empty.
    QCOMPARE(user.etablissement()->devise(), u"XOF"_s);
    QCOMPARE(user.etablissement()->logoUrl(), std::nullopt);

    const EtablissementHub hub = EtablissementHub::fromJson(object(R"({"id": "h", "nom": "Hub"})"));
    QCOMPARE(hub.logoUrl(), std::nullopt);
    QCOMPARE(hub.adresse(), std::nullopt);
}

void UserTest::rejectsInvalid_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message"); // empty: any reading error

    // Wire roles are case-sensitive. The expected message has a narrow no-break space (U+202F)
    // before the colon, easily taken for an ordinary space when editing.
    QTest::newRow("lower-case role") << QByteArray(
        R"({"id":"u","nom_complet":"A","email":"e","role":"admin","actif":true})")
                                     << u"Rôle inconnu\u202F: admin"_s;
    QTest::newRow("missing id") << QByteArray(
        R"({"nom_complet":"A","email":"e","role":"ADMIN","actif":true})")
                                << QString();
    // Null is tolerated for optional fields only; on a required one it is an error.
    QTest::newRow("null email") << QByteArray(
        R"({"id":"u","nom_complet":"A","email":null,"role":"ADMIN","actif":true})")
                                << QString();
    // No conversion is attempted: a text where a boolean is expected is refused.
    QTest::newRow("actif as text") << QByteArray(
        R"({"id":"u","nom_complet":"A","email":"e","role":"ADMIN","actif":"oui"})")
                                   << QString();
    // The establishment may be left out altogether, but once present it needs its name.
    QTest::newRow("establishment without name") << QByteArray(
        R"({"id":"u","nom_complet":"A","email":"e","role":"ADMIN","actif":true,"etablissement":{"id":"e"}})")
                                                << QString();
}

void UserTest::rejectsInvalid()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    // The exception is caught by hand because its message and its base class are inspected, not
    // just its type.
    try {
        User::fromJson(QJsonDocument::fromJson(json).object());
        QFAIL("read should fail");
    } catch (const JsonReadError &error) {
        if (!message.isEmpty())
            QCOMPARE(error.message(), message);
        // An argument error, so that it is never mistaken for an ApiError.
        QVERIFY(dynamic_cast<const std::invalid_argument *>(&error));
    }
}

void UserTest::rolesWireFormsAndLabels()
{
    // Both lists follow the numeric order of the enum, as the loop uses one index for role, wire
    // form and label.
    const QStringList wires { u"SUPER_ADMIN"_s, u"ADMIN"_s, u"GERANT"_s, u"SECRETAIRE"_s,
        u"DIRECTEUR_ETUDES"_s, u"SURVEILLANT"_s, u"ENSEIGNANT"_s };
    const QStringList labels { u"Super administrateur"_s, u"Administrateur"_s, u"Gérant"_s, u"Secrétaire"_s,
        u"Directeur des études"_s, u"Surveillant"_s, u"Enseignant"_s };
    QCOMPARE(allUserRoles().size(), 7);
    for (int i = 0; i < 7; ++i) {
        const UserRole role = allUserRoles().at(i);
        // Enum values must run from 0 to 6 without gaps, so a role inserted in the middle shifts
        // the later ones and fails here.
        QCOMPARE(int(role), i);
        QCOMPARE(userRoleWire(role), wires.at(i));
        QCOMPARE(userRoleLabel(role), labels.at(i));
        QCOMPARE(userRoleFromWire(wires.at(i)), role);
    }
    // Wire forms are not trimmed: one leading space makes the role unknown.
    QVERIFY_THROWS_EXCEPTION(JsonReadError, userRoleFromWire(u" ADMIN"_s));
}

void UserTest::derivedNames_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<QString>("initiale");
    QTest::newRow("three words") << u"aminata fall ndiaye"_s << u"aminata"_s << u"A"_s;
    QTest::newRow("one word") << u"Moussa"_s << u"Moussa"_s << u"M"_s;
    QTest::newRow("accented") << u"élodie Sarr"_s << u"élodie"_s << u"É"_s;
    // The name is cut at its first space without trimming. With " Koffi" nothing precedes that
    // space, so the first name is empty and the initial is the space itself.
    QTest::newRow("leading space") << u" Koffi"_s << QString() << u" "_s;
    // An empty name has no first character, so a question mark stands in.
    QTest::newRow("empty") << QString() << QString() << u"?"_s;
}

void UserTest::derivedNames()
{
    QFETCH(QString, nom);
    QFETCH(QString, prenom);
    QFETCH(QString, initiale);
    const User user(u"u"_s, std::nullopt, nom, u"e"_s, std::nullopt, UserRole::enseignant, true);
    QCOMPARE(user.prenomUsuel(), prenom);
    QCOMPARE(user.initiale(), initiale);
}

void UserTest::cachedJsonKeepsKeyOrderAndRoundTrips()
{
    const User withEtab = User::fromJson(object(fullUser));
    // The comparison is on text, so key order counts. QJsonObject sorts its keys, so serialising
    // through it would put "actif" first and fail here.
    const QString expectedWithEtab = QString::fromUtf8(
        R"({"id":"u1","etablissement_id":"e1","nom_complet":"Awa Marie Diop","email":"awa@ecole.sn","matricule":"AG-001","role":"GERANT","actif":true,"doit_changer_mdp":true,"doit_choisir_etablissement":false,"etablissement":{"id":"e1","nom":"Lycée « Les Palmiers »","devise":"GNF","logo_url":"https://x/l.png"}})");
    QCOMPARE(withEtab.toCachedJson(), expectedWithEtab);

    const User bare(u"u3"_s, std::nullopt, u"Fatou"_s, u"f@e.sn"_s, std::nullopt, UserRole::superAdmin, true,
        false, true);
    // A missing etablissement_id or matricule is written as null, whereas a missing establishment
    // leaves its key out entirely.
    const QString expectedBare = QString::fromUtf8(
        R"({"id":"u3","etablissement_id":null,"nom_complet":"Fatou","email":"f@e.sn","matricule":null,"role":"SUPER_ADMIN","actif":true,"doit_changer_mdp":false,"doit_choisir_etablissement":true})");
    QCOMPARE(bare.toCachedJson(), expectedBare);

    // Quotes and backslashes are escaped.
    const User noLogo(u"u4"_s, u"e2"_s, u"N \"Ndeye\" \\ Sow"_s, u"n@e"_s, u"M1"_s, UserRole::secretaire,
        false, false, false, EtablissementContexte(u"e2"_s, u"E"_s));
    const User withContact(u"u5"_s, u"e3"_s, u"Awa"_s, u"a@e"_s, std::nullopt, UserRole::secretaire, true, false,
        false,
        EtablissementContexte(u"e3"_s, u"E3"_s, u"XOF"_s, std::nullopt, u"+225 27 22 00 00 00"_s, u"ecole@e3.ci"_s));
    // Telephone and email are appended after logo_url when set; the establishment of the first
    // user, which has neither, ends at logo_url.
    QVERIFY(withContact.toCachedJson().endsWith(
        QString::fromUtf8(R"("logo_url":null,"telephone":"+225 27 22 00 00 00","email":"ecole@e3.ci"}})")));
    // Reading back through Qt's own parser also proves the escaping in the name that holds quotes
    // and a backslash.
    for (const User &user : { withEtab, bare, noLogo, withContact }) {
        const QJsonDocument document = QJsonDocument::fromJson(user.toCachedJson().toUtf8());
        QVERIFY(document.isObject());
        QCOMPARE(User::fromJson(document.object()), user);
    }
    const QString expectedEnd = QString::fromUtf8(R"("devise":"XOF","logo_url":null}})");
    QVERIFY(noLogo.toCachedJson().endsWith(expectedEnd));
}

void UserTest::loginResultReading()
{
    // The list of establishments and the choice flag may be absent; they become an empty list and
    // false.
    const LoginResult minimal = LoginResult::fromJson(object(
        R"({"access":"a","refresh":"r","user":{"id":"u","nom_complet":"A","email":"e","role":"ADMIN","actif":true}})"));
    QVERIFY(minimal.etablissements.isEmpty());
    QVERIFY(!minimal.doitChoisirEtablissement);
    QCOMPARE(minimal.user.role(), UserRole::admin);

    const LoginResult full = LoginResult::fromJson(
        object(R"({"access":"a","refresh":"r","doit_choisir_etablissement":true, )"
               R"("user":{"id":"u","nom_complet":"A","email":"e","role":"ADMIN","actif":true}, )"
               R"("etablissements":[{"id":"b","nom":"B"},{"id":"a","nom":"A","adresse":"Dakar"}]})"));
    QVERIFY(full.doitChoisirEtablissement);
    QCOMPARE(full.etablissements.size(), 2);
    QCOMPARE(full.etablissements[0].id(), u"b"_s); // server order kept
    QCOMPARE(full.etablissements[1].adresse(), std::optional<QString>(u"Dakar"_s));

    const QJsonObject withoutUser = object(R"({"access":"a","refresh":"r"})");
    const QJsonObject withoutRefresh = object(R"({"access":"a"})");
    // Tokens alone are not enough for a login, and a refresh answer must bring a new refresh token
    // too.
    QVERIFY_THROWS_EXCEPTION(JsonReadError, LoginResult::fromJson(withoutUser));
    QVERIFY_THROWS_EXCEPTION(JsonReadError, RefreshResult::fromJson(withoutRefresh));
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(UserTest)
#include "user_test.moc"
