#pragma once

#include "features/eleves/domain/eleve_list.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class LocalDb;

// The students of one local store as the offline list shows them, decoded once: each with the
// enrolment the list uses, its class's name, its sums and its folded search texts, already in
// alphabetical order. A query is then one pass over memory instead of reading and decoding five
// tables. It holds the store's generation at the time it was read and is right while that holds.
class ElevesLocaux {
public:
    // Reads eleves, inscriptions, classes and the tables of the account situations whole. Throws what the store
    // throws (a stored payload that is not JSON, an SQLite error).
    static std::shared_ptr<const ElevesLocaux> lire(LocalDb &db);

    quint64 generation() const { return m_generation; }
    qsizetype taille() const { return m_lignes.size(); }

    // One page of the students kept by the filters. A kept student whose record cannot be shown
    // (a missing name, an unreadable amount) fails the query with JsonReadError, the first one in
    // stored order, as reading the rows one by one would.
    EleveListResult page(const std::optional<QString> &classeId, int page, int pageSize,
        const QString &repertoire, const std::optional<QString> &search) const;

private:
    struct Ligne {
        EleveListItem item;
        std::optional<QString> erreur; // why item could not be built
        qsizetype rang = 0; // order in the stored table
        bool inscriptionCourante = false; // an "INSCRIT" enrolment
        QString classeFiltre; // the shown enrolment's "classe_id" when a text, else null
        QString recherche; // folded nom + " " + prenom + " " + matricule
        QString rechercheInverse; // folded prenom + " " + nom
    };

    quint64 m_generation = 0;
    QList<Ligne> m_lignes;
};
