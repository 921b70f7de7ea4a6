// ApiError's conversion of a failed answer: any status, any body (JSON or not) gives an error
// with a code and a French message, never a crash.
#include "core/network/api_error.h"
#include "core/network/http_failure.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const int statut = (data[0] << 8 | data[1]) % 700;
    const auto genre = static_cast<HttpFailure::Kind>(data[2] % 8);
    const QByteArray corps(reinterpret_cast<const char *>(data) + 3, qsizetype(size - 3));
    ApiResponse reponse;
    reponse.statusCode = statut;
    QJsonParseError erreur;
    const QJsonDocument doc = QJsonDocument::fromJson(corps, &erreur);
    if (erreur.error == QJsonParseError::NoError)
        reponse.body = ResponseBody::fromJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), corps);
    else
        reponse.body = ResponseBody::fromText(corps);
    ApiRequest requete;
    requete.path = QStringLiteral("/paiements");
    const ApiError e = ApiError::fromHttpFailure(HttpFailure(genre, requete, reponse, QStringLiteral("essai")));
    if (e.code().isEmpty() || e.message().isEmpty())
        __builtin_trap();
    (void)e.what();
    return 0;
}
