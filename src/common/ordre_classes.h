#pragma once

#include <QString>
#include <QStringView>

// Classes in school order: CP1, CP2, CE1, CE2, CM1, CM2, 6e, 5e, 4e, 3e, 2nde, 1re, Tle, then by
// name. One ordering for every list of classes, on the server and in the client.
namespace ordre_classes {

// The class's school level read from its name (its first word: "6e A", "CM2-B", "Tle D",
// "Terminale C", "6ème"), then from `niveau` when the name says nothing; -1 when neither does.
int rangNiveau(QStringView nom, QStringView niveau = {});

// True when the class (nom, niveau) comes before the other: lower level first, classes of no known
// level after the others, then by name as people read it ("6e B" before "6e C", "CP 2" before "CP 10").
bool avant(const QString &nomA, const QString &niveauA, const QString &nomB, const QString &niveauB);

} // namespace ordre_classes
