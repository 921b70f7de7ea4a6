#pragma once

#include "features/caisse/domain/cloture.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

// Everything the closing report prints.
struct RapportCloture {
    QString etablissement;
    QString caissier;
    QString devise;
    Cloture cloture;
    QList<LigneCaisse> paiements;
    QList<LigneCaisse> annulations; // amounts as collected: printed negative
    QTimeZone zone = QTimeZone::systemTimeZone();
};

namespace rapport_cloture {

// "18/12/2026 07:30" in the zone.
QString dateHeure(const QDateTime &instant, const QTimeZone &zone);
// Totals by mode in the modes' usual order, then any other mode the server named.
QList<std::pair<QString, qint64>> totauxOrdonnes(const TotauxParMode &totaux);
// The lines of a period the closing covers: those whose payment is among the closing's ids (all of
// them when the closing names none).
QList<LigneCaisse> retenues(const QList<LigneCaisse> &lignes, const QStringList &ids);

// The A4 report, with two signature lines; raises PdfErreur.
QByteArray generer(const RapportCloture &rapport);
// "cloture-<numero>.pdf".
QString nomFichier(const Cloture &cloture);

} // namespace rapport_cloture
