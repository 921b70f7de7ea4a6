/*
 * Checks how a failed HTTP exchange turns into an ApiError, and which French text each error code
 * gives. One table test feeds codes, including those collected by scanning the server's sources,
 * to ApiError::messageForCode. The other builds an HttpFailure from a kind, a status and a JSON
 * body, converts it with ApiError::fromHttpFailure and compares the code, message, details,
 * request id and status. The scan reads files below VELARO_SOURCE_DIR when the test runs, so the
 * source tree must be present then.
 */
#include "core/network/api_error.h"
#include "core/network/http_failure.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The response is absent by default, as when the server was never reached. No expectation below
// depends on the path.
HttpFailure failureWith(HttpFailure::Kind kind, std::optional<ApiResponse> response = std::nullopt)
{
    ApiRequest request;
    request.path = u"/eleves"_s;
    return HttpFailure(kind, request, std::move(response));
}

ApiResponse answer(int status, const QJsonValue &json)
{
    ApiResponse response;
    response.statusCode = status;
    response.body = ResponseBody::fromJson(json, {});
    return response;
}

// Every code the server throws, read from its sources: a code added there without a message here
// fails this test.
QStringList codesDuServeur()
{
    // Matches a code literal that follows either ApiException( with a number or a named status, or
    // conflit(. For example, ApiException(422, u"RECU_DUPLIQUE"_s captures RECU_DUPLIQUE. The
    // captured part holds only capitals and underscores, two characters at least. The raw string
    // needs its "re" delimiter because the pattern itself contains a closing parenthesis followed
    // by a quote.
    static const QRegularExpression lancer(
        uR"re((?:ApiException\(\s*(?:\d+|[A-Za-z_:]+)\s*,|conflit\()\s*u"([A-Z][A-Z_]+)"_s)re"_s);
    QStringList codes;
    QDirIterator it(QStringLiteral(VELARO_SOURCE_DIR) + u"/server/src"_s, { u"*.cpp"_s, u"*.h"_s }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile fichier(it.next());
        // A file that cannot be opened is skipped without an error; the minimum count in
        // messageForCode_data() is what catches a scan that found too little.
        if (!fichier.open(QIODevice::ReadOnly))
            continue;
        const QString texte = QString::fromUtf8(fichier.readAll());
        for (const QRegularExpressionMatch &m : lancer.globalMatch(texte))
            codes.append(m.captured(1));
    }
    // A code thrown in several places gives one row, and sorting makes the row order independent
    // of the directory walk.
    codes.removeDuplicates();
    codes.sort();
    return codes;
}

} // namespace

class ApiErrorTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by the _data suffix, so the two names must change
    // together.
    void messageForCode_data();
    void messageForCode();
    void conversion_data();
    void conversion();
};

void ApiErrorTest::messageForCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message"); // empty: any message of its own
    const QString general = u"Une erreur est survenue."_s;
    const QStringList codes = codesDuServeur();
    // The reading of the sources still finds the server's codes (about forty).
    QVERIFY2(codes.size() >= 30, qPrintable(codes.join(u' ')));
    for (const QString &code : codes)
        QTest::newRow(qPrintable(code)) << code << QString();
    QTest::newRow("one exact text") << u"BAREME_VERROUILLE"_s
                                    << u"Ce barème a déjà des paiements\u202F; certaines périodes ne peuvent pas être supprimées."_s;
    // Exact, case-sensitive comparison; anything else gets the general message.
    QTest::newRow("lower case") << u"validation_error"_s << general;
    QTest::newRow("unknown") << u"AUTRE_CODE"_s << general;
    QTest::newRow("empty") << QString() << general;
}

void ApiErrorTest::messageForCode()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    const QString general = u"Une erreur est survenue."_s;
    const QString obtenu = ApiError::messageForCode(code);
    // Rows built from the server's sources carry no expected text. They only require a message
    // that differs from the general one, which is what a code without an entry would get, and that
    // ends with a full stop.
    if (message.isEmpty()) {
        QVERIFY2(obtenu != general, qPrintable(code + u" n’a pas de message"_s));
        QVERIFY(obtenu.endsWith(u'.'));
    } else {
        QCOMPARE(obtenu, message);
    }
    // An absent code is treated like an unknown one. The check does not depend on the row and is
    // repeated for each.
    QCOMPARE(ApiError::messageForCode(std::nullopt), general);
}

void ApiErrorTest::conversion_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status"); // 0: no response
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QJsonObject>("details");
    QTest::addColumn<QString>("requestId");

    // Kinds travel through the table as int; conversion() casts them back.
    const int bad = int(HttpFailure::Kind::BadResponse);
    const QString inattendue = u"Une erreur inattendue est survenue."_s;
    const QString connexion = u"Impossible de contacter le serveur. Vérifiez votre connexion."_s;
    const QJsonObject details { { u"champ"_s, u"telephone"_s } };

    // A usable message from the server wins over the text the table holds for the code.
    QTest::newRow("code and message")
        << bad << 422
        << QJsonValue(QJsonObject { { u"code"_s, u"PARENT_CONTACT_REQUIS"_s },
               { u"message"_s, u"Téléphone manquant"_s }, { u"details"_s, details },
               { u"request_id"_s, u"r1"_s } })
        << u"PARENT_CONTACT_REQUIS"_s << u"Téléphone manquant"_s << details << u"r1"_s;
    // A null details member becomes an empty object, and the missing request_id is expected as an
    // empty string.
    QTest::newRow("null message uses the table")
        << bad << 400
        << QJsonValue(QJsonObject { { u"code"_s, u"RECU_DUPLIQUE"_s }, { u"message"_s, QJsonValue::Null },
               { u"details"_s, QJsonValue::Null } })
        << u"RECU_DUPLIQUE"_s << u"Conflit sur le numéro de reçu."_s << QJsonObject {} << QString();
    // A member of the wrong type counts as missing: code 12 gives ERREUR_INCONNUE, and message 3
    // gives the general text.
    QTest::newRow("malformed members ignored")
        << bad << 400
        << QJsonValue(QJsonObject { { u"code"_s, 12 }, { u"message"_s, 3 },
               { u"details"_s, QJsonArray { 1 } }, { u"request_id"_s, true } })
        << u"ERREUR_INCONNUE"_s << u"Une erreur est survenue."_s << QJsonObject {} << QString();
    // Found by fuzzing: a blank code or message reached the user as an empty text.
    QTest::newRow("blank code and message")
        << bad << 401 << QJsonValue(QJsonObject { { u"code"_s, u""_s }, { u"message"_s, u"  "_s } })
        << u"ERREUR_INCONNUE"_s << u"Une erreur est survenue."_s << QJsonObject {} << QString();
    QTest::newRow("blank message uses the table")
        << bad << 409 << QJsonValue(QJsonObject { { u"code"_s, u"RECU_DUPLIQUE"_s }, { u"message"_s, u""_s } })
        << u"RECU_DUPLIQUE"_s << u"Conflit sur le numéro de reçu."_s << QJsonObject {} << QString();
    // A body that is not an object gives the "inattendue" text, whereas an object without a usable
    // code or message gives the general one.
    QTest::newRow("array body") << bad << 400 << QJsonValue(QJsonArray { u"code"_s }) << u"ERREUR_INCONNUE"_s
                                << inattendue << QJsonObject {} << QString();
    // An error body wins over the kind.
    QTest::newRow("error body on another kind")
        << int(HttpFailure::Kind::Other) << 200
        << QJsonValue(QJsonObject { { u"code"_s, u"ACCES_REFUSE"_s } }) << u"ACCES_REFUSE"_s
        << u"Vous n’avez pas les droits pour effectuer cette action."_s << QJsonObject {} << QString();
    QTest::newRow("connection error")
        << int(HttpFailure::Kind::ConnectionError) << 0 << QJsonValue() << u"CONNEXION_IMPOSSIBLE"_s
        << connexion << QJsonObject {} << QString();
    QTest::newRow("connection time-out")
        << int(HttpFailure::Kind::ConnectionTimeout) << 0 << QJsonValue() << u"CONNEXION_IMPOSSIBLE"_s
        << connexion << QJsonObject {} << QString();
    // Only a failure to connect is reported as CONNEXION_IMPOSSIBLE. Time-outs while sending or
    // receiving fall under the unknown code, as do a bad certificate and a cancelled request.
    QTest::newRow("receive time-out") << int(HttpFailure::Kind::ReceiveTimeout) << 0 << QJsonValue()
                                      << u"ERREUR_INCONNUE"_s << inattendue << QJsonObject {} << QString();
    QTest::newRow("send time-out") << int(HttpFailure::Kind::SendTimeout) << 0 << QJsonValue()
                                   << u"ERREUR_INCONNUE"_s << inattendue << QJsonObject {} << QString();
    QTest::newRow("bad certificate") << int(HttpFailure::Kind::BadCertificate) << 0 << QJsonValue()
                                     << u"ERREUR_INCONNUE"_s << inattendue << QJsonObject {} << QString();
    QTest::newRow("cancelled") << int(HttpFailure::Kind::Cancelled) << 0 << QJsonValue()
                               << u"ERREUR_INCONNUE"_s << inattendue << QJsonObject {} << QString();
}

void ApiErrorTest::conversion()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QJsonValue, body);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QJsonObject, details);
    QFETCH(QString, requestId);

    // Status 0 in the table stands for no response at all, so the body column is then unused.
    const auto response = status ? std::optional<ApiResponse>(answer(status, body)) : std::nullopt;
    const ApiError error = ApiError::fromHttpFailure(failureWith(HttpFailure::Kind(kind), response));
    QCOMPARE(error.code(), code);
    QCOMPARE(error.message(), message);
    QCOMPARE(error.details(), details);
    // An absent request id and an empty one compare equal here.
    QCOMPARE(error.requestId().value_or(QString()), requestId);
    // Connection failures carry no status; every other rule keeps the answer's.
    const bool connection = code == u"CONNEXION_IMPOSSIBLE"_s;
    QCOMPARE(error.statusCode(), status && !connection ? std::optional<int>(status) : std::nullopt);
}

// The class is declared in a .cpp file, so the moc output has to be included after it for its
// meta-object to be built.
QTEST_GUILESS_MAIN(ApiErrorTest)
#include "api_error_test.moc"
