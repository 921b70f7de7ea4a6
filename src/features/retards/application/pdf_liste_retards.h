#pragma once

#include "features/dashboard/domain/retard_list.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the printed arrears list says beyond its rows.
struct ImpressionRetards {
    QDateTime genereLe; // local time of generation
    // The list was cut at the last page the client reads: the heading then says how many rows the
    // server counted (totalServeur) and that the document is incomplete.
    bool incomplet = false;
    qint64 totalServeur = 0;
};

// The printable arrears list: an A4 document with the establishment's name, the title, the class
// filter line, the count and the time of generation repeated on every page, then one table of the
// class (rows by name ignoring case) or, for all classes, one titled table per class label, each
// with its total, then the overall total, and "Page p/N" at the bottom of every page. Cell texts
// are capped so that no row is taller than a page. Raises PdfErreur (fonts missing).
QByteArray genererPdfListeRetards(const std::optional<QString> &classeNom,
    const std::optional<QString> &etablissementNom, const std::function<QString(qint64)> &formatMontant,
    const QList<RetardListItem> &items, const ImpressionRetards &impression);

// "retards-" + the class's name (or "toutes-classes") in lower case with every run of characters
// other than a–z and 0–9 replaced by one "-" + ".pdf".
QString nomFichierListeRetards(const std::optional<QString> &classeNom);

// A class label as the document groups it: trimmed, "—" when empty.
QString groupeClasseRetard(const QString &classe);
