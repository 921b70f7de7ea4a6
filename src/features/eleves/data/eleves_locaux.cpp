/*
 * Builds the offline student list in memory, keeps it in step with the store, and answers filtered
 * pages from it. A whole reading indexes the enrolments, classes and account situations first,
 * because each row is computed from them, then sorts the rows by name. An update turns the rows
 * written since the last generation into a set of students and recomputes just those, using the
 * same row builder. Both paths must leave the rows ordered by key, then by stored order, since the
 * update finds places by binary search.
 */
#include "features/eleves/data/eleves_locaux.h"

#include "common/texte_recherche.h"
#include "core/network/json_reader.h"
#include "core/offline/local_db.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/eleves/domain/eleve_detail.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString tableEleves = u"eleves"_s;
const QString tableInscriptions = u"inscriptions"_s;
const QString tableClasses = u"classes"_s;

// Past this many rows written, reading the store again costs less than applying them one by one.
constexpr qsizetype ecrituresMax = 512;

} // namespace

// An unreadable name is kept as a text instead of being thrown, so one bad class does not stop the
// whole reading. The error comes back in ligne(), for the students shown in that class.
ElevesLocaux::ClasseLue ElevesLocaux::lireClasse(const QJsonObject &classe)
{
    ClasseLue lue { classe.value("id"_L1).toString(), std::nullopt, std::nullopt };
    try {
        lue.nom = JsonReader::optionalString(classe, u"nom"_s);
    } catch (const JsonReadError &e) {
        lue.erreurNom = e.message();
    }
    return lue;
}

// Works in two stages. What the filters and the search need is read leniently first, then the
// displayed item is read strictly. A record that fails the second stage can therefore still be
// matched by page(), which reports its error.
template<typename F>
ElevesLocaux::Ligne ElevesLocaux::ligne(
    const QJsonObject &eleve, qint64 rang, const QJsonObject *inscription, bool courante, F &&plier) const
{
    Ligne l;
    l.rang = rang;
    l.inscriptionCourante = courante;
    if (const QJsonValue id = eleve.value("id"_L1); id.isString())
        l.eleveId = id.toString();
    if (inscription) {
        const QJsonValue classe = inscription->value("classe_id"_L1);
        if (classe.isString()) {
            const auto it = m_classes.constFind(classe.toString());
            // Taking the id held in m_classes lets the rows of one class share a single string
            // buffer. An unknown class keeps the enrolment's own text, so filtering by it still
            // works.
            l.classeFiltre = it != m_classes.constEnd() ? it->id : classe.toString();
        }
    }

    const QString nom = plier(eleve.value("nom"_L1).toString());
    const QString prenom = plier(eleve.value("prenom"_L1).toString());
    // Two texts cover both ways of typing a name: "dupont jean" is found in the first, "jean
    // dupont" in the second. Only the first carries the matricule.
    l.recherche = nom + u' ' + prenom + u' ' + plierPourRecherche(eleve.value("matricule"_L1).toString());
    l.rechercheInverse = prenom + u' ' + nom;

    // The item is assigned at the very end, so a read that throws leaves a default item beside the
    // error, never a half-filled one.
    try {
        EleveListItem::Champs c;
        c.id = JsonReader::requireString(eleve, u"id"_s);
        c.matricule = JsonReader::optionalString(eleve, u"matricule"_s);
        c.nom = JsonReader::requireString(eleve, u"nom"_s);
        c.prenom = JsonReader::requireString(eleve, u"prenom"_s);
        c.parentNom = JsonReader::requireString(eleve, u"parent_nom"_s);
        c.parentTelephone = JsonReader::requireString(eleve, u"parent_telephone"_s);
        if (inscription) {
            c.classeId = JsonReader::optionalString(*inscription, u"classe_id"_s);
            c.inscriptionId = JsonReader::optionalString(*inscription, u"id"_s);
        }
        if (c.classeId) {
            c.classeId = l.classeFiltre;
            // A class absent from m_classes leaves the name unset without an error; a class whose
            // name could not be read makes this row fail.
            if (const auto it = m_classes.constFind(*c.classeId); it != m_classes.constEnd()) {
                if (it->erreurNom)
                    throw JsonReadError(*it->erreurNom);
                c.classeNom = it->nom;
            }
        }
        if (inscription) {
            // The list shows no instalment state: the date does not matter here.
            const situation_compte::Situation sc
                = situation_compte::situation(m_situations.entrees(*inscription), QDate());
            c.totalDu = sc.totalDu;
            c.totalPaye = sc.totalPaye;
            c.resteAPayer = sc.resteAPayer;
            c.tropPercu = sc.tropPercu;
            c.fraisInscriptionPayes = sc.fraisInscriptionPayes;
        }
        l.item = EleveListItem(std::move(c));
    } catch (const JsonReadError &e) {
        l.erreur = e.message();
    }
    // Computed after the try on purpose: a row that failed is keyed on the default item, not on
    // the names in its record.
    l.cle = CleAlpha::de(l.item);
    return l;
}

std::shared_ptr<ElevesLocaux> ElevesLocaux::lire(LocalDb &db)
{
    auto resultat = std::make_shared<ElevesLocaux>();
    resultat->m_db = &db;
    // Taken before reading: a write during the reads (there is none on this thread) would show as a
    // newer generation.
    resultat->m_generation = db.generation();

    const QList<LigneStockee> eleves = db.listLignes(tableEleves);
    const QList<QJsonObject> inscriptions = db.listPayloads(tableInscriptions);
    const QList<QJsonObject> classes = db.listPayloads(tableClasses);

    // Each table is indexed once, so the list costs one pass over each rather than a scan of the
    // enrolments, instalments and payments per student.
    struct InscriptionsEleve {
        qsizetype premiere = -1; // first enrolment, whatever its status
        qsizetype courante = -1; // first "INSCRIT" one
    };
    QHash<QString, InscriptionsEleve> parEleve;
    parEleve.reserve(inscriptions.size());
    resultat->m_eleveDeInscription.reserve(inscriptions.size());
    // One pass notes both candidates of each student. With enrolments at positions 4 (another
    // status), 7 and 9 (both "INSCRIT"), premiere is 4 and courante is 7, so the list shows 7. An
    // enrolment without a text "eleve_id" belongs to nobody and is skipped.
    for (qsizetype i = 0; i < inscriptions.size(); ++i) {
        const QJsonObject &ins = inscriptions.at(i);
        const QJsonValue eleveId = ins.value("eleve_id"_L1);
        if (!eleveId.isString())
            continue;
        resultat->m_eleveDeInscription.insert(ins.value("id"_L1).toString(), eleveId.toString());
        InscriptionsEleve &e = parEleve[eleveId.toString()];
        if (e.premiere < 0)
            e.premiere = i;
        if (e.courante < 0 && ins.value("statut"_L1).toString() == Inscription::statutInscrit)
            e.courante = i;
    }

    resultat->m_classes.reserve(classes.size());
    for (const QJsonObject &classe : classes) {
        if (classe.value("id"_L1).isString())
            resultat->m_classes.insert(classe.value("id"_L1).toString(), lireClasse(classe));
    }

    // Must be filled, like m_classes above, before the first call to ligne(), which reads both.
    resultat->m_situations = SituationsLocales::lireTout(db);

    // Family and first names repeat across a school: each distinct one is folded once.
    QHash<QString, QString> plis;
    const auto plier = [&plis](const QString &texte) {
        if (const auto it = plis.constFind(texte); it != plis.constEnd())
            return *it;
        return *plis.insert(texte, plierPourRecherche(texte));
    };

    QList<Ligne> lignes;
    lignes.reserve(eleves.size());
    for (const LigneStockee &stockee : eleves) {
        // A student without enrolments gets the default index, -1 twice. The row is then built
        // from a null enrolment, with no class and no computed sums.
        const InscriptionsEleve index = parEleve.value(stockee.payload.value("id"_L1).toString());
        const bool courante = index.courante >= 0;
        const qsizetype i = courante ? index.courante : index.premiere;
        lignes.append(resultat->ligne(
            stockee.payload, stockee.rowid, i >= 0 ? &inscriptions.at(i) : nullptr, courante, plier));
    }

    // Positions are sorted rather than the rows themselves, which are large.
    std::vector<qsizetype> ordre(size_t(lignes.size()));
    std::iota(ordre.begin(), ordre.end(), 0);
    // Stability matters: students with equal keys keep their stored order, which recalculer()
    // reproduces by comparing rang.
    std::stable_sort(ordre.begin(), ordre.end(),
        [&lignes](qsizetype a, qsizetype b) { return lignes[a].cle.comparer(lignes[b].cle) < 0; });
    resultat->m_lignes.reserve(lignes.size());
    // Each position occurs once in ordre, so no row is moved from twice.
    for (const qsizetype i : ordre)
        resultat->m_lignes.append(std::move(lignes[i]));
    return resultat;
}

// Changes the kept maps as it goes, so a false or an exception can leave them partly updated. The
// generation moves only at the end, and the caller has to drop the object in both cases.
bool ElevesLocaux::actualiser(LocalDb &db)
{
    if (&db != m_db || m_situations.aDesErreurs())
        return false;
    // Taken first: what another connection commits from now on moves it again, and is read then.
    const quint64 generation = db.generation();
    const std::optional<QList<LigneEcrite>> ecrites = db.lignesEcritesDepuis(m_generation);
    if (!ecrites || ecrites->size() > ecrituresMax)
        return false;

    QSet<QString> eleves;
    QSet<QString> inscriptions;
    for (const LigneEcrite &e : *ecrites) {
        // A written row that can no longer be read by its rowid has been deleted. Its old content
        // is unknown here, and so are the students it touched.
        const std::optional<QJsonObject> row = db.getPayloadParRowid(e.table, e.rowid);
        if (!row)
            return false;
        if (e.table == tableEleves) {
            const QJsonValue id = row->value("id"_L1);
            if (!id.isString())
                return false;
            eleves.insert(id.toString());
        } else if (e.table == tableInscriptions) {
            const QString id = row->value("id"_L1).toString();
            // An enrolment moved from one student to another changes two rows: the former owner,
            // known from the map, and the new one. Both are added before the map forgets the
            // former.
            if (const auto it = m_eleveDeInscription.constFind(id); it != m_eleveDeInscription.constEnd())
                eleves.insert(*it);
            const QJsonValue eleve = row->value("eleve_id"_L1);
            if (eleve.isString()) {
                m_eleveDeInscription.insert(id, eleve.toString());
                eleves.insert(eleve.toString());
            } else {
                m_eleveDeInscription.remove(id);
            }
        } else if (e.table == u"paiements"_s) {
            if (!m_situations.remplacerPaiement(*row, inscriptions))
                return false;
        } else if (e.table == u"imputations"_s) {
            if (!m_situations.remplacerImputation(*row, inscriptions))
                return false;
        } else if (e.table == u"souscriptions_frais"_s) {
            m_situations.remplacerSouscription(*row, inscriptions);
        } else if (e.table == tableClasses) {
            // Only a class's name reaches the rows: unchanged, nothing to do; otherwise every row of
            // that class would change.
            const auto it = m_classes.constFind(row->value("id"_L1).toString());
            // A class not seen before also ends here: rows that already name its id would have to
            // gain its name.
            if (!row->value("id"_L1).isString() || it == m_classes.constEnd() || !(*it == lireClasse(*row)))
                return false;
        } else if (e.table != u"annees"_s) {
            // Billing lines and instalments are every enrolment's.
            return false;
        }
    }
    // Enrolments are turned into students only after the loop, when the map reflects every
    // enrolment written. A payment listed before its enrolment's own row would otherwise be looked
    // up too early.
    for (const QString &inscription : std::as_const(inscriptions)) {
        if (const auto it = m_eleveDeInscription.constFind(inscription);
            it != m_eleveDeInscription.constEnd())
            eleves.insert(*it);
    }
    for (const QString &eleve : std::as_const(eleves))
        recalculer(db, eleve);
    // The number taken at the start is stored, not the current one. A commit that arrived
    // meanwhile may be applied twice, but is not missed.
    m_generation = generation;
    ++m_misesAJour;
    return true;
}

// Relies on m_classes and m_situations being up to date already, since the row is rebuilt from
// them. The enrolment is chosen as in lire(): the first "INSCRIT", else the first.
void ElevesLocaux::recalculer(LocalDb &db, const QString &eleveId)
{
    // Searches by id from end to end, because the old name, and so the old place, is not known.
    const auto retirer = [this, &eleveId] {
        const auto ancienne = std::find_if(
            m_lignes.cbegin(), m_lignes.cend(), [&eleveId](const Ligne &l) { return l.eleveId == eleveId; });
        if (ancienne != m_lignes.cend())
            m_lignes.erase(ancienne);
    };
    const QList<LigneStockee> eleve = db.listLignes(tableEleves, u"id = ?"_s, { eleveId });
    if (eleve.isEmpty()) {
        retirer();
        return;
    }
    // In stored order, as a whole reading meets them.
    const QList<LigneStockee> inscriptions = db.listLignes(tableInscriptions, u"eleve_id = ?"_s, { eleveId });
    const LigneStockee *premiere = inscriptions.isEmpty() ? nullptr : &inscriptions.constFirst();
    const auto courante = std::find_if(inscriptions.cbegin(), inscriptions.cend(), [](const LigneStockee &i) {
        return i.payload.value("statut"_L1).toString() == Inscription::statutInscrit;
    });
    const bool estCourante = courante != inscriptions.cend();
    const LigneStockee *montree = estCourante ? &*courante : premiere;
    Ligne l
        = ligne(eleve.constFirst().payload, eleve.constFirst().rowid, montree ? &montree->payload : nullptr,
            estCourante, [](const QString &texte) { return plierPourRecherche(texte); });
    // After the rows that come before it or tie with it and were stored earlier, as the stable sort
    // of a whole reading places it.
    const auto avant = [&l](const Ligne &autre) {
        const int c = autre.cle.comparer(l.cle);
        return c < 0 || (c == 0 && autre.rang < l.rang);
    };
    // Most writes (a payment) leave the name alone: the row is replaced where it stands.
    const qsizetype place
        = std::partition_point(m_lignes.cbegin(), m_lignes.cend(), avant) - m_lignes.cbegin();
    // With rows A, B, C, rewriting B under the same name gives place 1, still B's own, and it is
    // replaced there. Renamed D, it gives place 3, past the end, and has to move.
    if (place < m_lignes.size() && m_lignes.at(place).eleveId == eleveId) {
        m_lignes[place] = std::move(l);
        return;
    }
    retirer();
    // The place is searched again because the removal may have shifted it: in the example above, D
    // now goes to 2, not 3.
    m_lignes.insert(std::partition_point(m_lignes.cbegin(), m_lignes.cend(), avant), std::move(l));
}

EleveListResult ElevesLocaux::page(const std::optional<QString> &classeId, int page, int pageSize,
    const QString &repertoire, const std::optional<QString> &search) const
{
    // The search is folded like the rows' texts, otherwise the two could not match. A missing or
    // blank search becomes empty and filters nothing.
    const QString recherche = search ? plierPourRecherche(search->trimmed()) : QString();
    // Any other value of repertoire leaves both flags false, and students are kept with or without
    // a current enrolment.
    const bool actifs = repertoire == ElevesRepository::repertoireActifs;
    const bool anciens = repertoire == ElevesRepository::repertoireAnciens;

    const qsizetype taillePage = std::max(pageSize, 0);
    // Page 3 of 20 skips 40 matches and keeps those numbered 40 to 59, counted from 0. A page
    // below 1 is read as the first, and a negative size gives no items but still a total.
    const qsizetype saut = taillePage * std::max(page - 1, 0);
    QList<EleveListItem> items;
    qsizetype total = 0;
    const Ligne *premiereErreur = nullptr;
    for (const Ligne &l : m_lignes) {
        if ((actifs && !l.inscriptionCourante) || (anciens && l.inscriptionCourante))
            continue;
        // The null test is separate because QString treats null and "" as equal: an empty filter
        // would otherwise keep students who have no class.
        if (classeId && (l.classeFiltre.isNull() || l.classeFiltre != *classeId))
            continue;
        if (!recherche.isEmpty() && !l.recherche.contains(recherche)
            && !l.rechercheInverse.contains(recherche))
            continue;
        // The rows run alphabetically, so the lowest rang is known only once they have all been
        // seen. A failing row counts even when it lies outside the requested page.
        if (l.erreur && (!premiereErreur || l.rang < premiereErreur->rang))
            premiereErreur = &l;
        if (total >= saut && total < saut + taillePage)
            items.append(l.item);
        ++total;
    }
    if (premiereErreur)
        throw JsonReadError(*premiereErreur->erreur);
    return EleveListResult(std::move(items), int(total), page, pageSize);
}
