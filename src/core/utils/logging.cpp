#include "core/utils/logging.h"

Q_LOGGING_CATEGORY(lcNetwork, "velaro.network", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSync, "velaro.sync", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcDb, "velaro.db", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcAuth, "velaro.auth", QtCriticalMsg)
