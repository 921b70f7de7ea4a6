// A payment collected at the desk, then found in the day's payments export (read back as a spreadsheet
// would) and in the audit log with the sign-in before it, against the real velaro-server.

#include "core/utils/pdf_download_io.h"
#include "features/audit/data/audit_repository.h"
#include "features/eleves/domain/eleve_detail.h"
#include "features/rapports/application/controleur_rapports.h"
#include "features/rapports/data/rapports_repository.h"
#include "support/await_task.h"
#include "support/client_e2e.h"
#include "support/real_server.h"
#include "support/recording_document_opener.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Follows one cash payment of 1500 from the desk to two places that must report it, the CSV export
// and the audit log. Client puts the reports controller on top of the shared end-to-end base, with
// an opener that records paths instead of showing documents. The receipt number given by the
// payment is the key that finds it again in both places. The cashier's client makes the payment
// and the export, then a separate manager's connection reads the log.
struct Client : ClientE2e {
    using ClientE2e::ClientE2e;

    RapportsRepository rapports { api };
    RecordingDocumentOpener opener;
    // Order of declaration matters from here: this object uses the opener above it, and the
    // controller below uses both this object and the repository.
    PdfDownloadIo documents { opener, dir.filePath(u"documents"_s) };
    ControleurRapports controleur { rapports, documents };

    // An enrolment of the demo school that still owes at least `du`.
    QString inscriptionDevant(qint64 du)
    {
        // Needs a signed-in client whose local store is open. The local list supplies the ids, and
        // details are fetched one student at a time until one owes enough.
        for (const QJsonObject &e : offline.db()->listPayloads(u"eleves"_s)) {
            const EleveDetail d = TestTask::await(eleves.obtenir(e.value("id"_L1).toString()), 30000);
            if (d.resteAPayer() >= du)
                return d.inscription().id();
        }
        // Empty when nobody owes that much, which the test reports as a failure.
        return {};
    }
};

// The records of a French CSV without quoted fields: BOM, ";" between fields, CRLF between records.
QList<QStringList> lignesCsv(const QByteArray &octets)
{
    // Without the byte order mark the result stays empty, so the caller's check on the number of
    // records fails.
    QList<QStringList> out;
    if (!octets.startsWith("\xEF\xBB\xBF"))
        return out;
    // Skips the three bytes of the mark, and the empty piece after the last CRLF. Empty fields
    // inside a record are kept, so columns hold their positions: "a;;c" gives three fields.
    for (const QString &ligne : QString::fromUtf8(octets.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts))
        out << ligne.split(u';');
    return out;
}

} // namespace

class RapportsAuditE2eTest : public QObject {
    Q_OBJECT

private slots:
    void paiementDansLExportEtLeJournal()
    {
        RealServer server;
        QVERIFY2(server.start(), "velaro-server did not start");
        Client c(server.baseUrl());
        QVERIFY(c.connecterDemo(u"secretaire@demo.velaro.test"_s));
        // A copy, used later to recognise the cashier in the export and the log.
        const User caissier = *c.session.state().user();
        const QString inscriptionId = c.inscriptionDevant(1500);
        QVERIFY2(!inscriptionId.isEmpty(), "no demo student owes 1 500");

        const PaiementResult r = TestTask::await(
            c.paiements.encaisser(inscriptionId, std::nullopt, ModePaiement::especes, 1500, {}, {}, {}), 30000);
        const QString numero = r.paiement().numeroRecu();
        QVERIFY(!r.paiement().estProvisoire());

        // The day's export, opened as the screen opens it.
        c.controleur.setPeriode(u"jour"_s);
        const QString chemin = TestTask::await(std::move(*c.controleur.exporterEncaissements()), 30000);
        QVERIFY(chemin.endsWith(u"/encaissements-jour.csv"_s));
        QCOMPARE(c.opener.chemins, QStringList { chemin });
        QFile fichier(chemin);
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        const QList<QStringList> csv = lignesCsv(fichier.readAll());
        QVERIFY(csv.size() >= 2);
        QCOMPARE(csv.first().value(1), u"N° reçu"_s);
        QStringList ligne;
        for (const QStringList &l : csv) {
            // value() gives an empty string for a record that is too short, where at() would
            // assert.
            if (l.value(1) == numero)
                ligne = l;
        }
        // If no record carried the receipt number, ligne is empty and this comparison fails.
        QCOMPARE(ligne.value(0), QDate::currentDate().toString(u"dd/MM/yyyy"_s));
        QCOMPARE(ligne.value(5), u"Espèces"_s);
        // The export writes the bare number, while the audit text below groups the thousands.
        QCOMPARE(ligne.value(6), u"1500"_s);
        QCOMPARE(ligne.value(8), caissier.nomComplet());
        QCOMPARE(ligne.value(9), u"Non"_s);

        // The manager reads the log: the payment, then further down the cashier's sign-in.
        ApiClient gerant(server.baseUrl());
        TestTask::await(connecterDemo(gerant, u"gerant@demo.velaro.test"_s), 30000);
        AuditRepository audit(gerant);
        const PageAudit page = TestTask::await(audit.lister(), 30000);
        // -1 means not found; the tests below keep the first match of each kind.
        qsizetype iPaiement = -1, iConnexion = -1;
        for (qsizetype i = 0; i < page.items.size(); ++i) {
            const AuditLogItem &e = page.items.at(i);
            if (e.utilisateurId != caissier.id())
                continue;
            // The details are optional, so their presence is tested before the receipt number is
            // read.
            if (iPaiement < 0 && e.action == u"Paiement encaissé"_s && e.details
                && e.details->value(u"reçu"_s).toString() == numero)
                iPaiement = i;
            if (iConnexion < 0 && e.action == u"Connexion"_s)
                iConnexion = i;
        }
        QVERIFY(iPaiement >= 0);
        // A larger index is an older entry: with the payment at 0, the sign-in must be at 1 or
        // beyond. A sign-in not found stays at -1 and fails here too.
        QVERIFY(iConnexion > iPaiement);
        const AuditLogItem &p = page.items.at(iPaiement);
        QCOMPARE(p.entite, std::optional<QString>(u"Paiement"_s));
        QVERIFY(audit_format::sousTitre(p, QTimeZone::systemTimeZone()).endsWith(u" · par "_s + caissier.nomComplet()));
        QCOMPARE(audit_format::details(*p.details, u"XOF"_s),
            u"Mode\u202f: Espèces · Montant\u202f: 1\u202f500 F CFA · Reçu\u202f: %1"_s.arg(numero));
        // The total counts the whole log, of which this page may hold only a part.
        QVERIFY(page.total >= page.items.size());
    }
};

QTEST_GUILESS_MAIN(RapportsAuditE2eTest)
#include "rapports_audit_e2e_test.moc"
