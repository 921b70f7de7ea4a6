#pragma once

#include "common/database.h"
#include "http/context.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velaro::server {

// Threads that run requests, each with its own SQLite connection to the server's file (WAL lets the
// readers run beside the writer). Reads share `lecteurs` threads; writes go to one thread of their
// own, so that a payment never waits in line behind dashboards and writes stay one at a time.
class Travailleurs {
public:
    using Tache = std::function<void(Services &)>;

    // `modele` gives the configuration and the shared limiters; its connection is not used.
    Travailleurs(const QString &dbPath, const Services &modele, int lecteurs);
    ~Travailleurs();
    Travailleurs(const Travailleurs &) = delete;
    Travailleurs &operator=(const Travailleurs &) = delete;

    void lire(Tache tache) { m_lecture.ajouter(std::move(tache)); }
    void ecrire(Tache tache) { m_ecriture.ajouter(std::move(tache)); }

    // Queues one catch-up of the kept rows on the writer, unless one is already waiting or running.
    void rattraper();

    // The default number of reading threads: one less than the machine's cores, at least one.
    static int nombreParDefaut();

    // Opens one connection with the server's settings.
    static void ouvrir(Database &db, const QString &dbPath);

private:
    class File {
    public:
        void ajouter(Tache tache);
        bool prendre(Tache &tache); // false once closed and empty
        void fermer();

    private:
        std::mutex m_mutex;
        std::condition_variable m_cond;
        std::deque<Tache> m_taches;
        bool m_fermee = false;
    };
    void demarrer(File &file, const QString &dbPath, const Services &modele);

    std::atomic<bool> m_rattrapage = false;
    File m_lecture;
    File m_ecriture;
    std::vector<std::thread> m_threads;
};

} // namespace velaro::server
