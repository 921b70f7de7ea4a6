#include "http/journal.h"

namespace velaro::server {

Q_LOGGING_CATEGORY(lcServer, "velaro.server", QtWarningMsg)

} // namespace velaro::server
