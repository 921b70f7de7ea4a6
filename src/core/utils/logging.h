#pragma once

#include <QLoggingCategory>

// One category per area. They are quiet by default (only critical messages pass): the console
// shows the "[VELARO]" lines and nothing else unless QT_LOGGING_RULES turns an area on, for
// example QT_LOGGING_RULES="velaro.sync.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
