/*
 * Turns the server's JSON into figures, the figures into a chart's data, and that data into table
 * cells, spoken text, an axis scale and a CSV file. The fromJson functions feed the four chart
 * builders, which fill a DonneesGraphique; cellule, description, echelle and csv then work from
 * that alone. Its lists run in parallel: an index into categories is also the index into libelles
 * and into each inner list of valeurs, so a builder has to append to all of them for every row.
 */
#include "features/rapports/domain/graphiques.h"

#include "common/csv_francais.h"
#include "common/money_format.h"
#include "core/network/json_reader.h"

#include <QDate>
#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

FiguresAnnee FiguresAnnee::fromJson(const QJsonObject &json)
{
    FiguresAnnee f;
    f.mois = JsonReader::readList(
        JsonReader::requireArray(json, u"mois"_s),
        [](const QJsonObject &o) {
            return FigureMois { JsonReader::requireString(o, u"mois"_s), JsonReader::requireInt64(o, u"encaisse"_s),
                JsonReader::requireInt64(o, u"du"_s) };
        },
        u"Mois"_s);
    f.classes = JsonReader::readList(
        JsonReader::requireArray(json, u"classes"_s),
        [](const QJsonObject &o) {
            return FigureClasse { JsonReader::requireString(o, u"classe_id"_s),
                JsonReader::requireString(o, u"classe"_s), JsonReader::requireInt64(o, u"du"_s),
                JsonReader::requireInt64(o, u"recouvre"_s), JsonReader::optionalInt64(o, u"taux_pct"_s) };
        },
        u"Classe"_s);
    return f;
}

namespace {

// nomLibelle is the key holding the row's label, since it differs: "libelle" for payment modes,
// "nom" for cashiers.
QList<FigurePart> lireParts(const QJsonObject &json, const QString &cle, const QString &nomLibelle)
{
    return JsonReader::readList(
        JsonReader::requireArray(json, cle),
        [&](const QJsonObject &o) {
            return FigurePart { JsonReader::requireString(o, nomLibelle), JsonReader::requireInt64(o, u"montant"_s),
                JsonReader::requireInt64(o, u"nombre"_s) };
        },
        cle);
}

const QLocale &francais()
{
    static const QLocale locale(QLocale::French, QLocale::France);
    return locale;
}

DonneesGraphique parts(const QList<FigurePart> &parts, const QString &titre, const QString &nomFichier,
    const QString &titreCategorie, const QString &devise)
{
    DonneesGraphique d;
    d.titre = titre;
    d.nomFichier = nomFichier;
    d.titreCategorie = titreCategorie;
    d.series = { u"Encaissé"_s };
    // One inner list per series has to exist before the loop appends to valeurs[0].
    d.valeurs = { {} };
    d.devise = devise;
    for (const FigurePart &p : parts) {
        d.categories << p.libelle;
        d.libelles << p.libelle;
        d.valeurs[0].append(p.montant);
    }
    return d;
}

} // namespace

FiguresEncaissements FiguresEncaissements::fromJson(const QJsonObject &json)
{
    return FiguresEncaissements { JsonReader::requireString(json, u"periode"_s),
        lireParts(json, u"par_mode"_s, u"libelle"_s), lireParts(json, u"par_caissier"_s, u"nom"_s) };
}

namespace graphiques {

DonneesGraphique encaissementsParMois(const FiguresAnnee &figures, const QString &devise)
{
    DonneesGraphique d;
    d.titre = u"Encaissements et échéances par mois"_s;
    d.nomFichier = u"encaissements-par-mois.csv"_s;
    d.titreCategorie = u"Mois"_s;
    d.series = { u"Encaissé"_s, u"Échu dans le mois"_s };
    d.valeurs = { {}, {} };
    d.devise = devise;
    // Past twelve months a month name can occur twice, so the short label gains its year: 2024-09
    // is "sept." in a list of twelve and "sept. 24" in one of thirteen.
    const bool avecAnnee = figures.mois.size() > 12;
    for (const FigureMois &m : figures.mois) {
        // The day is added because an ISO date needs all three parts. A month that still does not
        // parse is shown as received, so its figures keep their place.
        const QDate date = QDate::fromString(m.mois + u"-01"_s, Qt::ISODate);
        if (!date.isValid()) {
            d.categories << m.mois;
            d.libelles << m.mois;
        } else {
            const QString court = francais().monthName(date.month(), QLocale::ShortFormat);
            d.categories << (avecAnnee ? court + u' ' + date.toString(u"yy"_s) : court);
            QString long_ = francais().monthName(date.month(), QLocale::LongFormat) + u' '
                + QString::number(date.year());
            // French month names are lower case, so "septembre 2024" becomes "Septembre 2024". The
            // year makes the string non-empty, which at(0) requires.
            long_[0] = long_.at(0).toUpper();
            d.libelles << long_;
        }
        d.valeurs[0].append(m.encaisse);
        d.valeurs[1].append(m.du);
    }
    return d;
}

DonneesGraphique recouvrementParClasse(const FiguresAnnee &figures)
{
    DonneesGraphique d;
    d.titre = u"Taux de recouvrement par classe"_s;
    d.nomFichier = u"recouvrement-par-classe.csv"_s;
    d.titreCategorie = u"Classe"_s;
    d.series = { u"Taux de recouvrement"_s };
    d.valeurs = { {} };
    d.unite = DonneesGraphique::Unite::Pourcentage;
    for (const FigureClasse &c : figures.classes) {
        d.categories << c.classe;
        d.libelles << c.classe;
        // A missing rate stays none instead of becoming 0, so the table shows a dash and the CSV
        // an empty cell rather than 0 %.
        d.valeurs[0].append(c.tauxPct);
    }
    return d;
}

DonneesGraphique encaissementsParMode(
    const FiguresEncaissements &figures, const QString &devise, const QString &libellePeriode)
{
    return parts(figures.parMode, u"Encaissements par mode — "_s + libellePeriode,
        u"encaissements-par-mode-"_s + figures.periode + u".csv"_s, u"Mode"_s, devise);
}

DonneesGraphique encaissementsParCaissier(
    const FiguresEncaissements &figures, const QString &devise, const QString &libellePeriode)
{
    return parts(figures.parCaissier, u"Encaissements par caissier — "_s + libellePeriode,
        u"encaissements-par-caissier-"_s + figures.periode + u".csv"_s, u"Caissier"_s, devise);
}

QString cellule(const DonneesGraphique &d, const std::optional<qint64> &valeur)
{
    if (!valeur)
        return u"—"_s;
    if (d.unite == DonneesGraphique::Unite::Pourcentage)
        return money_format::formatNombre(*valeur) + u"\u202F%"_s;
    return money_format::formatMontant(*valeur, d.devise);
}

QString description(const DonneesGraphique &d)
{
    if (d.vide())
        return d.titre + u"\u202F: aucune donnée."_s;
    QStringList parties;
    for (qsizetype i = 0; i < d.categories.size(); ++i) {
        QStringList figures;
        // valeurs must hold a list for each series, as at(s) does not tolerate a missing one;
        // value(i) gives none past the end of a short list, which cellule writes as a dash.
        for (qsizetype s = 0; s < d.series.size(); ++s)
            figures << d.series.at(s) + u" "_s + cellule(d, d.valeurs.at(s).value(i));
        parties << d.libelles.value(i) + u"\u202F: "_s + figures.join(u", "_s);
    }
    return d.titre + u". "_s + parties.join(u"\u202F; "_s) + u'.';
}

Echelle echelle(const DonneesGraphique &d)
{
    Echelle e;
    if (d.unite == DonneesGraphique::Unite::Pourcentage) {
        e.titre = u"En %"_s;
        e.maximum = 100;
        return e;
    }
    // Starting from 0 leaves missing and negative figures out of the maximum.
    qint64 plusGrand = 0;
    for (const QList<std::optional<qint64>> &serie : d.valeurs) {
        for (const std::optional<qint64> &v : serie)
            plusGrand = std::max(plusGrand, v.value_or(0));
    }
    const QString devise = money_format::libelleDevise(d.devise);
    // The switch comes at ten units of the next scale, not one: 9 999 is shown undivided, 10 000
    // as 10 thousands, and 10 000 000 as 10 millions.
    if (plusGrand >= 10'000'000) {
        e.diviseur = 1'000'000;
        e.titre = u"En millions de "_s + devise;
    } else if (plusGrand >= 10'000) {
        e.diviseur = 1'000;
        e.titre = u"En milliers de "_s + devise;
    } else {
        e.titre = u"En "_s + devise;
    }
    // A round top: 1, 2 or 5 times a power of ten, at least the largest figure.
    const double haut = double(plusGrand) / double(e.diviseur);
    // With no positive figure the logarithm below has no finite value, so the axis gets a top of
    // 1.
    if (haut <= 0) {
        e.maximum = 1;
        return e;
    }
    // puissance is the power of ten at or below haut, and the first step that reaches haut wins.
    // 23 400 gives haut 23.4, puissance 10 and a top of 25; 881 000 gives 881, 100 and, through
    // the last step, 1000.
    const double puissance = std::pow(10.0, std::floor(std::log10(haut)));
    for (const double pas : { 1.0, 2.0, 2.5, 5.0, 10.0 }) {
        if (pas * puissance >= haut) {
            e.maximum = pas * puissance;
            break;
        }
    }
    return e;
}

QByteArray csv(const DonneesGraphique &d)
{
    QStringList entete { d.titreCategorie };
    for (const QString &s : d.series)
        entete << (d.unite == DonneesGraphique::Unite::Pourcentage ? s + u" (%)"_s : s);
    CsvFrancais fichier(entete);
    for (qsizetype i = 0; i < d.categories.size(); ++i) {
        QList<CsvFrancais::Cellule> ligne { d.libelles.value(i) };
        for (qsizetype s = 0; s < d.series.size(); ++s) {
            const std::optional<qint64> v = d.valeurs.at(s).value(i);
            // A figure goes in undivided and without its currency, and none as an empty text,
            // which keeps it distinct from 0.
            ligne.append(v ? CsvFrancais::Cellule(*v) : CsvFrancais::Cellule(QString()));
        }
        fichier.ajouter(ligne);
    }
    return fichier.octets();
}

} // namespace graphiques
