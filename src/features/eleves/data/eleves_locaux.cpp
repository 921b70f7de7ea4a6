#include "features/eleves/data/eleves_locaux.h"

#include "common/texte_recherche.h"
#include "core/network/json_reader.h"
#include "core/offline/local_db.h"
#include "features/eleves/data/cle_alpha.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/eleves/data/situations_locales.h"
#include "features/eleves/domain/eleve_detail.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString tableEleves = u"eleves"_s;
const QString tableInscriptions = u"inscriptions"_s;
const QString tableClasses = u"classes"_s;

} // namespace

std::shared_ptr<const ElevesLocaux> ElevesLocaux::lire(LocalDb &db)
{
    auto resultat = std::make_shared<ElevesLocaux>();
    // Taken before reading: a write during the reads (there is none on this thread) would show as a
    // newer generation.
    resultat->m_generation = db.generation();

    const QList<QJsonObject> eleves = db.listPayloads(tableEleves);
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
    for (qsizetype i = 0; i < inscriptions.size(); ++i) {
        const QJsonObject &ins = inscriptions.at(i);
        const QJsonValue eleveId = ins.value("eleve_id"_L1);
        if (!eleveId.isString())
            continue;
        InscriptionsEleve &e = parEleve[eleveId.toString()];
        if (e.premiere < 0)
            e.premiere = i;
        if (e.courante < 0 && ins.value("statut"_L1).toString() == Inscription::statutInscrit)
            e.courante = i;
    }

    // Class ids and names are read once per class and shared by its students' rows.
    struct ClasseLue {
        QString id;
        std::optional<QString> nom;
        std::optional<QString> erreurNom;
    };
    QHash<QString, ClasseLue> classeParId;
    classeParId.reserve(classes.size());
    for (const QJsonObject &classe : classes) {
        const QJsonValue id = classe.value("id"_L1);
        if (!id.isString())
            continue;
        ClasseLue lue { id.toString(), std::nullopt, std::nullopt };
        try {
            lue.nom = JsonReader::optionalString(classe, u"nom"_s);
        } catch (const JsonReadError &e) {
            lue.erreurNom = e.message();
        }
        classeParId.insert(lue.id, lue);
    }

    const SituationsLocales situations = SituationsLocales::lireTout(db);

    // Family and first names repeat across a school: each distinct one is folded once.
    QHash<QString, QString> plis;
    const auto plier = [&plis](const QString &texte) {
        if (const auto it = plis.constFind(texte); it != plis.constEnd())
            return *it;
        return *plis.insert(texte, plierPourRecherche(texte));
    };

    QList<Ligne> lignes;
    std::vector<CleAlpha> cles;
    lignes.reserve(eleves.size());
    cles.reserve(size_t(eleves.size()));
    for (qsizetype rang = 0; rang < eleves.size(); ++rang) {
        const QJsonObject &eleve = eleves.at(rang);
        const InscriptionsEleve index = parEleve.value(eleve.value("id"_L1).toString());
        Ligne l;
        l.rang = rang;
        l.inscriptionCourante = index.courante >= 0;
        const qsizetype i = l.inscriptionCourante ? index.courante : index.premiere;
        const QJsonObject *inscription = i >= 0 ? &inscriptions.at(i) : nullptr;
        if (inscription) {
            const QJsonValue classe = inscription->value("classe_id"_L1);
            if (classe.isString()) {
                const auto it = classeParId.constFind(classe.toString());
                l.classeFiltre = it != classeParId.constEnd() ? it->id : classe.toString();
            }
        }

        const QString nom = plier(eleve.value("nom"_L1).toString());
        const QString prenom = plier(eleve.value("prenom"_L1).toString());
        l.recherche = nom + u' ' + prenom + u' ' + plierPourRecherche(eleve.value("matricule"_L1).toString());
        l.rechercheInverse = prenom + u' ' + nom;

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
                if (const auto it = classeParId.constFind(*c.classeId); it != classeParId.constEnd()) {
                    if (it->erreurNom)
                        throw JsonReadError(*it->erreurNom);
                    c.classeNom = it->nom;
                }
            }
            if (inscription) {
                // The list shows no instalment state: the date does not matter here.
                const situation_compte::Situation sc
                    = situation_compte::situation(situations.entrees(*inscription), QDate());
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
        cles.push_back(CleAlpha::de(l.item));
        lignes.append(std::move(l));
    }

    // Positions are sorted rather than the rows themselves, which are large.
    std::vector<qsizetype> ordre(size_t(lignes.size()));
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(),
        [&cles](qsizetype a, qsizetype b) { return cles[size_t(a)].comparer(cles[size_t(b)]) < 0; });
    resultat->m_lignes.reserve(lignes.size());
    for (const qsizetype i : ordre)
        resultat->m_lignes.append(std::move(lignes[i]));
    return resultat;
}

EleveListResult ElevesLocaux::page(const std::optional<QString> &classeId, int page, int pageSize,
    const QString &repertoire, const std::optional<QString> &search) const
{
    const QString recherche = search ? plierPourRecherche(search->trimmed()) : QString();
    const bool actifs = repertoire == ElevesRepository::repertoireActifs;
    const bool anciens = repertoire == ElevesRepository::repertoireAnciens;

    const qsizetype taillePage = std::max(pageSize, 0);
    const qsizetype saut = taillePage * std::max(page - 1, 0);
    QList<EleveListItem> items;
    qsizetype total = 0;
    const Ligne *premiereErreur = nullptr;
    for (const Ligne &l : m_lignes) {
        if ((actifs && !l.inscriptionCourante) || (anciens && l.inscriptionCourante))
            continue;
        if (classeId && (l.classeFiltre.isNull() || l.classeFiltre != *classeId))
            continue;
        if (!recherche.isEmpty() && !l.recherche.contains(recherche)
            && !l.rechercheInverse.contains(recherche))
            continue;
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
