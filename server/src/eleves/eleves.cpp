/*
 * Serves the student routes: the paged list, the detail, creation, partial update, deletion and
 * leaving the year. Each handler asks for its right first, and those with an {id} then check with
 * exigerEleve that the student belongs to the caller's establishment. The list has two paths, one
 * over the kept keys and one in memory, chosen by whether the keys are up to date. Inserts and
 * updates take their seq and time from tamponner, deletions are recorded with
 * enregistrerSuppression, and each write ends in journaliser. The shared SELECT texts and the JSON
 * functions that read them go by column position, so they must change together.
 */
#include "eleves/eleves.h"

#include "classes/classes.h"
#include "http/router.h"
#include "paiements/situation.h"
#include "store/changes.h"
#include "store/tenues.h"
#include "recherche/recherche.h"

#include "common/texte_recherche.h"
#include "store/colonnes.h"

#include <QHash>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

const QString messageIdentifiantInvalide = u"Identifiant d’élève invalide : un UUID est attendu."_s;

// A client-chosen id: a UUID in its usual 36-character form.
bool identifiantValide(const QString &id)
{
    // QUuid::fromString also reads the form in braces, 38 characters long, so the length test is
    // what keeps it out. The null UUID, with nothing but zeros, is refused as well.
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

// Values accepted for mode_acces in a creation. The text is stored as received; creerEleve writes
// NORMAL when the field is absent.
const QStringList kModesAcces { u"NORMAL"_s, u"TRANSFERT"_s, u"REDOUBLANT"_s, u"AFFECTE"_s,
    u"NON_AFFECTE"_s };

// Keeps the digits alone, so that numbers typed differently compare equal: "01 02-03" and "010203"
// both give "010203". A leading "+" is dropped, but a country code stays and makes the number
// differ.
QString chiffres(const QString &telephone)
{
    QString out;
    for (QChar c : telephone) {
        if (c.isDigit())
            out += c;
    }
    return out;
}

// Leaves sexe empty when the field is absent or its value is refused. The error is noted in the
// reader, so the caller must still call r.verifier() before it writes anything.
void lireSexe(BodyReader &r, std::optional<QString> &sexe)
{
    sexe = r.texteOptionnel(u"sexe"_s, u"Le sexe"_s, 1);
    if (sexe && *sexe != u"M"_s && *sexe != u"F"_s) {
        r.erreur(u"sexe"_s, u"Le sexe doit être « M » ou « F »."_s);
        sexe.reset();
    }
}

// Telephone: digits with the usual separators, at least 6 digits.
void verifierTelephone(BodyReader &r, const QString &telephone)
{
    // An empty number passes here: whether one is required is settled elsewhere, by
    // lireNouvelEleve for a creation and by the required text in modifierEleve.
    if (telephone.isEmpty())
        return;
    // The "+" is accepted at the start and nowhere else. The pattern alone would let "12-34-5"
    // through; the digit count, 5 here, is what refuses it.
    static const QRegularExpression re(u"^\\+?[0-9 .()\\-/]+$"_s);
    if (!re.match(telephone).hasMatch() || chiffres(telephone).size() < 6)
        r.erreur(u"parent_telephone"_s, u"Le numéro de téléphone du parent est invalide."_s);
}

// The client's offline list folds the same way.
QString pourRecherche(const QString &texte)
{
    return plierPourRecherche(texte);
}

// One row of the list, filled by either listing path. An empty inscriptionId means the student has
// no enrolment to show, and actif then stays false. nomMin and prenomMin serve the sort in memory;
// listerParCles leaves them empty because the database does the sorting.
struct ItemListe {
    QString id, matricule, nom, prenom, parentNom, parentTelephone;
    QString inscriptionId, classeId;
    bool actif = false;
    QString nomMin, prenomMin;
};

// An empty field means no filter. repertoire knows "actifs" and "anciens"; another value filters
// nothing and gives both.
struct FiltreListe {
    QString repertoire, classeId, recherche; // recherche: folded
};

// The students of a page computed in memory, each read and compared here: for when the kept keys
// are not up to date (students written behind the server's back).
QList<ItemListe> listerEnMemoire(RequestContext &ctx, const FiltreListe &f, qsizetype debut, qsizetype taille,
    qint64 &total)
{
    const QString etab = ctx.etablissementId();
    const QString annee = ctx.caller.anneeId;
    // Enrolment shown per student: the current one, else the most recent.
    QHash<QString, std::pair<QString, QString>> affichee; // eleve -> (inscription, classe)
    // eleve -> whether the enrolment kept in affichee is the current one. A student missing from
    // it reads as false.
    QHash<QString, bool> actifs;
    {
        // Rows come oldest first, so each later row of a student replaces the one before and the
        // most recent is left at the end.
        Statement st
            = ctx.db.prepare(u"SELECT i.id, i.eleve_id, i.classe_id, i.statut = 'INSCRIT' AND i.annee_id = ? "
                             "FROM inscriptions i JOIN annees a ON a.id = i.annee_id "
                             "WHERE i.etablissement_id = ? "
                             "ORDER BY a.date_debut ASC, i.created_at ASC, i.rowid ASC"_s);
        // Bound in the order of the question marks in the text: the year stands in the SELECT
        // list, ahead of the establishment in the WHERE.
        st.bindAll({ annee, etab });
        while (st.step()) {
            const QString eleve = st.columnText(1);
            const bool courante = st.columnBool(3);
            // Once the current enrolment is found it is kept, even if a later year follows.
            // Without this test, a student enrolled in the caller's year and already in the next
            // one would be shown with the next one's class and count as a former student.
            if (actifs.value(eleve))
                continue;
            affichee.insert(eleve, { st.columnText(0), st.columnText(2) });
            actifs.insert(eleve, courante);
        }
    }
    QList<ItemListe> items;
    Statement st
        = ctx.db.prepare(u"SELECT id, matricule, nom, prenom, parent_nom, parent_telephone FROM eleves "
                         "WHERE etablissement_id = ?"_s);
    st.bind(1, etab);
    while (st.step()) {
        ItemListe it { st.columnText(0), st.columnText(1), st.columnText(2), st.columnText(3),
            st.columnText(4), st.columnText(5) };
        const auto aff = affichee.value(it.id);
        it.inscriptionId = aff.first;
        it.classeId = aff.second;
        it.actif = actifs.value(it.id);
        if (f.repertoire == u"actifs"_s && !it.actif)
            continue;
        if (f.repertoire == u"anciens"_s && it.actif)
            continue;
        // The class compared is that of the enrolment shown, not of an older one: a student who
        // has moved from one class to another is found under the latter.
        if (!f.classeId.isEmpty() && it.classeId != f.classeId)
            continue;
        it.nomMin = it.nom.toLower();
        it.prenomMin = it.prenom.toLower();
        if (!f.recherche.isEmpty()) {
            const QString nom = pourRecherche(it.nom);
            const QString prenom = pourRecherche(it.prenom);
            // Two orders are tried so that a name can be typed either way: for the name "Diop" and
            // first name "Awa", "diop awa" is found in a and "awa diop" in b. The student number
            // follows the names in a, so a part of it matches too.
            const QString a = nom + u' ' + prenom + u' ' + pourRecherche(it.matricule);
            const QString b = prenom + u' ' + nom;
            if (!a.contains(f.recherche) && !b.contains(f.recherche))
                continue;
        }
        items.append(it);
    }
    // The id comes last to break ties, so the order is total and a student doesn't move between
    // two pages from one request to the next. It must stay the order of the ORDER BY in
    // listerParCles.
    std::sort(items.begin(), items.end(), [](const ItemListe &x, const ItemListe &y) {
        if (x.nomMin != y.nomMin)
            return x.nomMin < y.nomMin;
        if (x.prenomMin != y.prenomMin)
            return x.prenomMin < y.prenomMin;
        if (x.matricule != y.matricule)
            return x.matricule < y.matricule;
        return x.id < y.id;
    });
    // Counted after the filters and before the cut, so the client can work out the number of
    // pages.
    total = items.size();
    // A start past the end is brought back to the size, which gives an empty page rather than an
    // error.
    return items.mid(std::min(debut, items.size()), taille);
}

// The same page filtered, sorted and cut by the database over the kept keys (`eleves_cles`), in the
// same order (the names lowered as QString::toLower does, then the student number and the id).
QList<ItemListe> listerParCles(RequestContext &ctx, const FiltreListe &f, qsizetype debut, qsizetype taille,
    qint64 &total)
{
    const QString etab = ctx.etablissementId();
    const QString annee = ctx.caller.anneeId;
    // Fixed texts chosen by which filters are given; every value is bound.
    QString filtres = u"k.etablissement_id = :etab"_s;
    // True when the student has a current enrolment in the caller's year. "anciens" is its plain
    // negation, so it also takes in students with no enrolment at all.
    const QString courante = u"EXISTS (SELECT 1 FROM inscriptions ic WHERE ic.eleve_id = k.eleve_id "
                             "AND ic.annee_id = :annee AND ic.statut = 'INSCRIT' AND ic.etablissement_id = :etab)"_s;
    // Must hold exactly when :annee appears in the text built below; lier relies on it to know
    // whether to bind the year.
    const bool parAnnee = f.repertoire == u"actifs"_s || f.repertoire == u"anciens"_s || !f.classeId.isEmpty();
    if (f.repertoire == u"actifs"_s)
        filtres += u" AND "_s + courante;
    else if (f.repertoire == u"anciens"_s)
        filtres += u" AND NOT "_s + courante;
    // The IN narrows the search to students who have been in the class; the subquery then keeps
    // those whose enrolment shown is in it. A student of the class last year who is now in another
    // passes the first test and fails the second. The ORDER BY is the one used below to read the
    // enrolment shown, and the two must stay alike, or a student could be listed under a class
    // other than the one displayed.
    if (!f.classeId.isEmpty())
        filtres += u" AND k.eleve_id IN (SELECT eleve_id FROM inscriptions WHERE classe_id = :classe) "
                   "AND (SELECT i.classe_id FROM inscriptions i JOIN annees a ON a.id = i.annee_id "
                   "WHERE i.eleve_id = k.eleve_id AND i.etablissement_id = :etab "
                   "ORDER BY (i.statut = 'INSCRIT' AND i.annee_id = :annee) DESC, a.date_debut DESC, "
                   "i.created_at DESC, i.rowid DESC LIMIT 1) = :classe"_s;
    // A search typed with % or _ must match these characters themselves: echapperLike works with
    // the ESCAPE given here, so the two must agree on the backslash.
    if (!f.recherche.isEmpty())
        filtres += u" AND (k.liste_nom_prenom LIKE :motif ESCAPE '\\' OR k.liste_prenom_nom LIKE :motif ESCAPE '\\')"_s;
    // Binds the values for the count and for the page, which share the same filters. Its
    // conditions mirror those that put each name in the text; a new filter needs its place in
    // both.
    const auto lier = [&](Statement &st) {
        st.bind(":etab", etab);
        if (parAnnee)
            st.bind(":annee", annee);
        if (!f.classeId.isEmpty())
            st.bind(":classe", f.classeId);
        if (!f.recherche.isEmpty())
            st.bind(":motif", QString(u'%' + echapperLike(f.recherche) + u'%'));
    };
    {
        Statement st = ctx.db.prepareCached(u"SELECT count(*) FROM eleves_cles k WHERE "_s + filtres);
        lier(st);
        total = st.step() ? st.columnInt64(0) : 0;
    }
    // The ids are gathered first and the details read afterwards in the same order, so the page
    // keeps the sort made by the database. The joins on enrolments are then done for the students
    // of the page and not for the whole establishment.
    QStringList ids;
    {
        Statement st = ctx.db.prepareCached(u"SELECT k.eleve_id FROM eleves_cles k WHERE "_s + filtres
            + u" ORDER BY k.nom_tri, k.prenom_tri, k.matricule, k.eleve_id LIMIT :taille OFFSET :debut"_s);
        lier(st);
        st.bind(":taille", qint64(taille));
        st.bind(":debut", qint64(debut));
        while (st.step())
            ids << st.columnText(0);
    }
    QList<ItemListe> items;
    for (const QString &id : std::as_const(ids)) {
        Statement st = ctx.db.prepareCached(
            u"SELECT id, matricule, nom, prenom, parent_nom, parent_telephone FROM eleves WHERE id = ?"_s);
        st.bind(1, id);
        // A key with no student behind it is passed over.
        if (!st.step())
            continue;
        ItemListe it { st.columnText(0), st.columnText(1), st.columnText(2), st.columnText(3), st.columnText(4),
            st.columnText(5) };
        // Current enrolment first, since the comparison gives 1 or 0 and is sorted downwards, then
        // the latest year, then the latest created. With no row, the item keeps its empty ids and
        // actif = false.
        Statement aff = ctx.db.prepareCached(
            u"SELECT i.id, i.classe_id, i.statut = 'INSCRIT' AND i.annee_id = ?2 FROM inscriptions i "
            "JOIN annees a ON a.id = i.annee_id WHERE i.eleve_id = ?1 AND i.etablissement_id = ?3 "
            "ORDER BY (i.statut = 'INSCRIT' AND i.annee_id = ?2) DESC, a.date_debut DESC, i.created_at DESC, "
            "i.rowid DESC LIMIT 1"_s);
        aff.bindAll({ id, annee, etab });
        if (aff.step()) {
            it.inscriptionId = aff.columnText(0);
            it.classeId = aff.columnText(1);
            it.actif = aff.columnBool(2);
        }
        items.append(it);
    }
    return items;
}

// An enrolment's figures on the list: its kept balance when there is one and it is up to date.
void ajouterSolde(RequestContext &ctx, QJsonObject &o, const QString &inscriptionId, bool soldesTenus)
{
    const QDate today = ctx.services.aujourdhui();
    if (soldesTenus) {
        // Lateness is worked out at reading, because it changes with the day while the kept
        // balance does not. The comparison is strict: an instalment of 10000 with 4000 paid, due
        // on the 10th, is late from the 11th. ISO dates compare as text in the order of the
        // calendar.
        Statement st = ctx.db.prepareCached(
            u"SELECT total_du, total_paye, reste_a_payer, trop_percu, frais_inscription_payes, "
            "EXISTS (SELECT 1 FROM soldes_echeances se WHERE se.inscription_id = s.inscription_id "
            "AND se.paye < se.montant AND se.date_limite < ?2) FROM soldes_inscriptions s "
            "WHERE s.inscription_id = ?1"_s);
        st.bindAll({ inscriptionId, today.toString(Qt::ISODate) });
        if (st.step()) {
            o.insert(u"total_du"_s, st.columnInt64(0));
            o.insert(u"total_paye"_s, st.columnInt64(1));
            o.insert(u"reste_a_payer"_s, st.columnInt64(2));
            o.insert(u"trop_percu"_s, st.columnInt64(3));
            o.insert(u"frais_inscription_payes"_s, st.columnBool(4));
            o.insert(u"en_retard"_s, st.columnBool(5));
            return;
        }
    }
    // Reached when the kept balances are out of date or when this enrolment has none. The keys are
    // the same as above, so the client can't tell which way the figures came.
    const Situation s = situationInscription(ctx.db, inscriptionId, today);
    o.insert(u"total_du"_s, s.totalDu);
    o.insert(u"total_paye"_s, s.totalPaye);
    o.insert(u"reste_a_payer"_s, s.resteAPayer);
    o.insert(u"trop_percu"_s, s.tropPercu);
    o.insert(u"frais_inscription_payes"_s, s.fraisInscriptionPayes);
    o.insert(u"en_retard"_s, s.enRetard);
}

// Checks the paging parameters, picks the path for the page, then adds to each student its class
// name and figures. Those additions run for the students of the page, at most 100, and not for the
// total.
Response lister(RequestContext &ctx)
{
    ctx.exiger(droits::Action::lireEleves);
    const Request &req = ctx.req;
    bool ok = true;
    int page = 1;
    int pageSize = 20;
    if (req.hasQuery(u"page"_s)) {
        page = req.queryValue(u"page"_s).toInt(&ok);
        if (!ok || page < 1)
            throw ApiException::badRequest(u"Le numéro de page doit être un entier supérieur ou égal à 1."_s);
    }
    if (req.hasQuery(u"page_size"_s)) {
        pageSize = req.queryValue(u"page_size"_s).toInt(&ok);
        if (!ok || pageSize < 1 || pageSize > 100)
            throw ApiException::badRequest(u"La taille de page doit être comprise entre 1 et 100."_s);
    }
    // The search is trimmed, then folded as the names are, since both paths compare it with folded
    // text.
    const FiltreListe filtre { req.queryValue(u"repertoire"_s), req.queryValue(u"classe_id"_s),
        pourRecherche(req.queryValue(u"search"_s).trimmed()) };
    // Pages count from 1: page 3 of 20 starts at row 40. The widening to qsizetype comes before
    // the product, which could overflow an int for a very large page number.
    const qsizetype debut = qsizetype(page - 1) * pageSize;
    qint64 total = 0;
    // The keys are checked on each request. Both paths set total, the number of students passing
    // the filters whatever the page.
    const QList<ItemListe> items = clesElevesAJour(ctx.db)
        ? listerParCles(ctx, filtre, debut, pageSize, total)
        : listerEnMemoire(ctx, filtre, debut, pageSize, total);
    const bool soldesTenus = soldesAJour(ctx.db);

    QJsonArray out;
    for (const ItemListe &it : items) {
        QJsonObject o { { u"id"_s, it.id }, { u"matricule"_s, it.matricule }, { u"nom"_s, it.nom },
            { u"prenom"_s, it.prenom }, { u"parent_nom"_s, it.parentNom },
            { u"parent_telephone"_s, it.parentTelephone }, { u"actif"_s, it.actif } };
        if (it.inscriptionId.isEmpty()) {
            // The keys are sent as null rather than left out, so a client reads the same fields
            // with or without an enrolment.
            for (const auto &k : { u"classe_id"_s, u"classe_nom"_s, u"inscription_id"_s })
                o.insert(k, QJsonValue::Null);
            o.insert(u"total_du"_s, 0);
            o.insert(u"total_paye"_s, 0);
            o.insert(u"reste_a_payer"_s, 0);
            o.insert(u"trop_percu"_s, 0);
            o.insert(u"frais_inscription_payes"_s, false);
        } else {
            o.insert(u"classe_id"_s, it.classeId);
            Statement classe
                = ctx.db.prepareCached(u"SELECT nom FROM classes WHERE id = ? AND etablissement_id = ?"_s);
            classe.bindAll({ it.classeId, ctx.etablissementId() });
            o.insert(u"classe_nom"_s, classe.step() ? classe.columnText(0) : QString());
            o.insert(u"inscription_id"_s, it.inscriptionId);
            ajouterSolde(ctx, o, it.inscriptionId, soldesTenus);
        }
        out.append(o);
    }
    return Response::json(QJsonObject { { u"items"_s, out }, { u"total"_s, total }, { u"page"_s, page },
        { u"page_size"_s, pageSize } });
}

Response obtenir(RequestContext &ctx)
{
    ctx.exiger(droits::Action::lireEleves);
    const QString id = ctx.req.param(u"id"_s);
    exigerEleve(ctx, id);
    return Response::json(eleveDetailJson(ctx, id));
}

// Creates a student and its first enrolment, or gives back the student already created under the
// same id. The status tells the two apart: 201 for a creation, 200 for a repeat.
Response creer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireEleves);
    const QJsonObject body = ctx.req.jsonBody();
    NouvelEleve e = lireNouvelEleve(body);
    // The client's id for this creation: a request repeated after a lost answer finds it.
    const QJsonValue id = body.value(u"id"_s);
    // Absent, null and "" all mean that the server chooses the id. A number or an object is
    // refused here, because toString() would turn it into an empty text and the repeat would go
    // unnoticed.
    if (!id.isUndefined() && !id.isNull() && !id.isString())
        throw ApiException::badRequest(messageIdentifiantInvalide);
    e.eleveId = id.toString();
    // Over this route the enrolment's id is the server's choice; an empty one makes creerEleve
    // draw it.
    e.inscriptionId.clear();
    // Must be asked before creerEleve: afterwards the student exists in both cases and the answer
    // would always be 200.
    const bool deja = !e.eleveId.isEmpty() && eleveExistant(ctx, e.eleveId);
    const QString cree = creerEleve(ctx, e);
    return Response::json(eleveDetailJson(ctx, cree), deja ? 200 : 201);
}

Response modifier(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireEleves);
    const QString id = ctx.req.param(u"id"_s);
    exigerEleve(ctx, id);
    return Response::json(modifierEleve(ctx, id, ctx.req.jsonBody()));
}

// Deletes a student who has no payment and records the deletion of the student, the enrolments and
// the fee subscriptions, each under its own id.
Response supprimer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererEffectifs);
    const QString id = ctx.req.param(u"id"_s);
    exigerEleve(ctx, id);
    // Looks at the enrolments of every year and at payments whatever their state, so a single old
    // payment is enough to refuse.
    if (ctx.db.exists(
            u"SELECT 1 FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id WHERE i.eleve_id = ?"_s,
            { id }))
        throw ApiException::conflit(u"ELEVE_A_DES_PAIEMENTS"_s,
            u"Impossible de supprimer un élève qui a des paiements : sortez-le plutôt de "
            "l’année."_s);
    // The ids are read before the delete: subscriptions are reached through the enrolments, and
    // these through the student, so the way to them may be gone once the student is.
    QStringList inscriptions, souscriptions;
    {
        Statement st = ctx.db.prepare(u"SELECT id FROM inscriptions WHERE eleve_id = ?"_s);
        st.bind(1, id);
        while (st.step())
            inscriptions << st.columnText(0);
        Statement so = ctx.db.prepare(u"SELECT s.id FROM souscriptions_frais s JOIN inscriptions i "
                                      "ON i.id = s.inscription_id WHERE i.eleve_id = ?"_s);
        so.bind(1, id);
        while (so.step())
            souscriptions << so.columnText(0);
    }
    // Read while the row still exists, for the student number and name written to the journal
    // below.
    const QJsonObject avant = eleveJson(ctx.db, id);
    ctx.db.exec(u"DELETE FROM eleves WHERE id = ?"_s, { id });
    // Recorded from the most dependent to the least: subscriptions, enrolments, then the student.
    for (const QString &s : souscriptions)
        enregistrerSuppression(ctx, u"souscriptions_frais"_s, s);
    for (const QString &i : inscriptions)
        enregistrerSuppression(ctx, u"inscriptions"_s, i);
    enregistrerSuppression(ctx, u"eleves"_s, id);
    journaliser(ctx, u"ELEVE_SUPPRIME"_s, u"eleve"_s, id,
        { { u"matricule"_s, avant.value(u"matricule"_s) },
            { u"nom"_s,
                QString(avant.value(u"prenom"_s).toString() + u' ' + avant.value(u"nom"_s).toString()) } });
    return Response::noContent();
}

// Ends the current enrolment without deleting it: the row stays with status SORTI and today's
// date, so its history and payments keep their link. A second call finds no INSCRIT row any more
// and gets the conflict.
Response sortirAnnee(RequestContext &ctx)
{
    ctx.exiger(droits::Action::gererEffectifs);
    const QString id = ctx.req.param(u"id"_s);
    exigerEleve(ctx, id);
    const QVariant inscription = ctx.db.scalar(
        u"SELECT id FROM inscriptions WHERE eleve_id = ? AND annee_id = ? AND statut = 'INSCRIT'"_s,
        { id, ctx.caller.anneeId });
    if (!inscription.isValid())
        throw ApiException::conflit(
            u"INSCRIPTION_INTROUVABLE"_s, u"Cet élève n’a pas d’inscription en cours pour l’année active."_s);
    // The new seq and updated_at mark the row as changed, as in the other writes here.
    const Stamp s = tamponner(ctx);
    ctx.db.exec(
        u"UPDATE inscriptions SET statut = 'SORTI', date_sortie = ?, seq = ?, updated_at = ? WHERE id = ?"_s,
        { ctx.services.aujourdhui().toString(Qt::ISODate), s.seq, s.at, inscription });
    journaliser(ctx, u"ELEVE_SORTI"_s, u"inscription"_s, inscription.toString());
    return Response::noContent();
}

} // namespace

// The id is already a student of the caller's establishment (a repeated creation). An id taken
// elsewhere is refused: it cannot be this creation.
bool eleveExistant(RequestContext &ctx, const QString &id)
{
    // The form is checked before the database is asked, so a malformed id gives a bad request
    // rather than "false", which the caller would take as free to use.
    if (!identifiantValide(id))
        throw ApiException::badRequest(messageIdentifiantInvalide);
    const QVariant etab = ctx.db.scalar(u"SELECT etablissement_id FROM eleves WHERE id = ?"_s, { id });
    if (!etab.isValid())
        return false;
    if (etab.toString() != ctx.etablissementId())
        throw ApiException::conflit(u"IDENTIFIANT_DEJA_UTILISE"_s, u"Cet identifiant est déjà utilisé."_s);
    return true;
}

// Throws unless the student belongs to the caller's establishment. A student of another one gets
// the same answer as an unknown id. The functions below that look up by id alone count on this
// check having been made.
void exigerEleve(RequestContext &ctx, const QString &eleveId)
{
    if (!ctx.db.exists(u"SELECT 1 FROM eleves WHERE id = ? AND etablissement_id = ?"_s,
            { eleveId, ctx.etablissementId() }))
        throw ApiException::introuvable(u"Élève introuvable."_s);
}

// The text stops before any WHERE so that callers can add their own, using the alias x. The
// columns are read by number in eleveJson: a new one goes at the end, or the numbers there must
// follow.
const QString &selectEleves()
{
    static const QString sql = u"SELECT x.id, x.matricule, x.nom, x.prenom, x.sexe, x.date_naissance, x.photo_url, "
                               "x.parent_nom, x.parent_telephone, x.parent_lien, x.updated_at FROM eleves x"_s;
    return sql;
}

// Looks up by id alone, without regard to the establishment, and throws when there is no such
// student.
QJsonObject eleveJson(Database &db, const QString &eleveId)
{
    Statement st = db.prepareCached(selectEleves() + u" WHERE x.id = ?"_s);
    st.bind(1, eleveId);
    if (!st.step())
        throw ApiException::introuvable(u"Élève introuvable."_s);
    return eleveJson(st);
}

// Reads the row the statement stands on, so step() must have returned true. The numbers are the
// positions in selectEleves(): 0 is the id, 10 is updated_at.
QJsonObject eleveJson(const Statement &st)
{
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"matricule"_s, st.columnText(1) },
        { u"nom"_s, st.columnText(2) }, { u"prenom"_s, st.columnText(3) }, { u"sexe"_s, texteOuNull(st, 4) },
        { u"date_naissance"_s, texteOuNull(st, 5) }, { u"photo_url"_s, texteOuNull(st, 6) },
        { u"parent_nom"_s, st.columnText(7) }, { u"parent_telephone"_s, st.columnText(8) },
        { u"parent_lien"_s, texteOuNull(st, 9) }, { u"updated_at"_s, st.columnText(10) } };
}

// Goes with inscriptionJson as selectEleves() goes with eleveJson: same alias x, and columns read
// by position.
const QString &selectInscriptions()
{
    static const QString sql = u"SELECT x.id, x.eleve_id, x.classe_id, x.annee_id, x.date_inscription, x.statut, "
                               "x.numero_dossier, x.mode_acces, x.updated_at FROM inscriptions x"_s;
    return sql;
}

QJsonObject inscriptionJson(Database &db, const QString &inscriptionId)
{
    Statement st = db.prepareCached(selectInscriptions() + u" WHERE x.id = ?"_s);
    st.bind(1, inscriptionId);
    if (!st.step())
        throw ApiException::introuvable(u"Inscription introuvable."_s);
    return inscriptionJson(st);
}

QJsonObject inscriptionJson(const Statement &st)
{
    // A missing numero_dossier is sent as null, since reading the column as an integer would not
    // tell it from 0.
    return QJsonObject { { u"id"_s, st.columnText(0) }, { u"eleve_id"_s, st.columnText(1) },
        { u"classe_id"_s, st.columnText(2) }, { u"annee_id"_s, st.columnText(3) },
        { u"date_inscription"_s, st.columnText(4) }, { u"statut"_s, st.columnText(5) },
        { u"numero_dossier"_s, st.isNull(6) ? QJsonValue(QJsonValue::Null) : QJsonValue(st.columnInt64(6)) },
        { u"mode_acces"_s, texteOuNull(st, 7) }, { u"updated_at"_s, st.columnText(8) } };
}

// Gives the enrolment to show, or an empty text when the student has none. With 2024 as the year
// passed, a student INSCRIT in 2024 and in 2025 gets 2024; one enrolled in 2022 and 2023 alone
// gets 2023, whatever its status.
QString inscriptionAffichee(Database &db, const QString &eleveId, const QString &anneeActiveId)
{
    return db
        .scalar(
            u"SELECT i.id FROM inscriptions i JOIN annees a ON a.id = i.annee_id WHERE i.eleve_id = ? "
            "ORDER BY (i.statut = 'INSCRIT' AND i.annee_id = ?) DESC, a.date_debut DESC, i.created_at DESC, "
            "i.rowid DESC LIMIT 1"_s,
            { eleveId, anneeActiveId })
        .toString();
}

// Puts together the student, the enrolment shown and its figures, always computed by
// situationInscription and not taken from the kept balances as the list may do. A student without
// an enrolment is answered as not found.
QJsonObject eleveDetailJson(RequestContext &ctx, const QString &eleveId)
{
    const QString inscriptionId = inscriptionAffichee(ctx.db, eleveId, ctx.caller.anneeId);
    if (inscriptionId.isEmpty())
        throw ApiException::introuvable(u"Cet élève n’a aucune inscription."_s);
    // Taken once, so that the situation and the schedule are judged on the same day.
    const QDate today = ctx.services.aujourdhui();
    const QJsonObject inscription = inscriptionJson(ctx.db, inscriptionId);
    const Situation s = situationInscription(ctx.db, inscriptionId, today);
    return QJsonObject {
        { u"eleve"_s, eleveJson(ctx.db, eleveId) },
        { u"inscription"_s, inscription },
        { u"total_du"_s, s.totalDu },
        { u"total_paye"_s, s.totalPaye },
        { u"reste_a_payer"_s, s.resteAPayer },
        { u"trop_percu"_s, s.tropPercu },
        { u"frais_inscription_payes"_s, s.fraisInscriptionPayes },
        { u"echeancier"_s, echeancierJson(s, today) },
        { u"lignes"_s, lignesSituationJson(s) },
        { u"classe_nom"_s,
            ctx.db
                .scalar(u"SELECT nom FROM classes WHERE id = ?"_s,
                    { inscription.value(u"classe_id"_s).toString() })
                .toString() },
    };
}

// Builds "EL", the last two digits of the starting year, and a counter of at least four digits:
// 2025 and 7 give "EL25-0007", 2005 gives "EL05-", and 12345 is written whole. The counter is
// asked for by establishment, not by year.
QString nouveauMatricule(Database &db, const QString &etablissementId, int anneeDebut)
{
    const QString prefixe = u"EL%1-"_s.arg(anneeDebut % 100, 2, 10, QChar(u'0'));
    // A number may already be taken by a student who didn't get it from this counter; the next one
    // is then tried.
    for (;;) {
        const qint64 n = compteurSuivant(db, etablissementId, u"matricule"_s);
        const QString m = prefixe + u"%1"_s.arg(n, 4, 10, QChar(u'0'));
        if (!db.exists(u"SELECT 1 FROM eleves WHERE etablissement_id = ? AND matricule = ?"_s,
                { etablissementId, m }))
            return m;
    }
}

// Reads and checks a creation's body without touching the database. Whether the class exists and
// has room is left to creerEleve. The ids are not read here either: creer sets them.
NouvelEleve lireNouvelEleve(const QJsonObject &body)
{
    BodyReader r(body);
    NouvelEleve e;
    e.nom = r.texte(u"nom"_s, u"Le nom"_s, true, 80);
    e.prenom = r.texte(u"prenom"_s, u"Le prénom"_s, true, 80);
    e.classeId = r.texte(u"classe_id"_s, u"La classe"_s, true, 64);
    // Read as not required, so that their absence gets the error of its own at the end, with its
    // code and the list of fields, instead of the general one.
    e.parentNom = r.texte(u"parent_nom"_s, u"Le nom du parent"_s, false, 120);
    e.parentTelephone = r.texte(u"parent_telephone"_s, u"Le téléphone du parent"_s, false, 30);
    e.parentLien = r.texteOptionnel(u"parent_lien"_s, u"Le lien avec l’élève"_s, 40);
    lireSexe(r, e.sexe);
    e.dateNaissance = r.date(u"date_naissance"_s, u"La date de naissance"_s, false);
    // The reader gives an empty text for an absent date; it is turned into no value, so that NULL
    // and not "" is meant for the column. The optional was assigned just above, so it can be
    // dereferenced.
    if (e.dateNaissance->isEmpty())
        e.dateNaissance.reset();
    e.modeAcces = r.texteOptionnel(u"mode_acces"_s, u"Le mode d’accès"_s, 20);
    if (e.modeAcces && !kModesAcces.contains(*e.modeAcces))
        r.erreur(u"mode_acces"_s, u"Mode d’accès non reconnu."_s);
    e.forcerCapacite = r.booleen(u"forcer_capacite"_s, false);
    verifierTelephone(r, e.parentTelephone);
    // Comes after the reads and checks above, so that the errors noted along the way are reported
    // before the one about the parent.
    r.verifier();
    if (e.parentNom.isEmpty() || e.parentTelephone.isEmpty()) {
        QJsonObject champs;
        if (e.parentNom.isEmpty())
            champs.insert(u"parent_nom"_s, u"Le nom du parent est obligatoire."_s);
        if (e.parentTelephone.isEmpty())
            champs.insert(u"parent_telephone"_s, u"Le téléphone du parent est obligatoire."_s);
        throw ApiException(422, u"PARENT_CONTACT_REQUIS"_s,
            u"Le nom et le téléphone du parent sont obligatoires."_s, { { u"champs"_s, champs } });
    }
    return e;
}

// Creates the student and its enrolment in the active year and returns the student's id. The
// refusals come first and the counters and inserts last, so a refused creation uses up no student
// or file number. The inserts depend on each other: run it where a failure undoes them together.
QString creerEleve(RequestContext &ctx, const NouvelEleve &e)
{
    // The same creation again (its answer was lost, or an offline copy is pushed after an online
    // attempt went through): the first student stands, with its enrolment, and nothing is written.
    if (!e.eleveId.isEmpty() && eleveExistant(ctx, e.eleveId))
        return e.eleveId;
    Database &db = ctx.db;
    const QString etab = ctx.etablissementId();
    const QString anneeId = ctx.anneeActive();
    exigerClasse(ctx, e.classeId);
    Statement cl = db.prepare(u"SELECT annee_id, capacite, nom FROM classes WHERE id = ?"_s);
    cl.bind(1, e.classeId);
    cl.step();
    // An enrolment carries both a class and a year, and the two must agree: a class of another
    // year is refused.
    if (cl.columnText(0) != anneeId)
        throw ApiException::validation(u"Cette classe n’appartient pas à l’année scolaire active."_s);
    const std::optional<qint64> capacite = cl.columnOptInt64(1);
    const QString nomClasse = cl.columnText(2);

    // An id must be free among both students and enrolments, even though it will serve in one of
    // the two. An empty one is passed over, as it is drawn further down.
    for (const QString &id : { e.eleveId, e.inscriptionId }) {
        if (id.isEmpty())
            continue;
        if (!identifiantValide(id))
            throw ApiException::badRequest(messageIdentifiantInvalide);
        if (db.exists(
                u"SELECT 1 FROM eleves WHERE id = ?1 UNION ALL SELECT 1 FROM inscriptions WHERE id = ?1"_s,
                { id }))
            throw ApiException::conflit(
                u"IDENTIFIANT_DEJA_UTILISE"_s, u"Cet identifiant est déjà utilisé."_s);
    }

    // The same child (names and parent's telephone) enrolled twice in the year.
    {
        // The number is compared by its digits and the names without regard to case. Accents still
        // count: "Élodie" and "Elodie" are two different children here.
        const QString tel = chiffres(e.parentTelephone);
        // Looks at current enrolments alone: a child who has left the year is not taken for a
        // duplicate.
        Statement st
            = db.prepare(u"SELECT el.id, el.nom, el.prenom, el.parent_telephone, el.matricule FROM eleves el "
                         "JOIN inscriptions i ON i.eleve_id = el.id "
                         "WHERE el.etablissement_id = ? AND i.annee_id = ? AND i.statut = 'INSCRIT'"_s);
        st.bindAll({ etab, anneeId });
        while (st.step()) {
            if (st.columnText(1).compare(e.nom, Qt::CaseInsensitive) == 0
                && st.columnText(2).compare(e.prenom, Qt::CaseInsensitive) == 0
                && chiffres(st.columnText(3)) == tel)
                throw ApiException::conflit(u"INSCRIPTION_DUPLIQUEE"_s,
                    u"Cet élève est déjà inscrit pour cette année."_s,
                    { { u"eleve_id"_s, st.columnText(0) }, { u"matricule"_s, st.columnText(4) } });
        }
    }

    const qint64 effectif = effectifClasse(db, e.classeId);
    // No capacity means no limit. With a capacity of 30 and 30 enrolled, the 31st is refused until
    // the request comes back with forcer_capacite; the figures go with the error so the client can
    // ask for that confirmation.
    if (capacite && effectif >= *capacite && !e.forcerCapacite)
        throw ApiException::conflit(u"CLASSE_PLEINE"_s,
            u"La classe « %1 » est pleine (%2 / %3). Confirmez pour ajouter en excédent."_s.arg(nomClasse)
                .arg(effectif)
                .arg(*capacite),
            { { u"effectif"_s, effectif }, { u"capacite"_s, *capacite }, { u"classe_id"_s, e.classeId } });

    const int anneeDebut = QDate::fromString(
        db.scalar(u"SELECT date_debut FROM annees WHERE id = ?"_s, { anneeId }).toString(), Qt::ISODate)
                               .year();
    const QString eleveId = e.eleveId.isEmpty() ? nouvelId() : e.eleveId;
    const QString inscriptionId = e.inscriptionId.isEmpty() ? nouvelId() : e.inscriptionId;
    const QString matricule = nouveauMatricule(db, etab, anneeDebut);
    const qint64 dossier = compteurSuivant(db, etab, u"dossier"_s);
    // No value becomes an invalid QVariant, which stands for NULL in the inserts.
    auto opt = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };

    // The student is written before the enrolment that refers to it, and a second stamp is taken
    // so that each row has its own.
    Stamp s = tamponner(ctx);
    db.exec(
        u"INSERT INTO eleves(id, etablissement_id, matricule, nom, prenom, sexe, date_naissance, parent_nom, "
        "parent_telephone, parent_lien, seq, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        { eleveId, etab, matricule, e.nom, e.prenom, opt(e.sexe), opt(e.dateNaissance), e.parentNom,
            e.parentTelephone, opt(e.parentLien), s.seq, s.at, s.at });
    s = tamponner(ctx);
    db.exec(
        u"INSERT INTO inscriptions(id, etablissement_id, eleve_id, classe_id, annee_id, date_inscription, "
        u"statut, "
        "numero_dossier, mode_acces, seq, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'INSCRIT', ?, ?, ?, ?, ?)"_s,
        { inscriptionId, etab, eleveId, e.classeId, anneeId, ctx.services.aujourdhui().toString(Qt::ISODate),
            dossier, e.modeAcces.value_or(u"NORMAL"_s), s.seq, s.at, s.at });
    // excedent tells that the class was already full, which at this point means the excess was
    // confirmed.
    journaliser(ctx, u"ELEVE_INSCRIT"_s, u"eleve"_s, eleveId,
        { { u"matricule"_s, matricule }, { u"classe"_s, nomClasse },
            { u"excedent"_s, capacite.has_value() && effectif >= *capacite } });
    return eleveId;
}

// Partial update: a key absent from the body keeps its present value, and the whole row is then
// written back. The student number and the photo are not among the fields changed here.
QJsonObject modifierEleve(RequestContext &ctx, const QString &eleveId, const QJsonObject &body)
{
    const QJsonObject actuel = eleveJson(ctx.db, eleveId);
    BodyReader r(body);
    // A text that is sent must not be empty, since it is read as required: the names and the
    // parent's contact can be changed but not erased.
    auto texte = [&](const QString &key, const QString &label, int max) {
        return r.has(key) ? r.texte(key, label, true, max) : actuel.value(key).toString();
    };
    const QString nom = texte(u"nom"_s, u"Le nom"_s, 80);
    const QString prenom = texte(u"prenom"_s, u"Le prénom"_s, 80);
    const QString parentNom = texte(u"parent_nom"_s, u"Le nom du parent"_s, 120);
    const QString parentTelephone = texte(u"parent_telephone"_s, u"Le téléphone du parent"_s, 30);
    QVariant parentLien = actuel.value(u"parent_lien"_s).toVariant();
    // For the three optional fields, being sent without a value differs from being absent: it
    // clears the column. That is why r.has is asked before reading.
    if (r.has(u"parent_lien"_s)) {
        const auto l = r.texteOptionnel(u"parent_lien"_s, u"Le lien avec l’élève"_s, 40);
        parentLien = l ? QVariant(*l) : QVariant();
    }
    QVariant sexe = actuel.value(u"sexe"_s).toVariant();
    if (r.has(u"sexe"_s)) {
        std::optional<QString> s;
        lireSexe(r, s);
        sexe = s ? QVariant(*s) : QVariant();
    }
    QVariant naissance = actuel.value(u"date_naissance"_s).toVariant();
    if (r.has(u"date_naissance"_s)) {
        const QString d = r.date(u"date_naissance"_s, u"La date de naissance"_s, false);
        naissance = d.isEmpty() ? QVariant() : QVariant(d);
    }
    // The number checked is the one the row will hold, whether sent or kept.
    verifierTelephone(r, parentTelephone);
    // Must stay ahead of the stamp and the UPDATE: the reads above note their errors and go on,
    // with values that are not fit to be written.
    r.verifier();
    const Stamp s = tamponner(ctx);
    ctx.db.exec(
        u"UPDATE eleves SET nom = ?, prenom = ?, parent_nom = ?, parent_telephone = ?, parent_lien = ?, "
        "sexe = ?, date_naissance = ?, seq = ?, updated_at = ? WHERE id = ?"_s,
        { nom, prenom, parentNom, parentTelephone, parentLien, sexe, naissance, s.seq, s.at, eleveId });
    journaliser(ctx, u"ELEVE_MODIFIE"_s, u"eleve"_s, eleveId);
    // Read again from the database so that the answer carries the new updated_at.
    return eleveJson(ctx.db, eleveId);
}

// The name in braces is the one the handlers ask for with req.param(u"id"_s); the two must stay
// the same.
void registerElevesRoutes(Router &router)
{
    router.get(u"/eleves"_s, lister);
    router.get(u"/eleves/{id}"_s, obtenir);
    router.post(u"/eleves"_s, creer);
    router.patch(u"/eleves/{id}"_s, modifier);
    router.del(u"/eleves/{id}"_s, supprimer);
    router.post(u"/eleves/{id}/sortir-annee"_s, sortirAnnee);
}

} // namespace velaro::server
