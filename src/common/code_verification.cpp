/*
 * Decides whether a search text designates a receipt: code_recu normalises it, then the
 * provisional form is tested before the final one. The two cannot be confused, since a marker has
 * 11 characters and a code 10.
 */
#include "common/code_verification.h"

#include "common/code_recu.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace code_verification {

QString marqueurProvisoire(const QString &paiementId)
{
    return code_recu::marqueProvisoire(paiementId);
}

std::optional<CodeLu> reconnaitre(const QString &texte)
{
    const QString n = code_recu::normaliser(texte);
    if (code_recu::estMarqueProvisoire(n))
        return CodeLu { true, u"P-"_s + n.mid(1) };
    if (!code_recu::estCode(n))
        return std::nullopt;
    // Typed as one word: a plain name or number of ten symbols must stay a search.
    const bool unBloc = n == texte.trimmed().toUpper();
    const bool chiffre = std::any_of(n.cbegin(), n.cend(), [](QChar c) { return c.isDigit(); });
    const bool lettre = std::any_of(n.cbegin(), n.cend(), [](QChar c) { return c.isLetter(); });
    // "KMPQRSTUVW" in one word stays a search, but "KMPQ-RSTU-VW" is a code: its removed dashes
    // make n differ from the text.
    if (unBloc && !(chiffre && lettre))
        return std::nullopt;
    return CodeLu { false, code_recu::grouper(n) };
}

} // namespace code_verification
