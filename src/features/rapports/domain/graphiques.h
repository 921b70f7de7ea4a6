#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The server's figures behind the charts, and what each chart shows of them.

struct FigureMois {
    QString mois; // "yyyy-MM"
    qint64 encaisse = 0;
    qint64 du = 0;
    bool operator==(const FigureMois &) const = default;
};

struct FigureClasse {
    QString classeId;
    QString classe;
    qint64 du = 0;
    qint64 recouvre = 0;
    std::optional<qint64> tauxPct; // none when the class owes nothing
    bool operator==(const FigureClasse &) const = default;
};

struct FigurePart {
    QString libelle;
    qint64 montant = 0;
    qint64 nombre = 0;
    bool operator==(const FigurePart &) const = default;
};

// GET /rapports/graphiques/annee. JsonReadError on a missing or mistyped key.
struct FiguresAnnee {
    QList<FigureMois> mois;
    QList<FigureClasse> classes;
    static FiguresAnnee fromJson(const QJsonObject &json);
    bool operator==(const FiguresAnnee &) const = default;
};

// GET /rapports/graphiques/encaissements.
struct FiguresEncaissements {
    QString periode;
    QList<FigurePart> parMode;
    QList<FigurePart> parCaissier;
    static FiguresEncaissements fromJson(const QJsonObject &json);
    bool operator==(const FiguresEncaissements &) const = default;
};

// One chart: categories (months, classes, modes, cashiers), one or more series of figures over them.
struct DonneesGraphique {
    enum class Unite { Montant, Pourcentage };

    QString titre;
    QString nomFichier; // of its CSV
    QString titreCategorie; // the first column's heading
    QStringList categories; // short, under the bars
    QStringList libelles; // in full, in the table and the CSV
    QStringList series;
    QList<QList<std::optional<qint64>>> valeurs; // [series][category]; none: nothing to show
    Unite unite = Unite::Montant;
    QString devise;

    bool vide() const { return categories.isEmpty(); }
    bool operator==(const DonneesGraphique &) const = default;
};

namespace graphiques {

// Collections against what fell due, month by month ("sept.", the year added when the months run
// over more than twelve).
DonneesGraphique encaissementsParMois(const FiguresAnnee &figures, const QString &devise);
// The recovery rate of each class, in school order.
DonneesGraphique recouvrementParClasse(const FiguresAnnee &figures);
// The period's collections by payment mode and by cashier; `periode` the period's label.
DonneesGraphique encaissementsParMode(
    const FiguresEncaissements &figures, const QString &devise, const QString &libellePeriode);
DonneesGraphique encaissementsParCaissier(
    const FiguresEncaissements &figures, const QString &devise, const QString &libellePeriode);

// A figure as the table writes it: "881 000 F CFA", "74 %", "—" for none.
QString cellule(const DonneesGraphique &d, const std::optional<qint64> &valeur);

// What a screen reader says instead of the chart: its title, then each category with its figures.
QString description(const DonneesGraphique &d);

// How the value axis reads: figures divided by `diviseur` under `titre` ("En milliers de F CFA").
struct Echelle {
    qint64 diviseur = 1;
    QString titre;
    double maximum = 0; // a round top for the axis, in divided units
    bool operator==(const Echelle &) const = default;
};
Echelle echelle(const DonneesGraphique &d);

// The table as a French spreadsheet opens it: the categories in full, then each series, amounts as
// plain figures; an empty cell where there is nothing to show.
QByteArray csv(const DonneesGraphique &d);

} // namespace graphiques
