/*
 * Tests LecteurJson, a JSON reader that fills in wanted keys and declines what it will not read.
 * lire() handles one object, decouper() also returns the raw bytes of wanted arrays and objects,
 * and lireTableau() hands the elements of an array one by one to a callback. The first two share
 * one table of texts, and whatever they accept is compared with QJsonDocument through
 * memeLecture(). The array tests also count how many elements were handed over before an error.
 */
#include "core/offline/lecteur_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <array>

using namespace Qt::StringLiterals;
using Type = LecteurJson::Type;

namespace {

// Readings and raw slices are stored at the same index as their key: 0 for "a", 1 for "b".
const std::array<QByteArrayView, 2> cles { "a", "b" };

// What QJsonDocument reads for one key, in the reader's terms.
bool memeLecture(const QJsonObject &o, QByteArrayView cle, const LecteurJson::Valeur &v)
{
    const QJsonValue j = o.value(QString::fromUtf8(cle));
    switch (v.type) {
    case Type::Absent:
        return j.isUndefined();
    case Type::Null:
        return j.isNull();
    case Type::Texte:
        return j.isString() && j.toString().toUtf8() == v.texte;
    case Type::Entier:
        // Two different defaults are needed because toInteger() returns the default for a number
        // that is no 64-bit integer; a single call could match v.entier by chance.
        return j.isDouble() && j.toInteger(0) == v.entier && j.toInteger(1) == v.entier;
    case Type::Autre:
        return !j.isUndefined() && !j.isNull() && !j.isString();
    }
    return false;
}

} // namespace

class LecteurJsonTest : public QObject {
    Q_OBJECT

private slots:
    void lecture_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("lu");
        QTest::newRow("texte et entier")
            << "{\"x\":[1,{\"y\":\"z\"}],\"a\":\"VALIDE\",\"b\":15000}"_ba << true;
        QTest::newRow("blancs") << " \n{ \"a\" : \"Koné\" ,\t\"b\" : -42 }\r\n"_ba << true;
        QTest::newRow("absent et null") << "{\"b\":null,\"c\":true}"_ba << true;
        QTest::newRow("plus petit entier") << "{\"a\":-9223372036854775808}"_ba << true;
        QTest::newRow("trop grand pour 64 bits") << "{\"a\":9223372036854775808}"_ba << true;
        QTest::newRow("fraction et exposant") << "{\"a\":2500.9,\"b\":1e3}"_ba << true;
        // Qt converts 15000.0 to the integer 15000, so memeLecture() accepts either Entier with
        // 15000 or Autre.
        QTest::newRow("entier ecrit en flottant") << "{\"a\":15000.0}"_ba << true;
        // Quoted digits must stay Texte: memeLecture() refuses any other type for a JSON string.
        QTest::newRow("montant en texte") << "{\"a\":\"15000\"}"_ba << true;
        QTest::newRow("echappement ailleurs") << "{\"c\":\"x\\\"\\u00e9\\n\",\"a\":\"ok\"}"_ba << true;
        // Escapes in wanted texts are decoded: the readings must equal the UTF-8 bytes of VALIDE
        // and Traoré.
        QTest::newRow("texte voulu echappe") << "{\"a\":\"VALID\\u0045\",\"b\":\"Traor\\u00e9\"}"_ba << true;
        QTest::newRow("cle echappee") << "{\"\\u0061\":\"x\"}"_ba << true;
        QTest::newRow("objet vide") << "{}"_ba << true;
        QTest::newRow("valeurs composees") << "{\"a\":{\"k\":[]},\"b\":[null,false]}"_ba << true;
        QTest::newRow("doublon ailleurs") << "{\"c\":1,\"c\":2,\"a\":3}"_ba << true;
        // Zero stays exactly zero whatever its exponent, so this is accepted, unlike 2e-400 below,
        // which is not zero but rounds to it.
        QTest::newRow("zero a grand exposant") << "{\"a\":0e-999999}"_ba << true;
        QTest::newRow("plus petit double") << "{\"a\":4.9e-324}"_ba << true;

        QTest::newRow("cle voulue en double") << "{\"a\":1,\"a\":2}"_ba << false;
        // Keys are compared once decoded, so a plain "a" and an escaped one count as the same key
        // twice.
        QTest::newRow("cle voulue en double, echappee") << "{\"a\":1,\"\\u0061\":2}"_ba << false;
        QTest::newRow("zero en tete") << "{\"a\":012}"_ba << false;
        // Values under unwanted keys are checked as well; a leading zero there declines the whole
        // text.
        QTest::newRow("nombre faux ailleurs") << "{\"c\":012,\"a\":1}"_ba << false;
        // 10^20 does not fit in 64 bits even unsigned, and the text is declined.
        // 9223372036854775808, which is 2^63, is accepted above.
        QTest::newRow("entier au-dela de 64 bits") << "{\"c\":100000000000000000000}"_ba << false;
        QTest::newRow("virgule finale") << "{\"a\":1,}"_ba << false;
        QTest::newRow("virgule finale ailleurs") << "{\"c\":{\"k\":1,},\"a\":1}"_ba << false;
        QTest::newRow("separateur manquant ailleurs") << "{\"c\":[1 2],\"a\":1}"_ba << false;
        QTest::newRow("suite apres l'objet") << "{\"a\":1} x"_ba << false;
        QTest::newRow("tableau racine") << "[1]"_ba << false;
        QTest::newRow("texte non fermé") << "{\"a\":\"abc"_ba << false;
        QTest::newRow("controle dans un texte") << "{\"a\":\"x\ty\"}"_ba << false;
        // JSON defines no \x escape, so the text is declined although "c" is not wanted.
        QTest::newRow("echappement faux ailleurs") << "{\"c\":\"\\x\",\"a\":1}"_ba << false;
        QTest::newRow("UTF-8 invalide") << "{\"c\":\"\xC3\x28\"}"_ba << false;
        QTest::newRow("surrogat en UTF-8") << "{\"c\":\"\xED\xA0\x80\"}"_ba << false;
        QTest::newRow("forme trop longue") << "{\"c\":\"\xC0\xAF\"}"_ba << false;
        QTest::newRow("vide") << ""_ba << false;
        QTest::newRow("mot inconnu") << "{\"a\":nul}"_ba << false;
        QTest::newRow("mot inconnu ailleurs") << "{\"c\":tru,\"a\":1}"_ba << false;
        QTest::newRow("exposant sans chiffre") << "{\"a\":1e}"_ba << false;
        // Found by fuzzing: Qt refuses a non-zero number that rounds to 0; this reader took it.
        QTest::newRow("arrondi a zero") << "{\"a\":2e-400}"_ba << false;
        QTest::newRow("arrondi a zero ailleurs") << "{\"c\":[2e-11111118888888888888888888888878],\"a\":1}"_ba << false;
        // The largest double is about 1.8e308.
        QTest::newRow("au-dela du plus grand double") << "{\"a\":1e400}"_ba << false;
        // Properly closed, but 600 arrays deep.
        QTest::newRow("trop profond")
            << ("{\"c\":"_ba + QByteArray(600, '[') + QByteArray(600, ']') + "}"_ba) << false;
    }

    // Whatever it reads, the full decoder reads the same; what it declines is left to that decoder.
    void lecture()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, lu);
        LecteurJson lecteur;
        std::array<LecteurJson::Valeur, 2> v;
        QCOMPARE(lecteur.lire(json, cles, v), lu);
        if (!lu)
            return;
        QJsonParseError erreur;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &erreur);
        QCOMPARE(erreur.error, QJsonParseError::NoError);
        QVERIFY(doc.isObject());
        for (size_t i = 0; i < cles.size(); ++i)
            QVERIFY2(memeLecture(doc.object(), cles[i], v[i]), cles[i].data());
    }

    void typesLus()
    {
        LecteurJson lecteur;
        std::array<LecteurJson::Valeur, 2> v;
        QVERIFY(lecteur.lire("{\"a\":\"Traor\\u00e9\",\"b\":-9223372036854775808}", cles, v));
        QCOMPARE(v[0].type, Type::Texte);
        QCOMPARE(QString::fromUtf8(v[0].texte), u"Traoré"_s);
        QCOMPARE(v[1].type, Type::Entier);
        QCOMPARE(v[1].entier, std::numeric_limits<qint64>::min());
        QVERIFY(lecteur.lire("{\"a\":2500.9,\"b\":null}", cles, v));
        QCOMPARE(v[0].type, Type::Autre);
        QCOMPARE(v[1].type, Type::Null);
        // A declined text leaves nothing of an earlier reading behind.
        QVERIFY(!lecteur.lire("{\"a\":\"x\",\"a\":\"y\"}", cles, v));
        // The first "a" was valid on its own; the repeated key still resets the reading to Absent,
        // so a caller does not see half a result.
        QCOMPARE(v[0].type, Type::Absent);
    }

    // Splitting an answer reads what is not a wanted array or object as lire() does: the same rows
    // are accepted and declined, with the same readings.
    void decoupage_data() { lecture_data(); }

    void decoupage()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, lu);
        LecteurJson lecteur;
        std::array<LecteurJson::Valeur, 2> v;
        // Views on the raw bytes of the wanted arrays and objects, in the order of cles.
        std::array<QByteArrayView, 2> bruts;
        QCOMPARE(lecteur.decouper(json, cles, v, bruts), lu);
        if (!lu)
            return;
        // The parse error is not looked at here, because lecture() checks it for the same rows.
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        for (size_t i = 0; i < cles.size(); ++i) {
            QVERIFY2(memeLecture(o, cles[i], v[i]), cles[i].data());
            const QJsonValue j = o.value(QString::fromUtf8(cles[i]));
            // The slice is wrapped in an object so that arrays and objects are parsed and compared
            // in one way: for {"k":[]} the text parsed is {"v":{"k":[]}}. Any other value, or a
            // missing key, must leave a null view.
            if (j.isArray() || j.isObject())
                QCOMPARE(QJsonDocument::fromJson("{\"v\":"_ba + bruts[i].toByteArray() + "}"_ba)["v"_L1], j);
            else
                QVERIFY(bruts[i].isNull());
        }
    }

    // The wanted arrays are found by matching brackets: brackets and quotes inside texts do not count.
    void decoupageDansLesTextes()
    {
        LecteurJson lecteur;
        std::array<LecteurJson::Valeur, 2> v;
        std::array<QByteArrayView, 2> bruts;
        // Inside the text of "n", the escaped quote does not end it, while the last quote does,
        // because the two backslashes before it form one escaped backslash. Taking either wrongly
        // would cut the array in the wrong place.
        const QByteArray json = "{\"a\": [{\"n\":\"]}\\\"[{\\\\\"}] ,\"c\":\"}\",\"b\":\"c-1\"}"_ba;
        QVERIFY(lecteur.decouper(json, cles, v, bruts));
        // The slice ends at the closing bracket, without the space that follows it.
        QCOMPARE(bruts[0].toByteArray(), "[{\"n\":\"]}\\\"[{\\\\\"}]"_ba);
        // "b" comes after the array and after a text holding a brace, so reading it shows that the
        // scan resumed at the right place.
        QCOMPARE(v[1].type, Type::Texte);
        QCOMPARE(v[1].texte.toByteArray(), "c-1"_ba);
    }

    // Elements come with their own bytes, in order; the walk stops at the first one that is not an
    // object, after handing over those before it.
    void tableau()
    {
        LecteurJson lecteur;
        const QByteArray json = "[ {\"a\":\"x\",\"c\":[1,2]} ,\n{\"a\":\"y\",\"a\":\"z\"}, {\"b\":7}\n]"_ba;
        QList<QByteArray> bruts;
        QList<QByteArray> textes;
        QList<bool> doublons;
        // For each element the callback gets the readings, the raw bytes and a flag for a repeated
        // wanted key.
        const auto erreur = lecteur.lireTableau(json, cles,
            [&](std::span<const LecteurJson::Valeur> v, QByteArrayView brut, bool doublon) {
                // The bytes arrive as a view, so they are copied to be compared after the walk.
                bruts << brut.toByteArray();
                doublons << doublon;
                // An element with a repeated wanted key comes with no readings at all, so v must
                // be tested before v[0] is used.
                textes << (v.empty() ? "-"_ba : v[0].texte.toByteArray());
            });
        QCOMPARE(erreur, LecteurJson::Erreur::Aucune);
        QCOMPARE(bruts,
            QList<QByteArray>({ "{\"a\":\"x\",\"c\":[1,2]}"_ba, "{\"a\":\"y\",\"a\":\"z\"}"_ba, "{\"b\":7}"_ba }));
        // A repeated key is reported with its element and does not stop the walk, whereas lire()
        // declines such an object.
        QCOMPARE(doublons, QList<bool>({ false, true, false }));
        // The third element has no "a": its readings are present, but the text of v[0] is empty.
        QCOMPARE(textes, QList<QByteArray>({ "x"_ba, "-"_ba, ""_ba }));

        int vus = 0;
        const auto compter = [&](std::span<const LecteurJson::Valeur>, QByteArrayView, bool) { ++vus; };
        // The element 2 is valid JSON but no object. One element was handed over before it, and
        // the third is not reached.
        QCOMPARE(lecteur.lireTableau("[{\"a\":1},2,{\"a\":3}]", cles, compter), LecteurJson::Erreur::PasUnObjet);
        QCOMPARE(vus, 1);
        QCOMPARE(lecteur.lireTableau("[{\"a\":1},{\"a\":01}]", cles, compter), LecteurJson::Erreur::Illisible);
        // An object in place of the array is Illisible; PasUnObjet concerns the elements.
        QCOMPARE(lecteur.lireTableau("{\"a\":1}", cles, compter), LecteurJson::Erreur::Illisible);
    }

    void tableauMalForme_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<LecteurJson::Erreur>("erreur");
        // How many elements the callback receives before the end or the error.
        QTest::addColumn<int>("remis");
        using E = LecteurJson::Erreur;
        QTest::newRow("vide") << " [ ] "_ba << E::Aucune << 0;
        // The bracket, brace, comma and escaped quote belong to the first text, so exactly two
        // elements are found.
        QTest::newRow("crochets dans un texte") << "[{\"a\":\"]},\\\"[\"},{\"a\":1}]"_ba << E::Aucune << 2;
        QTest::newRow("virgule finale") << "[{\"a\":1},]"_ba << E::Illisible << 1;
        QTest::newRow("virgule seule") << "[,]"_ba << E::Illisible << 0;
        QTest::newRow("separateur manquant") << "[{\"a\":1} {\"a\":2}]"_ba << E::Illisible << 1;
        QTest::newRow("non ferme") << "[{\"a\":1}"_ba << E::Illisible << 1;
        // The second object is never closed and is not handed over.
        QTest::newRow("element non ferme") << "[{\"a\":1},{\"a\":\"x\"]"_ba << E::Illisible << 1;
        // The error lies after the array, when its element has already been handed over: receiving
        // elements does not mean that the whole text was readable.
        QTest::newRow("suite apres le tableau") << "[{\"a\":1}] x"_ba << E::Illisible << 1;
        QTest::newRow("texte") << "[{\"a\":1},\"x\"]"_ba << E::PasUnObjet << 1;
        QTest::newRow("tableau") << "[[{\"a\":1}]]"_ba << E::PasUnObjet << 0;
        // A malformed element is Illisible, as is 01 in the next row; PasUnObjet is kept for
        // well-formed values of another type, like "x" and the nested array above.
        QTest::newRow("mot inconnu") << "[{\"a\":1},tru]"_ba << E::Illisible << 1;
        QTest::newRow("nombre faux") << "[01]"_ba << E::Illisible << 0;
    }

    void tableauMalForme()
    {
        QFETCH(QByteArray, json);
        QFETCH(LecteurJson::Erreur, erreur);
        QFETCH(int, remis);
        LecteurJson lecteur;
        int vus = 0;
        QCOMPARE(lecteur.lireTableau(
                     json, cles, [&](std::span<const LecteurJson::Valeur>, QByteArrayView, bool) { ++vus; }),
            erreur);
        // Checked after the result, so that a row fails too when the right error comes with too
        // many or too few elements.
        QCOMPARE(vus, remis);
    }
};

QTEST_GUILESS_MAIN(LecteurJsonTest)
#include "lecteur_json_test.moc"
