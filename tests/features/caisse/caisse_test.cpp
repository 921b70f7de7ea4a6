/*
 * Drives the cash desk controllers against a scripted HTTP server, from loading the open period to
 * counting cash, closing and printing the report. Each test queues the server's answers in the
 * order the requests will come, awaits the controller's task, then checks both the displayed texts
 * and the requests received. The JSON builders share one set of figures, with 45000 expected in
 * cash, so amounts in one test can be traced to the builders. Generated PDFs are not shown: a
 * recording opener keeps their paths and the tests read the files back.
 */
#include "core/utils/pdf_download_io.h"
#include "features/caisse/application/controleur_caisse.h"
#include "features/caisse/application/controleur_clotures.h"
#include "features/caisse/application/rapport_cloture_pdf.h"
#include "features/caisse/data/caisse_repository.h"
#include "support/pdf_texte.h"
#include "support/recording_document_opener.h"
#include "support/repository_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// Builds one receipt line in the server's format. The reference is JSON null unless given, as for
// a cash payment.
QJsonObject ligne(const QString &id, const QString &recu, const QString &quand, const QString &mode,
    qint64 montant, const QJsonValue &reference = QJsonValue::Null)
{
    return QJsonObject { { u"id"_s, id }, { u"numero_recu"_s, recu }, { u"date_paiement"_s, quand },
        { u"eleve"_s, u"Awa Koné"_s }, { u"classe"_s, u"6e A"_s }, { u"mode"_s, mode },
        { u"montant"_s, montant }, { u"reference_externe"_s, reference } };
}

// Three payments (cash, mobile money, cheque) and a cancellation of an earlier period's payment.
// Every mode, in the usual order, as the server gives them.
QJsonArray totaux()
{
    QJsonArray out;
    // The net is derived from the two other figures: for ESPECES, 50000 - 5000 = 45000. VIREMENT
    // stays in the list at zero, so the display of an unused mode is covered.
    for (const auto &[mode, encaisse, annule] :
        { std::tuple(u"ESPECES"_s, 50000, 5000), std::tuple(u"MOBILE_MONEY"_s, 15000, 0),
            std::tuple(u"VIREMENT"_s, 0, 0), std::tuple(u"CHEQUE"_s, 30000, 0) })
        out.append(QJsonObject { { u"mode"_s, mode }, { u"encaisse"_s, encaisse }, { u"annule"_s, annule },
            { u"net"_s, encaisse - annule } });
    return out;
}

QJsonObject periode()
{
    // As the server sends them: negative, under the payment's id.
    QJsonObject annulation = ligne(u"p0"_s, u"REC-000007"_s, u"2026-12-17T16:00:00Z"_s, u"ESPECES"_s, -5000);
    // A cancellation line names its payment under paiement_id and has no id of its own, so the key
    // set by the helper is taken out before the other is added.
    annulation.remove(u"id"_s);
    annulation.insert(u"paiement_id"_s, u"p0"_s);
    annulation.insert(u"annule_at"_s, u"2026-12-18T08:15:00Z"_s);
    annulation.insert(u"motif_annulation"_s, u"Doublon"_s);
    // The expected cash is 45000: the 50000 cash payment less the 5000 cancelled. The mobile money
    // and cheque payments do not enter into it.
    return QJsonObject {
        { u"debut"_s, u"2026-12-18T07:30:00Z"_s },
        { u"paiements"_s,
            QJsonArray { ligne(u"p1"_s, u"REC-000010"_s, u"2026-12-18T08:00:00Z"_s, u"ESPECES"_s, 50000),
                ligne(u"p2"_s, u"REC-000011"_s, u"2026-12-18T09:00:00Z"_s, u"MOBILE_MONEY"_s, 15000,
                    u"OM-778899"_s),
                ligne(u"p3"_s, u"REC-000012"_s, u"2026-12-18T10:00:00Z"_s, u"CHEQUE"_s, 30000,
                    u"CHQ 0042"_s) } },
        { u"annulations"_s, QJsonArray { annulation } },
        { u"totaux_par_mode"_s, totaux() },
        { u"attendu_especes"_s, 45000 },
    };
}

// The difference follows from the count: 44500 gives -500 and 45000 gives 0. The denominations are
// fixed at 4 x 10000 + 9 x 500 = 44500. The payments appear by id only, without the details a
// report needs.
QJsonObject cloture(const QString &id, qint64 compte, const QString &commentaire)
{
    return QJsonObject { { u"id"_s, id }, { u"numero"_s, u"CLO-000003"_s },
        { u"debut"_s, u"2026-12-18T07:30:00Z"_s }, { u"fin"_s, u"2026-12-18T17:00:00Z"_s },
        { u"utilisateur_id"_s, u"u1"_s }, { u"caissier"_s, u"Fatou Diop"_s }, { u"attendu_especes"_s, 45000 },
        { u"especes_comptees"_s, compte }, { u"ecart"_s, compte - 45000 }, { u"totaux_par_mode"_s, totaux() },
        { u"paiement_ids"_s, QJsonArray { u"p1"_s, u"p2"_s, u"p3"_s } },
        { u"detail_especes"_s, QJsonObject { { u"10000"_s, 4 }, { u"500"_s, 9 } } },
        { u"commentaire"_s, commentaire } };
}

// What the server answers when nothing has been taken since the last closing. The start is null,
// and the totals are an empty object where periode() has an array, so the reader has to accept
// both shapes.
QJsonObject periodeVide()
{
    return QJsonObject { { u"debut"_s, QJsonValue::Null }, { u"paiements"_s, QJsonArray() },
        { u"annulations"_s, QJsonArray() }, { u"totaux_par_mode"_s, QJsonObject() },
        { u"attendu_especes"_s, 0 } };
}

// Unpacks a list exposed to the screen into typed rows. An entry of another type becomes a
// default-constructed T, so it shows up as empty fields and the size stays the same.
template<typename T> QList<T> valeurs(const QVariantList &liste)
{
    QList<T> out;
    for (const QVariant &v : liste)
        out.append(v.value<T>());
    return out;
}

// A file that cannot be opened gives empty bytes, so the failure appears in the checks on the
// content.
QByteArray lire(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QObject has to stay the first base class, as moc requires. The fixture provides the server, API,
// database and connectivity used below.
class CaisseTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    // The opener outlives the single tests, while the three objects below are rebuilt for each
    // one. They are declared in order of dependency: the controller works on the repository and on
    // the documents.
    RecordingDocumentOpener m_opener;
    std::unique_ptr<PdfDownloadIo> m_documents;
    std::unique_ptr<CaisseRepository> m_caisse;
    std::unique_ptr<ControleurCaisse> m_controleur;

    // Loads the standard period and leaves one GET in the server's log, which later request counts
    // include. A failed check in here returns from this helper only; the calling test still runs
    // on.
    void charger()
    {
        m_server->enqueue(Answer::json(200, periode()));
        TestTask::await(m_controleur->chargerTache());
        QVERIFY(!m_controleur->chargement());
        QCOMPARE(m_controleur->erreur(), QString());
    }

private slots:
    void init()
    {
        QVERIFY(ouvrirFixture());
        m_connectivity->setOnline(true);
        // Paths recorded by the previous test would otherwise be counted in this one.
        m_opener.chemins.clear();
        // Reports are written below the fixture's own directory. The controller created further
        // down gets a fixed offset of 3600 seconds, so displayed times do not depend on the
        // machine: 07:30Z is shown as 08:30.
        m_documents = std::make_unique<PdfDownloadIo>(m_opener, m_dir.path() + u"/tmp"_s);
        m_caisse = std::make_unique<CaisseRepository>(*m_api, *m_facade);
        // UTC+1.
        m_controleur = std::make_unique<ControleurCaisse>(*m_caisse, *m_documents,
            ContexteCaisse { [] { return u"XOF"_s; }, [] { return u"Groupe scolaire Les Palmiers"_s; },
                [] { return u"Fatou Diop"_s; } },
            QTimeZone(3600));
    }

    void cleanup()
    {
        // Users go before what they use: the controller first, then the repository and documents
        // it refers to, and last the fixture that owns the API and the server.
        m_controleur.reset();
        m_caisse.reset();
        m_documents.reset();
        fermerFixture();
    }

    // The open period as the screen shows it: cancellations negative, totals in the modes' order,
    // cheques and mobile money listed for hand-over.
    void periodeAffichee()
    {
        charger();
        QCOMPARE(requetes(*m_server), QStringList { u"GET /caisse/periode-ouverte"_s });
        QCOMPARE(m_controleur->periodeTexte(), u"Depuis le 18/12/2026 à 08:30"_s);
        const QList<LigneCaisseVue> p = valeurs<LigneCaisseVue>(m_controleur->paiements());
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[0].heure, u"09:00"_s);
        // Thousands are grouped with a narrow no-break space (U+202F), so a plain space in the
        // expected text would not match.
        QCOMPARE(p[0].montant, u"50\u202F000 F CFA"_s);
        QCOMPARE(p[1].mode, u"Mobile Money"_s);
        const QList<LigneCaisseVue> a = valeurs<LigneCaisseVue>(m_controleur->annulations());
        QCOMPARE(a.size(), 1);
        QVERIFY(a[0].negatif);
        QCOMPARE(a[0].montant, u"-5\u202F000 F CFA"_s);
        QStringList parMode;
        for (const MontantVue &t : valeurs<MontantVue>(m_controleur->totaux()))
            parMode << t.libelle + u" "_s + t.montant;
        // The amounts are the net ones: cash shows 45 000, not the 50 000 taken in. Modes without
        // any movement keep their line.
        QCOMPARE(parMode,
            (QStringList { u"Espèces 45\u202F000 F CFA"_s, u"Mobile Money 15\u202F000 F CFA"_s,
                u"Virement 0 F CFA"_s, u"Chèque 30\u202F000 F CFA"_s }));
        QCOMPARE(m_controleur->attenduTexte(), u"45\u202F000 F CFA"_s);
        QStringList remises;
        for (const LigneCaisseVue &r : valeurs<LigneCaisseVue>(m_controleur->remises()))
            remises << r.recu + u" "_s + r.reference;
        // REC-000010 is missing on purpose: it was paid in cash, and only payments with something
        // to hand over are listed with their reference.
        QCOMPARE(remises, (QStringList { u"REC-000011 OM-778899"_s, u"REC-000012 CHQ 0042"_s }));
    }

    // One amount or the grid: the difference and the comment rule follow at once.
    void comptage()
    {
        charger();
        // Before anything is typed there is no count, which differs from a count of zero: no
        // difference is shown and no comment is asked for.
        QCOMPARE(m_controleur->ecartTexte(), QString());
        QVERIFY(!m_controleur->commentaireRequis());

        // The amount field accepts grouped digits, as the user may type or paste them.
        m_controleur->setTexteMontant(u"44\u202F500"_s);
        QCOMPARE(m_controleur->compte(), std::optional<qint64>(44500));
        // 44500 - 45000 = -500. The sign becomes a word and the amount is shown without it.
        QCOMPARE(m_controleur->ecartTexte(), u"Manquant\u202F: 500 F CFA"_s);
        QVERIFY(m_controleur->manquant());
        QVERIFY(m_controleur->commentaireRequis());

        m_controleur->setParCoupures(true);
        QCOMPARE(m_controleur->coupures().size(), 13);
        // Switching to the grid drops the typed amount as the source of the count. An untouched
        // grid counts as nothing entered, not as 0, so no shortage of 45000 appears.
        QCOMPARE(m_controleur->compte(), std::nullopt);
        m_controleur->setNombre(0, u"4"_s); // 10 000 notes
        m_controleur->setNombre(4, u"1"_s); // the 500 note
        m_controleur->setNombre(5, u"9"_s); // the 500 coin
        m_controleur->setNombre(12, u"x"_s); // nothing but digits: cleared
        // 4 x 10000 + 1 x 500 + 9 x 500 = 45000. The cleared last row adds nothing and does not
        // block the count.
        QCOMPARE(m_controleur->compte(), std::optional<qint64>(45000));
        // The note and the coin of 500 keep separate rows on screen, even though they are merged
        // when sent.
        QCOMPARE(m_controleur->nombres().mid(4, 2), (QStringList { u"1"_s, u"9"_s }));
        QCOMPARE(m_controleur->sousTotaux().at(5), u"4\u202F500 F CFA"_s);
        QCOMPARE(m_controleur->ecartTexte(), u"Aucun écart"_s);
        QVERIFY(!m_controleur->commentaireRequis());
        // Two pieces of the row at index 6 add 500, so that row is worth 250 each and the count
        // rises to 45500.
        m_controleur->setNombre(6, u"2"_s);
        QCOMPARE(m_controleur->ecartTexte(), u"Excédent\u202F: 500 F CFA"_s);
        QVERIFY(m_controleur->excedent() && !m_controleur->manquant());
    }

    // A shortage without a comment never leaves the screen; with one, the closing goes with its count
    // and its report opens, read back here.
    void clotureEtRapport()
    {
        charger();
        m_controleur->setParCoupures(true);
        m_controleur->setNombre(0, u"4"_s);
        m_controleur->setNombre(4, u"1"_s);
        // One coin fewer than in the exact count: 40000 + 500 + 8 x 500 = 44500, a shortage of
        // 500.
        m_controleur->setNombre(5, u"8"_s);
        QVERIFY(!TestTask::await(m_controleur->cloturerTache()));
        QCOMPARE(m_controleur->erreurCloture(), u"Expliquez l’écart dans le commentaire."_s);
        // The only request is still the initial load, so the refusal came from the controller and
        // not from the server.
        QCOMPARE(m_server->requests().size(), 1);

        m_controleur->setCommentaire(u"  Erreur de rendu de monnaie  "_s);
        // The server keeps the closing unanswered, which leaves time to look at the sending state
        // and at the request body.
        m_server->enqueue(Answer::hold());
        // The task is kept and not awaited yet. Waiting for it here would block, since its answer
        // is released further down.
        QCoro::Task<bool> envoi = m_controleur->cloturerTache();
        QTRY_COMPARE(m_server->heldCount(), 1);
        QVERIFY(m_controleur->envoi());
        const QJsonObject corps = m_server->requests().last().jsonBody().toObject();
        const QString id = corps.value(u"id"_s).toString();
        // The length of a UUID written with hyphens and without braces. The client chooses this
        // id, which makes a retry recognisable.
        QCOMPARE(id.size(), 36);
        QCOMPARE(corps.value(u"especes_comptees"_s).toInteger(), 44500);
        // The 500 note and coin are one denomination.
        QCOMPARE(corps.value(u"detail_especes"_s).toObject(),
            (QJsonObject { { u"10000"_s, 4 }, { u"500"_s, 9 } }));
        // The surrounding spaces typed above are removed before sending.
        QCOMPARE(corps.value(u"commentaire"_s).toString(), u"Erreur de rendu de monnaie"_s);

        // The controller reloads the period as soon as the closing is accepted, so this answer
        // must be queued before the held one is released.
        m_server->enqueue(Answer::json(200, periodeVide()));
        QVERIFY(m_server->answerHeld(Answer::json(201, cloture(id, 44500, u"Erreur de rendu de monnaie"_s))));
        QVERIFY(TestTask::await(std::move(envoi)));
        QCOMPARE(requetes(*m_server).last(), u"GET /caisse/periode-ouverte"_s);
        QCOMPARE(m_controleur->confirmation(), u"Caisse clôturée\u202F: clôture n° CLO-000003."_s);
        QCOMPARE(m_controleur->erreurCloture(), QString());
        QCOMPARE(m_controleur->compte(), std::nullopt);
        QCOMPARE(m_controleur->commentaire(), QString());
        // The id of the attempt is dropped after a success; keeping it would make the next closing
        // look like a repeat of this one.
        QVERIFY(m_controleur->idTentative().isEmpty());
        QCOMPARE(m_controleur->periodeTexte(), u"Aucun encaissement depuis la dernière clôture."_s);

        // The report opened without a separate call. Its receipt lines can only come from the
        // period loaded before the closing: the answer to the closing lists bare ids and the
        // reloaded period is empty.
        QCOMPARE(m_opener.chemins.size(), 1);
        QVERIFY(m_opener.chemins.first().endsWith(u"cloture-CLO-000003.pdf"_s));
        const QByteArray pdf = lire(m_opener.chemins.first());
        // To look at the report as a person would (pdftoppm): kept where VELARO_COPIE_RAPPORT asks.
        if (const QString copie = qEnvironmentVariable("VELARO_COPIE_RAPPORT"); !copie.isEmpty()) {
            // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first.
            QFile::remove(copie);
            QVERIFY(QFile::copy(m_opener.chemins.first(), copie));
        }
        QVERIFY(pdf_texte::infos(pdf).contains(u"A4"_s));
        // Collapsing white space turns line breaks and narrow no-break spaces into single plain
        // spaces. The expected texts below are therefore written with ordinary spaces, unlike
        // those compared with the screen.
        const QString texte = pdf_texte::texte(pdf).simplified();
        // Times are local: the closing at 17:00Z prints as 18:00. The cancelled receipt carries
        // its cancellation time, 08:15Z printed as 09:15, not the payment time of the day before.
        for (const QString &attendu : {
                 u"Groupe scolaire Les Palmiers"_s,
                 u"Clôture de caisse n° CLO-000003"_s,
                 u"Caissier Fatou Diop"_s,
                 u"Période du 18/12/2026 08:30 au 18/12/2026 18:00"_s,
                 u"Reçus de la période (3)"_s,
                 u"REC-000010 18/12/2026 09:00 Awa Koné 6e A Espèces — 50 000 F CFA"_s,
                 u"OM-778899"_s,
                 u"CHQ 0042"_s,
                 u"Annulations (1)"_s,
                 u"REC-000007 18/12/2026 09:15"_s,
                 u"-5 000 F CFA"_s,
                 u"Espèces 45 000 F CFA Mobile Money 15 000 F CFA Virement 0 F CFA Chèque 30 000 F CFA"_s,
                 u"Attendu en caisse 45 000 F CFA"_s,
                 u"Compté 44 500 F CFA"_s,
                 u"Écart Manquant : 500 F CFA"_s,
                 u"10 000 F CFA 4 40 000 F CFA"_s,
                 u"500 F CFA 9 4 500 F CFA"_s,
                 u"Commentaire : Erreur de rendu de monnaie"_s,
                 u"Le caissier"_s,
                 u"Le responsable"_s,
             })
            QVERIFY2(texte.contains(attendu), qPrintable(attendu + u"\n---\n"_s + texte));

        // Printing again opens a document a second time, even though the form has been reset.
        m_controleur->reimprimer();
        QCOMPARE(m_opener.chemins.size(), 2);
    }

    // A lost answer: the retry carries the same id (the server answers the closing it may have
    // recorded); a new attempt after a success gets a new one.
    void nouvelEssaiMemeId()
    {
        charger();
        m_controleur->setTexteMontant(u"45000"_s);
        // The connection is dropped without an answer, so the client cannot know whether the
        // closing was recorded.
        m_server->enqueue(Answer::close());
        QVERIFY(!TestTask::await(m_controleur->cloturerTache()));
        QVERIFY(!m_controleur->erreurCloture().isEmpty());
        QVERIFY(!m_controleur->envoi());
        const QString premier = m_server->requests().last().jsonBody().toObject().value(u"id"_s).toString();
        // After a failure the id is kept for the next attempt, unlike after a success.
        QCOMPARE(m_controleur->idTentative(), premier);

        m_server->enqueue(Answer::json(201, cloture(premier, 45000, QString())));
        // The answer for the reload that follows the accepted closing; it restores an expected
        // cash of 45000 for the last part of the test.
        m_server->enqueue(Answer::json(200, periode()));
        QVERIFY(TestTask::await(m_controleur->cloturerTache()));
        // Every sending of the closing, the network's own retries included, carries the first id.
        QStringList ids;
        for (const auto &r : m_server->requests())
            if (r.method == "POST")
                ids << r.jsonBody().toObject().value(u"id"_s).toString();
        // Without this, a log with a single POST would pass the next comparison and prove nothing
        // about a retry.
        QVERIFY(ids.size() >= 2);
        QCOMPARE(ids, QStringList(ids.size(), premier));
        QCOMPARE(requetes(*m_server).last(), u"GET /caisse/periode-ouverte"_s);

        // The success cleared the count, so it has to be typed again. It equals the expected cash,
        // so no local rule stops the closing and the 422 below really comes from the server.
        m_controleur->setTexteMontant(u"45000"_s);
        m_server->enqueue(Answer::json(422,
            QJsonObject {
                { u"code"_s, u"VALIDATION_ERROR"_s }, { u"message"_s, u"Un écart doit être expliqué."_s } }));
        QVERIFY(!TestTask::await(m_controleur->cloturerTache()));
        QVERIFY(m_server->requests().last().jsonBody().toObject().value(u"id"_s).toString() != premier);
        // The server's own message is shown as it is.
        QCOMPARE(m_controleur->erreurCloture(), u"Un écart doit être expliqué."_s);
    }

    // Payments still in this device's outbox, or no network: refused before any request, with the reason.
    void refusAvantEnvoi()
    {
        charger();
        m_controleur->setTexteMontant(u"45000"_s);
        for (int i = 0; i < 3; ++i)
            m_db->enqueueOutbox(u"paiement"_s, u"create"_s, QJsonObject { { u"montant"_s, 1000 } });
        // An entry of another kind must not count: four entries are waiting, but the message
        // speaks of 3 payments.
        m_db->enqueueOutbox(u"eleve"_s, u"create"_s, QJsonObject { { u"nom"_s, u"X"_s } });
        // The entries were written straight into the database, so the controller is told to count
        // them again.
        m_controleur->actualiserAttente();
        const QString message = u"Synchronisez d’abord\u202F: 3 paiements hors ligne en attente."_s;
        QCOMPARE(m_controleur->blocage(), message);
        QVERIFY(!TestTask::await(m_controleur->cloturerTache()));
        QCOMPARE(m_controleur->erreurCloture(), message);

        // The three payments are still waiting, yet the message now concerns the network: being
        // offline is reported first.
        m_connectivity->setOnline(false);
        QVERIFY(!TestTask::await(m_controleur->cloturerTache()));
        QVERIFY(m_controleur->erreurCloture().startsWith(u"Hors ligne"_s));
        // Neither refused attempt reached the server; the log holds the initial load alone.
        QCOMPARE(requetes(*m_server), QStringList { u"GET /caisse/periode-ouverte"_s });
    }

    // The closings list: differences flagged, a report printed again from the closing read back.
    void listeEtReimpression()
    {
        // No cashier name is supplied here. The name on a reprinted report has to come from the
        // closing itself, not from whoever is signed in.
        ControleurClotures liste(*m_caisse, *m_documents,
            ContexteCaisse { [] { return u"XOF"_s; }, [] { return u"Groupe scolaire Les Palmiers"_s; }, {} },
            QTimeZone(3600));
        QJsonObject juste = cloture(u"c2"_s, 45000, QString());
        // The number arrives here as a JSON integer and the other closing has it as text; both
        // must end up as text on the row.
        juste.insert(u"numero"_s, 4);
        m_server->enqueue(Answer::json(200, QJsonArray { juste, cloture(u"c1"_s, 44500, u"Rendu"_s) }));
        TestTask::await(liste.chargerTache());
        QCOMPARE(liste.erreur(), QString());
        const QList<LigneCloture> lignes = valeurs<LigneCloture>(liste.lignes());
        QCOMPARE(lignes.size(), 2);
        QCOMPARE(lignes[0].numero, u"4"_s);
        QVERIFY(!lignes[0].alerte);
        QCOMPARE(lignes[1].ecart, u"Manquant\u202F: 500 F CFA"_s);
        QVERIFY(lignes[1].alerte);
        // The date of a row is the end of the period, 17:00Z shown at UTC+1.
        QCOMPARE(lignes[1].date, u"18/12/2026 18:00"_s);

        // The detail answer carries the full payments, which the list entries give as ids only.
        // That is why a reprint needs a request of its own.
        QJsonObject detail = cloture(u"c1"_s, 44500, u"Rendu"_s);
        detail.insert(u"paiements"_s, periode().value(u"paiements"_s));
        detail.insert(u"annulations"_s, QJsonArray());
        m_server->enqueue(Answer::json(200, detail));
        // The argument is the row's index in the list, not an id: row 1 is the closing c1, as the
        // request path confirms.
        const QString chemin = TestTask::await(liste.imprimerTache(1));
        QCOMPARE(requetes(*m_server).last(), u"GET /caisse/clotures/c1"_s);
        const QString texte = pdf_texte::texte(lire(chemin)).simplified();
        QVERIFY2(
            texte.contains(u"Caissier Fatou Diop"_s) && texte.contains(u"REC-000012"_s), qPrintable(texte));
    }
};

// A GUI application: the report is drawn with the application's fonts.
QTEST_MAIN(CaisseTest)
#include "caisse_test.moc"
