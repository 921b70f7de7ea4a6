#pragma once

#include <QDate>
#include <QString>

class Database;

namespace velaro::server {

// The tables the server keeps up to date beside the data they come from: each enrolment's balance
// (`soldes_inscriptions`, `soldes_echeances`), each student's sorting and search keys
// (`eleves_cles`) and each day's collections (`encaissements_jours`). Triggers note what changed in
// `soldes_a_recalculer`, `eleves_a_recalculer` and `encaissements_a_recalculer`;
// the server recomputes those rows in the same write transaction, with the one shared computation.

// Notes as to recompute what has no kept row yet (a store from before these tables, or filled
// while the triggers did not exist). Run once at start, before `recalculerTenues`.
void marquerManquants(Database &db);

// Recomputes every noted enrolment and student and clears the notes, and the arrears kept for
// another day than `aujourdhui` (a due date passed since). Inside a write transaction.
void recalculerTenues(Database &db, const QDate &aujourdhui);

// True when no balance (or no student's keys) waits to be recomputed: a read may then trust the
// kept rows. False after a write made outside the server, until the server's next write.
bool soldesAJour(Database &db);
bool clesElevesAJour(Database &db);
bool encaissementsAJour(Database &db);
// All three above.
bool tenuesAJour(Database &db);
// True when, besides, every kept arrears figure of the year is the one of `aujourdhui`.
bool echusAJour(Database &db, const QString &anneeId, const QDate &aujourdhui);

// What the school collected for the enrolments of a year over the local days premier..dernier
// (both included), from the days kept. Only when `encaissementsAJour`.
qint64 encaisseTenu(Database &db, const QString &etablissementId, const QString &anneeId, const QDate &premier,
    const QDate &dernier);

} // namespace velaro::server
