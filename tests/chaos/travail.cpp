/*
 * Plays a secretary who collects and an admin who cancels, as two clients on one server, with a
 * journal that lets a killed run resume. executer starts both, asks again for the intentions that
 * have neither receipt nor refusal, then draws operations from a seeded generator and, on request,
 * synchronises until nothing is left unanswered. Intentions and cancellation requests are
 * journaled before the call and their outcome after it. A journal that refuses an intention, a
 * receipt or a cancellation request stops the run with an exception; otherwise the status is 0, 3
 * when no start was possible, or 4 without convergence.
 */
#include "travail.h"

#include "caisse.h"
#include "journal.h"

#include "core/network/api_error.h"
#include "core/offline/local_db.h"
#include "features/paiements/domain/mode_paiement.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTextStream>
#include <QUuid>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Lines are ended with Qt::endl, which flushes, so what was printed does not sit in this stream's
// buffer when the process is killed.
QTextStream &sortie()
{
    static QTextStream out(stdout);
    return out;
}

// Rethrows to get the type back. For an ApiError the code comes first in the text, and this
// matters: encaisser and executer recognise a fully paid enrolment by the start of this message.
QString messageDe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const ApiError &a) {
        return a.code() + u" "_s + a.message();
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return u"?"_s;
    }
}

// The enrolments a cashier may collect for, from the local store.
QStringList inscriptionsOuvertes(Caisse &c)
{
    QStringList ids;
    const std::shared_ptr<LocalDb> db = c.offline.db();
    if (!db)
        return ids;
    for (const QJsonObject &row : db->listPayloads(u"inscriptions"_s)) {
        if (row.value("statut"_L1).toString() == "INSCRIT"_L1)
            ids.append(row.value("id"_L1).toString());
    }
    // The generator draws an index into this list, so sorting keeps a given seed from depending on
    // the order in which the store returns its rows.
    ids.sort();
    return ids;
}

// Journal lines, built outside the coroutines: GCC 12 mishandles initializer lists inside them.
QStringList ligneRecu(const EtatJournal::Intention &i, const Paiement &p, bool provisoire)
{
    // The field order is the one Journal::lire indexes. Id, amount and mode come from the payment
    // handed back, not from the intention, so the later check compares the server with what the
    // cashier was shown.
    return { u"RECU"_s, p.id(), i.marqueur, QString::number(p.montant()), modePaiementWire(p.mode()),
        provisoire ? u"provisoire"_s : u"definitif"_s, p.numeroRecu() };
}

QStringList ligneIntention(const EtatJournal::Intention &i)
{
    return { u"INTENTION"_s, i.id, i.marqueur, i.inscriptionId, QString::number(i.montant), i.mode };
}

// An empty text leaves a line of two fields, the minimum lire() accepts for a refusal or a
// cancellation.
QStringList ligne(const QString &type, const QString &id, const QString &texte = {})
{
    QStringList l { type, id };
    if (!texte.isEmpty())
        l.append(texte);
    return l;
}

const QStringList &modes()
{
    static const QStringList m { u"ESPECES"_s, u"MOBILE_MONEY"_s, u"VIREMENT"_s, u"CHEQUE"_s };
    return m;
}

// options must stay the first member: journal and rng are initialised from it, the constructor's
// parameter having been moved from.
struct Pilote {
    OptionsTravail options;
    Journal journal;
    QRandomGenerator rng;
    std::unique_ptr<Caisse> secretaire;
    std::unique_ptr<Caisse> admin;

    explicit Pilote(OptionsTravail o)
        : options(std::move(o))
        , journal(options.journal)
        , rng(options.graine)
    { }

    // One collection; the receipt, when one is handed back, is journaled before returning.
    // True when the server answered that the enrolment has nothing left to pay.
    QCoro::Task<bool> encaisser(EtatJournal::Intention intention)
    {
        const ModePaiement mode = modePaiementFromWire(intention.mode);
        std::optional<qint64> remis;
        // Cash only: the sum handed over is the amount plus 0, 100 or 200, so it is not below the
        // amount. For 500, 500 % 3 is 2 and remis is 700; for 300 it is 300.
        if (mode == ModePaiement::especes)
            remis = intention.montant + (intention.montant % 3) * 100;
        std::optional<QString> reference = intention.marqueur;
        std::optional<QString> ligneCiblee;
        std::exception_ptr echec;
        try {
            // The intention's own id goes with the request, so asking again after a kill names the
            // same payment instead of a new one.
            const PaiementResult r = co_await secretaire->paiements.encaisser(intention.inscriptionId, ligneCiblee,
                mode, intention.montant, remis, reference, intention.id);
            const Paiement &p = r.paiement();
            const bool provisoire = r.recuUrl().startsWith(PaiementsRepository::adresseRecuLocal);
            // This exception is not an ApiError, so it passes the handler below and ends the run:
            // a receipt that is not on disk could not be checked later.
            if (!journal.ecrire(ligneRecu(intention, p, provisoire)))
                throw std::runtime_error("journal");
            sortie() << "reçu " << p.numeroRecu() << ' ' << p.montant() << ' ' << modePaiementWire(p.mode())
                     << Qt::endl;
            co_return false;
        } catch (const ApiError &) {
            // Only an ApiError counts as a refusal. With any other exception neither RECU nor
            // ECHEC is written, and the intention is asked again at the next start.
            echec = std::current_exception();
        }
        const QString message = messageDe(echec);
        journal.ecrire(ligne(u"ECHEC"_s, intention.id, message));
        sortie() << "encaissement refusé : " << message << Qt::endl;
        co_return message.startsWith("IMPUTATION_IMPOSSIBLE"_L1);
    }

    // A collection for a random enrolment; one already paid in full is dropped and another drawn.
    QCoro::Task<void> nouvelEncaissement(QStringList &inscriptions)
    {
        // At most four draws for one operation. The list belongs to executer, so an enrolment
        // dropped here stays out for the rest of the run.
        for (int essai = 0; essai < 4 && !inscriptions.isEmpty(); ++essai) {
            const EtatJournal::Intention i = nouvelleIntention(inscriptions);
            // Journaled before the request: a kill between the two leaves an open intention that
            // the next start finds.
            if (!journal.ecrire(ligneIntention(i)))
                throw std::runtime_error("journal");
            if (!co_await encaisser(i))
                co_return;
            inscriptions.removeAll(i.inscriptionId);
        }
    }

    // The list must not be empty, as an index is drawn from it; the loop in nouvelEncaissement
    // checks this before each call.
    EtatJournal::Intention nouvelleIntention(const QStringList &inscriptions)
    {
        EtatJournal::Intention i;
        i.id = OfflineFacade::newId();
        // Independent of the id: a payment recorded twice under two ids still shows.
        i.marqueur = u"CHAOS-"_s + QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
        i.inscriptionId = inscriptions.at(int(rng.bounded(quint32(inscriptions.size()))));
        // bounded(40) gives 0 to 39, hence amounts from 100 to 4000 in steps of 100.
        i.montant = 100 * qint64(1 + rng.bounded(40u));
        i.mode = modes().at(int(rng.bounded(quint32(modes().size()))));
        return i;
    }

    QCoro::Task<void> annulation()
    {
        const EtatJournal etat = journal.lire();
        QStringList candidats;
        // Goes through the ordered list rather than the hash, whose order is not defined, so the
        // index drawn below points to the same receipt for the same journal. A cancellation
        // already asked, even a refused one, is not drawn again.
        for (const QString &id : etat.ordreRecus) {
            if (!etat.annulations.contains(id))
                candidats.append(id);
        }
        if (candidats.isEmpty())
            co_return;
        const QString id = candidats.at(int(rng.bounded(quint32(candidats.size()))));
        // Written first so that a kill during the call leaves a trace: for a cancellation asked
        // but not confirmed, verifier accepts the payment either cancelled or valid.
        if (!journal.ecrire(ligne(u"ANNULATION_DEMANDEE"_s, id)))
            throw std::runtime_error("journal");
        std::exception_ptr echec;
        try {
            co_await admin->paiements.annuler(u"Erreur de saisie (essai d’arrêts brutaux)"_s, id);
            journal.ecrire(ligne(u"ANNULATION"_s, id));
            sortie() << "annulé " << id << Qt::endl;
            co_return;
        } catch (const ApiError &) {
            echec = std::current_exception();
        }
        const QString message = messageDe(echec);
        journal.ecrire(ligne(u"ANNULATION_ECHEC"_s, id, message));
        sortie() << "annulation refusée : " << message << Qt::endl;
    }

    QCoro::Task<void> synchroniser(Caisse &c)
    {
        if (!c.connecte())
            co_await c.assurerSession(1500);
        co_await c.sync.syncNow();
    }

    // Borrowed pointers, valid while this Pilote holds the two clients.
    std::array<Caisse *, 2> lesDeux() const { return { secretaire.get(), admin.get() }; }

    // Until every pending row has been answered by the server and the outboxes are empty, or only
    // hold rows it keeps refusing (after a few rounds: a cancellation may wait for the push of the
    // payment it names). False after a minute.
    QCoro::Task<bool> converger()
    {
        QElapsedTimer chrono;
        chrono.start();
        // The minute is tested between rounds, so a round under way is finished even if it runs
        // past it.
        for (int tour = 1; chrono.elapsed() < 60000; ++tour) {
            // fini means that both clients were reached and synchronised without error and that no
            // pending row is still at 0 attempts; vide means that no pending row was seen at all.
            bool fini = true;
            bool vide = true;
            for (Caisse *c : lesDeux()) {
                if (!co_await c->assurerSession(5000)) {
                    fini = false;
                    continue;
                }
                co_await c->sync.syncNow();
                const std::shared_ptr<LocalDb> db = c->offline.db();
                if (!db || c->sync.snapshot().status() == SyncStatus::error) {
                    fini = false;
                    continue;
                }
                for (const QJsonObject &row : db->pendingOutbox()) {
                    vide = false;
                    // Never answered yet: the server has not seen it.
                    if (row.value("attempts"_L1).toInteger() == 0)
                        fini = false;
                }
            }
            // Rows answered but still pending get more rounds: with fini true and vide false,
            // rounds 1 to 3 loop again and round 4 accepts them as refused.
            if (fini && (vide || tour >= 4)) {
                // One more run each: the pull brings what the other user's push changed.
                co_await secretaire->sync.syncNow();
                co_await admin->sync.syncNow();
                co_return true;
            }
            // The pause is for a server that is away or rows not yet answered; otherwise the next
            // round starts at once.
            if (!fini)
                co_await QCoro::sleepFor(300ms);
        }
        co_return false;
    }

    QCoro::Task<int> executer()
    {
        // Each user has a folder of its own, so tokens and stores do not mix. verifier takes the
        // user's name from this folder, so renaming "secretaire" here would make it skip the
        // comparison of totals.
        secretaire = std::make_unique<Caisse>(
            options.serveur, u"secretaire@demo.velaro.test"_s, options.dossier + u"/secretaire"_s);
        admin = std::make_unique<Caisse>(options.serveur, u"admin@demo.velaro.test"_s, options.dossier + u"/admin"_s);
        const bool secretairePrete = co_await secretaire->demarrer(15000);
        // Set before the admin starts, because assurerSession reads it right after the sign-in;
        // both users then work on the same establishment.
        if (const std::shared_ptr<LocalDb> db = secretaire->offline.db())
            admin->etablissementVoulu = db->etablissementId();
        if (!secretairePrete || !co_await admin->demarrer(15000)) {
            sortie() << "démarrage impossible : ni session ni magasin local" << Qt::endl;
            co_return 3;
        }
        // The collections a kill interrupted before their outcome: the cashier asks again, same intention.
        const EtatJournal etat = journal.lire();
        // etat was read before the loop, so the lines encaisser adds do not disturb it. Its result
        // can be ignored here: a refusal is in the journal, which is read again below.
        for (const EtatJournal::Intention &i : etat.intentions) {
            if (!etat.recus.contains(i.id) && !etat.echecs.contains(i.id))
                co_await encaisser(i);
        }
        // Enrolments already paid in full are refused online ("nothing to allocate"): left out.
        QStringList inscriptions = inscriptionsOuvertes(*secretaire);
        // This second reading covers the refusals of earlier runs as well as those of the repeats
        // just made.
        const EtatJournal apres = journal.lire();
        for (const EtatJournal::Intention &i : apres.intentions) {
            if (apres.echecs.value(i.id).startsWith("IMPUTATION_IMPOSSIBLE"_L1))
                inscriptions.removeAll(i.inscriptionId);
        }
        for (int n = 0; n < options.operations; ++n) {
            // A draw from 0 to 99: below 70 a collection, 70 to 84 a cancellation, 85 to 99 a
            // synchronisation, for the secretary when odd (87) and the admin when even (86).
            const quint32 tirage = rng.bounded(100u);
            if (tirage < 70)
                co_await nouvelEncaissement(inscriptions);
            else if (tirage < 85)
                co_await annulation();
            else
                co_await synchroniser(tirage % 2 ? *secretaire : *admin);
        }
        if (options.converger && !co_await converger()) {
            sortie() << "synchronisation non convergée" << Qt::endl;
            co_return 4;
        }
        co_return 0;
    }
};

} // namespace

QCoro::Task<int> travailler(OptionsTravail options)
{
    // pilote lives in this coroutine's frame, which lasts until executer has finished; its member
    // coroutines keep using it across their suspensions.
    Pilote pilote(std::move(options));
    co_return co_await pilote.executer();
}
