#pragma once

#include "core/utils/document_opener.h"

#include <QStringList>

// Keeps the paths it is asked to open; answers with reponse.
class RecordingDocumentOpener : public DocumentOpener {
public:
    bool ouvrir(const QString &chemin) override
    {
        chemins.append(chemin);
        return reponse;
    }

    QStringList chemins;
    bool reponse = true;
};
