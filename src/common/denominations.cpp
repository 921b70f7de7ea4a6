#include "common/denominations.h"

#include "common/money_format.h"

using namespace Qt::StringLiterals;

namespace denominations {

const QList<Coupure> &pour(const QString &devise)
{
    // The notes and coins in circulation in the UEMOA (XOF) and in Guinea (GNF).
    static const QList<Coupure> xof { { 10000, true }, { 5000, true }, { 2000, true }, { 1000, true },
        { 500, true }, { 500, false }, { 250, false }, { 200, false }, { 100, false }, { 50, false },
        { 25, false }, { 10, false }, { 5, false } };
    static const QList<Coupure> gnf { { 20000, true }, { 10000, true }, { 5000, true }, { 2000, true },
        { 1000, true }, { 500, true }, { 100, false }, { 50, false }, { 25, false }, { 10, false },
        { 5, false }, { 1, false } };
    static const QList<Coupure> aucune;
    const QString code = devise.trimmed().toUpper();
    if (code == u"XOF"_s)
        return xof;
    if (code == u"GNF"_s)
        return gnf;
    return aucune;
}

std::optional<qint64> total(const QMap<qint64, qint64> &comptes)
{
    qint64 somme = 0;
    for (auto it = comptes.cbegin(); it != comptes.cend(); ++it) {
        if (it.value() < 0 || it.key() < 0)
            return std::nullopt;
        qint64 part = 0;
        if (__builtin_mul_overflow(it.key(), it.value(), &part) || __builtin_add_overflow(somme, part, &somme))
            return std::nullopt;
    }
    return somme;
}

Ecart ecart(qint64 attendu, qint64 compte)
{
    return Ecart { compte - attendu };
}

QString libelle(Sens sens)
{
    switch (sens) {
    case Sens::Excedent:
        return u"Excédent"_s;
    case Sens::Manquant:
        return u"Manquant"_s;
    case Sens::Aucun:
        break;
    }
    return u"Aucun écart"_s;
}

QString texte(const Ecart &e, const QString &devise)
{
    if (e.sens() == Sens::Aucun)
        return libelle(Sens::Aucun);
    const qint64 valeur = e.montant < 0 ? -e.montant : e.montant;
    return libelle(e.sens()) + u"\u202F: "_s + money_format::formatMontant(valeur, devise);
}

std::optional<QString> refus(std::optional<qint64> compte, qint64 attendu, const QString &commentaire)
{
    if (!compte)
        return u"Saisissez les espèces comptées."_s;
    if (ecart(attendu, *compte).commentaireRequis() && commentaire.trimmed().isEmpty())
        return u"Expliquez l’écart dans le commentaire."_s;
    return std::nullopt;
}

} // namespace denominations
