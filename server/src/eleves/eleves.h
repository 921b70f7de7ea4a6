#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class Database;
class Statement;

namespace velaro::server {

class RequestContext;
class Router;

// Student and enrolment as the client reads them (also the pull payloads).
QJsonObject eleveJson(Database &db, const QString &eleveId);
QJsonObject inscriptionJson(Database &db, const QString &inscriptionId);
// The same from a row of `selectEleves()` / `selectInscriptions()` ("SELECT … FROM <table> x"), so
// that the pull reads a whole table in one query.
const QString &selectEleves();
QJsonObject eleveJson(const Statement &st);
const QString &selectInscriptions();
QJsonObject inscriptionJson(const Statement &st);

// The enrolment shown for a student: the current one ("INSCRIT" in the active year), else
// the most recent one. Empty when the student has none.
QString inscriptionAffichee(Database &db, const QString &eleveId, const QString &anneeActiveId);

// The student's detail with the situation of its enrolment (EleveDetail).
QJsonObject eleveDetailJson(RequestContext &ctx, const QString &eleveId);

// The student if it belongs to the caller's establishment; 404 otherwise (never readable).
void exigerEleve(RequestContext &ctx, const QString &eleveId);

// The id is already a student of the caller's establishment (a repeated creation). An id taken
// elsewhere is refused (409): it cannot be this creation; a malformed id is a 400.
bool eleveExistant(RequestContext &ctx, const QString &id);

// A new student number, unique in the establishment: "EL" + the year's two digits + "-" + number.
QString nouveauMatricule(Database &db, const QString &etablissementId, int anneeDebut);

struct NouvelEleve {
    QString nom, prenom, classeId, parentNom, parentTelephone;
    std::optional<QString> parentLien, sexe, dateNaissance, modeAcces;
    bool forcerCapacite = false;
    // Ids chosen by a device that created the student offline; new ids when empty.
    QString eleveId, inscriptionId;
};

// Reads and checks a creation body (VALIDATION_ERROR / PARENT_CONTACT_REQUIS).
NouvelEleve lireNouvelEleve(const QJsonObject &body);

// Creates the student and its enrolment in the class (of the active year), with the
// capacity rule (409 CLASSE_PLEINE with "effectif" and "capacite" unless forcerCapacite)
// and the duplicate rule (409 INSCRIPTION_DUPLIQUEE). Returns the student's id. A client id
// (e.eleveId, a UUID; 400 otherwise) that is already a student of the establishment returns that
// student unchanged: a creation repeated online or pushed again makes nothing new.
QString creerEleve(RequestContext &ctx, const NouvelEleve &e);

// Applies the keys present among "nom", "prenom", "parent_nom", "parent_telephone",
// "parent_lien", "sexe", "date_naissance". Returns the updated student.
QJsonObject modifierEleve(RequestContext &ctx, const QString &eleveId, const QJsonObject &body);

void registerElevesRoutes(Router &router);

} // namespace velaro::server
