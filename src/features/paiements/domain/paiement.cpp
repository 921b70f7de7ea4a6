/*
 * Builds payments, allocation lines, previews and collection results from JSON, and writes a
 * payment back under the same keys. A result hands its nested payment to Paiement::fromJson and
 * reads its allocation with the helper that previews use too. Each factory returns a finished
 * object or lets the reader's exception through, so a caller never holds a half-read one.
 */
#include "features/paiements/domain/paiement.h"

#include "core/network/json_reader.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// "number or null, truncated to an integer": integers are kept exactly, other numbers truncated.
std::optional<qint64> entierTronque(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    // An absent key and an explicit null mean the same here: no value, which is not the same as 0.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // Text is refused rather than converted: "500" in quotes raises the error.
    if (!v.isDouble())
        throw JsonReadError(u"La clé «\u202F%1\u202F» doit être un nombre."_s.arg(key));
    // toInteger gives its fallback for anything that is not a whole number in range.
    const qint64 exact = v.toInteger(0);
    // Two different fallbacks tell a real value from a fallback: 0 gives 0 both times and is
    // returned, while 2.5 gives 0 then 1 and goes on to be truncated.
    if (exact == v.toInteger(1))
        return exact;
    // Truncation is towards zero: 2.9 gives 2 and -2.9 gives -2.
    const double d = std::trunc(v.toDouble());
    // The bounds lie just inside the qint64 range (about ±9.22e18), because converting a double
    // outside that range is undefined behaviour. A value such as 1e19 is refused here.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
        throw JsonReadError(u"La clé «\u202F%1\u202F» est hors limites."_s.arg(key));
    return qint64(d);
}

QList<ImputationLigne> lireImputations(const QJsonObject &json)
{
    return JsonReader::readList(
        JsonReader::requireArray(json, u"imputations"_s), &ImputationLigne::fromJson, u"imputations"_s);
}

} // namespace

Paiement Paiement::fromJson(const QJsonObject &json)
{
    Paiement p;
    p.m_id = JsonReader::requireString(json, u"id"_s);
    p.m_inscriptionId = JsonReader::requireString(json, u"inscription_id"_s);
    p.m_numeroRecu = JsonReader::requireString(json, u"numero_recu"_s);
    p.m_montant = JsonReader::requireInt64(json, u"montant"_s);
    // The key must be there, but an unknown spelling reads as cash, and toJson would then write
    // "ESPECES" for it.
    p.m_mode = modePaiementFromWire(JsonReader::requireString(json, u"mode"_s));
    p.m_referenceExterne = JsonReader::optionalString(json, u"reference_externe"_s);
    p.m_datePaiement = JsonReader::requireString(json, u"date_paiement"_s);
    p.m_statut = JsonReader::requireString(json, u"statut"_s);
    p.m_montantRemis = entierTronque(json, u"montant_remis"_s);
    p.m_monnaie = entierTronque(json, u"monnaie"_s);
    return p;
}

QJsonObject Paiement::toJson() const
{
    return {
        { u"id"_s, m_id },
        { u"inscription_id"_s, m_inscriptionId },
        { u"numero_recu"_s, m_numeroRecu },
        { u"montant"_s, m_montant },
        { u"mode"_s, modePaiementWire(m_mode) },
        { u"reference_externe"_s, jsonOuNull(m_referenceExterne) },
        { u"date_paiement"_s, m_datePaiement },
        { u"statut"_s, m_statut },
        { u"montant_remis"_s, jsonOuNull(m_montantRemis) },
        { u"monnaie"_s, jsonOuNull(m_monnaie) },
    };
}

Paiement Paiement::copyWith(const Changements &changements) const
{
    Paiement p = *this;
    if (changements.numeroRecu)
        p.m_numeroRecu = *changements.numeroRecu;
    if (changements.statut)
        p.m_statut = *changements.statut;
    return p;
}

ImputationLigne ImputationLigne::fromJson(const QJsonObject &json)
{
    ImputationLigne l;
    l.m_echeanceId = JsonReader::requireString(json, u"echeance_id"_s);
    l.m_echeanceLibelle = JsonReader::requireString(json, u"echeance_libelle"_s);
    l.m_montantImpute = JsonReader::requireInt64(json, u"montant_impute"_s);
    return l;
}

PaiementPreview::PaiementPreview(QList<ImputationLigne> imputations, qint64 resteAPayer, qint64 tropPercu)
    : m_imputations(std::move(imputations))
    , m_resteAPayer(resteAPayer)
    , m_tropPercu(tropPercu)
{ }

PaiementPreview PaiementPreview::fromJson(const QJsonObject &json)
{
    return { lireImputations(json), JsonReader::requireInt64(json, u"reste_a_payer"_s),
        JsonReader::requireInt64(json, u"trop_percu"_s) };
}

PaiementResult::PaiementResult(Paiement paiement, QList<ImputationLigne> imputations, qint64 resteAPayer,
    qint64 tropPercu, QString recuUrl)
    : m_paiement(std::move(paiement))
    , m_imputations(std::move(imputations))
    , m_resteAPayer(resteAPayer)
    , m_tropPercu(tropPercu)
    , m_recuUrl(std::move(recuUrl))
{ }

PaiementResult PaiementResult::fromJson(const QJsonObject &json)
{
    // Braced initialisers are evaluated left to right, so when several keys are bad the error
    // names the first one met: the payment, then the allocation, the balances and the address.
    return { Paiement::fromJson(JsonReader::requireObject(json, u"paiement"_s)), lireImputations(json),
        JsonReader::requireInt64(json, u"reste_a_payer"_s), JsonReader::requireInt64(json, u"trop_percu"_s),
        JsonReader::requireString(json, u"recu_url"_s) };
}
