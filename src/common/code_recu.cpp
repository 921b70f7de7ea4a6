/*
 * Converts receipt codes between their printed, scanned and compared forms. Typed text goes
 * through normaliser() first, because grouper(), estCode() and estMarqueProvisoire() expect its
 * output. contenuQr() writes the layout that normaliser() splits, so the two must change together.
 */
#include "common/code_recu.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace code_recu {

namespace {
const QString kPrefixeQr = u"VELARO|RECU|"_s;
}

QString normaliser(QStringView saisie)
{
    QString texte = saisie.trimmed().toString();
    // A scanner reading the receipt's QR code types its whole text.
    if (texte.startsWith(kPrefixeQr, Qt::CaseInsensitive)) {
        // The code is field 3: "VELARO|RECU|12|K7QF-3MZX-9T|Nom" gives VELARO, RECU, 12, then the
        // code. With fewer than four fields the result is empty, which no form check accepts.
        const QStringList champs = texte.split(u'|');
        texte = champs.size() >= 4 ? champs.at(3) : QString();
    }
    QString out;
    out.reserve(texte.size());
    for (const QChar c : std::as_const(texte)) {
        if (c == u'-' || c.isSpace() || c == u'\u2010' || c == u'\u2011' || c == u'\u2013')
            continue;
        out.append(c.toUpper());
    }
    return out;
}

QString grouper(const QString &normalise)
{
    if (normalise.size() != kLongueurCode)
        return normalise;
    return normalise.left(4) + u'-' + normalise.mid(4, 4) + u'-' + normalise.mid(8);
}

bool estCode(const QString &normalise)
{
    if (normalise.size() != kLongueurCode)
        return false;
    for (const QChar c : normalise) {
        if (!kAlphabet.contains(c))
            return false;
    }
    return true;
}

bool estMarqueProvisoire(const QString &normalise)
{
    // The dash is already gone: "P-3F2A1B0C9D" arrives as P plus ten hexadecimal digits, 11
    // characters.
    if (normalise.size() != 11 || !normalise.startsWith(u'P'))
        return false;
    for (qsizetype i = 1; i < normalise.size(); ++i) {
        const QChar c = normalise.at(i);
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

QString marqueProvisoire(const QString &paiementId)
{
    QString sansTirets = paiementId;
    sansTirets.remove(u'-').remove(u'{').remove(u'}');
    return u"P-"_s + sansTirets.left(10).toUpper();
}

QString contenuQr(const QString &ecole, const QString &numeroRecu, const QString &code)
{
    QString nom = ecole;
    // A bar separates fields, so one inside the school's name is replaced to keep the name in a
    // single field.
    nom.replace(u'|', u'/');
    return kPrefixeQr + numeroRecu + u'|' + code + u'|' + nom;
}

} // namespace code_recu
