#pragma once

#include <QString>

class QPrinter;

// Prints a PDF file on a printer already chosen: each page drawn over the whole sheet (the
// document's own margins are kept), the sheet's size and orientation taken from the page (A5 for
// a receipt). Gives an empty text on success, else a French message for the user.
QString imprimerPdf(const QString &chemin, QPrinter &imprimante);
