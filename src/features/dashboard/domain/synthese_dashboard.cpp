/*
 * Turns the server's JSON into the dashboard synthesis, from the outside in: the top-level reader
 * calls the reader of each nested object and hands readList the reader of each row. A required key
 * that fails throws, and nothing here catches it, so the error crosses every level up to the
 * caller. Amounts and dates are carried over as sent; wording and time zones are left to the view.
 */
#include "features/dashboard/domain/synthese_dashboard.h"

#include "core/network/json_reader.h"
#include "core/utils/en_variants.h"

using namespace Qt::StringLiterals;
using namespace JsonReader;

AnneeResume AnneeResume::fromJson(const QJsonObject &json)
{
    return {
        .id = requireString(json, u"id"_s),
        .libelle = requireString(json, u"libelle"_s),
        .dateDebut = requireString(json, u"date_debut"_s),
        .dateFin = requireString(json, u"date_fin"_s),
    };
}

Guidance Guidance::fromJson(const QJsonObject &json)
{
    // The path and the label are read separately, so one may come without the other; aAction()
    // then answers false.
    return {
        .code = requireString(json, u"code"_s),
        .message = requireString(json, u"message"_s),
        .ctaPath = optionalString(json, u"cta_path"_s),
        .ctaLabel = optionalString(json, u"cta_label"_s),
    };
}

ActionItem ActionItem::fromJson(const QJsonObject &json)
{
    return {
        .type = requireString(json, u"type"_s),
        .label = requireString(json, u"label"_s),
        .count = requireInt64(json, u"count"_s),
        .path = requireString(json, u"path"_s),
    };
}

TopRetard TopRetard::fromJson(const QJsonObject &json)
{
    return {
        .eleveId = requireString(json, u"eleve_id"_s),
        .nom = requireString(json, u"nom"_s),
        .classe = requireString(json, u"classe"_s),
        .reste = requireInt64(json, u"reste"_s),
        .parentTel = requireString(json, u"parent_tel"_s),
    };
}

PaiementRecent PaiementRecent::fromJson(const QJsonObject &json)
{
    // The date stays as text because the day it falls on depends on a time zone, which is not
    // known here.
    return {
        .id = requireString(json, u"id"_s),
        .eleveNom = requireString(json, u"eleve_nom"_s),
        .montant = requireInt64(json, u"montant"_s),
        .numeroRecu = requireString(json, u"numero_recu"_s),
        .date = requireString(json, u"date"_s),
    };
}

SyntheseDashboard SyntheseDashboard::fromJson(const QJsonObject &json)
{
    // Filled step by step in a local, so an exception midway drops the half-read record and the
    // caller never sees it.
    SyntheseDashboard s;
    s.annee = AnneeResume::fromJson(requireObject(json, u"annee"_s));
    s.nbInscrits = requireInt64(json, u"nb_inscrits"_s);
    s.nbClasses = requireInt64(json, u"nb_classes"_s);
    s.nbClassesSansBareme = requireInt64(json, u"nb_classes_sans_bareme"_s);
    // From here to montant_retard_total a null is kept apart from zero: an encaisse_jour of 0 is a
    // real figure, while null leaves the field empty.
    s.inscriptionsPayees = optionalInt64(json, u"inscriptions_payees"_s);
    s.inscriptionsDues = optionalInt64(json, u"inscriptions_dues"_s);
    s.encaisseJour = optionalInt64(json, u"encaisse_jour"_s);
    s.encaisseSemaine = optionalInt64(json, u"encaisse_semaine"_s);
    s.encaisseMois = optionalInt64(json, u"encaisse_mois"_s);
    s.encaisseAnnee = optionalInt64(json, u"encaisse_annee"_s);
    s.resteGlobal = optionalInt64(json, u"reste_global"_s);
    s.tauxRecouvrementPct = optionalInt64(json, u"taux_recouvrement_pct"_s);
    s.nbElevesEnRetard = optionalInt64(json, u"nb_eleves_en_retard"_s);
    s.montantRetardTotal = optionalInt64(json, u"montant_retard_total"_s);
    s.guidance = Guidance::fromJson(requireObject(json, u"guidance"_s));
    // An empty array is valid and gives an empty list, but the key itself must be there; the same
    // goes for the two lists below.
    s.aFaire = readList(requireArray(json, u"a_faire"_s), &ActionItem::fromJson, u"a_faire"_s);
    s.derniersPaiements = readList(
        requireArray(json, u"derniers_paiements"_s), &PaiementRecent::fromJson, u"derniers_paiements"_s);
    s.topRetards = readList(requireArray(json, u"top_retards"_s), &TopRetard::fromJson, u"top_retards"_s);
    return s;
}

QVariantList SyntheseDashboard::aFaireListe() const
{
    // The conversion runs at each read of the property, as it does for the two getters below.
    return enVariants(aFaire);
}

QVariantList SyntheseDashboard::derniersPaiementsListe() const
{
    return enVariants(derniersPaiements);
}

QVariantList SyntheseDashboard::topRetardsListe() const
{
    return enVariants(topRetards);
}
