/*
 * Turns an identifier into a path segment; refusals come first because toPercentEncoding() leaves
 * dots unchanged.
 */
#include "core/network/api_path.h"

#include "core/network/api_error.h"

#include <QUrl>

using namespace Qt::StringLiterals;

QString cheminSegment(const QString &id)
{
    if (id.isEmpty() || id == "."_L1 || id == ".."_L1)
        throw ApiError::validation(u"Identifiant invalide."_s);
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}
