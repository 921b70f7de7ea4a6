/*
 * Appends events to a text file and folds them back into a state per payment. lire() replays the
 * lines in order through a handle of its own, so it can be called while ecrire() keeps the append
 * handle open, and a later line completes or replaces what an earlier one said of the same id.
 */
#include "journal.h"

#include <QTextStream>

#include <unistd.h>

using namespace Qt::StringLiterals;

Journal::Journal(QString chemin)
    : m_chemin(std::move(chemin))
    , m_fichier(m_chemin)
{ }

EtatJournal Journal::lire() const
{
    EtatJournal etat;
    QFile f(m_chemin);
    if (!f.open(QIODevice::ReadOnly))
        return etat;
    const QByteArray tout = f.readAll();
    const QList<QByteArray> lignes = tout.split('\n');
    // The last element follows the last line feed: empty, or a line cut by a kill.
    for (qsizetype n = 0; n + 1 < lignes.size(); ++n) {
        const QStringList c = QString::fromUtf8(lignes[n]).split(u'\t');
        const QString &type = c.value(0);
        if (type == "INTENTION"_L1 && c.size() >= 6) {
            // The braces follow the struct's order, not the line's: the mode (field 5) comes
            // before the amount (field 4).
            etat.intentions.append({ c[1], c[2], c[3], c[5], c[4].toLongLong() });
        } else if (type == "RECU"_L1 && c.size() >= 7) {
            // A receipt journaled twice keeps its first place in the order, while its latest
            // content wins.
            if (!etat.recus.contains(c[1]))
                etat.ordreRecus.append(c[1]);
            etat.recus.insert(c[1], { c[1], c[2], c[4], c[6], c[3].toLongLong(), c[5] == "provisoire"_L1 });
        } else if (type == "ECHEC"_L1 && c.size() >= 2) {
            etat.echecs.insert(c[1], c.value(2));
        } else if (type == "ANNULATION_DEMANDEE"_L1 && c.size() >= 2) {
            // A repeated request must not turn a confirmed cancellation back to false.
            // ANNULATION_ECHEC matches no branch, so a refused one stays asked but unconfirmed.
            if (!etat.annulations.contains(c[1]))
                etat.annulations.insert(c[1], false);
        } else if (type == "ANNULATION"_L1 && c.size() >= 2) {
            etat.annulations.insert(c[1], true);
        }
    }
    return etat;
}

bool Journal::ecrire(const QStringList &champs)
{
    if (!m_fichier.isOpen() && !m_fichier.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QStringList propres;
    for (const QString &champ : champs)
        propres.append(QString(champ).replace(u'\t', u' ').replace(u'\n', u' '));
    const QByteArray ligne = propres.join(u'\t').toUtf8() + '\n';
    // flush() empties QFile's own buffer first; fsync acts on what has already reached the system.
    if (m_fichier.write(ligne) != ligne.size() || !m_fichier.flush())
        return false;
    // Shown means on disk: the receipt line must outlive a kill of the process right after.
    return ::fsync(m_fichier.handle()) == 0;
}
