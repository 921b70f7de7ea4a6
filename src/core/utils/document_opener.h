#pragma once

#include <QString>
#include <QStringList>

// Hands a local file to the desktop, which opens it with the default
// application for its type. Tests use RecordingDocumentOpener.
class DocumentOpener {
public:
    virtual ~DocumentOpener();
    // False when the desktop could not start anything for the file.
    virtual bool ouvrir(const QString &chemin) = 0;
};

// QDesktopServices::openUrl on the file's local address; does not wait for the viewer.
class DesktopDocumentOpener : public DocumentOpener {
public:
    bool ouvrir(const QString &chemin) override;
};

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
