/*
 * Reads subscription JSON into value objects and derives what a row shows and does. situation() is
 * worked out from the stored fields, action() from the situation, and libelleBouton() from the
 * action, so the button's text and its effect cannot diverge. Nothing derived is stored.
 */
#include "features/souscriptions/domain/souscription.h"

#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

namespace {

// Absent and null both mean unknown, which stays distinct from false. A value of another type
// still goes to requireBool() instead of passing for unknown.
std::optional<bool> boolOptionnel(const QJsonObject &json, const QString &cle)
{
    const QJsonValue v = json.value(cle);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return JsonReader::requireBool(json, cle);
}

} // namespace

SouscriptionEtat SouscriptionEtat::fromJson(const QJsonObject &json)
{
    SouscriptionEtat e;
    e.m_ligneId = JsonReader::requireString(json, u"ligne_id"_s);
    e.m_libelle = JsonReader::requireString(json, u"libelle"_s);
    e.m_souscriptionId = JsonReader::optionalString(json, u"souscription_id"_s);
    // A missing key reads as not subscribed.
    e.m_souscrit = JsonReader::boolOr(json, u"souscrit"_s, false);
    e.m_actif = boolOptionnel(json, u"actif"_s);
    e.m_dateDebut = JsonReader::optionalString(json, u"date_debut"_s);
    e.m_dateFin = JsonReader::optionalString(json, u"date_fin"_s);
    return e;
}

SituationSouscription SouscriptionEtat::situation() const
{
    // The flag is tested first and wins over the id. Without it, an id shows that a subscription
    // once existed: souscrit false with an id gives resiliee, then reactiver, then "Réactiver";
    // without an id, "Souscrire". m_actif and the dates play no part.
    if (m_souscrit)
        return SituationSouscription::enCours;
    return m_souscriptionId ? SituationSouscription::resiliee : SituationSouscription::jamaisSouscrit;
}

ActionSouscription SouscriptionEtat::action() const
{
    switch (situation()) {
    case SituationSouscription::enCours:
        return ActionSouscription::resilier;
    case SituationSouscription::jamaisSouscrit:
        return ActionSouscription::souscrire;
    case SituationSouscription::resiliee:
        break;
    }
    return ActionSouscription::reactiver;
}

QString SouscriptionEtat::sousTitre() const
{
    if (situation() == SituationSouscription::enCours)
        return u"Souscrit depuis "_s + m_dateDebut.value_or(u"—"_s);
    // Outside enCours the end date alone chooses the text, not the situation.
    return m_dateFin ? u"Résilié le "_s + *m_dateFin : u"Non souscrit"_s;
}

QString SouscriptionEtat::libelleBouton() const
{
    switch (action()) {
    case ActionSouscription::resilier:
        return u"Résilier"_s;
    case ActionSouscription::souscrire:
        return u"Souscrire"_s;
    case ActionSouscription::reactiver:
        break;
    }
    return u"Réactiver"_s;
}

SouscriptionFrais SouscriptionFrais::fromJson(const QJsonObject &json)
{
    SouscriptionFrais s;
    s.id = JsonReader::requireString(json, u"id"_s);
    s.inscriptionId = JsonReader::requireString(json, u"inscription_id"_s);
    s.ligneFacturationId = JsonReader::requireString(json, u"ligne_facturation_id"_s);
    s.actif = boolOptionnel(json, u"actif"_s);
    // Required here, whereas a SouscriptionEtat may describe a line without any subscription and
    // so without a start date.
    s.dateDebut = JsonReader::requireString(json, u"date_debut"_s);
    s.dateFin = JsonReader::optionalString(json, u"date_fin"_s);
    return s;
}
