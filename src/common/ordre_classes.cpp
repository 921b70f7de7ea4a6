/*
 * Orders classes by school level, then by name. The first word of the name is folded and looked up
 * among the known spellings; the level field is consulted when the name gives no rank. The
 * comparison puts unranked classes last and settles equal ranks with a French collator, then with
 * a plain string comparison.
 */
#include "common/ordre_classes.h"

#include "common/texte_recherche.h"

#include <QCollator>
#include <QLocale>

#include <array>

using namespace Qt::StringLiterals;

namespace ordre_classes {

namespace {

// The first word of a name, folded ("6ème A" → "6eme", "Tle-D" → "tle").
QString premierMot(QStringView texte)
{
    const QString plie = plierPourRecherche(texte.trimmed());
    qsizetype fin = 0;
    while (fin < plie.size() && plie.at(fin).isLetterOrNumber())
        ++fin;
    return plie.left(fin);
}

int rangDuMot(const QString &mot)
{
    // The shorter rows of spellings are padded with empty views, which an empty word must not
    // match.
    if (mot.isEmpty())
        return -1;
    struct Niveau {
        std::array<QStringView, 5> formes;
    };
    // Every spelling schools use for a level, in school order.
    static const std::array<Niveau, 13> niveaux { {
        { { u"cp1" } },
        { { u"cp2" } },
        { { u"ce1" } },
        { { u"ce2" } },
        { { u"cm1" } },
        { { u"cm2" } },
        { { u"6e", u"6eme", u"6em", u"6", u"sixieme" } },
        { { u"5e", u"5eme", u"5em", u"5", u"cinquieme" } },
        { { u"4e", u"4eme", u"4em", u"4", u"quatrieme" } },
        { { u"3e", u"3eme", u"3em", u"3", u"troisieme" } },
        { { u"2nde", u"2nd", u"2de", u"2e", u"seconde" } },
        { { u"1re", u"1ere", u"1er", u"1e", u"premiere" } },
        { { u"tle", u"terminale", u"term" } },
    } };
    // The position in the table is the rank itself: cp1 is 0, 6e is 6 and tle is 12. Moving a row
    // changes the school order.
    for (std::size_t i = 0; i < niveaux.size(); ++i) {
        for (const QStringView forme : niveaux.at(i).formes) {
            if (!forme.isEmpty() && mot == forme)
                return int(i);
        }
    }
    return -1;
}

} // namespace

int rangNiveau(QStringView nom, QStringView niveau)
{
    QString mot = premierMot(nom);
    // "CP 1", "CE 2": the figure written apart belongs to the level.
    if (mot == u"cp"_s || mot == u"ce"_s || mot == u"cm"_s) {
        // "CP 1 A" leaves "1 a", so the word becomes "cp1". "CP 10" is left as "cp", which has no
        // rank, because a second digit follows.
        const QString reste = plierPourRecherche(nom.trimmed()).mid(mot.size()).trimmed();
        if (!reste.isEmpty() && (reste.at(0) == u'1' || reste.at(0) == u'2')
            && (reste.size() == 1 || !reste.at(1).isDigit()))
            mot += reste.at(0);
    }
    const int rang = rangDuMot(mot);
    return rang >= 0 ? rang : rangDuMot(premierMot(niveau));
}

bool avant(const QString &nomA, const QString &niveauA, const QString &nomB, const QString &niveauB)
{
    const int a = rangNiveau(nomA, niveauA);
    const int b = rangNiveau(nomB, niveauB);
    if (a != b) {
        // The ranks differ here, so at most one is -1; the class that has a rank comes first.
        if (a < 0 || b < 0)
            return b < 0;
        return a < b;
    }
    // One per thread: the server sorts on its pool's threads.
    thread_local const QCollator collateur = [] {
        QCollator c(QLocale(QLocale::French, QLocale::France));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int comparaison = collateur.compare(nomA, nomB);
    if (comparaison != 0)
        return comparaison < 0;
    // Names the collator finds equal, such as two that differ only in case, still get a fixed
    // order.
    return nomA < nomB;
}

} // namespace ordre_classes
