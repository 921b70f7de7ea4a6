// Amounts typed by a cashier: parseMontant, the formatters it feeds, and the live grouping of the
// amount field. Properties: a formatted amount reads back as itself, the caret stays in the text.
#include "common/money_format.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int coupure = data[0] % int(size);
    const int curseur = data[1];
    const QByteArray octets(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
    const QString ancien = QString::fromUtf8(octets.left(coupure));
    const QString nouveau = QString::fromUtf8(octets.mid(coupure));

    if (const std::optional<qint64> n = money_format::parseMontant(nouveau)) {
        if (*n < 0)
            __builtin_trap();
        if (money_format::parseMontant(money_format::formatNombre(*n)) != n)
            __builtin_trap();
        (void)money_format::formatMontant(-*n, QStringLiteral("XOF"));
        (void)money_format::montantEnLettres(*n);
    }

    const SaisieTexte avant { ancien, int(ancien.size()) };
    const SaisieTexte apres { nouveau, curseur % int(nouveau.size() + 1) };
    const SaisieTexte garde = GroupeMilliersFormatter::formatEditUpdate(avant, apres);
    if (garde.curseur < 0 || garde.curseur > garde.texte.size())
        __builtin_trap();
    return 0;
}
