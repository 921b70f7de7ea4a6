/*
 * Tests ChampsJson::lire, which picks a few wanted keys out of a JSON object and returns false for
 * a text it declines. Each accepted text is read again by QJsonDocument, and memeLecture()
 * requires both to agree on every wanted key. Declining is allowed even for valid JSON, but
 * accepting a text that Qt refuses, or reading it differently, fails the test.
 */
#include "core/offline/champs_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <array>

using namespace Qt::StringLiterals;
using ChampsJson::Type;

namespace {

// The order matters: v[0] receives "a" and v[1] receives "b". Other keys in the rows, such as "c"
// and "x", are unwanted ones.
const std::array<QByteArrayView, 2> cles { "a", "b" };

// What QJsonDocument reads for one key, in the quick reader's terms.
bool memeLecture(const QJsonObject &o, QByteArrayView cle, const ChampsJson::Valeur &v)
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
        // toInteger() returns its default when the number is no 64-bit integer. Asking with 0 and
        // then 1 exposes that case: 2500.9 gives 0 and 1, which cannot both equal v.entier.
        return j.isDouble() && j.toInteger(0) == v.entier && j.toInteger(1) == v.entier;
    case Type::Autre:
        // Numbers are let through here, since a fraction or an integer beyond 64 bits is also read
        // as Autre.
        return !j.isUndefined() && !j.isNull() && !j.isString();
    }
    return false;
}

} // namespace

class ChampsJsonTest : public QObject {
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
        // One more than the largest qint64: the text is accepted, but the value must not come back
        // as Entier.
        QTest::newRow("trop grand pour 64 bits") << "{\"a\":9223372036854775808}"_ba << true;
        QTest::newRow("fraction et exposant") << "{\"a\":2500.9,\"b\":1e3}"_ba << true;
        QTest::newRow("echappement ailleurs") << "{\"c\":\"x\\\"\\u00e9\\n\",\"a\":\"ok\"}"_ba << true;
        QTest::newRow("objet vide") << "{}"_ba << true;
        QTest::newRow("valeurs composees") << "{\"a\":{\"k\":[]},\"b\":[null,false]}"_ba << true;
        QTest::newRow("doublon ailleurs") << "{\"c\":1,\"c\":2,\"a\":3}"_ba << true;

        // Valid JSON, yet declined: an escape is accepted only outside the keys and the wanted
        // texts, as in the row "echappement ailleurs".
        QTest::newRow("texte voulu echappe") << "{\"a\":\"VALID\\u0045\"}"_ba << false;
        QTest::newRow("cle echappee") << "{\"\\u0061\":\"x\"}"_ba << false;
        // A repeated wanted key is declined, while the repeated "c" above is accepted.
        QTest::newRow("cle voulue en double") << "{\"a\":1,\"a\":2}"_ba << false;
        QTest::newRow("zero en tete") << "{\"a\":012}"_ba << false;
        QTest::newRow("virgule finale") << "{\"a\":1,}"_ba << false;
        QTest::newRow("suite apres l'objet") << "{\"a\":1} x"_ba << false;
        QTest::newRow("tableau racine") << "[1]"_ba << false;
        QTest::newRow("texte non fermé") << "{\"a\":\"abc"_ba << false;
        QTest::newRow("controle dans un texte") << "{\"a\":\"x\ty\"}"_ba << false;
        // C3 announces a two-byte character, but 28 is a plain parenthesis. The next two rows hold
        // an encoded surrogate, U+D800, and a slash written in two bytes instead of one.
        QTest::newRow("UTF-8 invalide") << "{\"c\":\"\xC3\x28\"}"_ba << false;
        QTest::newRow("surrogat en UTF-8") << "{\"c\":\"\xED\xA0\x80\"}"_ba << false;
        QTest::newRow("forme trop longue") << "{\"c\":\"\xC0\xAF\"}"_ba << false;
        QTest::newRow("vide") << ""_ba << false;
        QTest::newRow("mot inconnu") << "{\"a\":nul}"_ba << false;
        QTest::newRow("exposant sans chiffre") << "{\"a\":1e}"_ba << false;
        // The brackets are balanced, so only the depth of 100 arrays makes this text declined.
        QTest::newRow("trop profond")
            << ("{\"c\":"_ba + QByteArray(100, '[') + QByteArray(100, ']') + "}"_ba) << false;
    }

    void lecture()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, lu);
        std::array<ChampsJson::Valeur, 2> v;
        QCOMPARE(ChampsJson::lire(json, cles, v), lu);
        if (!lu)
            return;
        // Whatever it reads, the full decoder reads the same.
        QJsonParseError erreur;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &erreur);
        QCOMPARE(erreur.error, QJsonParseError::NoError);
        QVERIFY(doc.isObject());
        for (size_t i = 0; i < cles.size(); ++i)
            QVERIFY2(memeLecture(doc.object(), cles[i], v[i]), cles[i].data());
    }

    void typesLus()
    {
        std::array<ChampsJson::Valeur, 2> v;
        QVERIFY(ChampsJson::lire("{\"a\":\"Traoré\",\"b\":-9223372036854775808}", cles, v));
        QCOMPARE(v[0].type, Type::Texte);
        QCOMPARE(QString::fromUtf8(v[0].texte), u"Traoré"_s);
        QCOMPARE(v[1].type, Type::Entier);
        QCOMPARE(v[1].entier, std::numeric_limits<qint64>::min());
        // The same array is reused, so v[0] passing from Texte to Autre also shows that the
        // earlier reading is replaced.
        QVERIFY(ChampsJson::lire("{\"a\":2500.9,\"b\":null}", cles, v));
        QCOMPARE(v[0].type, Type::Autre);
        QCOMPARE(v[1].type, Type::Null);
    }
};

QTEST_GUILESS_MAIN(ChampsJsonTest)
#include "champs_json_test.moc"
