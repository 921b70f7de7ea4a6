/*
 * Turns the JSON of one student's financial situation into C++ values and prepares them for QML.
 * EleveDetail::fromJson reads the student, the enrolment and the totals, then gives readList the
 * fromJson of each element type to fill the schedule and the billing lines. Amounts are taken as
 * received: nothing here adds them up or checks one against another. Later edits go through
 * copyWith, which returns a new value and leaves the original unchanged.
 */
#include "features/eleves/domain/eleve_detail.h"

#include "core/network/entier_json.h"
#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

EtatEcheance etatEcheanceFromWire(const QString &wire)
{
    // The comparison is exact and case-sensitive: "ECHUE" gives echue, while "echue" falls through
    // to aVenir without any error.
    if (wire == "SOLDEE"_L1)
        return EtatEcheance::soldee;
    if (wire == "ECHUE"_L1)
        return EtatEcheance::echue;
    return EtatEcheance::aVenir;
}

EcheanceSituation EcheanceSituation::fromJson(const QJsonObject &json)
{
    EcheanceSituation e;
    e.m_echeanceId = JsonReader::requireString(json, u"echeance_id"_s);
    e.m_ordre = int(JsonReader::requireInt64(json, u"ordre"_s));
    e.m_type = JsonReader::requireString(json, u"type"_s);
    e.m_libelle = JsonReader::requireString(json, u"libelle"_s);
    e.m_montant = JsonReader::requireInt64(json, u"montant"_s);
    e.m_montantPaye = JsonReader::requireInt64(json, u"montant_paye"_s);
    e.m_reste = JsonReader::requireInt64(json, u"reste"_s);
    e.m_dateLimite = JsonReader::requireString(json, u"date_limite"_s);
    e.m_etat = etatEcheanceFromWire(JsonReader::requireString(json, u"etat"_s));
    return e;
}

SituationLigneFacturation SituationLigneFacturation::fromJson(const QJsonObject &json)
{
    SituationLigneFacturation l;
    l.m_ligneId = JsonReader::requireString(json, u"ligne_id"_s);
    l.m_libelle = JsonReader::requireString(json, u"libelle"_s);
    // The only figure of the line that is stored; the results of the four reads below are dropped.
    l.m_reste = EntierJson::tronqueOu(json, u"reste"_s, 0);
    // Checked for their type only.
    JsonReader::optionalDouble(json, u"total_du"_s);
    JsonReader::optionalDouble(json, u"total_paye"_s);
    JsonReader::boolOr(json, u"obligatoire"_s, false);
    JsonReader::boolOr(json, u"souscrit"_s, false);
    return l;
}

EleveDetail EleveDetail::fromJson(const QJsonObject &json)
{
    EleveDetail d;
    d.m_eleve = Eleve::fromJson(JsonReader::requireObject(json, u"eleve"_s));
    d.m_inscription = Inscription::fromJson(JsonReader::requireObject(json, u"inscription"_s));
    d.m_totalDu = JsonReader::requireInt64(json, u"total_du"_s);
    d.m_totalPaye = JsonReader::requireInt64(json, u"total_paye"_s);
    d.m_resteAPayer = JsonReader::requireInt64(json, u"reste_a_payer"_s);
    d.m_tropPercu = JsonReader::requireInt64(json, u"trop_percu"_s);
    d.m_fraisInscriptionPayes = JsonReader::boolOr(json, u"frais_inscription_payes"_s, false);
    // The schedule and the billing lines may be empty, whereas the student and the enrolment above
    // are read as required objects.
    d.m_echeancier = JsonReader::readList(
        JsonReader::arrayOrEmpty(json, u"echeancier"_s), &EcheanceSituation::fromJson, u"echeancier"_s);
    d.m_lignes = JsonReader::readList(
        JsonReader::arrayOrEmpty(json, u"lignes"_s), &SituationLigneFacturation::fromJson, u"lignes"_s);
    d.m_classeNom = JsonReader::optionalString(json, u"classe_nom"_s);
    return d;
}

EleveDetail EleveDetail::copyWith(const Changements &c) const
{
    // Starting from a full copy carries over what Changements cannot express: the totals, the fees
    // flag, the schedule and the billing lines.
    EleveDetail d = *this;
    if (c.eleve)
        d.m_eleve = *c.eleve;
    if (c.inscription)
        d.m_inscription = *c.inscription;
    // Only the outer optional is tested. An outer value holding an empty inner one therefore
    // erases the class name, while an empty outer one keeps it.
    if (c.classeNom)
        d.m_classeNom = *c.classeNom;
    return d;
}

QVariantList EleveDetail::echeancierVariant() const
{
    // Built anew on each read, with a copy of each instalment, so changing the returned list does
    // not touch m_echeancier.
    QVariantList list;
    list.reserve(m_echeancier.size());
    for (const EcheanceSituation &e : m_echeancier)
        list.append(QVariant::fromValue(e));
    return list;
}

QVariantList EleveDetail::lignesVariant() const
{
    QVariantList list;
    list.reserve(m_lignes.size());
    for (const SituationLigneFacturation &l : m_lignes)
        list.append(QVariant::fromValue(l));
    return list;
}
