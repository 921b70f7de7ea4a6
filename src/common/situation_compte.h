#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The account situation of one enrolment: what it owes, what it paid, and how the payments are
// spread over its instalments. One computation for velaro-server (fed by its store) and for the
// client's offline mirror (fed by its payload tables), so that both show the same balance.
namespace situation_compte {

inline constexpr QStringView typeInscription = u"INSCRIPTION";
inline constexpr QStringView porteeEtablissement = u"ETABLISSEMENT";

struct Ligne {
    QString id;
    QString libelle;
    QString type; // INSCRIPTION, SCOLARITE or AUTRE
    QString anneeId;
    QString portee; // ETABLISSEMENT, or a list of classes
    bool differencieParClasse = false;
    bool obligatoire = true;
    bool actif = true;
    std::optional<qint64> ordreImputation; // none: charged after the lines that have one
    QStringList classeIds; // the classes of a line that is not for the whole school
};

struct Echeance {
    QString id;
    QString ligneId;
    QString classeId; // empty for the instalments of a line not split by class
    int ordre = 0;
    QString libelle;
    qint64 montant = 0;
    QString dateLimite; // ISO 8601 calendar date
};

struct Paiement {
    QString id;
    qint64 montant = 0;
    bool valide = true; // a cancelled payment counts for nothing
    QString ligneCibleeId;
    // True when the server's allocations of this payment are known (given in `imputations`); a
    // payment recorded offline is spread here as the server will spread it when it arrives.
    bool impute = true;
};

struct Imputation {
    QString paiementId;
    QString echeanceId;
    qint64 montant = 0;
};

// What one enrolment's situation is computed from. Lines are keyed by id; instalments may include
// other classes' (they are filtered out); imputations of other payments are ignored.
struct Entrees {
    QString classeId;
    QString anneeId; // empty: lines of any year
    QHash<QString, Ligne> lignes;
    QList<Echeance> echeances;
    QSet<QString> lignesSouscrites; // lines with a running subscription
    QList<Paiement> paiements; // in the order they were made
    QList<Imputation> imputations;
};

enum class Etat { Soldee, Echue, AVenir };
// "SOLDEE", "ECHUE", "A_VENIR".
QString etatWire(Etat e);

struct EcheanceDue {
    QString id;
    QString ligneId;
    QString ligneLibelle;
    QString type; // the line's type
    bool obligatoire = true;
    int ordre = 0;
    QString libelle;
    qint64 montant = 0;
    qint64 paye = 0;
    QString dateLimite;

    qint64 reste() const { return montant > paye ? montant - paye : 0; }
    Etat etat(const QDate &aujourdhui) const;
};

struct LigneSituation {
    QString id;
    QString libelle;
    bool obligatoire = true;
    qint64 du = 0;
    qint64 paye = 0;

    qint64 reste() const { return du > paye ? du - paye : 0; }
};

struct Situation {
    qint64 totalDu = 0;
    qint64 totalPaye = 0; // valid payments of the enrolment, allocated or not
    qint64 resteAPayer = 0;
    qint64 tropPercu = 0;
    bool fraisInscriptionPayes = false;
    bool enRetard = false; // at least one instalment past due and not paid off
    QList<EcheanceDue> echeances; // in allocation order
    QList<LigneSituation> lignes() const; // by line, in the order of their first instalment
};

// The instalments the enrolment owes, in allocation order (the line's charging order, lines without
// one last, then due date, then order, then id), each with what valid payments allocated to it.
// Owed: an instalment of the enrolment's year that applies to its class (its own class's for a line
// split by class; else a line for the whole school or for that class) whose line is active and
// compulsory or subscribed; an instalment that already received part of a valid payment stays owed.
QList<EcheanceDue> echeancesDues(const Entrees &entrees);

Situation situation(const Entrees &entrees, const QDate &aujourdhui);

// The instalments as a student's schedule lists them: by due date, then order, instalments alike in
// both kept in allocation order. Allocation follows the lines' charging order instead, which would
// list a fee due in October after an April instalment.
QList<EcheanceDue> echeancier(const Situation &s);

struct Part {
    qsizetype echeance = 0; // index in the instalments given
    qint64 montant = 0;
};

// How `montant` spreads over the open instalments `dues` (in allocation order): the targeted line's
// instalments first when one is given, then the others; what is left over is overpaid.
QList<Part> allouer(const QList<EcheanceDue> &dues, qint64 montant, const QString &ligneCibleeId = {});

} // namespace situation_compte
