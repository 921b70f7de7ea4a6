/*
 * Counts what a text costs as SMS, rewrites it in the GSM alphabet and shortens it to a budget.
 * septets() is the common measure: it prices one character and, by returning 0, tells that the
 * alphabet lacks it. compter() uses it to choose the encoding and calls parties() only when the
 * text exceeds a single message. couperGsm7() expects a text already in the alphabet, as
 * versGsm7() gives.
 */
#include "features/retards/application/decompte_sms.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace sms {

namespace {

// GSM 03.38 basic table (the escape 0x1B left out).
const QString kBase = u"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ" u" !\"#¤%&'()*+,-./0123456789:;<=>?"
                      u"¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà"_s;
// Its extension table: each character costs the escape and itself.
const QString kExtension = u"^{}\\[~]|€\f"_s;

int septets(QChar c)
{
    if (kBase.contains(c))
        return 1;
    if (kExtension.contains(c))
        return 2;
    return 0;
}

// Greedy filling, as phones do: a two-septet character or a surrogate pair is never split.
int parties(const QString &texte, bool gsm7)
{
    const int taille = gsm7 ? partieGsm : partieUcs2;
    int n = 1;
    int place = 0;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        int cout = 1;
        if (gsm7)
            cout = septets(texte[i]);
        else if (texte[i].isHighSurrogate() && i + 1 < texte.size()) {
            cout = 2;
            ++i;
        }
        // What does not fit moves whole to the next part, so dividing the total would undercount:
        // 152 letters, "€" and 152 letters make 306 septets, exactly 2 × 153, yet fill 3 parts
        // because "€" cannot use the last place of the first.
        if (place + cout > taille) {
            ++n;
            place = 0;
        }
        place += cout;
    }
    return n;
}

} // namespace

Decompte compter(const QString &texte)
{
    Decompte d;
    for (const QChar c : texte) {
        const int s = septets(c);
        if (s == 0) {
            d.gsm7 = false;
            break;
        }
        d.unites += s;
    }
    // One foreign character switches the whole text to UCS-2, so the septets added so far are
    // replaced by the length in UTF-16 units.
    if (!d.gsm7)
        d.unites = int(texte.size());
    if (d.unites == 0)
        return d;
    const int max = d.gsm7 ? maxGsm : maxUcs2;
    // The single-message limit is higher than the part size: 160 septets make 1 message, 161 are
    // refilled by 153 and make 2.
    d.parties = d.unites <= max ? 1 : parties(texte, d.gsm7);
    return d;
}

QString versGsm7(const QString &texte)
{
    static const QHash<QChar, QString> remplacements {
        { u'’', u"'"_s }, { u'‘', u"'"_s }, { u'ʼ', u"'"_s }, { u'«', u"\""_s }, { u'»', u"\""_s },
        { u'“', u"\""_s }, { u'”', u"\""_s }, { QChar(0x202F), u" "_s }, { QChar(0x00A0), u" "_s },
        { QChar(0x2009), u" "_s }, { u'…', u"..."_s }, { u'–', u"-"_s }, { u'—', u"-"_s }, { u'·', u"-"_s },
        { u'œ', u"oe"_s }, { u'Œ', u"OE"_s }, { u'ç', u"c"_s }, { u'\t', u" "_s },
    };
    // The spaces inside « » go with them.
    const QString source = QString(texte).replace(u"«\u202F"_s, u"«"_s).replace(u"\u202F»"_s, u"»"_s);
    QString out;
    out.reserve(source.size());
    for (const QChar c : source) {
        // Tested first, so accents the alphabet has survive: "é" stays while "ê" becomes "e".
        if (septets(c) > 0) {
            out += c;
        } else if (const auto it = remplacements.constFind(c); it != remplacements.constEnd()) {
            out += *it;
        } else {
            // The letter without its accent: "ê" decomposes into "e" and the combining accent.
            const QString base = QString(c).normalized(QString::NormalizationForm_D);
            out += !base.isEmpty() && septets(base[0]) > 0 && base[0].isLetter() ? base[0] : QChar(u'?');
        }
    }
    return out;
}

QString couperGsm7(const QString &texte, int max)
{
    if (compter(texte).unites <= max)
        return texte;
    const QString suite = u"..."_s;
    QString debut;
    // The dots are paid for in advance: with max at 160, 157 septets remain for the text.
    int place = int(suite.size());
    for (const QChar c : texte) {
        if (place + septets(c) > max)
            break;
        place += septets(c);
        debut += c;
    }
    // Between two words when the cut is not far from the end.
    const qsizetype espace = debut.lastIndexOf(u' ');
    // With 157 characters kept, a space at index 138 or later moves the cut there; an earlier one
    // would lose too much, so the word is split. The second test excludes a missing space (-1) and
    // a leading one.
    if (espace > debut.size() - 20 && espace > 0)
        debut.truncate(espace);
    while (!debut.isEmpty() && (debut.back().isSpace() || debut.back() == u',' || debut.back() == u'.'))
        debut.chop(1);
    return debut + suite;
}

QString libelle(const Decompte &d)
{
    // An empty text has 0 parts and reads "1 message", with 0/160.
    const QString messages = d.parties >= 2 ? u"%1 messages"_s.arg(d.parties) : u"1 message"_s;
    if (d.gsm7) {
        if (d.parties <= 1)
            return u"SMS · %1 · %2/%3 caractères"_s.arg(messages).arg(d.unites).arg(maxGsm);
        return u"SMS · %1 · %2 caractères (%3 par message)"_s.arg(messages).arg(d.unites).arg(partieGsm);
    }
    if (d.parties <= 1)
        return u"SMS · %1 · %2/%3 caractères (accents ou signes hors alphabet SMS)"_s.arg(messages)
            .arg(d.unites)
            .arg(maxUcs2);
    return u"SMS · %1 · %2 caractères (accents ou signes hors alphabet SMS\u202F: %3 par message)"_s
        .arg(messages)
        .arg(d.unites)
        .arg(partieUcs2);
}

} // namespace sms
