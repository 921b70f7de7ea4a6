/*
 * Builds a synthetic school in memory as JSON rows, writes it to a LocalDb and hands the same rows
 * back for comparison. remplir works from the counts in Jeu: it creates classes first, then
 * instalments, students with their enrolments, and payments, as later rows take their ids from
 * earlier ones. Links, names, amounts and statuses follow from the loop index by division and
 * remainder, so they repeat from run to run, while the ids are fresh UUIDs each time.
 */
#pragma once

// The offline store of the student-list benchmarks: 10 000 students in 100 classes, one enrolment
// each (one in ten taken out of the year), 40 000 payments (one in 25 cancelled), 2 000 instalments.
#include "core/offline/local_db.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// With 20 family names and 18 first names, remplir forms 360 different pairs before they repeat.
// Student 45 is "Sow Aïssatou": 45 % 20 = 5 and 45 / 20 = 2.
const QStringList nomsFamille { u"Diallo"_s, u"Traoré"_s, u"Ouédraogo"_s, u"Koné"_s, u"Camara"_s, u"Sow"_s,
    u"Diop"_s, u"Keita"_s, u"Coulibaly"_s, u"Bah"_s, u"Sylla"_s, u"Cissé"_s, u"Barry"_s, u"Touré"_s,
    u"Ndiaye"_s, u"Sanogo"_s, u"Kaboré"_s, u"Sawadogo"_s, u"Fofana"_s, u"Konaté"_s };
const QStringList prenoms { u"Awa"_s, u"Moussa"_s, u"Aïssatou"_s, u"Ibrahima"_s, u"Fatoumata"_s, u"Mamadou"_s,
    u"Mariam"_s, u"Ousmane"_s, u"Kadiatou"_s, u"Seydou"_s, u"Binta"_s, u"Abdoulaye"_s, u"Rokia"_s, u"Issa"_s,
    u"Hawa"_s, u"Souleymane"_s, u"Aminata"_s, u"Boubacar"_s };

// `inscriptions` must not exceed `eleves`: enrolments are created in the student loop, and
// payments index them modulo `inscriptions`. That count and `classes` must be above zero wherever
// they serve as divisors.
struct Jeu {
    int eleves = 10000, inscriptions = 10000, paiements = 40000, echeances = 2000, classes = 100;
};

// The rows written, as the benchmarks compare against them.
struct Lignes {
    QList<QJsonObject> classes, echeances, eleves, inscriptions, paiements;
};

Lignes remplir(LocalDb &db, const Jeu &jeu)
{
    const QString anneeId = uuid();
    QStringList classeIds, inscriptionIds;
    Lignes l;
    // The names are references into `l`, bound by position. They must follow the order of Lignes'
    // members; the lists share one type, so the compiler would not notice a swap.
    auto &[classes, echeances, eleves, inscriptions, paiements] = l;
    for (int i = 0; i < jeu.classes; ++i) {
        classeIds << uuid();
        classes << QJsonObject { { "id"_L1, classeIds.last() }, { "annee_id"_L1, anneeId },
            { "nom"_L1, u"Classe %1"_s.arg(i + 1) }, { "niveau"_L1, u"CM1"_s }, { "capacite"_L1, 120 },
            { "updated_at"_L1, u"2026-09-01T08:00:00Z"_s } };
    }
    for (int i = 0; i < jeu.echeances; ++i) {
        // Instalments go round the classes, and `ordre` rises after each full round. With 100
        // classes, i = 250 gives class index 50, ordre 3 and an amount of 15000 + 500 × 5 = 17500.
        const int ordre = i / jeu.classes + 1;
        echeances << QJsonObject { { "id"_L1, uuid() }, { "ligne_facturation_id"_L1, uuid() },
            { "classe_id"_L1, classeIds.at(i % jeu.classes) }, { "ordre"_L1, ordre },
            { "type"_L1, ordre == 1 ? u"INSCRIPTION"_s : u"SCOLARITE"_s },
            { "libelle"_L1, u"Tranche %1"_s.arg(ordre) }, { "montant"_L1, 15000 + 500 * (i % 7) },
            { "date_limite"_L1, u"2026-10-05"_s }, { "updated_at"_L1, u"2026-09-01T08:00:00Z"_s } };
    }
    for (int i = 0; i < jeu.eleves; ++i) {
        const QString id = uuid();
        eleves << QJsonObject { { "id"_L1, id },
            { "matricule"_L1, u"MAT-2026-%1"_s.arg(i, 5, 10, QChar(u'0')) },
            { "nom"_L1, nomsFamille.at(i % nomsFamille.size()) },
            { "prenom"_L1, prenoms.at((i / nomsFamille.size()) % prenoms.size()) },
            { "sexe"_L1, i % 2 ? u"F"_s : u"M"_s }, { "date_naissance"_L1, u"2015-03-14"_s },
            { "photo_url"_L1, QJsonValue::Null }, { "parent_nom"_L1, u"Parent %1"_s.arg(i) },
            { "parent_telephone"_L1, u"+224 620 %1"_s.arg(100000 + i) }, { "parent_lien"_L1, u"PERE"_s },
            { "updated_at"_L1, u"2026-09-01T08:00:00Z"_s } };
        if (i < jeu.inscriptions) {
            inscriptionIds << uuid();
            inscriptions << QJsonObject { { "id"_L1, inscriptionIds.last() }, { "eleve_id"_L1, id },
                { "classe_id"_L1, classeIds.at(i % jeu.classes) }, { "annee_id"_L1, anneeId },
                { "date_inscription"_L1, u"2026-09-14"_s },
                { "statut"_L1, i % 10 ? u"INSCRIT"_s : u"SORTI"_s }, { "numero_dossier"_L1, i + 1 },
                { "mode_acces"_L1, u"NOUVEAU"_s }, { "updated_at"_L1, u"2026-09-01T08:00:00Z"_s } };
        }
    }
    // Payment 12345 goes to enrolment 2345. As 10 000 is a multiple of 25, cancelled payments
    // gather on the same enrolments: number 25 has its four payments cancelled, number 26 none.
    for (int i = 0; i < jeu.paiements; ++i) {
        paiements << QJsonObject { { "id"_L1, uuid() },
            { "inscription_id"_L1, inscriptionIds.at(i % jeu.inscriptions) },
            { "numero_recu"_L1, u"REC-2026-%1"_s.arg(i, 6, 10, QChar(u'0')) },
            { "montant"_L1, 5000 + 250 * (i % 9) }, { "mode"_L1, u"ESPECES"_s },
            { "reference_externe"_L1, QJsonValue::Null }, { "date_paiement"_L1, u"2026-10-01"_s },
            { "statut"_L1, i % 25 ? u"VALIDE"_s : u"ANNULE"_s },
            { "updated_at"_L1, u"2026-10-01T09:00:00Z"_s } };
    }
    db.upsertRows(u"classes"_s, classes);
    db.upsertRows(u"echeances"_s, echeances);
    db.upsertRows(u"eleves"_s, eleves);
    db.upsertRows(u"inscriptions"_s, inscriptions);
    db.upsertRows(u"paiements"_s, paiements);
    return l;
}

} // namespace
