/*
 * Reads instalments from JSON, and turns them into the drafts that the wizard edits and the API
 * receives. Dates pass through one pair of functions, lireDate on the way in and dateVersApi on
 * the way out, so both sides keep the same form.
 */
#include "features/classes/domain/echeance.h"

#include "core/network/json_reader.h"

#include <QJsonValue>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Exactly 4, 2 and 2 digits joined by "-", and a real calendar day.
QDate lireDate(const QString &texte, const QString &key)
{
    // The pattern fixes the shape and fromString then checks the calendar: "2025-2-3" fails the
    // first, "2025-02-30" the second, and both raise.
    static const QRegularExpression forme(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    const QDate date = forme.match(texte).hasMatch() ? QDate::fromString(texte, u"yyyy-MM-dd"_s) : QDate();
    if (!date.isValid())
        throw JsonReadError(u"Clé JSON «\u202F"_s + key + u"\u202F»\u202F: date année-mois-jour attendue"_s);
    return date;
}

} // namespace

QString dateVersApi(const QDate &date)
{
    // Zero padding gives 2025-09-05 for 5 September 2025. An invalid QDate has 0 for each part and
    // gives 0000-00-00, which lireDate refuses.
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

Echeance Echeance::fromJson(const QJsonObject &json)
{
    // Called only for the checks they make; both results are dropped.
    JsonReader::requireString(json, u"id"_s);
    JsonReader::optionalString(json, u"classe_id"_s);
    Echeance e;
    e.m_ordre = JsonReader::requireInt64(json, u"ordre"_s);
    e.m_type = TypeFraisWire::depuisWire(JsonReader::optionalString(json, u"type"_s));
    e.m_libelle = JsonReader::requireString(json, u"libelle"_s);
    e.m_montant = JsonReader::requireInt64(json, u"montant"_s);
    e.m_dateLimite = lireDate(JsonReader::requireString(json, u"date_limite"_s), u"date_limite"_s);
    return e;
}

QString Echeance::dateLimiteTexte() const
{
    return dateVersApi(m_dateLimite);
}

Echeance Echeance::copyWith(const Changements &c) const
{
    Echeance r = *this;
    remplacerSiDonne(r.m_ordre, c.ordre);
    remplacerSiDonne(r.m_type, c.type);
    remplacerSiDonne(r.m_libelle, c.libelle);
    remplacerSiDonne(r.m_montant, c.montant);
    remplacerSiDonne(r.m_dateLimite, c.dateLimite);
    return r;
}

// Designated initialisers must follow the order in which PeriodeDraft declares its fields.
PeriodeDraft PeriodeDraft::depuis(const Echeance &echeance)
{
    return {
        .ordre = echeance.ordre(),
        .type = echeance.type(),
        .libelle = echeance.libelle(),
        .montant = echeance.montant(),
        .dateLimite = echeance.dateLimite(),
    };
}

// Sends the order and label exactly as they stand; validerBareme is where rows are renumbered and
// labels trimmed. No id is sent, as a draft has none.
QJsonObject PeriodeDraft::toApiJson() const
{
    return {
        { u"ordre"_s, ordre },
        { u"type"_s, typeWire() },
        { u"libelle"_s, libelle },
        { u"montant"_s, montant },
        { u"date_limite"_s, dateVersApi(dateLimite) },
    };
}
