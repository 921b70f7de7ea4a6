/*
 * Connects the clipboard and link interfaces to the desktop. When Qt gives no clipboard, reading
 * returns an empty text and writing does nothing; addresses go to the shared launcher function.
 */
#include "core/utils/presse_papiers.h"

#include "core/utils/document_opener.h"

#include <QClipboard>
#include <QGuiApplication>

PressePapiers::~PressePapiers() = default;
OuvreurLiens::~OuvreurLiens() = default;

QString PressePapiersSysteme::texte() const
{
    const QClipboard *c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}

void PressePapiersSysteme::definirTexte(const QString &texte)
{
    if (QClipboard *c = QGuiApplication::clipboard())
        c->setText(texte);
}

bool OuvreurLiensSysteme::ouvrir(const QUrl &adresse)
{
    return ouvrirAvecLeBureau(adresse);
}
