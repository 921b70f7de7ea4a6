/*
 * Lists the periods offered, checks a period against that list, and builds the file name and ready
 * message of an export.
 */
#include "features/rapports/domain/exports_rapports.h"

using namespace Qt::StringLiterals;

namespace exports_rapports {

const QList<Periode> &periodes()
{
    static const QList<Periode> liste { { u"jour"_s, u"Aujourd’hui"_s }, { u"semaine"_s, u"Cette semaine"_s },
        { u"mois"_s, u"Ce mois"_s }, { u"annee"_s, u"Année scolaire"_s } };
    return liste;
}

QString periodeValide(const QString &valeur)
{
    for (const Periode &p : periodes()) {
        if (p.valeur == valeur)
            return valeur;
    }
    return kPeriodeInitiale;
}

QString fichierEncaissements(const QString &periode)
{
    // Checked here whatever the caller did: an unlisted period such as "x" gives
    // encaissements-mois.csv.
    return u"encaissements-"_s + periodeValide(periode) + u".csv"_s;
}

QString messagePret(const QString &nomFichier)
{
    return u"Export "_s + nomFichier + u" prêt."_s;
}

} // namespace exports_rapports
