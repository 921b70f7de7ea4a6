#pragma once

#include <QLoggingCategory>

namespace velaro::server {

// The server's own category. Warnings pass by default: an operator reads them in the journal
// (an unexpected failure of a request, with its request id and route).
Q_DECLARE_LOGGING_CATEGORY(lcServer)

} // namespace velaro::server
