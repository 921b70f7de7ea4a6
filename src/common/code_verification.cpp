#include "common/code_verification.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace code_verification {

QString marqueurProvisoire(const QString &paiementId)
{
    QString brut = paiementId;
    brut.remove(u'-');
    return u"P-"_s + brut.left(10).toUpper();
}

std::optional<CodeLu> reconnaitre(const QString &texte)
{
    QString t = texte.trimmed().toUpper();
    // A receipt's QR code, read by a scanner: "VELARO|RECU|<receipt number>|<code>|<school>".
    const QStringList champs = t.split(u'|');
    if (champs.size() >= 4 && champs[0] == u"VELARO"_s && champs[1] == u"RECU"_s)
        t = champs[3].trimmed();
    t.remove(u' ');
    static const QRegularExpression provisoire(u"^P-?([0-9A-F]{10})$"_s);
    if (const QRegularExpressionMatch m = provisoire.match(t); m.hasMatch())
        return CodeLu { true, u"P-"_s + m.captured(1) };
    static const QRegularExpression groupes(u"^[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{2}$"_s);
    static const QRegularExpression brut(u"^[0-9A-Z]{10}$"_s);
    const bool avecTirets = groupes.match(t).hasMatch();
    QString s = t;
    s.remove(u'-');
    if (!avecTirets) {
        if (s.size() != t.size() || !brut.match(s).hasMatch())
            return std::nullopt;
        const bool chiffre = std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.isDigit(); });
        const bool lettre = std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.isLetter(); });
        if (!chiffre || !lettre)
            return std::nullopt;
    }
    return CodeLu { false, s.left(4) + u'-' + s.mid(4, 4) + u'-' + s.mid(8) };
}

} // namespace code_verification
