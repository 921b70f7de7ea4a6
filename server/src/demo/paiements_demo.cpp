#include "demo/demo_seed.h"

#include "common/database.h"
#include "http/context.h"
#include "paiements/paiements.h"
#include "paiements/situation.h"
#include "store/changes.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// Fixed sequence (64-bit LCG): the same demo payments on every machine.
struct Suite {
    quint64 etat;
    int entre(int min, int max)
    {
        etat = etat * 6364136223846793005ULL + 1442695040888963407ULL;
        return min + int((etat >> 33) % quint64(max - min + 1));
    }
};

struct Prevu {
    QDate date;
    int minutes; // after 07:30
    int rang; // the enrolment's position, to keep the order stable
    QString inscriptionId;
    qint64 montant;
};

qint64 arrondi(qint64 montant, qint64 pas)
{
    return montant <= pas ? montant : (montant / pas) * pas;
}

} // namespace

void seedDemoPayments(Services &services, const DemoEtablissement &etablissement)
{
    Database &db = services.db;
    const QDate today = services.aujourdhui();
    const QDate rentree = QDate::fromString(
        db.scalar(u"SELECT date_debut FROM annees WHERE id = ?"_s, { etablissement.anneeId }).toString(),
        Qt::ISODate);
    if (!rentree.isValid() || etablissement.inscriptionIds.isEmpty())
        return;
    // Enrolment fees are collected in the last days of August, before the school year opens.
    const QDate debut = rentree.addDays(-10) < today ? rentree.addDays(-10) : today;
    Suite suite { 0x56454c41524fULL ^ quint64(etablissement.inscriptionIds.size()) };

    QList<Prevu> prevus;
    for (int k = 0; k < etablissement.inscriptionIds.size(); ++k) {
        const QString inscriptionId = etablissement.inscriptionIds.at(k);
        const QList<EcheanceDue> dues = echeancesDues(db, inscriptionId);
        qint64 total = 0, inscription = 0, ajour = 0, cumul = 0;
        for (const EcheanceDue &e : dues) {
            total += e.montant;
            cumul += e.montant;
            // Up to date: everything allocated before the last instalment already due is paid.
            if (QDate::fromString(e.dateLimite, Qt::ISODate) <= today)
                ajour = cumul;
            if (e.type == u"INSCRIPTION"_s)
                inscription += e.montant;
        }
        if (total <= 0)
            continue;
        // Profiles: a fifth paid the whole year, half are up to date (part of the year paid),
        // the rest are behind or have paid nothing yet.
        const int profil = k % 10;
        qint64 cible = 0;
        switch (profil) {
        case 0:
        case 1:
            cible = total;
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            cible = qMax(ajour, inscription);
            break;
        case 8:
            cible = ajour + (total - ajour) * suite.entre(20, 50) / 100;
            break;
        case 6:
            cible = qMax(inscription, ajour * suite.entre(50, 80) / 100);
            break;
        case 7:
            cible = inscription;
            break;
        default:
            cible = 0;
        }
        cible = qMin(total, cible);
        if (cible <= 0)
            continue;

        // The first payment covers the enrolment fee (or what is aimed at), the rest is spread
        // over the months since the start of the year.
        const int joursEcoules = int(debut.daysTo(today));
        const int nb = qMax(1, qMin(1 + suite.entre(0, 3), 1 + joursEcoules / 30));
        QList<qint64> montants;
        qint64 premier = nb == 1 ? cible : qMin(cible, qMax(inscription, arrondi(cible / nb, 5000)));
        montants << premier;
        qint64 reste = cible - premier;
        for (int i = 1; i < nb && reste > 0; ++i) {
            const qint64 part = i == nb - 1 ? reste : qMin(reste, arrondi(reste / (nb - i), 5000));
            montants << part;
            reste -= part;
        }
        if (reste > 0)
            montants.last() += reste;
        for (qsizetype i = 0; i < montants.size(); ++i) {
            // The last one lands in the last days, so that the current week and month show money.
            const int offset = i == 0 ? suite.entre(0, qMin(20, joursEcoules))
                : i == montants.size() - 1
                ? joursEcoules - suite.entre(0, qMin(12, joursEcoules))
                : int(qint64(joursEcoules) * i / montants.size()) + suite.entre(0, 12);
            const QDate date = qMin(today, debut.addDays(offset));
            prevus.append({ date, suite.entre(0, 540), k, inscriptionId, montants.at(i) });
        }
    }
    std::sort(prevus.begin(), prevus.end(), [](const Prevu &a, const Prevu &b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.minutes != b.minutes)
            return a.minutes < b.minutes;
        return a.rang < b.rang;
    });

    const QString maintenant = services.horodatage();
    bool annulationFaite = false;
    for (const Prevu &p : prevus) {
        NouveauPaiement n;
        n.inscriptionId = p.inscriptionId;
        n.utilisateurId = etablissement.utilisateurId;
        n.datePaiement
            = QDateTime(p.date, QTime(7, 30).addSecs(p.minutes * 60), Qt::UTC).toString(Qt::ISODateWithMs);
        const int tirage = suite.entre(0, 9);
        n.mode = tirage < 6 ? u"ESPECES"_s : tirage < 9 ? u"MOBILE_MONEY"_s : u"VIREMENT"_s;
        if (n.mode == u"MOBILE_MONEY"_s)
            n.referenceExterne
                = u"MP%1.%2"_s.arg(p.date.toString(u"yyMMdd"_s)).arg(suite.entre(100000, 999999));
        if (n.mode == u"VIREMENT"_s)
            n.referenceExterne = u"VIR-%1"_s.arg(suite.entre(10000, 99999));

        // What is still open may be less than planned (several payments of the same day).
        const Situation s = situationInscription(db, p.inscriptionId, today);
        n.montant = qMin(p.montant, s.resteAPayer);
        if (n.montant <= 0)
            continue;
        if (n.mode == u"ESPECES"_s && n.montant % 5000 != 0 && suite.entre(0, 1) == 1)
            n.montantRemis = (n.montant / 5000 + 1) * 5000;

        // One typing mistake at the desk, cancelled and collected again at once.
        if (!annulationFaite && n.montant >= 20000 && p.date < today) {
            NouveauPaiement erreur = n;
            erreur.montant = n.montant * 10;
            erreur.montantRemis.reset();
            const PaiementEnregistre e
                = enregistrerPaiement(db, etablissement.etablissementId, erreur, maintenant);
            annulerPaiement(
                db, etablissement.etablissementId, e.id, u"Erreur de saisie du montant"_s, maintenant);
            annulationFaite = true;
        }
        enregistrerPaiement(db, etablissement.etablissementId, n, maintenant);
    }
}

} // namespace velaro::server
