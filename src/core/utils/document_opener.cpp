#include "core/utils/document_opener.h"

#include <QDesktopServices>
#include <QUrl>

DocumentOpener::~DocumentOpener() = default;

bool DesktopDocumentOpener::ouvrir(const QString &chemin)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(chemin));
}
