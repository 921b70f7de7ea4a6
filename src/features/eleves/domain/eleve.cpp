/*
 * Converts students and enrolments between JSON objects and value types, and makes modified copies
 * of them. fromJson reads each key through readers that separate required from optional values,
 * and toJson writes the same keys back, so a record can go through both. copyWith leaves the
 * original untouched and replaces just the fields given.
 */
#include "features/eleves/domain/eleve.h"

#include "core/network/entier_json.h"
#include "core/network/json_reader.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

// An exception from any required key leaves no half-filled student, since the object is returned
// only at the end. Dates stay as text and are not checked here.
Eleve Eleve::fromJson(const QJsonObject &json)
{
    Eleve e;
    e.m_id = JsonReader::requireString(json, u"id"_s);
    e.m_matricule = JsonReader::optionalString(json, u"matricule"_s);
    e.m_nom = JsonReader::requireString(json, u"nom"_s);
    e.m_prenom = JsonReader::requireString(json, u"prenom"_s);
    e.m_sexe = JsonReader::optionalString(json, u"sexe"_s);
    e.m_dateNaissance = JsonReader::optionalString(json, u"date_naissance"_s);
    e.m_photoUrl = JsonReader::optionalString(json, u"photo_url"_s);
    e.m_parentNom = JsonReader::requireString(json, u"parent_nom"_s);
    e.m_parentTelephone = JsonReader::requireString(json, u"parent_telephone"_s);
    e.m_parentLien = JsonReader::optionalString(json, u"parent_lien"_s);
    return e;
}

QJsonObject Eleve::toJson() const
{
    // Optional values keep their key even when absent, so the object has the same ten keys for
    // every student.
    return {
        { u"id"_s, m_id },
        { u"matricule"_s, jsonOuNull(m_matricule) },
        { u"nom"_s, m_nom },
        { u"prenom"_s, m_prenom },
        { u"sexe"_s, jsonOuNull(m_sexe) },
        { u"date_naissance"_s, jsonOuNull(m_dateNaissance) },
        { u"photo_url"_s, jsonOuNull(m_photoUrl) },
        { u"parent_nom"_s, m_parentNom },
        { u"parent_telephone"_s, m_parentTelephone },
        { u"parent_lien"_s, jsonOuNull(m_parentLien) },
    };
}

// The id cannot be changed, so a copy still stands for the same student. Changing "nom" alone
// keeps the other fields as they were.
Eleve Eleve::copyWith(const Changements &c) const
{
    Eleve e = *this;
    remplacerSiDonne(e.m_matricule, c.matricule);
    remplacerSiDonne(e.m_nom, c.nom);
    remplacerSiDonne(e.m_prenom, c.prenom);
    remplacerSiDonne(e.m_sexe, c.sexe);
    remplacerSiDonne(e.m_dateNaissance, c.dateNaissance);
    remplacerSiDonne(e.m_photoUrl, c.photoUrl);
    remplacerSiDonne(e.m_parentNom, c.parentNom);
    remplacerSiDonne(e.m_parentTelephone, c.parentTelephone);
    remplacerSiDonne(e.m_parentLien, c.parentLien);
    return e;
}

Inscription Inscription::fromJson(const QJsonObject &json)
{
    Inscription i;
    i.m_id = JsonReader::requireString(json, u"id"_s);
    i.m_eleveId = JsonReader::requireString(json, u"eleve_id"_s);
    i.m_classeId = JsonReader::requireString(json, u"classe_id"_s);
    i.m_anneeId = JsonReader::requireString(json, u"annee_id"_s);
    i.m_dateInscription = JsonReader::requireString(json, u"date_inscription"_s);
    i.m_statut = JsonReader::requireString(json, u"statut"_s);
    // The one number among these keys, held as an optional integer; toJson writes null when there
    // is none.
    i.m_numeroDossier = EntierJson::tronque(json, u"numero_dossier"_s);
    i.m_modeAcces = JsonReader::optionalString(json, u"mode_acces"_s);
    return i;
}

QJsonObject Inscription::toJson() const
{
    // Both branches for the file number are made QJsonValue, so that the conditional has a single
    // type; zero is written as 0, not null.
    return {
        { u"id"_s, m_id },
        { u"eleve_id"_s, m_eleveId },
        { u"classe_id"_s, m_classeId },
        { u"annee_id"_s, m_anneeId },
        { u"date_inscription"_s, m_dateInscription },
        { u"statut"_s, m_statut },
        { u"numero_dossier"_s,
            m_numeroDossier ? QJsonValue(*m_numeroDossier) : QJsonValue(QJsonValue::Null) },
        { u"mode_acces"_s, jsonOuNull(m_modeAcces) },
    };
}

// Only class and status can change; the student, year, enrolment date and file number stay with
// the enrolment.
Inscription Inscription::copyWith(const Changements &c) const
{
    Inscription i = *this;
    remplacerSiDonne(i.m_classeId, c.classeId);
    remplacerSiDonne(i.m_statut, c.statut);
    return i;
}
