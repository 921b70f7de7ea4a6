#pragma once

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

// The cashier's journal of a crash-injection run: one tab-separated line per event, written and
// synced to disk before the driver carries on, so that it survives a SIGKILL right after.
//   INTENTION  id marker inscription amount mode      a collection about to be asked
//   RECU       id marker amount mode kind receipt-no  the repository handed back a receipt
//                                                     (kind "provisoire" or "definitif")
//   ECHEC      id message                             the collection was refused: no receipt
//   ANNULATION_DEMANDEE id / ANNULATION id / ANNULATION_ECHEC id message
// A line cut by a kill (no final line feed) is ignored.
struct EtatJournal {
    struct Intention {
        QString id, marqueur, inscriptionId, mode;
        qint64 montant = 0;
    };
    struct Recu {
        QString id, marqueur, mode, numero;
        qint64 montant = 0;
        bool provisoire = false;
    };
    QList<Intention> intentions;
    QHash<QString, Recu> recus; // by payment id
    QList<QString> ordreRecus;
    QHash<QString, QString> echecs;
    QHash<QString, bool> annulations; // payment id -> confirmed
};

class Journal {
public:
    explicit Journal(QString chemin);
    // The events already written (an absent file reads as none).
    EtatJournal lire() const;
    // Appends one line and syncs it to disk; false when it could not be written.
    bool ecrire(const QStringList &champs);

private:
    QString m_chemin;
    QFile m_fichier;
};
