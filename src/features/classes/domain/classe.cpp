/*
 * Converts a class between its JSON record and an immutable-style value, words its places for
 * display, and sorts lists of classes. fromJson and toJson use the same twelve keys, so a record
 * written by one can be read by the other. Changes go through copyWith, which returns a new value
 * and leaves the original as it was.
 */
#include "features/classes/domain/classe.h"

#include "common/ordre_classes.h"
#include "core/network/entier_json.h"
#include "core/network/json_reader.h"

#include <algorithm>

using namespace Qt::StringLiterals;

Classe Classe::fromJson(const QJsonObject &json)
{
    Classe c;
    c.m_id = JsonReader::requireString(json, u"id"_s);
    c.m_anneeId = JsonReader::requireString(json, u"annee_id"_s);
    c.m_nom = JsonReader::requireString(json, u"nom"_s);
    c.m_niveau = JsonReader::optionalString(json, u"niveau"_s);
    c.m_capacite = EntierJson::tronque(json, u"capacite"_s);
    c.m_effectif = EntierJson::tronqueOu(json, u"effectif"_s, 0);
    c.m_fraisInscriptionOk = JsonReader::boolOr(json, u"frais_inscription_ok"_s, false);
    c.m_estPleine = JsonReader::boolOr(json, u"est_pleine"_s, false);
    c.m_totalAnnee = EntierJson::tronqueOu(json, u"total_annee"_s, 0);
    c.m_baremePret = JsonReader::boolOr(json, u"bareme_pret"_s, false);
    c.m_nbElevesEnRetard = EntierJson::tronqueOu(json, u"nb_eleves_en_retard"_s, 0);
    c.m_resteARecouvrer = EntierJson::tronqueOu(json, u"reste_a_recouvrer"_s, 0);
    return c;
}

// A key renamed here must be renamed in fromJson too, or the value is lost or refused when the
// record is read back.
QJsonObject Classe::toJson() const
{
    return {
        { u"id"_s, m_id },
        { u"annee_id"_s, m_anneeId },
        { u"nom"_s, m_nom },
        { u"niveau"_s, jsonOuNull(m_niveau) },
        { u"capacite"_s, jsonOuNull(m_capacite) },
        { u"effectif"_s, m_effectif },
        { u"frais_inscription_ok"_s, m_fraisInscriptionOk },
        { u"est_pleine"_s, m_estPleine },
        { u"total_annee"_s, m_totalAnnee },
        { u"bareme_pret"_s, m_baremePret },
        { u"nb_eleves_en_retard"_s, m_nbElevesEnRetard },
        { u"reste_a_recouvrer"_s, m_resteARecouvrer },
    };
}

QString Classe::labelPlaces() const
{
    // illimitee() covers both a missing capacity and 0, so the dereference below has a value and
    // "12 / 0 places" cannot appear.
    if (illimitee())
        return QString::number(m_effectif) + u" élève(s) · places illimitées"_s;
    return QString::number(m_effectif) + u" / "_s + QString::number(*m_capacite) + u" places"_s;
}

// The id and the school year cannot be changed. Nothing is recomputed: a caller that changes the
// capacity or the headcount must also pass estPleine if it is affected. For niveau and capacite, a
// bare std::nullopt leaves the outer optional empty and so means no change, not null.
Classe Classe::copyWith(const Changements &c) const
{
    Classe r = *this;
    remplacerSiDonne(r.m_nom, c.nom);
    remplacerSiDonne(r.m_niveau, c.niveau);
    remplacerSiDonne(r.m_capacite, c.capacite);
    remplacerSiDonne(r.m_effectif, c.effectif);
    remplacerSiDonne(r.m_fraisInscriptionOk, c.fraisInscriptionOk);
    remplacerSiDonne(r.m_estPleine, c.estPleine);
    remplacerSiDonne(r.m_totalAnnee, c.totalAnnee);
    remplacerSiDonne(r.m_baremePret, c.baremePret);
    remplacerSiDonne(r.m_nbElevesEnRetard, c.nbElevesEnRetard);
    remplacerSiDonne(r.m_resteARecouvrer, c.resteARecouvrer);
    return r;
}

void trierParNiveau(QList<Classe> &classes)
{
    // A missing level is compared as empty text. The comparison has to stay a strict weak
    // ordering, as std::stable_sort requires.
    std::stable_sort(classes.begin(), classes.end(), [](const Classe &a, const Classe &b) {
        return ordre_classes::avant(a.nom(), a.niveau().value_or(QString()), b.nom(), b.niveau().value_or(QString()));
    });
}
