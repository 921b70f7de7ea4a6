#include "core/network/api_error.h"
#include "core/network/http_failure.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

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

} // namespace

class ApiErrorTest : public QObject {
    Q_OBJECT

private slots:
    void messageForCode_data();
    void messageForCode();
    void conversion_data();
    void conversion();
};

void ApiErrorTest::messageForCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    const QList<std::pair<QString, QString>> table {
        { u"PAIEMENT_MONTANT_INVALIDE"_s, u"Le montant doit être supérieur à 0."_s },
        { u"PARENT_CONTACT_REQUIS"_s, u"Le nom et le téléphone du parent sont obligatoires."_s },
        { u"ECHEANCE_ORDRE_DUPLIQUE"_s, u"Cet ordre est déjà utilisé dans la classe."_s },
        { u"NON_AUTHENTIFIE"_s, u"Votre session a expiré. Veuillez vous reconnecter."_s },
        { u"ACCES_REFUSE"_s, u"Vous n’avez pas les droits pour effectuer cette action."_s },
        { u"TENANT_INTERDIT"_s, u"Accès interdit à cette ressource."_s },
        { u"ROLE_COMPTES_RESERVE_ADMIN"_s, u"Seul un administrateur peut gérer les comptes."_s },
        { u"RESSOURCE_INTROUVABLE"_s, u"Ressource introuvable."_s },
        { u"RECU_DUPLIQUE"_s, u"Conflit sur le numéro de reçu."_s },
        { u"ANNEE_ACTIVE_UNIQUE"_s, u"Une seule année scolaire peut être active."_s },
        { u"INSCRIPTION_DUPLIQUEE"_s, u"Cet élève est déjà inscrit pour cette année."_s },
        { u"CLASSE_PLEINE"_s, u"Cette classe est pleine. Confirmez pour ajouter en excédent."_s },
        { u"BAREME_VERROUILLE"_s,
            u"Ce barème a déjà des paiements\u202F; certaines périodes ne peuvent pas être supprimées."_s },
        { u"IMPUTATION_IMPOSSIBLE"_s, u"Aucune échéance à imputer."_s },
        { u"IDENTIFIANTS_INVALIDES"_s, u"Identifiant ou mot de passe incorrect."_s },
        { u"VALIDATION_ERROR"_s, u"Certaines informations saisies sont invalides."_s },
        // Exact, case-sensitive comparison; anything else gets the general message.
        { u"validation_error"_s, u"Une erreur est survenue."_s },
        { u"AUTRE_CODE"_s, u"Une erreur est survenue."_s },
        { QString(), u"Une erreur est survenue."_s },
    };
    for (const auto &[code, message] : table)
        QTest::newRow(code.isEmpty() ? "empty" : qPrintable(code)) << code << message;
}

void ApiErrorTest::messageForCode()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QCOMPARE(ApiError::messageForCode(code), message);
    QCOMPARE(ApiError::messageForCode(std::nullopt), u"Une erreur est survenue."_s);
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

    const int bad = int(HttpFailure::Kind::BadResponse);
    const QString inattendue = u"Une erreur inattendue est survenue."_s;
    const QString connexion = u"Impossible de contacter le serveur. Vérifiez votre connexion."_s;
    const QJsonObject details { { u"champ"_s, u"telephone"_s } };

    QTest::newRow("code and message")
        << bad << 422
        << QJsonValue(QJsonObject { { u"code"_s, u"PARENT_CONTACT_REQUIS"_s },
               { u"message"_s, u"Téléphone manquant"_s }, { u"details"_s, details },
               { u"request_id"_s, u"r1"_s } })
        << u"PARENT_CONTACT_REQUIS"_s << u"Téléphone manquant"_s << details << u"r1"_s;
    QTest::newRow("null message uses the table")
        << bad << 400
        << QJsonValue(QJsonObject { { u"code"_s, u"RECU_DUPLIQUE"_s }, { u"message"_s, QJsonValue::Null },
               { u"details"_s, QJsonValue::Null } })
        << u"RECU_DUPLIQUE"_s << u"Conflit sur le numéro de reçu."_s << QJsonObject {} << QString();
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

    const auto response = status ? std::optional<ApiResponse>(answer(status, body)) : std::nullopt;
    const ApiError error = ApiError::fromHttpFailure(failureWith(HttpFailure::Kind(kind), response));
    QCOMPARE(error.code(), code);
    QCOMPARE(error.message(), message);
    QCOMPARE(error.details(), details);
    QCOMPARE(error.requestId().value_or(QString()), requestId);
    // Connection failures carry no status; every other rule keeps the answer's.
    const bool connection = code == u"CONNEXION_IMPOSSIBLE"_s;
    QCOMPARE(error.statusCode(), status && !connection ? std::optional<int>(status) : std::nullopt);
}

QTEST_GUILESS_MAIN(ApiErrorTest)
#include "api_error_test.moc"
