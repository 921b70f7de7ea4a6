#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPrinter;

// The desktop's printing: its print dialog and its installed printers. Tests answer with a
// printer that writes a PDF file.
class PosteImpression {
public:
    virtual ~PosteImpression();
    // Shows the print dialog for `imprimante`; `fin(true)` once the user chose to print, with the
    // printer configured. `fin` is not called once `contexte` is gone.
    virtual void choisir(QPrinter &imprimante, QObject *contexte, std::function<void(bool)> fin) = 0;
    // Points `imprimante` at the installed printer `nom`; false when it is not installed.
    virtual bool preparer(QPrinter &imprimante, const QString &nom) = 0;
    virtual QStringList imprimantes() const = 0;
};

// The desktop's "save as" dialog. Tests answer with a path of their own.
class DialogueEnregistrement {
public:
    virtual ~DialogueEnregistrement();
    // Asks where to save, proposing `cheminPropose`; `fin` receives the chosen path, or nothing
    // when the user cancelled. `fin` is not called once `contexte` is gone.
    virtual void choisir(const QString &titre, const QString &cheminPropose, const QString &filtre,
        QObject *contexte, std::function<void(std::optional<QString>)> fin)
        = 0;
};

// QPrintDialog and QPrinterInfo.
class PosteImpressionSysteme : public PosteImpression {
public:
    void choisir(QPrinter &imprimante, QObject *contexte, std::function<void(bool)> fin) override;
    bool preparer(QPrinter &imprimante, const QString &nom) override;
    QStringList imprimantes() const override;
};

// QFileDialog, opened without blocking.
class DialogueEnregistrementSysteme : public DialogueEnregistrement {
public:
    void choisir(const QString &titre, const QString &cheminPropose, const QString &filtre, QObject *contexte,
        std::function<void(std::optional<QString>)> fin) override;
};
