/*
 * Shows the desktop's print and "save as" dialogs without blocking, and answers through a callback
 * once the user closes them. The dialogs are allocated on the heap and delete themselves on close,
 * so the calling method returns while its dialog is still up. The context object serves twice: it
 * is the receiver of the connections, which keeps the callback silent once it is gone, and its
 * destruction schedules the dialog's own.
 */
#include "core/utils/dialogues_documents.h"

#include <QFileDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

PosteImpression::~PosteImpression() = default;
DialogueEnregistrement::~DialogueEnregistrement() = default;

// The dialog keeps a pointer to `imprimante` and writes the user's choices into it, so the printer
// must outlive the dialog, not just this call.
void PosteImpressionSysteme::choisir(QPrinter &imprimante, QObject *contexte, std::function<void(bool)> fin)
{
    auto *dialogue = new QPrintDialog(&imprimante);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowModality(Qt::ApplicationModal);
    QObject::connect(dialogue, &QDialog::finished, contexte,
        [fin = std::move(fin)](int resultat) { fin(resultat == QDialog::Accepted); });
    // A context gone while the dialog is up (the view closed) takes the dialog with it.
    QObject::connect(contexte, &QObject::destroyed, dialogue, &QObject::deleteLater);
    dialogue->open();
}

bool PosteImpressionSysteme::preparer(QPrinter &imprimante, const QString &nom)
{
    // An unknown name gives a null info. The printer is changed only after both checks pass, so a
    // false answer leaves it as it was.
    const QPrinterInfo info = QPrinterInfo::printerInfo(nom);
    if (nom.isEmpty() || info.isNull())
        return false;
    imprimante.setPrinterName(info.printerName());
    return true;
}

QStringList PosteImpressionSysteme::imprimantes() const
{
    return QPrinterInfo::availablePrinterNames();
}

void DialogueEnregistrementSysteme::choisir(const QString &titre, const QString &cheminPropose,
    const QString &filtre, QObject *contexte, std::function<void(std::optional<QString>)> fin)
{
    auto *dialogue = new QFileDialog(nullptr, titre, cheminPropose, filtre);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowModality(Qt::ApplicationModal);
    dialogue->setAcceptMode(QFileDialog::AcceptSave);
    dialogue->setFileMode(QFileDialog::AnyFile);
    dialogue->selectFile(cheminPropose);
    // Two connections need the one callback, hence the shared holder. Whichever signal comes first
    // empties the holder before calling, so `fin` runs at most once, even if it leads to the other
    // signal.
    auto partage = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(fin));
    QObject::connect(dialogue, &QFileDialog::fileSelected, contexte,
        [partage](const QString &chemin) {
            if (*partage)
                std::exchange(*partage, nullptr)(chemin);
        });
    QObject::connect(dialogue, &QDialog::rejected, contexte, [partage] {
        if (*partage)
            std::exchange(*partage, nullptr)(std::nullopt);
    });
    QObject::connect(contexte, &QObject::destroyed, dialogue, &QObject::deleteLater);
    dialogue->open();
}
