#pragma once

#include <QString>

// Hands a local file to the desktop, which opens it with the default
// application for its type. Tests record the paths instead.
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
