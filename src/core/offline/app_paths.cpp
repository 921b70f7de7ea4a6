/*
 * Asks QStandardPaths on each call and creates no folder; an empty string means no location was
 * found.
 */
#include "core/offline/app_paths.h"

#include <QStandardPaths>

QString StandardAppPaths::applicationSupportDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString StandardAppPaths::temporaryDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}
