/*
 * Works out what an enrolment owes and how its payments cover it. echeancesDues filters the
 * instalments, credits the known allocations, sorts, then runs the other valid payments through
 * allouer. The sort must come before that spreading, because allouer fills instalments in list
 * order and returns indexes into that same list. situation draws its totals from the result, and
 * echeancier reorders a copy of it. No state is kept between calls.
 */
#include "common/situation_compte.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace situation_compte {

QString etatWire(Etat e)
{
    switch (e) {
    case Etat::Soldee:
        return u"SOLDEE"_s;
    case Etat::Echue:
        return u"ECHUE"_s;
    case Etat::AVenir:
        break;
    }
    return u"A_VENIR"_s;
}

Etat EcheanceDue::etat(const QDate &aujourdhui) const
{
    if (reste() <= 0)
        return Etat::Soldee;
    // The comparison is strict: an instalment due today is not yet late.
    if (QDate::fromString(dateLimite, Qt::ISODate) < aujourdhui)
        return Etat::Echue;
    return Etat::AVenir;
}

QList<LigneSituation> Situation::lignes() const
{
    QList<LigneSituation> out;
    // Maps a line's id to its position in `out`, so that instalments of one line add up even when
    // others stand between them.
    QHash<QString, qsizetype> index;
    for (const EcheanceDue &e : echeances) {
        auto it = index.constFind(e.ligneId);
        if (it == index.constEnd()) {
            it = index.insert(e.ligneId, out.size());
            out.append(LigneSituation { e.ligneId, e.ligneLibelle, e.obligatoire });
        }
        LigneSituation &l = out[*it];
        l.du += e.montant;
        l.paye += e.paye;
    }
    return out;
}

QList<Part> allouer(const QList<EcheanceDue> &dues, qint64 montant, const QString &ligneCibleeId)
{
    QList<qsizetype> ordre;
    ordre.reserve(dues.size());
    if (!ligneCibleeId.isEmpty()) {
        for (qsizetype i = 0; i < dues.size(); ++i) {
            if (dues.at(i).ligneId == ligneCibleeId)
                ordre.append(i);
        }
    }
    // Each instalment enters `ordre` once: this pass takes those the targeted pass left out, or
    // all of them when no line is targeted.
    for (qsizetype i = 0; i < dues.size(); ++i) {
        if (ligneCibleeId.isEmpty() || dues.at(i).ligneId != ligneCibleeId)
            ordre.append(i);
    }
    QList<Part> parts;
    qint64 reste = montant;
    for (const qsizetype i : ordre) {
        if (reste <= 0)
            break;
        const qint64 ouvert = dues.at(i).reste();
        if (ouvert <= 0)
            continue;
        // With 100 open on line A, 50 on line B and 120 paid towards B, the parts are 50 for B,
        // then 70 for A.
        const qint64 part = std::min(ouvert, reste);
        parts.append(Part { i, part });
        reste -= part;
    }
    return parts;
}

namespace {

bool concerne(const Ligne &l, const Echeance &e, const Entrees &in)
{
    if (!in.anneeId.isEmpty() && l.anneeId != in.anneeId)
        return false;
    // A line split by class needs an exact class match; an instalment without a class never
    // applies to it.
    if (l.differencieParClasse)
        return !e.classeId.isEmpty() && e.classeId == in.classeId;
    return e.classeId.isEmpty() && (l.portee == porteeEtablissement || l.classeIds.contains(in.classeId));
}

} // namespace

QList<EcheanceDue> echeancesDues(const Entrees &in)
{
    // What the server allocated, counted for valid payments only.
    QSet<QString> imputes;
    for (const Paiement &p : in.paiements) {
        if (p.valide && p.impute)
            imputes.insert(p.id);
    }
    QHash<QString, qint64> payeParEcheance;
    for (const Imputation &i : in.imputations) {
        if (imputes.contains(i.paiementId))
            payeParEcheance[i.echeanceId] += i.montant;
    }

    // Carries the line's charging order, which EcheanceDue lacks and the sort needs.
    struct Candidate {
        EcheanceDue due;
        std::optional<qint64> rang;
    };
    QList<Candidate> candidates;
    QSet<QString> vues;
    for (const Echeance &e : in.echeances) {
        const auto ligne = in.lignes.constFind(e.ligneId);
        // A repeated instalment id counts once, the first one kept winning.
        if (ligne == in.lignes.constEnd() || !concerne(*ligne, e, in) || vues.contains(e.id))
            continue;
        const qint64 paye = payeParEcheance.value(e.id);
        const bool due = ligne->actif && (ligne->obligatoire || in.lignesSouscrites.contains(ligne->id));
        if (!due && paye <= 0)
            continue;
        vues.insert(e.id);
        candidates.append(Candidate { EcheanceDue { e.id, ligne->id, ligne->libelle, ligne->type,
                                          ligne->obligatoire, e.ordre, e.libelle, e.montant, paye, e.dateLimite },
            ligne->ordreImputation });
    }
    // Ids are unique here, so the last comparison leaves no ties and the order does not depend on
    // the input's. Due dates compare as text, which follows the calendar for ISO dates of the same
    // form.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.rang.has_value() != b.rang.has_value())
            return a.rang.has_value();
        // Two absent ranks are equal, so the dereference happens only when both have a value.
        if (a.rang != b.rang)
            return *a.rang < *b.rang;
        if (a.due.dateLimite != b.due.dateLimite)
            return a.due.dateLimite < b.due.dateLimite;
        if (a.due.ordre != b.due.ordre)
            return a.due.ordre < b.due.ordre;
        return a.due.id < b.due.id;
    });

    QList<EcheanceDue> out;
    out.reserve(candidates.size());
    for (Candidate &c : candidates)
        out.append(std::move(c.due));
    // Payments not yet allocated by the server, in the order they were made, spread as it will.
    for (const Paiement &p : in.paiements) {
        // Allocated payments are already in `paye` through the imputations; spreading them again
        // would count them twice.
        if (!p.valide || p.impute)
            continue;
        // Each payment sees what the previous ones filled: on two instalments of 100, payments of
        // 150 then 30 leave 100 and 80 paid.
        for (const Part &part : allouer(out, p.montant, p.ligneCibleeId))
            out[part.echeance].paye += part.montant;
    }
    return out;
}

Situation situation(const Entrees &in, const QDate &aujourdhui)
{
    Situation s;
    s.echeances = echeancesDues(in);
    for (const Paiement &p : in.paiements) {
        if (p.valide)
            s.totalPaye += p.montant;
    }
    bool inscriptionSoldee = true;
    for (const EcheanceDue &e : std::as_const(s.echeances)) {
        s.totalDu += e.montant;
        if (e.type == typeInscription)
            inscriptionSoldee = inscriptionSoldee && e.reste() == 0;
        if (e.etat(aujourdhui) == Etat::Echue)
            s.enRetard = true;
    }
    // Uses the payments' total rather than the instalments' `paye`, so that money no instalment
    // could absorb still shows: 200 due and 250 paid give 0 left and 50 overpaid.
    s.resteAPayer = std::max<qint64>(0, s.totalDu - s.totalPaye);
    s.tropPercu = std::max<qint64>(0, s.totalPaye - s.totalDu);
    // Without a registration fee in the scale there is nothing left to pay for it.
    s.fraisInscriptionPayes = inscriptionSoldee;
    return s;
}

QList<EcheanceDue> echeancier(const Situation &s)
{
    QList<EcheanceDue> out = s.echeances;
    // The stable sort is what keeps allocation order between instalments with equal date and
    // order.
    std::stable_sort(out.begin(), out.end(), [](const EcheanceDue &a, const EcheanceDue &b) {
        if (a.dateLimite != b.dateLimite)
            return a.dateLimite < b.dateLimite;
        return a.ordre < b.ordre;
    });
    return out;
}

} // namespace situation_compte
