#include "http/travailleurs.h"

#include "http/journal.h"
#include "store/tenues.h"

#include <QThread>

#include <algorithm>

namespace velaro::server {

void Travailleurs::File::ajouter(Tache tache)
{
    {
        const std::lock_guard verrou(m_mutex);
        m_taches.push_back(std::move(tache));
    }
    m_cond.notify_one();
}

bool Travailleurs::File::prendre(Tache &tache)
{
    std::unique_lock verrou(m_mutex);
    m_cond.wait(verrou, [this] { return m_fermee || !m_taches.empty(); });
    if (m_taches.empty())
        return false;
    tache = std::move(m_taches.front());
    m_taches.pop_front();
    return true;
}

void Travailleurs::File::fermer()
{
    {
        const std::lock_guard verrou(m_mutex);
        m_fermee = true;
    }
    m_cond.notify_all();
}

void Travailleurs::ouvrir(Database &db, const QString &dbPath)
{
    db.open(dbPath);
    // Payments are money: a committed transaction must survive a power cut (FULL, not NORMAL).
    // A page cache of its own per connection (16 MiB rather than 2): a whole-school read stays in
    // memory instead of asking the kernel for every page again.
    db.execScript("PRAGMA busy_timeout = 5000; PRAGMA foreign_keys = ON; "
                  "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA cache_size = -16000;");
}

int Travailleurs::nombreParDefaut()
{
    // One core is left to the writer and to the connections' thread, so that reads in numbers
    // never starve a payment of processor time.
    return std::max(1, QThread::idealThreadCount() - 1);
}

Travailleurs::Travailleurs(const QString &dbPath, const Services &modele, int lecteurs)
{
    for (int i = 0; i < std::max(1, lecteurs); ++i)
        demarrer(m_lecture, dbPath, modele);
    demarrer(m_ecriture, dbPath, modele);
}

void Travailleurs::demarrer(File &file, const QString &dbPath, const Services &modele)
{
    m_threads.emplace_back([this, &file, dbPath, config = modele.config, tentatives = modele.tentatives,
                               inscriptions = modele.inscriptionsRefusees] {
        Database db;
        Services services { db, config, tentatives, inscriptions };
        services.rattraper = [this] { rattraper(); };
        Tache tache;
        while (file.prendre(tache)) {
            try {
                if (!db.isOpen())
                    ouvrir(db, dbPath);
            } catch (const std::exception &e) {
                // The request still runs: it fails on the closed connection and is answered 500.
                qCWarning(lcServer).noquote() << "request thread: database not opened:" << e.what();
                db.close();
            }
            tache(services);
            tache = nullptr;
        }
    });
}

void Travailleurs::rattraper()
{
    if (m_rattrapage.exchange(true))
        return;
    ecrire([this](Services &services) {
        try {
            Transaction tx(services.db);
            recalculerTenues(services.db, services.aujourdhui());
            tx.commit();
        } catch (const std::exception &e) {
            // The reads stay exact on their slow path; the next write or read tries again.
            qCWarning(lcServer).noquote() << "catch-up of the kept rows failed:" << e.what();
        }
        m_rattrapage = false;
    });
}

Travailleurs::~Travailleurs()
{
    m_lecture.fermer();
    m_ecriture.fermer();
    for (std::thread &t : m_threads)
        t.join();
}

} // namespace velaro::server
