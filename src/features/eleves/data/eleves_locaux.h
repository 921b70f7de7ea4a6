#pragma once

#include "features/eleves/data/cle_alpha.h"
#include "features/eleves/data/situations_locales.h"
#include "features/eleves/domain/eleve_list.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class LocalDb;

// The students of one local store as the offline list shows them, decoded once: each with the
// enrolment the list uses, its class's name, its sums and its folded search texts, already in
// alphabetical order. A query is then one pass over memory instead of reading and decoding five
// tables. It holds the store's generation at the time it was read and is right while that holds;
// after a write it is brought up to date with the rows written, the students they touch computed
// again, rather than read whole again.
class ElevesLocaux {
public:
    // Reads eleves, inscriptions, classes and the tables of the account situations whole. Throws what the
    // store throws (a stored payload that is not JSON, an SQLite error).
    static std::shared_ptr<ElevesLocaux> lire(LocalDb &db);

    quint64 generation() const { return m_generation; }
    qsizetype taille() const { return m_lignes.size(); }
    // How many times it was brought up to date rather than read.
    int misesAJour() const { return m_misesAJour; }

    // Brings the reading up to the store's current generation with the rows written since
    // (LocalDb::lignesEcritesDepuis). False when that cannot be done exactly (another store, a row
    // deleted, a class renamed, an instalment or billing line changed, an amount that cannot be read):
    // the reading is then of no further use and must be made again. Throws what the store throws.
    bool actualiser(LocalDb &db);

    // One page of the students kept by the filters. A kept student whose record cannot be shown
    // (a missing name, an unreadable amount) fails the query with JsonReadError, the first one in
    // stored order, as reading the rows one by one would.
    EleveListResult page(const std::optional<QString> &classeId, int page, int pageSize,
        const QString &repertoire, const std::optional<QString> &search) const;

private:
    struct Ligne {
        EleveListItem item;
        std::optional<QString> erreur; // why item could not be built
        qint64 rang = 0; // order in the stored table (its rowid)
        bool inscriptionCourante = false; // an "INSCRIT" enrolment
        QString classeFiltre; // the shown enrolment's "classe_id" when a text, else null
        QString recherche; // folded nom + " " + prenom + " " + matricule
        QString rechercheInverse; // folded prenom + " " + nom
        QString eleveId; // the stored "id" when a text
        CleAlpha cle;
    };
    // Class ids and names, read once per class and shared by its students' rows.
    struct ClasseLue {
        QString id;
        std::optional<QString> nom;
        std::optional<QString> erreurNom;
        bool operator==(const ClasseLue &) const = default;
    };

    static ClasseLue lireClasse(const QJsonObject &classe);
    // One student's row, from its record, the enrolment the list shows (its first "INSCRIT" one, else
    // its first) and the kept classes and situations. `plier` folds a text for the search.
    template<typename F>
    Ligne ligne(const QJsonObject &eleve, qint64 rang, const QJsonObject *inscription, bool courante,
        F &&plier) const;
    // Computes the student again from the store and puts its row in its place (out when it is gone).
    void recalculer(LocalDb &db, const QString &eleveId);

    const LocalDb *m_db = nullptr;
    quint64 m_generation = 0;
    int m_misesAJour = 0;
    QList<Ligne> m_lignes;
    QHash<QString, ClasseLue> m_classes;
    SituationsLocales m_situations;
    QHash<QString, QString> m_eleveDeInscription; // an enrolment's "eleve_id", when a text
};
