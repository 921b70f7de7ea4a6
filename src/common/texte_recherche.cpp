/*
 * Folds a text for comparison: pure ASCII is only lowercased, anything else is also decomposed and
 * stripped of its accents.
 */
#include "common/texte_recherche.h"

QString plierPourRecherche(QStringView texte)
{
    // Plain ASCII (most names and every student number) needs no decomposition.
    bool ascii = true;
    for (const QChar c : texte) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return texte.toString().toLower();

    // Form D splits "ï" into "i" and a combining diaeresis, which the loop drops.
    const QString decompose = texte.toString().toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decompose.size());
    for (const QChar c : decompose) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c == QChar(0x2019) ? QChar(u'\'') : c;
    }
    return out;
}
