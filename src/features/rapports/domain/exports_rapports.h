#pragma once

#include <QList>
#include <QString>

// The CSV exports of the reports screen: their requests, their file names and the periods offered.
namespace exports_rapports {

struct Periode {
    QString valeur; // sent as "periode"
    QString libelle;
};

// In the order offered.
const QList<Periode> &periodes();
inline const QString kPeriodeInitiale = QStringLiteral("mois");

// A period as offered, or the initial one for anything else (a cleared choice included): the value
// is sent to the server and becomes part of a file name, so it is never taken as given.
QString periodeValide(const QString &valeur);

inline const QString kCheminRetards = QStringLiteral("/rapports/retards.csv");
inline const QString kCheminEncaissements = QStringLiteral("/rapports/encaissements.csv");
inline const QString kFichierRetards = QStringLiteral("retards.csv");
// "encaissements-" + the period + ".csv".
QString fichierEncaissements(const QString &periode);

// "Export " + the file name + " prêt."
QString messagePret(const QString &nomFichier);

} // namespace exports_rapports
