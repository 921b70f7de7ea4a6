#pragma once

#include "features/classes/domain/echeance.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// How the wizard splits the annual tuition, in the order of its choice chips.
enum class ModeDecoupage { uneFois, troisPeriodes, mensuel9, personnalise };

// The rules of the fee scale wizard: pure functions of what was typed and of today's date.
namespace BaremeRegles {

// "En une fois", "3 périodes", "Mensuel (9 mois)", "Personnalisé".
QString libelleMode(ModeDecoupage mode);

// A typed price: a whole decimal number, spaces around it ignored; anything else (group
// separators included) counts 0.
qint64 lireMontant(const QString &texte);

// `total` in `n` parts whose sum is exactly `total`: each part total / n rounded down, the first
// total mod n parts one unit more.
QList<qint64> repartir(qint64 total, int n);

// The school year the generated periods fall in: it starts in September of today's year, or of the
// next year from October on.
int anneeDebutScolaire(const QDate &aujourdhui);

// Step 1. On success the trimmed name and the capacity (none when unlimited).
struct InfosClasse {
    QString erreur;
    QString nom;
    std::optional<qint64> capacite;
};
InfosClasse verifierClasse(const QString &nomTexte, const QString &capaciteTexte, bool illimitee);

// Step 2: the refusal of "Continuer", empty when both prices are at least 1.
QString verifierPrix(qint64 inscription, qint64 scolarite);

// The periods of a mode: the registration instalment followed by the tuition instalments.
// `actuelles`: the current periods (kept by `personnalise` when they hold tuition).
struct Generation {
    QString erreur;
    QList<PeriodeDraft> periodes;
};
Generation genererPeriodes(ModeDecoupage mode, qint64 inscription, qint64 scolarite, const QDate &aujourdhui,
    const QList<PeriodeDraft> &actuelles = {});

// Saving: the checks in order, then the periods followed by the other fees renumbered 1, 2, 3, …
struct Validation {
    QString erreur;
    QList<PeriodeDraft> liste;
};
Validation validerBareme(
    const QList<PeriodeDraft> &periodes, const QList<PeriodeDraft> &autresFrais, qint64 scolarite);

} // namespace BaremeRegles
