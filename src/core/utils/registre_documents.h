#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

// The documents this run of the program wrote into the private temporary folder. They carry
// personal data (names, amounts, passwords), so they live in one folder per run, marked by a lock
// file that the run holds: the folder goes when the program closes, and a folder whose run died
// without closing (a crash, a power cut) goes at the next start.
class RegistreDocumentsTemporaires {
public:
    // `dossierPrive` is the per-user private folder (already created and checked).
    explicit RegistreDocumentsTemporaires(QString dossierPrive);
    ~RegistreDocumentsTemporaires();

    RegistreDocumentsTemporaires(const RegistreDocumentsTemporaires &) = delete;
    RegistreDocumentsTemporaires &operator=(const RegistreDocumentsTemporaires &) = delete;

    // This run's folder, created with its lock on first use; empty when it cannot be made.
    QString dossierSession();

    // Records a file written into this run's folder.
    void inscrire(const QString &chemin);
    QStringList documents() const { return m_documents; }

    // Removes every document of this run with its folder and lock.
    void nettoyer();

    // Removes the folders of earlier runs that are no longer running (their lock is stale or
    // missing), and the files left at the top of the private folder. Gives how many went.
    static int balayerRestes(const QString &dossierPrive);

private:
    QString m_dossierPrive;
    QString m_dossierSession;
    std::unique_ptr<QLockFile> m_verrou;
    QStringList m_documents;
};
