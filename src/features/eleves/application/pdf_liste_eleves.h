#pragma once

#include "features/eleves/domain/eleve_list.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The printable list of students: an A4 document with the establishment's name, the title, the
// filter line, the count and the time of generation (`genereLe`, local) repeated on every page,
// then one row per student sorted by name and first name ignoring case, and "Page p/N" at the
// bottom of every page. Record texts are drawn as plain text. Raises PdfErreur (fonts missing).
QByteArray genererPdfListeEleves(const QList<EleveListItem> &eleves,
    const std::optional<QString> &nomEtablissement, const std::optional<QString> &sousTitre,
    const QString &titre, const QDateTime &genereLe);
