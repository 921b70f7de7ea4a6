/*
 * Defines the logging categories with their default thresholds, warnings for the server and info
 * for access, and maps each method to a fixed text that needs no allocation or release.
 */
#include "http/journal.h"

using namespace Qt::StringLiterals;

namespace velaro::server {

Q_LOGGING_CATEGORY(lcServer, "velaro.server", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAccess, "velaro.server.access", QtInfoMsg)

QLatin1StringView nomMethode(HttpMethod method)
{
    switch (method) {
    case HttpMethod::Get:
        return "GET"_L1;
    case HttpMethod::Post:
        return "POST"_L1;
    case HttpMethod::Put:
        return "PUT"_L1;
    case HttpMethod::Patch:
        return "PATCH"_L1;
    case HttpMethod::Delete:
        return "DELETE"_L1;
    case HttpMethod::Other:
        break;
    }
    return "?"_L1;
}

} // namespace velaro::server
