/*
 * Confronts the cashier's journal with the server's database, then with each local store found
 * under the run's folder, and counts four kinds of discrepancy: lost, doubled, stuck and wrong
 * totals. Lecture hands each row as texts to a callback, which adds to the counters and prints a
 * line. The server is read first because its totals per enrolment are compared with the
 * secretary's store afterwards. The result is 0 when the four counters are zero, 1 when one is
 * not, and 2 when a database could not be read.
 */
#include "verification.h"

#include "journal.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QTextStream &sortie()
{
    static QTextStream out(stdout);
    return out;
}

// A database opened read-only; rows handed to a callback as texts.
class Lecture {
public:
    explicit Lecture(const QString &chemin)
    {
        const QByteArray uri = "file:" + QFile::encodeName(chemin) + "?mode=ro";
        if (sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
            throw std::runtime_error("ouverture impossible : " + chemin.toStdString());
        // Waits up to five seconds for a lock held by another connection instead of failing at
        // once as busy.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Lecture() { sqlite3_close(m_db); }
    Lecture(const Lecture &) = delete;
    Lecture &operator=(const Lecture &) = delete;

    // Calls f once per row, with the columns in the order of the SELECT. A NULL arrives as a null
    // QString, which the callers' number conversions turn into 0. A refused query and an
    // interrupted read both throw.
    void lignes(const char *sql, const std::function<void(const QStringList &)> &f)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("requête refusée : ") + sqlite3_errmsg(m_db));
        // Finalizes the statement on every way out, including an exception thrown by the callback;
        // sqlite3_close would otherwise refuse to close the database.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> garde(st, sqlite3_finalize);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList ligne;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                ligne.append(t ? QString::fromUtf8(t) : QString());
            }
            f(ligne);
        }
        // The loop stops on anything but a row. Only SQLITE_DONE means the end was reached, so a
        // partial result is not taken for a complete one.
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("lecture interrompue : ") + sqlite3_errmsg(m_db));
    }

private:
    sqlite3 *m_db = nullptr;
};

// The four texts come before the amount, so the braces that fill it below take column 2 last.
struct PaiementServeur {
    QString marqueur, mode, statut, inscriptionId;
    qint64 montant = 0;
};

} // namespace

int verifier(const OptionsVerification &options)
{
    // An absent journal reads as no events: no receipt can then be lost, but the checks on doubles
    // and totals still run.
    const EtatJournal journal = Journal(options.journal).lire();
    int perdus = 0, doubles = 0, bloques = 0, totaux = 0;
    try {
        Lecture serveur(options.baseServeur);
        QHash<QString, PaiementServeur> paiements;
        serveur.lignes("SELECT id, reference_externe, montant, mode, statut, inscription_id FROM paiements "
                       "WHERE reference_externe LIKE 'CHAOS-%'",
            [&](const QStringList &l) { paiements.insert(l[0], { l[1], l[3], l[4], l[5], l[2].toLongLong() }); });

        // The tests form one chain, so a receipt adds at most one to perdus, for the first
        // mismatch found.
        for (const QString &id : journal.ordreRecus) {
            const EtatJournal::Recu &r = journal.recus[id];
            const auto it = paiements.constFind(id);
            if (it == paiements.cend()) {
                ++perdus;
                sortie() << "perdu : reçu " << r.numero << " (" << id << ", " << r.marqueur
                         << ") absent du serveur" << Qt::endl;
            } else if (it->montant != r.montant || it->mode != r.mode || it->marqueur != r.marqueur) {
                // A payment present under the right id but with another amount, mode or marker
                // also counts as lost: it is no longer what the receipt says.
                ++perdus;
                sortie() << "perdu : reçu " << r.numero << " (" << id << ") " << r.montant << ' ' << r.mode
                         << " devenu " << it->montant << ' ' << it->mode << Qt::endl;
            } else if (journal.annulations.value(id, false) && it->statut != "ANNULE"_L1) {
                ++perdus;
                sortie() << "perdu : l’annulation confirmée du reçu " << r.numero << " (" << id
                         << ") n’est pas sur le serveur" << Qt::endl;
            } else if (!journal.annulations.contains(id) && it->statut != "VALIDE"_L1) {
                // An id that was asked for cancellation without being confirmed reaches neither of
                // the last two tests' bodies: the kill may have come before or after the server
                // acted, so both statuses are accepted.
                ++perdus;
                sortie() << "perdu : reçu " << r.numero << " (" << id << ") annulé sans demande" << Qt::endl;
            }
        }
        // Groups by marker because the marker is drawn apart from the id: the same collection
        // stored under two ids shows up here, while a search by id would find two ordinary
        // payments.
        serveur.lignes("SELECT reference_externe, COUNT(*) FROM paiements WHERE reference_externe LIKE "
                       "'CHAOS-%' GROUP BY reference_externe HAVING COUNT(*) > 1",
            [&](const QStringList &l) {
                // Counts the surplus rows: a marker present three times adds 2.
                doubles += l[1].toInt() - 1;
                sortie() << "doublé : " << l[0] << " ×" << l[1] << " sur le serveur" << Qt::endl;
            });
        // What the server counts as paid stays within each payment and each instalment.
        serveur.lignes("SELECT p.id, p.montant, SUM(i.montant_impute) FROM paiements p JOIN imputations i "
                       "ON i.paiement_id = p.id WHERE p.statut = 'VALIDE' GROUP BY p.id "
                       "HAVING SUM(i.montant_impute) > p.montant",
            [&](const QStringList &l) {
                ++totaux;
                sortie() << "total faux : paiement " << l[0] << " de " << l[1] << " imputé " << l[2] << Qt::endl;
            });
        // Grouped by enrolment as well as by instalment, so that what one enrolment paid is not
        // added to another's before the comparison with the instalment's amount.
        serveur.lignes("SELECT e.id, p.inscription_id, e.montant, SUM(i.montant_impute) FROM imputations i "
                       "JOIN paiements p ON p.id = i.paiement_id AND p.statut = 'VALIDE' "
                       "JOIN echeances e ON e.id = i.echeance_id GROUP BY e.id, p.inscription_id "
                       "HAVING SUM(i.montant_impute) > e.montant",
            [&](const QStringList &l) {
                ++totaux;
                sortie() << "total faux : échéance " << l[0] << " de " << l[2] << " payée " << l[3]
                         << " par l’inscription " << l[1] << Qt::endl;
            });
        // Takes in all payments, not just those with a CHAOS- marker, because the local sum below
        // has no such filter either. An enrolment with cancelled payments only is entered with 0.
        QHash<QString, qint64> totalServeur;
        serveur.lignes("SELECT inscription_id, SUM(CASE WHEN statut = 'VALIDE' THEN montant ELSE 0 END) "
                       "FROM paiements GROUP BY inscription_id",
            [&](const QStringList &l) { totalServeur.insert(l[0], l[1].toLongLong()); });

        QDirIterator fichiers(options.dossier, { u"etab_*.sqlite"_s }, QDir::Files, QDirIterator::Subdirectories);
        while (fichiers.hasNext()) {
            const QString chemin = fichiers.next();
            // The first part of the relative path names the user: "admin/x/etab_1.sqlite" gives
            // "admin".
            const QString qui = QDir(options.dossier).relativeFilePath(chemin).section(u'/', 0, 0);
            Lecture local(chemin);
            // The same count inside this store, where the marker is read from the JSON payload. A
            // marker doubled on the server and in a store is counted in both places.
            local.lignes("SELECT json_extract(payload, '$.reference_externe'), COUNT(*) FROM paiements "
                         "WHERE json_extract(payload, '$.reference_externe') LIKE 'CHAOS-%' "
                         "GROUP BY 1 HAVING COUNT(*) > 1",
                [&](const QStringList &l) {
                    doubles += l[1].toInt() - 1;
                    sortie() << "doublé : " << l[0] << " ×" << l[1] << " dans le magasin local de " << qui
                             << Qt::endl;
                });
            // Sorts what is left in the outbox into three cases. A conflict, or a pending row with
            // an error, has had an answer and is printed without being counted; a pending row
            // without an error counts as stuck and makes the check fail.
            local.lignes("SELECT entity, op, client_entity_id, status, error, attempts FROM outbox "
                         "WHERE status IN ('pending', 'conflict') ORDER BY created_at",
                [&](const QStringList &l) {
                    if (l[3] == "conflict"_L1) {
                        sortie() << "conflit (" << qui << ") : " << l[0] << '/' << l[1] << ' ' << l[2] << " « "
                                 << l[4] << " »" << Qt::endl;
                    } else if (!l[4].isEmpty()) {
                        sortie() << "refusé (" << qui << ") : " << l[0] << '/' << l[1] << ' ' << l[2] << " « "
                                 << l[4] << " »" << Qt::endl;
                    } else {
                        ++bloques;
                        sortie() << "bloqué (" << qui << ") : " << l[0] << '/' << l[1] << ' ' << l[2]
                                 << ", essais " << l[5] << Qt::endl;
                    }
                });
            // The admin's store is checked for doubles and for its outbox, but not for totals.
            if (qui != "secretaire"_L1)
                continue;
            // Once converged, the store shows what the server holds.
            QHash<QString, qint64> totalLocal;
            local.lignes("SELECT json_extract(payload, '$.inscription_id'), SUM(CASE WHEN "
                         "json_extract(payload, '$.statut') = 'VALIDE' THEN json_extract(payload, '$.montant') "
                         "ELSE 0 END) FROM paiements GROUP BY 1",
                [&](const QStringList &l) { totalLocal.insert(l[0], l[1].toLongLong()); });
            // A set, so an enrolment with several intentions is compared, and counted if wrong,
            // just once.
            QSet<QString> inscriptions;
            for (const EtatJournal::Intention &i : journal.intentions)
                inscriptions.insert(i.inscriptionId);
            for (const QString &id : inscriptions) {
                // value() gives 0 for an enrolment missing on either side, so one whose
                // collections were all refused, with no other payment, compares 0 with 0 and
                // passes.
                if (totalLocal.value(id) != totalServeur.value(id)) {
                    ++totaux;
                    sortie() << "total faux : inscription " << id << " payée " << totalServeur.value(id)
                             << " sur le serveur, " << totalLocal.value(id) << " dans le magasin local"
                             << Qt::endl;
                }
            }
        }
    } catch (const std::exception &e) {
        sortie() << "vérification impossible : " << e.what() << Qt::endl;
        // Kept apart from 1 so that a check that could not be completed is not read as a
        // discrepancy; the summary is not printed in this case.
        return 2;
    }
    int provisoires = 0;
    // For information: provisional receipts appear in the summary but do not affect the exit
    // status.
    for (const EtatJournal::Recu &r : journal.recus)
        provisoires += r.provisoire ? 1 : 0;
    sortie() << "bilan: receipts " << journal.recus.size() << ", lost " << perdus << ", doubled " << doubles
             << ", stuck " << bloques << ", totals " << totaux << " (provisional receipts " << provisoires
             << ", cancellations confirmed " << journal.annulations.values().count(true) << ")" << Qt::endl;
    // The addition is done before the comparison, so a single discrepancy of any of the four kinds
    // is enough to return 1.
    return perdus + doubles + bloques + totaux > 0 ? 1 : 0;
}
