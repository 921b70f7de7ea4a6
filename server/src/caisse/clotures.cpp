/*
 * Closes a cashier's till and lets closings be consulted. periodeOuverte gathers the payments and
 * cancellations that no row of clotures_caisse_lignes covers yet, totaux sums them by mode, and
 * cloturer compares the counted cash with the expected cash. enregistrer then writes the closing
 * and one covering row per line, which is what takes those lines out of the next open period.
 * lister and detail read closings back within the rights voitTout grants, and seedDemoClotures
 * uses the same functions to build past days.
 */
#include "caisse/clotures.h"

#include "common/coupures_especes.h"
#include "common/database.h"
#include "common/money_format.h"
#include "http/context.h"
#include "http/router.h"
#include "store/changes.h"
#include "store/colonnes.h"
#include "store/jours_locaux.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QUuid>

#include <limits>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// totauxJson walks this list, so it sets the order of the answer. totaux would still count a mode
// absent from it, but the totals sent and stored would not show it.
const QStringList kModes { u"ESPECES"_s, u"MOBILE_MONEY"_s, u"VIREMENT"_s, u"CHEQUE"_s };
constexpr qint64 kMontantMax = 1'000'000'000'000LL;
// Well under 2^53, so a count read from JSON as a double is still exact at this bound.
constexpr qint64 kNombreCoupuresMax = 10'000'000LL;
constexpr int kCommentaireMax = 500;

// One line of a period or of a closing: a payment collected, or the cancellation of one (its amount
// then negative).
struct Ligne {
    QString paiementId, numeroRecu, datePaiement, eleveId, eleve, matricule, classe, mode, reference, statut;
    QString annuleAt, motif;
    qint64 montant = 0;
    // On a cancellation, tells that the money had already been counted in an earlier closing.
    bool dePeriodeClose = false;
};

// A payment collected and cancelled in the same period stands in both lists, and its two amounts
// offset each other.
struct Periode {
    QList<Ligne> paiements;
    QList<Ligne> annulations;
    QString debut; // empty: nothing to date it from
};

// annule is kept positive although the cancellation lines carry negative amounts; the net is
// encaisse - annule.
struct Total {
    int nombrePaiements = 0;
    qint64 encaisse = 0;
    int nombreAnnulations = 0;
    qint64 annule = 0;
};

// lireLigne reads these thirteen columns by position, 0 to 12, and each query appends its own from
// 13 on. Adding or moving one here means renumbering there and in clotureJson.
const QString kColonnesLigne = uR"SQL(
    p.id, p.numero_recu, p.date_paiement, el.id, el.prenom || ' ' || el.nom, el.matricule, c.nom,
    p.mode, p.reference_externe, p.statut, p.annule_at, p.motif_annulation, p.montant
)SQL"_s;
// Inner joins: a payment whose enrolment, pupil or class row is gone would drop out of the period
// and its totals. The query must name the payments table p.
const QString kJointuresLigne = uR"SQL(
    JOIN inscriptions i ON i.id = p.inscription_id
    JOIN eleves el ON el.id = i.eleve_id
    JOIN classes c ON c.id = i.classe_id
)SQL"_s;

// Reads kColonnesLigne, then (column 13) whether the payment was covered by an earlier closing.
Ligne lireLigne(const Statement &st, bool annulation)
{
    Ligne l;
    l.paiementId = st.columnText(0);
    l.numeroRecu = st.columnText(1);
    l.datePaiement = st.columnText(2);
    l.eleveId = st.columnText(3);
    l.eleve = st.columnText(4);
    l.matricule = st.columnText(5);
    l.classe = st.columnText(6);
    l.mode = st.columnText(7);
    l.reference = st.columnText(8);
    l.statut = st.columnText(9);
    l.annuleAt = st.columnText(10);
    l.motif = st.columnText(11);
    // The sign is set here, so that whatever sums or displays lines can use montant as it is.
    l.montant = annulation ? -st.columnInt64(12) : st.columnInt64(12);
    l.dePeriodeClose = st.columnInt64(13) != 0;
    return l;
}

// Works out the open period from what is not yet covered, not from dates. A payment entered late
// with an old date is therefore still picked up by the next closing.
Periode periodeOuverte(Database &db, const QString &etab, const QString &utilisateurId)
{
    Periode p;
    // Cancelled payments are not filtered out: their cash did come in, and the cancellation line
    // takes it out again. A 5000 payment cancelled in the same period gives +5000 and -5000.
    Statement paiements = db.prepare(u"SELECT "_s + kColonnesLigne + uR"SQL(, 0
        FROM paiements p )SQL"_s
        + kJointuresLigne + uR"SQL(
        WHERE p.etablissement_id = ?1 AND p.utilisateur_id = ?2
          AND NOT EXISTS (SELECT 1 FROM clotures_caisse_lignes l WHERE l.paiement_id = p.id AND l.nature = 'PAIEMENT')
        ORDER BY p.date_paiement, p.numero_recu
    )SQL"_s);
    paiements.bindAll({ etab, utilisateurId });
    while (paiements.step())
        p.paiements.append(lireLigne(paiements, false));
    // Tests the ANNULATION row only, so a payment closed yesterday and cancelled today comes up in
    // today's period, with column 13 set to 1. The line belongs to the user recorded on the
    // payment.
    Statement annulations = db.prepare(u"SELECT "_s + kColonnesLigne + uR"SQL(,
            EXISTS (SELECT 1 FROM clotures_caisse_lignes l WHERE l.paiement_id = p.id AND l.nature = 'PAIEMENT')
        FROM paiements p )SQL"_s
        + kJointuresLigne + uR"SQL(
        WHERE p.etablissement_id = ?1 AND p.utilisateur_id = ?2 AND p.statut = 'ANNULE'
          AND NOT EXISTS (SELECT 1 FROM clotures_caisse_lignes l WHERE l.paiement_id = p.id AND l.nature = 'ANNULATION')
        ORDER BY p.annule_at, p.numero_recu
    )SQL"_s);
    annulations.bindAll({ etab, utilisateurId });
    while (annulations.step())
        p.annulations.append(lireLigne(annulations, true));

    // From the cashier's previous closing; for a first one, from the earliest line.
    p.debut
        = db.scalar(
                u"SELECT max(fin) FROM clotures_caisse WHERE etablissement_id = ? AND utilisateur_id = ?"_s,
                { etab, utilisateurId })
              .toString();
    // max(fin) is NULL when the cashier has no closing yet, which reads as empty. The dates are
    // compared as text, which follows time as long as they share one ISO layout.
    if (p.debut.isEmpty()) {
        for (const Ligne &l : std::as_const(p.paiements)) {
            if (p.debut.isEmpty() || l.datePaiement < p.debut)
                p.debut = l.datePaiement;
        }
        for (const Ligne &l : std::as_const(p.annulations)) {
            if (p.debut.isEmpty() || l.annuleAt < p.debut)
                p.debut = l.annuleAt;
        }
    }
    return p;
}

// Groups the lines by mode; a mode seen for the first time starts from a zeroed Total. Cash
// payments of 20000 and 5000 with that 5000 cancelled give encaisse 25000 and annule 5000.
QHash<QString, Total> totaux(const QList<Ligne> &paiements, const QList<Ligne> &annulations)
{
    QHash<QString, Total> t;
    for (const Ligne &l : paiements) {
        Total &x = t[l.mode];
        ++x.nombrePaiements;
        x.encaisse += l.montant;
    }
    for (const Ligne &l : annulations) {
        Total &x = t[l.mode];
        ++x.nombreAnnulations;
        // The amount is already negative, so the minus makes annule grow.
        x.annule += -l.montant;
    }
    return t;
}

// Every mode, in the usual order, even when nothing was collected in it.
QJsonArray totauxJson(const QHash<QString, Total> &t)
{
    QJsonArray out;
    for (const QString &mode : kModes) {
        const Total x = t.value(mode);
        out.append(QJsonObject { { u"mode"_s, mode }, { u"nombre_paiements"_s, x.nombrePaiements },
            { u"encaisse"_s, x.encaisse }, { u"nombre_annulations"_s, x.nombreAnnulations },
            { u"annule"_s, x.annule }, { u"net"_s, x.encaisse - x.annule } });
    }
    return out;
}

// Cash collected less cash cancelled.
qint64 attenduEspeces(const QHash<QString, Total> &t)
{
    // Other modes never enter the drawer count. The result can be negative: 2000 collected and
    // 5000 cancelled from an earlier closing give -3000.
    const Total x = t.value(u"ESPECES"_s);
    return x.encaisse - x.annule;
}

QJsonValue texteOuNullJson(const QString &s)
{
    return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

// avecStatut is false for a stored closing, because the status is read from the payment as it
// stands today and may have changed since the closing.
QJsonObject paiementJson(const Ligne &l, bool avecStatut)
{
    QJsonObject o { { u"id"_s, l.paiementId }, { u"numero_recu"_s, l.numeroRecu },
        { u"date_paiement"_s, l.datePaiement }, { u"eleve_id"_s, l.eleveId }, { u"eleve"_s, l.eleve },
        { u"matricule"_s, l.matricule }, { u"classe"_s, l.classe }, { u"mode"_s, l.mode },
        { u"montant"_s, l.montant }, { u"reference_externe"_s, texteOuNullJson(l.reference) } };
    if (avecStatut)
        o.insert(u"statut"_s, l.statut);
    return o;
}

// montant goes out negative here, as lireLigne or the stored line gives it.
QJsonObject annulationJson(const Ligne &l)
{
    return QJsonObject { { u"paiement_id"_s, l.paiementId }, { u"numero_recu"_s, l.numeroRecu },
        { u"date_paiement"_s, l.datePaiement }, { u"annule_at"_s, l.annuleAt },
        { u"motif_annulation"_s, texteOuNullJson(l.motif) }, { u"eleve_id"_s, l.eleveId },
        { u"eleve"_s, l.eleve }, { u"matricule"_s, l.matricule }, { u"classe"_s, l.classe },
        { u"mode"_s, l.mode }, { u"montant"_s, l.montant },
        { u"reference_externe"_s, texteOuNullJson(l.reference) },
        { u"de_periode_close"_s, l.dePeriodeClose } };
}

QString nomUtilisateur(Database &db, const QString &id)
{
    return db.scalar(u"SELECT nom_complet FROM utilisateurs WHERE id = ?"_s, { id }).toString();
}

QString deviseEtablissement(Database &db, const QString &etab)
{
    return db.scalar(u"SELECT devise FROM etablissements WHERE id = ?"_s, { etab }).toString();
}

// Shows the caller's own open period and writes nothing. fin is simply the present time; cloturer
// reads the period again, so a payment taken after this answer still enters the closing.
Response periode(RequestContext &ctx)
{
    ctx.exiger(droits::Action::cloturerCaisse);
    const QString etab = ctx.etablissementId();
    const QString moi = ctx.caller.utilisateurId;
    const Periode p = periodeOuverte(ctx.db, etab, moi);
    const QHash<QString, Total> t = totaux(p.paiements, p.annulations);
    QJsonArray paiements, annulations;
    for (const Ligne &l : p.paiements)
        paiements.append(paiementJson(l, true));
    for (const Ligne &l : p.annulations)
        annulations.append(annulationJson(l));
    QJsonValue derniere(QJsonValue::Null);
    // The highest numero is the latest closing. Numbers come from a counter shared by the
    // establishment, so one cashier's closings may go 4, 7, 9.
    Statement st = ctx.db.prepare(u"SELECT id, numero, fin FROM clotures_caisse WHERE etablissement_id = ? "
                                  "AND utilisateur_id = ? ORDER BY numero DESC LIMIT 1"_s);
    st.bindAll({ etab, moi });
    if (st.step())
        derniere = QJsonObject { { u"id"_s, st.columnText(0) }, { u"numero"_s, st.columnInt64(1) },
            { u"fin"_s, st.columnText(2) } };
    return Response::json(QJsonObject {
        { u"utilisateur_id"_s, moi },
        { u"caissier"_s, nomUtilisateur(ctx.db, moi) },
        { u"devise"_s, deviseEtablissement(ctx.db, etab) },
        { u"debut"_s, texteOuNullJson(p.debut) },
        { u"fin"_s, ctx.services.horodatage() },
        { u"paiements"_s, paiements },
        { u"annulations"_s, annulations },
        { u"totaux_par_mode"_s, totauxJson(t) },
        { u"attendu_especes"_s, attenduEspeces(t) },
        { u"derniere_cloture"_s, derniere },
    });
}

// resumeJson reads these by position, 0 to 13. The table must be aliased c, since both counts
// refer to c.id; they split the covering rows by nature.
const QString kColonnesCloture
    = u"c.id, c.numero, c.utilisateur_id, c.caissier, c.debut, c.fin, c.attendu_especes, "
      "c.especes_comptees, c.ecart, c.detail_especes, c.commentaire, c.totaux_par_mode, "
      "(SELECT count(*) FROM clotures_caisse_lignes l WHERE l.cloture_id = c.id "
      "AND l.nature = 'PAIEMENT'), "
      "(SELECT count(*) FROM clotures_caisse_lignes l WHERE l.cloture_id = c.id "
      "AND l.nature = 'ANNULATION')"_s;

// Text that is no JSON array or object gives null, so one unreadable column does not spoil the
// whole answer.
QJsonValue jsonStocke(const Statement &st, int col)
{
    if (st.isNull(col))
        return QJsonValue::Null;
    const QJsonDocument d = QJsonDocument::fromJson(st.columnText(col).toUtf8());
    return d.isArray() ? QJsonValue(d.array())
        : d.isObject() ? QJsonValue(d.object())
                       : QJsonValue(QJsonValue::Null);
}

// Expects a row of kColonnesCloture already reached by step(). lister sends this alone, and
// clotureJson adds the lines to it.
QJsonObject resumeJson(const Statement &st)
{
    return QJsonObject {
        { u"id"_s, st.columnText(0) },
        { u"numero"_s, st.columnInt64(1) },
        { u"utilisateur_id"_s, texteOuNull(st, 2) },
        { u"caissier"_s, st.columnText(3) },
        { u"debut"_s, texteOuNull(st, 4) },
        { u"fin"_s, st.columnText(5) },
        { u"attendu_especes"_s, st.columnInt64(6) },
        { u"especes_comptees"_s, st.columnInt64(7) },
        { u"ecart"_s, st.columnInt64(8) },
        { u"detail_especes"_s, jsonStocke(st, 9) },
        { u"commentaire"_s, texteOuNull(st, 10) },
        { u"totaux_par_mode"_s, jsonStocke(st, 11) },
        { u"nombre_paiements"_s, st.columnInt64(12) },
        { u"nombre_annulations"_s, st.columnInt64(13) },
    };
}

// The closing with every line it covers, as it was closed (amounts and modes as they counted then).
QJsonObject clotureJson(Database &db, const QString &id)
{
    // Looks up by id alone, without checking establishment or cashier: callers must have done so
    // first, as cloturer and detail do.
    Statement st = db.prepare(u"SELECT "_s + kColonnesCloture + u" FROM clotures_caisse c WHERE c.id = ?"_s);
    st.bind(1, id);
    if (!st.step())
        throw ApiException::introuvable(u"Clôture introuvable."_s);
    QJsonObject o = resumeJson(st);

    QJsonArray paiements, annulations, paiementIds, annulationIds;
    for (const QString &nature : { u"PAIEMENT"_s, u"ANNULATION"_s }) {
        const bool annulation = nature == u"ANNULATION"_s;
        // The sort column is one of two fixed texts, so nothing from the request is joined into
        // the SQL.
        const QString ordre = annulation ? u"p.annule_at"_s : u"p.date_paiement"_s;
        // Column 13 leaves out this very closing: a payment collected and cancelled within it has
        // its PAIEMENT row here too, and must not pass for one closed earlier.
        Statement lignes = db.prepare(u"SELECT "_s + kColonnesLigne + uR"SQL(,
                EXISTS (SELECT 1 FROM clotures_caisse_lignes l2 WHERE l2.paiement_id = p.id
                        AND l2.nature = 'PAIEMENT' AND l2.cloture_id <> l.cloture_id),
                l.montant, l.mode
            FROM clotures_caisse_lignes l JOIN paiements p ON p.id = l.paiement_id )SQL"_s
            + kJointuresLigne + uR"SQL(
            WHERE l.cloture_id = ?1 AND l.nature = ?2
            ORDER BY )SQL"_s
            + ordre + u", p.numero_recu"_s);
        lignes.bindAll({ id, nature });
        while (lignes.step()) {
            Ligne l = lireLigne(lignes, annulation);
            // The stored amount and mode replace those lireLigne took from the payment, which may
            // have been changed since. The stored amount of a cancellation is already negative, so
            // it is not negated again.
            l.montant = lignes.columnInt64(14);
            l.mode = lignes.columnText(15);
            if (annulation) {
                annulations.append(annulationJson(l));
                annulationIds.append(l.paiementId);
            } else {
                paiements.append(paiementJson(l, false));
                paiementIds.append(l.paiementId);
            }
        }
    }
    o.insert(u"paiements"_s, paiements);
    o.insert(u"annulations"_s, annulations);
    o.insert(u"paiement_ids"_s, paiementIds);
    o.insert(u"annulation_ids"_s, annulationIds);
    return o;
}

// What the cashier declares. detail stays nullopt when only an amount was typed.
struct Comptage {
    qint64 especesComptees = 0;
    std::optional<coupures_especes::Detail> detail;
    QString commentaire;
};

// Reads the count and checks the optional detail against it. Problems are noted on the reader
// field by field, and verifier comes last so that it sees them together.
Comptage lireComptage(const QJsonObject &body, const QString &devise)
{
    BodyReader r(body);
    Comptage c;
    const std::optional<qint64> comptees = r.entier(u"especes_comptees"_s, u"Le montant compté"_s);
    if (comptees && (*comptees < 0 || *comptees > kMontantMax))
        r.erreur(
            u"especes_comptees"_s, u"Le montant compté doit être compris entre 0 et %1."_s.arg(kMontantMax));
    c.especesComptees = comptees.value_or(0);
    c.commentaire = r.texte(u"commentaire"_s, u"Le commentaire"_s, false, kCommentaireMax);

    const QJsonValue d = body.value(u"detail_especes"_s);
    // An empty count by denomination is a count typed as one amount.
    if (!d.isUndefined() && !d.isNull() && !(d.isObject() && d.toObject().isEmpty())) {
        const QString cle = u"detail_especes"_s;
        if (!d.isObject()) {
            r.erreur(cle, u"Le détail des espèces doit associer chaque coupure à un nombre."_s);
        } else if (coupures_especes::coupures(devise).isEmpty()) {
            r.erreur(cle,
                u"La devise %1 n’a pas de coupures connues\u202F: saisissez le montant compté."_s.arg(
                    devise));
        } else {
            coupures_especes::Detail detail;
            const QJsonObject o = d.toObject();
            for (auto it = o.begin(); it != o.end(); ++it) {
                bool ok = false;
                // JSON keys are text, so "500" is turned into 500 before being looked up among the
                // denominations of the currency. The loop stops at the first bad entry.
                const qint64 valeur = it.key().toLongLong(&ok);
                if (!ok || !coupures_especes::estCoupure(devise, valeur)) {
                    r.erreur(cle,
                        u"«\u202F%1\u202F» n’est pas une coupure de la devise %2."_s.arg(it.key(), devise));
                    break;
                }
                const double n = it.value().toDouble(-1);
                // JSON numbers arrive as doubles. The range is tested before the conversion to
                // qint64, which would be undefined for a huge value; the last test refuses 2.5. A
                // value that is not a number fails isDouble.
                if (!it.value().isDouble() || n < 0 || n > double(kNombreCoupuresMax) || n != qint64(n)) {
                    r.erreur(cle,
                        u"Le nombre de coupures de %1 doit être un entier positif ou nul."_s.arg(it.key()));
                    break;
                }
                // A count of zero is accepted but not kept, so the stored detail names only
                // denominations actually present.
                if (n > 0)
                    detail.insert(valeur, qint64(n));
            }
            // The sum is checked only if the entries were sound, so that a partial detail does not
            // add a misleading second error.
            if (!r.erreurs().contains(cle)) {
                const std::optional<qint64> total = coupures_especes::total(detail);
                // Two notes of 10000 and one coin of 500 must come with a typed amount of 20500.
                // Both sides are optionals, so a missing total differs from a typed amount and is
                // refused too.
                if (comptees && total != comptees)
                    r.erreur(cle,
                        u"Le détail des coupures fait %1, et non %2 comme le montant compté."_s.arg(
                            money_format::formatMontant(total.value_or(0), devise),
                            money_format::formatMontant(*comptees, devise)));
                else
                    c.detail = detail;
            }
        }
    }
    r.verifier();
    return c;
}

// Denominations become text keys, the form lireComptage accepts: 10000 counted twice gives
// {"10000": 2}.
QJsonValue detailJson(const std::optional<coupures_especes::Detail> &detail)
{
    if (!detail)
        return QJsonValue::Null;
    QJsonObject o;
    for (auto it = detail->cbegin(); it != detail->cend(); ++it)
        o.insert(QString::number(it.key()), it.value());
    return o;
}

// Carries neither totals, expected cash nor gap: enregistrer works them out from periode, so they
// cannot disagree with the lines written.
struct Cloture {
    QString id, etablissementId, utilisateurId;
    Periode periode;
    QString fin;
    qint64 especesComptees = 0;
    std::optional<coupures_especes::Detail> detail;
    QString commentaire;
};

// Writes the closing and what it covers; gives its number.
qint64 enregistrer(Database &db, const Cloture &c)
{
    // Runs several inserts and opens no transaction itself; the caller has to provide one, or a
    // failure midway could leave a closing with only part of its lines.
    const QHash<QString, Total> t = totaux(c.periode.paiements, c.periode.annulations);
    const qint64 attendu = attenduEspeces(t);
    const qint64 numero = compteurSuivant(db, c.etablissementId, u"cloture"_s);
    const QJsonValue detail = detailJson(c.detail);
    // The cashier's name and the totals are copied into the row, so a later renaming or payment
    // change does not alter the closing. created_at takes the same instant as fin.
    db.exec(
        u"INSERT INTO clotures_caisse(id, etablissement_id, numero, utilisateur_id, caissier, debut, fin, "
        "attendu_especes, especes_comptees, ecart, detail_especes, commentaire, totaux_par_mode, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        { c.id, c.etablissementId, numero, c.utilisateurId, nomUtilisateur(db, c.utilisateurId),
            c.periode.debut.isEmpty() ? QVariant() : QVariant(c.periode.debut), c.fin, attendu,
            c.especesComptees, coupures_especes::comparer(c.especesComptees, attendu).ecart,
            detail.isObject()
                ? QVariant(QString::fromUtf8(QJsonDocument(detail.toObject()).toJson(QJsonDocument::Compact)))
                : QVariant(),
            c.commentaire.isEmpty() ? QVariant() : QVariant(c.commentaire),
            QString::fromUtf8(QJsonDocument(totauxJson(t)).toJson(QJsonDocument::Compact)), c.fin });
    // These rows are what periodeOuverte looks for. A payment may have two, one per nature,
    // possibly in different closings. Mode and amount are copied as they count now, with the sign
    // included.
    const auto couvrir = [&](const QList<Ligne> &lignes, const QString &nature) {
        for (const Ligne &l : lignes)
            db.exec(u"INSERT INTO clotures_caisse_lignes(cloture_id, paiement_id, nature, mode, montant) "
                    "VALUES (?, ?, ?, ?, ?)"_s,
                { c.id, l.paiementId, nature, l.mode, l.montant });
    };
    couvrir(c.periode.paiements, u"PAIEMENT"_s);
    couvrir(c.periode.annulations, u"ANNULATION"_s);
    return numero;
}

// Closes whatever is open for the caller at this moment; the body brings the id, the counted cash,
// a detail and a comment, but no list of payments.
Response cloturer(RequestContext &ctx)
{
    ctx.exiger(droits::Action::cloturerCaisse);
    const QJsonObject body = ctx.req.jsonBody();
    const QString etab = ctx.etablissementId();
    const QString moi = ctx.caller.utilisateurId;

    // The client chooses the id, which lets the same request sent twice be recognised.
    const QJsonValue idBrut = body.value(u"id"_s);
    if (idBrut.isUndefined() || idBrut.isNull())
        throw ApiException::validation(u"L’identifiant de la clôture est obligatoire."_s,
            { { u"champs"_s,
                QJsonObject { { u"id"_s, u"L’identifiant de la clôture est obligatoire."_s } } } });
    // Anything but a string is treated like a malformed UUID and refused below.
    const QUuid uuid = idBrut.isString() ? QUuid::fromString(idBrut.toString()) : QUuid();
    if (uuid.isNull())
        throw ApiException::badRequest(u"Identifiant de clôture invalide\u202F: un UUID est attendu."_s);
    // Written in one form, lower case without braces, so that a retry spelling the UUID
    // differently finds the same row.
    const QString id = uuid.toString(QUuid::WithoutBraces);

    // The same closing sent again (its answer lost on the way): the closing already made.
    {
        // Searches every establishment. An id held by another cashier or school gives a conflict
        // and not that closing's content. For the caller's own, the rest of the body is not read
        // again: nothing is recounted, and the status is 200, not 201.
        Statement st
            = ctx.db.prepare(u"SELECT etablissement_id, utilisateur_id FROM clotures_caisse WHERE id = ?"_s);
        st.bind(1, id);
        if (st.step()) {
            if (st.columnText(0) != etab || st.columnText(1) != moi)
                throw ApiException::conflit(
                    u"IDENTIFIANT_DEJA_UTILISE"_s, u"Cet identifiant est déjà utilisé."_s);
            return Response::json(clotureJson(ctx.db, id), 200);
        }
    }

    const Comptage c = lireComptage(body, deviseEtablissement(ctx.db, etab));
    // Read inside the write transaction: a payment is in this closing or in the next period, never both.
    const Periode p = periodeOuverte(ctx.db, etab, moi);
    // Only a period without any line is refused. One with nothing but transfers can be closed,
    // with 0 expected in cash.
    if (p.paiements.isEmpty() && p.annulations.isEmpty())
        throw ApiException(422, u"CAISSE_VIDE"_s, u"Aucun paiement à clôturer depuis la dernière clôture."_s);
    // Computed before writing because the comment rule and the journal need them; enregistrer gets
    // the same values from the same p.
    const QHash<QString, Total> t = totaux(p.paiements, p.annulations);
    const qint64 attendu = attenduEspeces(t);
    const coupures_especes::Comptage comptage = coupures_especes::comparer(c.especesComptees, attendu);
    // A surplus needs an explanation just as a shortage does.
    if (comptage.ecart != 0 && c.commentaire.isEmpty()) {
        const QString message
            = u"Un commentaire est obligatoire quand les espèces comptées diffèrent du montant "
              "attendu."_s;
        throw ApiException::validation(
            message, { { u"champs"_s, QJsonObject { { u"commentaire"_s, message } } } });
    }

    // periodeOuverte takes the latest fin as the start of the cashier's next period, so periods
    // follow on without a gap.
    const QString fin = ctx.services.horodatage();
    const qint64 numero
        = enregistrer(ctx.db, Cloture { id, etab, moi, p, fin, c.especesComptees, c.detail, c.commentaire });
    journaliser(ctx, u"CAISSE_CLOTUREE"_s, u"cloture_caisse"_s, id,
        { { u"numero"_s, numero }, { u"attendu_especes"_s, attendu },
            { u"especes_comptees"_s, c.especesComptees }, { u"ecart"_s, comptage.ecart },
            { u"paiements"_s, p.paiements.size() }, { u"annulations"_s, p.annulations.size() } });
    // Read back from the database by the function that also answers a retry, so both answers have
    // the same shape.
    return Response::json(clotureJson(ctx.db, id), 201);
}

// Everyone's closings for who may see them; one's own for a cashier.
bool voitTout(const RequestContext &ctx)
{
    // Without the right to consult, the caller must at least be allowed to close a till, or exiger
    // refuses. The result tells callers whether to restrict to the caller's own closings, and
    // ignoring it would show colleagues' tills.
    if (ctx.aLeRole(droits::Action::consulterClotures))
        return true;
    ctx.exiger(droits::Action::cloturerCaisse);
    return false;
}

// An absent parameter gives the default, but one present and empty is an error. Values out of
// range are refused, not clamped: with a maximum of 500, 501 is a bad request.
int entierQuery(const RequestContext &ctx, const QString &cle, int defaut, int min, int max)
{
    if (!ctx.req.hasQuery(cle))
        return defaut;
    bool ok = false;
    const int v = ctx.req.queryValue(cle).toInt(&ok);
    if (!ok || v < min || v > max)
        throw ApiException::badRequest(u"Paramètre «\u202F%1\u202F» invalide."_s.arg(cle));
    return v;
}

// An absent or blank parameter gives an invalid QDate, which lister takes as no bound on that
// side.
QDate jourQuery(const RequestContext &ctx, const QString &cle)
{
    const QString texte = ctx.req.queryValue(cle).trimmed();
    if (texte.isEmpty())
        return {};
    const QDate d = QDate::fromString(texte, Qt::ISODate);
    if (!d.isValid())
        throw ApiException::badRequest(
            u"Paramètre «\u202F%1\u202F» invalide\u202F: une date AAAA-MM-JJ est attendue."_s.arg(cle));
    return d;
}

Response lister(RequestContext &ctx)
{
    const bool tous = voitTout(ctx);
    const QString demande = ctx.req.queryValue(u"utilisateur_id"_s).trimmed();
    // Asking for a colleague's closings is refused openly; quietly returning the caller's own
    // would look like the colleague's.
    if (!tous && !demande.isEmpty() && demande != ctx.caller.utilisateurId)
        throw ApiException::accesRefuse(u"Vous ne pouvez consulter que vos propres clôtures."_s);
    // For someone who sees everything, an empty value means all cashiers.
    const QString utilisateur = tous ? demande : ctx.caller.utilisateurId;
    const QDate du = jourQuery(ctx, u"du"_s);
    const QDate au = jourQuery(ctx, u"au"_s);
    const InstantsUtc bornes = instantsDesJours(du, au);
    const int limit = entierQuery(ctx, u"limit"_s, 100, 1, 500);
    const int offset = entierQuery(ctx, u"offset"_s, 0, 0, std::numeric_limits<int>::max());

    const auto nulSiVide = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    // The order matches ?1 to ?4 in the filter below. An empty text must become NULL to switch its
    // condition off, since as '' it would be compared with the column.
    const QVariantList args { ctx.etablissementId(), nulSiVide(utilisateur),
        nulSiVide(du.isValid() ? bornes.debut : QString()),
        nulSiVide(au.isValid() ? bornes.fin : QString()) };
    // The upper bound is exclusive, so a closing made exactly at bornes.fin is left out.
    const QString filtre = uR"SQL(
        c.etablissement_id = ?1 AND (?2 IS NULL OR c.utilisateur_id = ?2)
        AND (?3 IS NULL OR c.fin >= ?3) AND (?4 IS NULL OR c.fin < ?4)
    )SQL"_s;
    const qint64 total = ctx.db.count(u"SELECT count(*) FROM clotures_caisse c WHERE "_s + filtre, args);
    // Shares the filter with the count, so total covers the matches beyond this page as well.
    // limit and offset follow the four filter values and so become ?5 and ?6. numero settles equal
    // instants, which keeps pages from overlapping.
    Statement st = ctx.db.prepare(u"SELECT "_s + kColonnesCloture + u" FROM clotures_caisse c WHERE "_s
        + filtre + u" ORDER BY c.fin DESC, c.numero DESC LIMIT ?5 OFFSET ?6"_s);
    st.bindAll(args + QVariantList { limit, offset });
    QJsonArray items;
    while (st.step())
        items.append(resumeJson(st));
    return Response::json(QJsonObject { { u"items"_s, items }, { u"total"_s, total } });
}

Response detail(RequestContext &ctx)
{
    const bool tous = voitTout(ctx);
    const QString id = ctx.req.param(u"id"_s);
    // Another school's closing is reported as not found, and a colleague's as refused, before
    // clotureJson is called, which does not check either.
    Statement st = ctx.db.prepare(
        u"SELECT utilisateur_id FROM clotures_caisse WHERE id = ? AND etablissement_id = ?"_s);
    st.bindAll({ id, ctx.etablissementId() });
    if (!st.step())
        throw ApiException::introuvable(u"Clôture introuvable."_s);
    if (!tous && st.columnText(0) != ctx.caller.utilisateurId)
        throw ApiException::accesRefuse(u"Vous ne pouvez consulter que vos propres clôtures."_s);
    return Response::json(clotureJson(ctx.db, id));
}

} // namespace

// Makes one closing per past day on which the user has uncovered payments. Today's payments stay
// open, so the demo has a period left to close.
void seedDemoClotures(
    Database &db, const QString &etablissementId, const QString &utilisateurId, const QDate &aujourdhui)
{
    const Periode ouverte = periodeOuverte(db, etablissementId, utilisateurId);
    QMap<QString, Periode> parJour; // "YYYY-MM-DD" of the payments, in order
    for (const Ligne &l : ouverte.paiements) {
        const QString jour = l.datePaiement.left(10);
        if (QDate::fromString(jour, Qt::ISODate) < aujourdhui)
            parJour[jour].paiements.append(l);
    }
    const QList<coupures_especes::Coupure> &coupures
        = coupures_especes::coupures(deviseEtablissement(db, etablissementId));
    // Holds the previous closing's fin: the first day starts at its first payment, each later one
    // where the one before ended. This relies on parJour being walked in date order.
    QString debut;
    int rang = 0;
    for (auto it = parJour.begin(); it != parJour.end(); ++it, ++rang) {
        Periode &p = it.value();
        QSet<QString> ids;
        for (const Ligne &l : std::as_const(p.paiements))
            ids.insert(l.paiementId);
        // A payment cancelled at the desk is cancelled in its own day's closing.
        for (const Ligne &l : ouverte.annulations) {
            if (ids.contains(l.paiementId))
                p.annulations.append(l);
        }
        p.debut = debut.isEmpty() ? p.paiements.first().datePaiement : debut;
        // A fixed 17:30 UTC whatever the payments' times: one dated later that day still belongs
        // to this closing.
        const QString fin = QDateTime(QDate::fromString(it.key(), Qt::ISODate), QTime(17, 30), Qt::UTC)
                                .toString(Qt::ISODateWithMs);
        debut = fin;
        const qint64 attendu = attenduEspeces(totaux(p.paiements, p.annulations));
        Cloture c { nouvelId(), etablissementId, utilisateurId, p, fin, attendu, std::nullopt, QString() };
        // Ranks 5, 16, 27 come out 500 short, ranks 13 and 42 have 1000 too much. Rank 71 fits
        // both rules and takes the shortage if at least 500 is expected, a condition that keeps
        // the count from going below zero. Each gap comes with the comment cloturer would demand.
        if (rang % 11 == 5 && attendu >= 500) {
            c.especesComptees = attendu - 500;
            c.commentaire = u"Une pièce de 500 F manquait au comptage."_s;
        } else if (rang % 29 == 13) {
            c.especesComptees = attendu + 1000;
            c.commentaire = u"Billet de 1\u202F000 F trouvé dans le tiroir, sans reçu."_s;
        }
        // Counted note by note, largest first, as the cashier lays them out.
        coupures_especes::Detail detail;
        // 20500 with denominations 10000 and 500 gives two of the first, leaving 500, then one of
        // the second.
        qint64 reste = c.especesComptees;
        for (const coupures_especes::Coupure &coupure : coupures) {
            if (reste >= coupure.valeur) {
                detail.insert(coupure.valeur, reste / coupure.valeur);
                reste %= coupure.valeur;
            }
        }
        // With a remainder the detail would not add up to the counted amount, so none is stored.
        if (!coupures.isEmpty() && reste == 0)
            c.detail = detail;
        enregistrer(db, c);
    }
}

void registerCaisseRoutes(Router &router)
{
    router.get(u"/caisse/periode-ouverte"_s, periode);
    router.post(u"/caisse/clotures"_s, cloturer);
    router.get(u"/caisse/clotures"_s, lister);
    // detail reads the {id} segment by that name through ctx.req.param.
    router.get(u"/caisse/clotures/{id}"_s, detail);
}

} // namespace velaro::server
