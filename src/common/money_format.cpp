/*
 * Writes whole amounts as grouped digits or French words, reads them back from typed text, and
 * regroups an amount field while it is edited. Both ways of writing work on an unsigned magnitude
 * and add the sign last, so the lowest 64-bit value needs no special path. Words are built from
 * the top down: billions by recursion, then millions and thousands, then groups of up to three
 * digits. The field formatter is a parse followed by a format, with the caret moved to match.
 */
#include "common/money_format.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The narrow no-break space keeps an amount from being split across two lines.
constexpr QChar kSeparateurGroupes(0x202F);

const std::array<QString, 10> kUnites = { QString(), u"un"_s, u"deux"_s, u"trois"_s, u"quatre"_s, u"cinq"_s,
    u"six"_s, u"sept"_s, u"huit"_s, u"neuf"_s };
const std::array<QString, 10> kDixADixNeuf = { u"dix"_s, u"onze"_s, u"douze"_s, u"treize"_s, u"quatorze"_s,
    u"quinze"_s, u"seize"_s, u"dix-sept"_s, u"dix-huit"_s, u"dix-neuf"_s };
// Indexed by the tens digit. 7 and 9 repeat the words of 6 and 8 because 70 to 79 and 90 to 99 are
// said as sixty or eighty plus ten to nineteen.
const std::array<QString, 10> kDizaines = { QString(), u"dix"_s, u"vingt"_s, u"trente"_s, u"quarante"_s,
    u"cinquante"_s, u"soixante"_s, u"soixante"_s, u"quatre-vingt"_s, u"quatre-vingt"_s };

quint64 magnitude(qint64 n)
{
    // Two's complement negation in unsigned arithmetic also covers INT64_MIN.
    return n < 0 ? quint64(0) - quint64(n) : quint64(n);
}

QString chiffresGroupes(quint64 v)
{
    const QString digits = QString::number(v);
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    // Size of the incomplete first group. For 1234567 it is 1, so separators go before indexes 1
    // and 4, giving 1 234 567; with 0 the i > 0 test prevents a leading separator.
    const qsizetype tete = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (i - tete) % 3 == 0)
            out.append(kSeparateurGroupes);
        out.append(digits.at(i));
    }
    return out;
}

// Words of 0 < v < 10^9: groups of thousands and millions.
QStringList motsSousMilliard(quint64 v)
{
    QStringList pieces;
    const int millions = int(v / 1000000);
    const int milliers = int(v / 1000 % 1000);
    const int unites = int(v % 1000);
    if (millions > 0)
        pieces << money_format::_centainesEnLettres(millions)
                + (millions == 1 ? u" million"_s : u" millions"_s);
    // One thousand is plain "mille", never "un mille", unlike "un million".
    if (milliers == 1)
        pieces << u"mille"_s;
    else if (milliers > 1)
        pieces << money_format::_centainesEnLettres(milliers) + u" mille"_s;
    if (unites > 0)
        pieces << money_format::_centainesEnLettres(unites);
    return pieces;
}

// Words of v > 0. Beyond 999 999 999 999 the count of billions is itself worded
// ("mille milliards", "un million de milliards") rather than using the long scale.
QString motsPositifs(quint64 v)
{
    QStringList pieces;
    const quint64 milliards = v / 1000000000;
    if (milliards > 0) {
        // The recursion ends because each level divides by 10^9. For 10^15 the count is 1 000 000,
        // worded "un million", and the result becomes "un million de milliards".
        const QString compte = motsPositifs(milliards);
        const QString echelle = milliards == 1 ? u"milliard"_s : u"milliards"_s;
        // "un million de milliards", but "un million cinq cent mille milliards".
        const bool finitParEchelle = compte.endsWith(u"million"_s) || compte.endsWith(u"millions"_s)
            || compte.endsWith(u"milliard"_s) || compte.endsWith(u"milliards"_s);
        pieces << compte + (finitParEchelle ? u" de "_s : u" "_s) + echelle;
    }
    const quint64 reste = v % 1000000000;
    if (reste > 0)
        pieces << motsSousMilliard(reste);
    return pieces.join(u' ');
}

} // namespace

namespace money_format {

QString formatNombre(qint64 n)
{
    const QString groupes = chiffresGroupes(magnitude(n));
    return n < 0 ? u'-' + groupes : groupes;
}

QString formatMontant(qint64 montant, const QString &devise)
{
    return formatNombre(montant) + u' ' + libelleDevise(devise);
}

QString libelleDevise(const QString &devise)
{
    static const QHash<QString, QString> libelles = {
        { u"XOF"_s, u"F CFA"_s },
        { u"XAF"_s, u"F CFA"_s },
        { u"GNF"_s, u"GNF"_s },
        { u"MAD"_s, u"DH"_s },
        { u"DZD"_s, u"DA"_s },
        { u"TND"_s, u"DT"_s },
        { u"MRU"_s, u"MRU"_s },
        { u"CDF"_s, u"FC"_s },
        { u"EUR"_s, u"€"_s },
        { u"USD"_s, u"$"_s },
    };
    return libelles.value(devise.toUpper(), devise);
}

QString montantEnLettres(qint64 n)
{
    if (n == 0)
        return u"zéro"_s;
    const QString mots = motsPositifs(magnitude(n));
    return n < 0 ? u"moins "_s + mots : mots;
}

QString _centainesEnLettres(int g)
{
    // Zero gives an empty text, which is why callers test a group before adding it and its scale
    // word.
    if (g <= 0 || g > 999)
        return QString();
    QStringList pieces;
    const int h = g / 100;
    const int r = g % 100;
    if (h == 1)
        pieces << u"cent"_s;
    else if (h > 1)
        pieces << kUnites[h] + u" cent"_s;
    if (r > 0) {
        if (r < 10) {
            pieces << kUnites[r];
        } else if (r < 20) {
            pieces << kDixADixNeuf[r - 10];
        } else {
            const int d = r / 10;
            const int u = r % 10;
            const QString &t = kDizaines[d];
            // 75 takes "soixante" and entry 5 of the teens: "soixante-quinze". The d < 8 test
            // below gives "vingt et un" for 21 but lets 81 fall through to "quatre-vingt-un".
            if (d == 7 || d == 9)
                pieces << t + u'-' + kDixADixNeuf[u];
            else if (u == 1 && d < 8)
                pieces << t + u" et un"_s;
            else if (u == 0)
                pieces << t;
            else
                pieces << t + u'-' + kUnites[u];
        }
    }
    return pieces.join(u' ');
}

std::optional<qint64> parseMontant(const QString &texte)
{
    bool vu = false;
    quint64 v = 0;
    constexpr quint64 max = quint64(std::numeric_limits<qint64>::max());
    for (const QChar c : texte) {
        if (c < u'0' || c > u'9')
            continue;
        const quint64 chiffre = c.unicode() - u'0';
        // Tests before multiplying, so v never overflows. With v at 922337203685477580, a next
        // digit of 7 reaches the largest qint64 and passes, while 8 is refused.
        if (v > (max - chiffre) / 10)
            return std::nullopt;
        v = v * 10 + chiffre;
        vu = true;
    }
    if (!vu)
        return std::nullopt;
    return qint64(v);
}

} // namespace money_format

SaisieTexte GroupeMilliersFormatter::formatEditUpdate(
    const SaisieTexte &ancienne, const SaisieTexte &nouvelle)
{
    // An empty text is kept as it is, so that the field can be cleared.
    if (nouvelle.texte.isEmpty())
        return nouvelle;
    const auto v = money_format::parseMontant(nouvelle.texte);
    if (!v)
        return ancienne;
    const QString f = money_format::formatNombre(*v);
    const qsizetype caret = std::clamp<qsizetype>(nouvelle.curseur, 0, nouvelle.texte.size());
    // The caret keeps its distance from the end of the text, since separators appear on its left.
    // In "1234" with the caret at 1, three characters follow it, so in "1 234" it lands at 5 - 3 =
    // 2. The clamp covers a text that gets shorter, such as when leading zeros vanish.
    const qsizetype offset = std::clamp<qsizetype>(f.size() - (nouvelle.texte.size() - caret), 0, f.size());
    return { f, int(offset) };
}
