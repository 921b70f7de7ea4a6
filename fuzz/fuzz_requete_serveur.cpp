// velaro-server's reading of a request: the JSON body (control characters, size, shape), the
// field readers every handler uses, and the query string. Refusals are ApiExceptions; anything
// else is a fault.
#include "http/http.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;
using namespace velaro::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The query comes first, up to the first newline; the body is the rest.
    const QByteArray octets(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype fin = octets.indexOf('\n');
    Request req;
    req.query = QUrlQuery(QString::fromUtf8(fin < 0 ? QByteArray() : octets.left(fin)));
    req.rawBody = fin < 0 ? octets : octets.mid(fin + 1);
    for (const QString &cle : { u"since"_s, u"q"_s, u"device_id"_s, u"page"_s })
        (void)req.queryValue(cle);

    try {
        const QJsonObject body = req.jsonBody();
        BodyReader r(body);
        (void)r.texte(u"nom"_s, u"Le nom"_s);
        (void)r.texteOptionnel(u"reference"_s, u"La référence"_s, 100);
        (void)r.entier(u"montant"_s, u"Le montant"_s);
        (void)r.date(u"date"_s, u"La date"_s, false);
        (void)r.booleen(u"forcer"_s);
        r.verifier();
    } catch (const ApiException &e) {
        if (e.status() < 400 || e.status() > 499 || e.message().isEmpty())
            __builtin_trap();
    }
    return 0;
}
