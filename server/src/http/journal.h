#pragma once

#include "http/http.h"

#include <QLatin1StringView>
#include <QLoggingCategory>

namespace velaro::server {

// The server's own category. Warnings pass by default: an operator reads them in the journal
// (an unexpected failure of a request, with its request id and route).
Q_DECLARE_LOGGING_CATEGORY(lcServer)
// One line per request: method, path (percent-encoded, never its query), status, duration in ms and
// request id. Info messages, shown by default; QT_LOGGING_RULES="velaro.server.access.info=false"
// silences them. Never a body, a header or a query: they carry passwords and tokens.
Q_DECLARE_LOGGING_CATEGORY(lcAccess)

// "GET", "POST"…, as the journal writes a method; "?" for any other.
QLatin1StringView nomMethode(HttpMethod method);

} // namespace velaro::server
