/*
 * Indexes the local store's billing rows in hash tables and picks from them the inputs of one
 * enrolment's account situation. lireTout fills the tables for every enrolment and lirePour for
 * one, both through the ajouter methods; the remplacer methods then apply single rows written
 * later, and entrees gathers the result. Payments have to be added before their allocations, which
 * find their enrolment through them. The message of an amount that cannot be read is kept in
 * m_erreurs under a class or an enrolment, where entrees looks before it returns anything.
 */
#include "features/eleves/data/situations_locales.h"

#include "core/network/entier_json.h"
#include "core/network/json_reader.h"
#include "core/offline/lecteur_json.h"
#include "core/offline/local_db.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

const QString tableLignes = u"lignes_facturation"_s;
const QString tableLignesClasses = u"lignes_facturation_classes"_s;
const QString tableEcheances = u"echeances"_s;
const QString tableSouscriptions = u"souscriptions_frais"_s;
const QString tablePaiements = u"paiements"_s;
const QString tableImputations = u"imputations"_s;

// The key in m_echeances of instalments that belong to no class; as an error key it becomes
// "classe:".
const QString sansClasse;

// A missing, null or non-string value gives an empty string, so callers that must tell these apart
// look at the QJsonValue themselves.
QString texte(const QJsonObject &row, QLatin1String cle)
{
    return row.value(cle).toString();
}

// The prefix keeps class keys apart from the bare enrolment ids that share m_erreurs: class "c1"
// is filed under "classe:c1".
QString cleClasse(const QString &classeId)
{
    return u"classe:"_s + classeId;
}

} // namespace

SituationsLocales SituationsLocales::lireTout(LocalDb &db)
{
    SituationsLocales s;
    s.ajouterLignes(db);
    s.ajouterEcheances(db.listPayloads(tableEcheances));
    s.ajouterSouscriptions(db.listPayloads(tableSouscriptions));
    // Before the allocations: ajouterImputation looks up the payment's enrolment to file an
    // unreadable amount, and would find none if the order were reversed.
    s.ajouterPaiements(db);
    for (const QJsonObject &i : db.listPayloads(tableImputations))
        s.ajouterImputation(i);
    return s;
}

// The result suits this enrolment alone: another one's payments are not loaded, and entrees would
// return it without them and without an error.
SituationsLocales SituationsLocales::lirePour(LocalDb &db, const QJsonObject &inscription)
{
    SituationsLocales s;
    const QVariant inscriptionId = inscription.value("id"_L1).toVariant();
    s.ajouterLignes(db);
    // Instalments of the enrolment's class and those with no class, the two lists that entrees
    // joins.
    s.ajouterEcheances(db.listPayloads(
        tableEcheances, u"classe_id = ? OR classe_id IS NULL"_s, { inscription.value("classe_id"_L1).toVariant() }));
    // Read whole, whatever the enrolment; entrees picks the right set by enrolment id.
    s.ajouterSouscriptions(db.listPayloads(tableSouscriptions));
    for (const QJsonObject &p : db.listPayloads(tablePaiements, u"inscription_id = ?"_s, { inscriptionId })) {
        // Added before its allocations, for the same reason as in lireTout.
        s.ajouterPaiement(p);
        for (const QJsonObject &i :
            db.listPayloads(tableImputations, u"paiement_id = ?"_s, { p.value("id"_L1).toVariant() }))
            s.ajouterImputation(i);
    }
    return s;
}

void SituationsLocales::ajouterLignes(LocalDb &db)
{
    for (const QJsonObject &row : db.listPayloads(tableLignes)) {
        situation_compte::Ligne l;
        l.id = texte(row, "id"_L1);
        l.libelle = texte(row, "libelle"_L1);
        l.type = texte(row, "type"_L1);
        l.anneeId = texte(row, "annee_id"_L1);
        l.portee = texte(row, "portee"_L1);
        l.differencieParClasse = row.value("differencie_par_classe"_L1).toBool();
        l.obligatoire = row.value("obligatoire"_L1).toBool();
        // A line without this key counts as active, whereas the two flags above default to false.
        l.actif = row.value("actif"_L1).toBool(true);
        // Anything but a number leaves the rank as the Ligne type initialises it, so that no rank
        // is not confused with rank 0 read from the row.
        const QJsonValue rang = row.value("ordre_imputation"_L1);
        if (rang.isDouble())
            l.ordreImputation = rang.toInteger();
        for (const QJsonValue &c : row.value("classe_ids"_L1).toArray())
            l.classeIds.append(c.toString());
        m_lignes.insert(l.id, l);
    }
    // The line-to-class rows mirror "classe_ids"; either says the line is for that class.
    for (const QJsonObject &row : db.listPayloads(tableLignesClasses)) {
        // Lines must already be in m_lignes: a link to an unknown line is ignored, and a class
        // already listed is not added twice.
        const auto it = m_lignes.find(texte(row, "ligne_facturation_id"_L1));
        const QString classeId = texte(row, "classe_id"_L1);
        if (it != m_lignes.end() && !it->classeIds.contains(classeId))
            it->classeIds.append(classeId);
    }
}

void SituationsLocales::ajouterEcheances(const QList<QJsonObject> &rows)
{
    for (const QJsonObject &row : rows) {
        // A null or missing class files the instalment under sansClasse, which entrees adds for
        // every enrolment.
        const QJsonValue classe = row.value("classe_id"_L1);
        const QString classeId = classe.isString() ? classe.toString() : sansClasse;
        situation_compte::Echeance e;
        e.id = texte(row, "id"_L1);
        e.ligneId = texte(row, "ligne_facturation_id"_L1);
        e.classeId = classeId;
        e.ordre = int(row.value("ordre"_L1).toInteger());
        e.libelle = texte(row, "libelle"_L1);
        e.dateLimite = texte(row, "date_limite"_L1);
        try {
            // A missing amount counts as 0.
            e.montant = EntierJson::tronqueOu(row, u"montant"_s, 0);
        } catch (const JsonReadError &err) {
            // The instalment is still appended below, but entrees throws for this class before
            // using it. Filed under sansClasse, the error stops every enrolment, since each one
            // depends on those instalments.
            m_erreurs.insert(cleClasse(classeId), err.message());
        }
        m_echeances[classeId].append(e);
    }
}

// Inactive rows are remembered by id but give no line, so that remplacerSouscription knows their
// enrolment if they change later.
void SituationsLocales::ajouterSouscriptions(const QList<QJsonObject> &rows)
{
    for (const QJsonObject &row : rows) {
        const QString inscription = texte(row, "inscription_id"_L1);
        m_inscriptionDeSouscription.insert(texte(row, "id"_L1), inscription);
        if (row.value("actif"_L1).toBool()) {
            const QString ligne = texte(row, "ligne_facturation_id"_L1);
            // Kept by row as well as by line because two active rows may name the same line: the
            // set below cannot tell whether one of them remains when the other ends.
            m_souscriptionsActives[inscription].insert(texte(row, "id"_L1), ligne);
            m_souscriptions[inscription].insert(ligne);
        }
    }
}

// Takes the row's former version out, puts the new one in, and rebuilds the line set of each
// enrolment touched. A row that moves from one enrolment to another reports both.
void SituationsLocales::remplacerSouscription(const QJsonObject &row, QSet<QString> &inscriptions)
{
    const QString id = texte(row, "id"_L1);
    // Rebuilds the set from the active rows instead of removing one line. With s1 and s2 both
    // active for line L, ending s1 leaves s2, so L stays; ending s2 too empties the set and its
    // entry is removed.
    const auto recompter = [this](const QString &inscription) {
        const QHash<QString, QString> actives = m_souscriptionsActives.value(inscription);
        QSet<QString> lignes;
        for (const QString &ligne : actives)
            lignes.insert(ligne);
        if (lignes.isEmpty())
            m_souscriptions.remove(inscription);
        else
            m_souscriptions.insert(inscription, lignes);
    };
    if (const auto it = m_inscriptionDeSouscription.constFind(id); it != m_inscriptionDeSouscription.constEnd()) {
        const QString ancienne = *it;
        // Done even when the row stays in the same enrolment: it may have become inactive or
        // changed line.
        m_souscriptionsActives[ancienne].remove(id);
        recompter(ancienne);
        inscriptions.insert(ancienne);
    }
    const QString inscription = texte(row, "inscription_id"_L1);
    m_inscriptionDeSouscription.insert(id, inscription);
    // An inactive row is not put back, so the removal above is what ends the subscription.
    if (row.value("actif"_L1).toBool())
        m_souscriptionsActives[inscription].insert(id, texte(row, "ligne_facturation_id"_L1));
    recompter(inscription);
    inscriptions.insert(inscription);
}

// Fills the same two indexes as ajouterPaiement, which handles the rows that the quick path
// leaves. The two readings must give the same payment for the same row, so a change to one belongs
// in the other.
void SituationsLocales::ajouterPaiements(LocalDb &db)
{
    // Payments are the largest table: most rows are read from their bytes for the keys needed; a row
    // that the quick reader declines, or with a value of another type, is decoded in full.
    static const std::array<QByteArrayView, 6> cles { "id", "inscription_id", "statut", "montant", "numero_recu",
        "ligne_facturation_ciblee_id" };
    LecteurJson lecteur;
    // Values come in the order of cles, and the code below relies on these positions: 0 id, 1
    // enrolment, 2 status, 3 amount, 4 receipt number, 5 targeted line. Reordering the keys means
    // renumbering each use.
    std::array<LecteurJson::Valeur, 6> v;
    const auto texteOuVide = [](const LecteurJson::Valeur &x) {
        return x.type == LecteurJson::Type::Texte ? QString::fromUtf8(x.texte) : QString();
    };
    db.forEachPayloadBytes(tablePaiements, [&](QByteArrayView bytes) {
        using Type = LecteurJson::Type;
        // A row without a text enrolment, or with its amount written as text, goes to the full
        // reading, which skips the first and converts or reports the second.
        bool simple = lecteur.lire(bytes, cles, v) && v[1].type == Type::Texte && v[3].type != Type::Texte;
        for (const LecteurJson::Valeur &x : v)
            simple = simple && x.type != Type::Autre;
        if (!simple) {
            ajouterPaiement(LocalDb::decodePayload(bytes, tablePaiements));
            return;
        }
        situation_compte::Paiement p;
        p.id = texteOuVide(v[0]);
        p.valide = v[2].type == Type::Texte && v[2].texte == "VALIDE";
        // A payment that is not valid carries 0, as does one whose amount is missing.
        p.montant = p.valide && v[3].type == Type::Entier ? v[3].entier : 0;
        // A receipt "REC-LOCAL-7" marks the payment as not allocated; a missing receipt number
        // counts as allocated.
        p.impute = !(v[4].type == Type::Texte && v[4].texte.startsWith("REC-LOCAL-"));
        p.ligneCibleeId = texteOuVide(v[5]);
        const QString inscriptionId = QString::fromUtf8(v[1].texte);
        m_inscriptionDuPaiement.insert(p.id, inscriptionId);
        m_paiements[inscriptionId].append(p);
    });
}

void SituationsLocales::ajouterPaiement(const QJsonObject &row)
{
    // A payment with no enrolment is left out of both indexes.
    const QJsonValue ins = row.value("inscription_id"_L1);
    if (!ins.isString())
        return;
    situation_compte::Paiement p;
    p.id = texte(row, "id"_L1);
    p.valide = texte(row, "statut"_L1) == "VALIDE"_L1;
    p.ligneCibleeId = texte(row, "ligne_facturation_ciblee_id"_L1);
    // Recorded offline: the server has not allocated it yet.
    p.impute = !texte(row, "numero_recu"_L1).startsWith("REC-LOCAL-"_L1);
    // The amount is read for valid payments only, so an unreadable one on a cancelled payment does
    // not block the enrolment.
    if (p.valide) {
        try {
            p.montant = EntierJson::tronqueOu(row, u"montant"_s, 0);
        } catch (const JsonReadError &err) {
            // The first message is kept for an enrolment; later ones do not replace it.
            if (!m_erreurs.contains(ins.toString()))
                m_erreurs.insert(ins.toString(), err.message());
        }
    }
    m_inscriptionDuPaiement.insert(p.id, ins.toString());
    m_paiements[ins.toString()].append(p);
}

void SituationsLocales::ajouterImputation(const QJsonObject &row)
{
    situation_compte::Imputation i;
    i.paiementId = texte(row, "paiement_id"_L1);
    i.echeanceId = texte(row, "echeance_id"_L1);
    try {
        i.montant = EntierJson::tronqueOu(row, u"montant_impute"_s, 0);
    } catch (const JsonReadError &err) {
        const QString ins = m_inscriptionDuPaiement.value(i.paiementId);
        if (!ins.isEmpty() && !m_erreurs.contains(ins))
            m_erreurs.insert(ins, err.message());
    }
    // Ids and allocations are appended together, so position n in one list is position n in the
    // other; remplacerImputation depends on it.
    m_idsImputations[i.paiementId].append(texte(row, "id"_L1));
    m_paiementDeImputation.insert(texte(row, "id"_L1), i.paiementId);
    m_imputations[i.paiementId].append(i);
}

// A known payment is replaced in place and a new one appended. False leaves the caller to read
// everything again, possibly after a partial change.
bool SituationsLocales::remplacerPaiement(const QJsonObject &row, QSet<QString> &inscriptions)
{
    const QString id = texte(row, "id"_L1);
    const auto ancienne = m_inscriptionDuPaiement.constFind(id);
    const bool connu = ancienne != m_inscriptionDuPaiement.constEnd();
    const QJsonValue ins = row.value("inscription_id"_L1);
    // Not counted anywhere, as a whole reading does.
    if (!ins.isString())
        return !connu;
    if (connu && *ancienne != ins.toString())
        return false;
    // The count is compared at the end: an error filed under a new key by ajouterPaiement makes
    // the result false.
    const qsizetype erreurs = m_erreurs.size();
    const QString inscription = ins.toString();
    if (!connu) {
        // Appended, as its rowid is past every row read: the stored order is kept.
        ajouterPaiement(row);
    } else {
        QList<situation_compte::Paiement> &liste = m_paiements[inscription];
        const auto it = std::find_if(
            liste.begin(), liste.end(), [&id](const situation_compte::Paiement &p) { return p.id == id; });
        if (it == liste.end())
            return false;
        // Replaced where it was, through the reading of a new row.
        SituationsLocales un;
        // Read into a separate object, so that neither a failed amount nor a second copy of the
        // payment enters this one.
        un.ajouterPaiement(row);
        if (!un.m_erreurs.isEmpty())
            return false;
        *it = un.m_paiements.value(inscription).constFirst();
    }
    inscriptions.insert(inscription);
    return m_erreurs.size() == erreurs;
}

// Allocations are filed by payment, so one that has changed payment is refused rather than moved.
bool SituationsLocales::remplacerImputation(const QJsonObject &row, QSet<QString> &inscriptions)
{
    const QString id = texte(row, "id"_L1);
    const QString paiement = texte(row, "paiement_id"_L1);
    const auto ancien = m_paiementDeImputation.constFind(id);
    const bool connu = ancien != m_paiementDeImputation.constEnd();
    if (connu && *ancien != paiement)
        return false;
    const qsizetype erreurs = m_erreurs.size();
    if (!connu) {
        ajouterImputation(row);
    } else {
        SituationsLocales une;
        une.ajouterImputation(row);
        // The id's position in its payment's list is also that of the allocation to overwrite.
        const qsizetype i = m_idsImputations.value(paiement).indexOf(id);
        if (i < 0 || !une.m_erreurs.isEmpty())
            return false;
        m_imputations[paiement][i] = une.m_imputations.value(paiement).constFirst();
    }
    // An allocation whose payment is not indexed has no enrolment to report.
    if (const QString inscription = m_inscriptionDuPaiement.value(paiement); !inscription.isEmpty())
        inscriptions.insert(inscription);
    return m_erreurs.size() == erreurs;
}

situation_compte::Entrees SituationsLocales::entrees(const QJsonObject &inscription) const
{
    const QString inscriptionId = texte(inscription, "id"_L1);
    const QString classeId = texte(inscription, "classe_id"_L1);
    // Enrolment "e1" in class "c1" looks under "e1", "classe:c1" and "classe:", the three places
    // where an error could affect its figures.
    for (const QString &cle : { inscriptionId, cleClasse(classeId), cleClasse(sansClasse) }) {
        if (const auto it = m_erreurs.constFind(cle); it != m_erreurs.constEnd())
            throw JsonReadError(*it);
    }
    situation_compte::Entrees in;
    in.classeId = classeId;
    in.anneeId = texte(inscription, "annee_id"_L1);
    // The lines are not filtered here; the class and year go with them in the result.
    in.lignes = m_lignes;
    // With no class, this lookup would return the classless instalments, and the next line would
    // add them a second time.
    if (!classeId.isEmpty())
        in.echeances = m_echeances.value(classeId);
    in.echeances += m_echeances.value(sansClasse);
    in.lignesSouscrites = m_souscriptions.value(inscriptionId);
    in.paiements = m_paiements.value(inscriptionId);
    // The const view avoids detaching the list, which shares its data with m_paiements.
    // Allocations are reached through payments, so they follow the payments' order.
    for (const situation_compte::Paiement &p : std::as_const(in.paiements))
        in.imputations += m_imputations.value(p.id);
    return in;
}
