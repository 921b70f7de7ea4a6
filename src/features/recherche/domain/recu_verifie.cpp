/*
 * Reads a receipt's JSON into a RecuVerifie, trying alternative keys for some members and giving
 * an empty text or nullopt to those that are absent.
 */
#include "features/recherche/domain/recu_verifie.h"

#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;
using namespace JsonReader;

namespace {

// Tries the keys in the order given and stops at the first that yields a text: with "eleve_nom"
// and "eleve" both present, the former wins.
std::optional<QString> texteParmi(const QJsonObject &json, std::initializer_list<QString> cles)
{
    for (const QString &cle : cles) {
        if (const std::optional<QString> v = optionalString(json, cle))
            return v;
    }
    return std::nullopt;
}

} // namespace

RecuVerifie RecuVerifie::fromJson(const QJsonObject &json)
{
    RecuVerifie r;
    r.numeroRecu = stringOr(json, u"numero_recu"_s, QString());
    r.date = texteParmi(json, { u"date_paiement"_s, u"date"_s }).value_or(QString());
    r.montant = optionalInt64(json, u"montant"_s);
    r.mode = stringOr(json, u"mode"_s, QString());
    r.eleve = texteParmi(json, { u"eleve_nom"_s, u"eleve"_s }).value_or(QString());
    r.classe = texteParmi(json, { u"classe_nom"_s, u"classe"_s }).value_or(QString());
    r.statut = stringOr(json, u"statut"_s, QString());
    r.annuleLe = texteParmi(json, { u"annule_at"_s, u"date_annulation"_s, u"annule_le"_s });
    r.motifAnnulation = texteParmi(json, { u"motif_annulation"_s, u"motif"_s });
    // An absent, null or non-boolean value leaves the member at nullopt, distinct from false.
    if (json.value(u"recu_par_serveur"_s).isBool())
        r.recuParServeur = json.value(u"recu_par_serveur"_s).toBool();
    return r;
}
