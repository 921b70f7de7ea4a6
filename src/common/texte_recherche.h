#pragma once

#include <QString>
#include <QStringView>

// A name as a search compares it: lower case, without accents, the typographic apostrophe as "'".
// "Keïta" is found by "keita", "N’Guessan" by "n'guessan". The server's student search and the
// offline list fold with this one function, so both find the same students.
QString plierPourRecherche(QStringView texte);
