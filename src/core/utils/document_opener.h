#pragma once

#include <QHash>
#include <QString>

class QUrl;

// Hands an address (a local file, a mailto:) to the desktop's launcher without letting it write
// anything to the terminal: the launchers print the address they could not open, and a mailto:
// of a reminder carries a parent's name and an amount. False when no launcher could start.
bool ouvrirAvecLeBureau(const QUrl &adresse);

// Hands a local file to the desktop, which opens it with the default
// application for its type. Tests record the paths instead.
class DocumentOpener {
public:
    virtual ~DocumentOpener();
    // False when the desktop could not start anything for the file.
    virtual bool ouvrir(const QString &chemin) = 0;
    // Whether the desktop has a program for this kind of file (the file itself is not opened).
    virtual bool disponible(const QString &chemin);
};

// QDesktopServices::openUrl on the file's local address; does not wait for the viewer.
class DesktopDocumentOpener : public DocumentOpener {
public:
    bool ouvrir(const QString &chemin) override;
    // On Linux, the default application xdg-mime names for the file's type; elsewhere the
    // desktop always has an answer.
    bool disponible(const QString &chemin) override;

private:
    QHash<QString, bool> m_disponibles;
};
