/*
 * Hands out addresses fixed at compile time and joins file names to the download base.
 */
#include "core/config/env.h"

#ifndef VELARO_API_BASE
#define VELARO_API_BASE "http://127.0.0.1:8080/api/v1"
#endif
#ifndef VELARO_DOWNLOAD_BASE
#define VELARO_DOWNLOAD_BASE ""
#endif

QString Env::apiBase()
{
    return QStringLiteral(VELARO_API_BASE);
}

QString Env::downloadBase()
{
    return QStringLiteral(VELARO_DOWNLOAD_BASE);
}

std::optional<QString> Env::downloadUrl(const QString &fileName)
{
    return downloadUrlFrom(downloadBase(), fileName);
}

std::optional<QString> Env::downloadUrlFrom(const QString &base, const QString &fileName)
{
    // A base of blanks only counts as missing, so no link is made.
    QString b = base.trimmed();
    if (b.isEmpty())
        return std::nullopt;
    // Only one trailing slash goes: "x//" keeps one.
    if (b.endsWith(u'/'))
        b.chop(1);
    // "base" and "base/" both give "base/a.zip"; the file name is appended without encoding.
    return b + u'/' + fileName;
}

EnvQml::EnvQml(QObject *parent)
    : QObject(parent)
{ }
