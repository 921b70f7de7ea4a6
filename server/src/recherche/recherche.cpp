#include "recherche/recherche.h"

#include "common/money_format.h"
#include "http/router.h"
#include "store/tenues.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velaro::server {

QString texteRecherche(const QString &s)
{
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    }
    return out.simplified();
}

QString echapperLike(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

namespace {

constexpr int kMaxParType = 10;

struct Trouve {
    int rang;
    QString cle, id, titre, sousTitre;
};

QString sousTitre(const QString &matricule, const QString &classe)
{
    return u"Matricule "_s + matricule + (classe.isEmpty() ? QString() : u" · "_s + classe);
}

// Exact student number first, then names that start with what was typed, then by name (and id,
// so that equal names keep one order).
bool avant(const Trouve &a, const Trouve &b)
{
    if (a.rang != b.rang)
        return a.rang < b.rang;
    return a.cle != b.cle ? a.cle < b.cle : a.id < b.id;
}

// Every student of the school read and folded here: for when the kept keys are not up to date.
QList<Trouve> elevesEnMemoire(RequestContext &ctx, const QString &requete, const QStringList &mots)
{
    Database &db = ctx.db;
    const QString etab = ctx.etablissementId();
    // The class shown for each student: the current enrolment, else the latest one.
    QHash<QString, QString> classes;
    {
        Statement st = db.prepare(
            u"SELECT i.eleve_id, c.nom FROM inscriptions i JOIN classes c ON c.id = i.classe_id "
            "JOIN annees a ON a.id = i.annee_id WHERE i.etablissement_id = ? "
            "ORDER BY (i.statut = 'INSCRIT' AND i.annee_id = ?), a.date_debut, i.rowid"_s);
        st.bindAll({ etab, ctx.caller.anneeId });
        while (st.step())
            classes.insert(st.columnText(0), st.columnText(1));
    }
    QList<Trouve> trouves;
    Statement st = db.prepare(u"SELECT id, nom, prenom, matricule FROM eleves WHERE etablissement_id = ?"_s);
    st.bind(1, etab);
    while (st.step()) {
        const QString nom = texteRecherche(st.columnText(1));
        const QString prenom = texteRecherche(st.columnText(2));
        const QString matricule = texteRecherche(st.columnText(3));
        const QString tout = nom + u' ' + prenom + u' ' + matricule;
        if (!std::all_of(mots.cbegin(), mots.cend(), [&](const QString &m) { return tout.contains(m); }))
            continue;
        const int rang = matricule == requete ? 0
            : (nom.startsWith(mots.first()) || prenom.startsWith(mots.first()) || matricule.startsWith(requete))
            ? 1
            : 2;
        trouves.append({ rang, nom + u' ' + prenom, st.columnText(0), st.columnText(2) + u' ' + st.columnText(1),
            sousTitre(st.columnText(3), classes.value(st.columnText(0))) });
    }
    std::sort(trouves.begin(), trouves.end(), avant);
    return trouves.mid(0, kMaxParType);
}

// The same from the kept keys (`eleves_cles`): matched, ranked and cut by the database.
QList<Trouve> elevesParCles(RequestContext &ctx, const QString &requete, const QStringList &mots)
{
    Database &db = ctx.db;
    // One "LIKE ?" per word typed: the text grows with their number, every value is bound.
    QString sql = u"SELECT k.eleve_id, "
                  "CASE WHEN k.recherche_matricule = ?2 THEN 0 "
                  "WHEN k.recherche_nom LIKE ?3 ESCAPE '\\' OR k.recherche_prenom LIKE ?3 ESCAPE '\\' "
                  "OR k.recherche_matricule LIKE ?4 ESCAPE '\\' THEN 1 ELSE 2 END AS rang, "
                  "k.recherche_nom || ' ' || k.recherche_prenom AS cle "
                  "FROM eleves_cles k WHERE k.rowid IN (SELECT rowid FROM eleves_cles "
                  "WHERE etablissement_id = ?1"_s;
    QVariantList args { ctx.etablissementId(), requete, QString(echapperLike(mots.first()) + u'%'),
        QString(echapperLike(requete) + u'%') };
    // Matched on an index of the folded texts alone: only the matches' rows are read.
    for (const QString &m : mots) {
        args << QString(u'%' + echapperLike(m) + u'%');
        sql += u" AND recherche_tout LIKE ?%1 ESCAPE '\\'"_s.arg(args.size());
    }
    sql += u")"_s;
    args << kMaxParType;
    sql += u" ORDER BY rang, cle, k.eleve_id LIMIT ?%1"_s.arg(args.size());
    Statement st = db.prepareCached(sql);
    st.bindAll(args);
    QList<Trouve> trouves;
    while (st.step()) {
        Statement eleve = db.prepareCached(u"SELECT nom, prenom, matricule FROM eleves WHERE id = ?"_s);
        eleve.bind(1, st.columnText(0));
        if (!eleve.step())
            continue;
        // The class shown: the current enrolment, else the latest one.
        Statement classe = db.prepareCached(
            u"SELECT c.nom FROM inscriptions i JOIN classes c ON c.id = i.classe_id "
            "JOIN annees a ON a.id = i.annee_id WHERE i.eleve_id = ?1 AND i.etablissement_id = ?2 "
            "ORDER BY (i.statut = 'INSCRIT' AND i.annee_id = ?3) DESC, a.date_debut DESC, i.rowid DESC LIMIT 1"_s);
        classe.bindAll({ st.columnText(0), ctx.etablissementId(), ctx.caller.anneeId });
        trouves.append({ int(st.columnInt64(1)), st.columnText(2), st.columnText(0),
            eleve.columnText(1) + u' ' + eleve.columnText(0),
            sousTitre(eleve.columnText(2), classe.step() ? classe.columnText(0) : QString()) });
    }
    return trouves;
}

Response chercher(RequestContext &ctx)
{
    const QString q = ctx.req.queryValue(u"q"_s).trimmed().left(100);
    QJsonArray resultats;
    if (q.size() < 2)
        return Response::json(QJsonObject { { u"resultats"_s, resultats } });
    Database &db = ctx.db;
    const QString etab = ctx.etablissementId();

    if (ctx.aLeRole(droits::Action::lireEleves)) {
        const QString requete = texteRecherche(q);
        const QStringList mots = requete.split(u' ', Qt::SkipEmptyParts);
        // Nothing left once folded (only accents typed): no student to look for.
        const QList<Trouve> trouves = mots.isEmpty() ? QList<Trouve>()
            : clesElevesAJour(db)                    ? elevesParCles(ctx, requete, mots)
                                                     : elevesEnMemoire(ctx, requete, mots);
        for (const Trouve &t : trouves) {
            resultats.append(
                QJsonObject { { u"type"_s, u"ELEVE"_s }, { u"id"_s, t.id }, { u"titre"_s, t.titre },
                    { u"sous_titre"_s, t.sousTitre }, { u"chemin"_s, QString(u"/eleves/"_s + t.id) } });
        }
    }

    // Receipts carry amounts: only the roles that are shown money find them.
    if (ctx.aLeRole(droits::Action::voirFinance)) {
        const QString devise
            = db.scalar(u"SELECT devise FROM etablissements WHERE id = ?"_s, { etab }).toString();
        QString motif = q;
        motif.remove(u' ');
        // Matched on the index of the school's receipt numbers, without reading each payment: only
        // the matches are.
        Statement st
            = db.prepare(u"SELECT p.id, p.numero_recu, p.montant, p.date_paiement, p.statut, el.id, "
                         u"el.prenom || ' ' || el.nom "
                         "FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id JOIN eleves el ON "
                         "el.id = i.eleve_id "
                         "WHERE p.rowid IN (SELECT rowid FROM paiements WHERE etablissement_id = ?1 "
                         "AND numero_recu LIKE ?2 ESCAPE '\\') "
                         "ORDER BY (upper(p.numero_recu) = upper(?3)) DESC, p.numero_recu DESC LIMIT ?4"_s);
        st.bindAll({ etab, QString(u"%"_s + echapperLike(motif) + u"%"_s), motif, kMaxParType });
        while (st.step()) {
            const QDateTime date = QDateTime::fromString(st.columnText(3), Qt::ISODateWithMs);
            QString sousTitre
                = st.columnText(6) + u" · "_s + money_format::formatMontant(st.columnInt64(2), devise);
            if (date.isValid())
                sousTitre += u" · "_s + date.toUTC().toString(u"dd/MM/yyyy"_s);
            if (st.columnText(4) == u"ANNULE"_s)
                sousTitre += u" · annulé"_s;
            resultats.append(QJsonObject { { u"type"_s, u"RECU"_s }, { u"id"_s, st.columnText(0) },
                { u"titre"_s, QString(u"Reçu "_s + st.columnText(1)) }, { u"sous_titre"_s, sousTitre },
                // No screen shows a payment alone: its student's does.
                { u"chemin"_s, QString(u"/eleves/"_s + st.columnText(5)) } });
        }
    }
    return Response::json(QJsonObject { { u"resultats"_s, resultats } });
}

} // namespace

void registerRechercheRoutes(Router &router)
{
    router.get(u"/recherche"_s, chercher);
}

} // namespace velaro::server
