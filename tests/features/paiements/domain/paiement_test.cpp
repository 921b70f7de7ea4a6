/*
 * Checks how Paiement, PaiementPreview and PaiementResult are read from JSON, without network or
 * database. Most tests start from one valid payment object, change a single point and read it
 * again. The reader is strict about required keys and value types, for which it throws
 * JsonReadError, but lenient about an unknown payment mode, which becomes cash. The provisional
 * and cancelled states are shown to follow from the receipt number and the status.
 */
#include "core/network/json_reader.h"
#include "features/paiements/domain/paiement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Each call parses a fresh object, so a test may alter its copy freely. The two optional amounts
// are null on purpose: lecture() expects them to read as empty.
QJsonObject paiementJson()
{
    return QJsonDocument::fromJson(R"({
        "id": "p-1", "inscription_id": "ins-1", "numero_recu": "REC-2026-000042",
        "montant": 25000, "mode": "MOBILE_MONEY", "reference_externe": "OM-778899",
        "date_paiement": "2026-01-05T09:30:00Z", "statut": "VALIDE",
        "montant_remis": null, "monnaie": null
    })")
        .object();
}

} // namespace

class PaiementTest : public QObject {
    Q_OBJECT

private slots:
    void lecture()
    {
        const Paiement p = Paiement::fromJson(paiementJson());
        QCOMPARE(p.id(), u"p-1"_s);
        QCOMPARE(p.inscriptionId(), u"ins-1"_s);
        QCOMPARE(p.numeroRecu(), u"REC-2026-000042"_s);
        QCOMPARE(p.montant(), 25000);
        QCOMPARE(p.mode(), ModePaiement::mobileMoney);
        QCOMPARE(p.modeLibelle(), u"Mobile Money"_s);
        QCOMPARE(p.referenceExterne(), std::optional<QString>(u"OM-778899"_s));
        QCOMPARE(p.datePaiement(), u"2026-01-05T09:30:00Z"_s);
        QCOMPARE(p.statut(), u"VALIDE"_s);
        QVERIFY(!p.montantRemis() && !p.monnaie());
        // The number lacks the local prefix used in provisoireEtCopie(), so the payment counts as
        // definitive.
        QVERIFY(!p.estProvisoire());
        QVERIFY(!p.estAnnule());
        // Back to the wire form and again: nothing lost.
        QCOMPARE(Paiement::fromJson(p.toJson()), p);
    }

    void modes_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<ModePaiement>("mode");
        QTest::addColumn<QString>("libelle");
        QTest::newRow("ESPECES") << u"ESPECES"_s << ModePaiement::especes << u"Espèces"_s;
        QTest::newRow("MOBILE_MONEY") << u"MOBILE_MONEY"_s << ModePaiement::mobileMoney << u"Mobile Money"_s;
        QTest::newRow("VIREMENT") << u"VIREMENT"_s << ModePaiement::virement << u"Virement"_s;
        QTest::newRow("CHEQUE") << u"CHEQUE"_s << ModePaiement::cheque << u"Chèque"_s;
        // An unknown mode does not fail the reading, unlike a missing one, which clesRequises()
        // expects to throw.
        QTest::newRow("unknown reads as cash") << u"CARTE"_s << ModePaiement::especes << u"Espèces"_s;
        QTest::newRow("lower case is unknown") << u"cheque"_s << ModePaiement::especes << u"Espèces"_s;
    }

    void modes()
    {
        QFETCH(QString, wire);
        QFETCH(ModePaiement, mode);
        QFETCH(QString, libelle);
        QJsonObject json = paiementJson();
        json[u"mode"_s] = wire;
        const Paiement p = Paiement::fromJson(json);
        QCOMPARE(p.mode(), mode);
        QCOMPARE(p.modeLibelle(), libelle);
        // The round trip starts from the enum, so it also holds for the unknown rows: CARTE reads
        // as especes, which is written as ESPECES and read back as especes.
        QCOMPARE(modePaiementFromWire(modePaiementWire(mode)), mode);
    }

    void montantsRemisTronques()
    {
        QJsonObject json = paiementJson();
        // An optional amount drops its fraction: 30000.9 becomes 30000. The required "montant" is
        // stricter, and 250.5 is refused there.
        json[u"montant_remis"_s] = 30000.9;
        json[u"monnaie"_s] = qint64(5000);
        const Paiement p = Paiement::fromJson(json);
        QCOMPARE(p.montantRemis(), std::optional<qint64>(30000));
        QCOMPARE(p.monnaie(), std::optional<qint64>(5000));

        // This is 2^53 + 1. Read through a double it would come back as 9007199254740992, so the
        // value has to stay an integer all the way.
        json[u"montant_remis"_s] = qint64(9007199254740993); // beyond a double's exact range
        QCOMPARE(Paiement::fromJson(json).montantRemis(), std::optional<qint64>(9007199254740993));

        // A missing optional key must read like an explicit null, as an empty optional.
        json.remove(u"montant_remis"_s);
        json.remove(u"reference_externe"_s);
        const Paiement sans = Paiement::fromJson(json);
        QVERIFY(!sans.montantRemis());
        QVERIFY(!sans.referenceExterne());

        // Being optional excuses an absent or null value, not a wrong type: digits in a string
        // still throw.
        json[u"monnaie"_s] = u"5000"_s;
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Paiement::fromJson(json));
    }

    void clesRequises_data()
    {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QJsonValue>("valeur"); // undefined: key removed
        // One row per required key, built in a loop; a key that becomes required belongs in this
        // list.
        for (const QString &cle : { u"id"_s, u"inscription_id"_s, u"numero_recu"_s, u"montant"_s, u"mode"_s,
                 u"date_paiement"_s, u"statut"_s })
            QTest::addRow("%s missing", qPrintable(cle)) << cle << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("montant as text") << u"montant"_s << QJsonValue(u"25000"_s);
        QTest::newRow("montant with decimals") << u"montant"_s << QJsonValue(250.5);
        QTest::newRow("id null") << u"id"_s << QJsonValue(QJsonValue::Null);
    }

    void clesRequises()
    {
        QFETCH(QString, cle);
        QFETCH(QJsonValue, valeur);
        QJsonObject json = paiementJson();
        // Undefined marks "remove the key" because null is already a case of its own, the "id
        // null" row.
        if (valeur.isUndefined())
            json.remove(cle);
        else
            json[cle] = valeur;
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Paiement::fromJson(json));
    }

    void provisoireEtCopie()
    {
        QJsonObject json = paiementJson();
        // Only the number changes from the base object, so the provisional state depends on it
        // alone here.
        json[u"numero_recu"_s] = u"REC-LOCAL-1A2B3C4D"_s;
        const Paiement p = Paiement::fromJson(json);
        QVERIFY(p.estProvisoire());
        // Only the fields named in the initialiser change. The result is a new value, and p stays
        // as it was, which the check on p below confirms.
        const Paiement annule = p.copyWith({ .statut = u"ANNULE"_s });
        QVERIFY(annule.estAnnule());
        QCOMPARE(annule.numeroRecu(), p.numeroRecu());
        QVERIFY(!p.estAnnule());
        // Replacing the local number with a server one is enough to make the copy definitive; the
        // amount is carried over.
        const Paiement definitif = p.copyWith({ .numeroRecu = u"REC-2026-000043"_s });
        QVERIFY(!definitif.estProvisoire());
        QCOMPARE(definitif.montant(), p.montant());
    }

    void previewEtResultat()
    {
        const QJsonObject preview = QJsonDocument::fromJson(R"({
            "imputations": [
                {"echeance_id": "e1", "echeance_libelle": "Inscription", "montant_impute": 10000},
                {"echeance_id": "e2", "echeance_libelle": "Octobre", "montant_impute": 15000}
            ],
            "reste_a_payer": 40000, "trop_percu": 0
        })")
                                        .object();
        const PaiementPreview pv = PaiementPreview::fromJson(preview);
        QCOMPARE(pv.imputations().size(), 2);
        QCOMPARE(pv.imputations()[1].echeanceLibelle(), u"Octobre"_s);
        QCOMPARE(pv.imputations()[1].montantImpute(), 15000);
        QCOMPARE(pv.resteAPayer(), 40000);
        QCOMPARE(pv.tropPercu(), 0);

        // A result is the preview's keys plus "paiement" and "recu_url" at the same level, so the
        // preview object can be extended instead of nested.
        QJsonObject resultat = preview;
        resultat[u"paiement"_s] = paiementJson();
        resultat[u"recu_url"_s] = u"/paiements/p-1/recu"_s;
        const PaiementResult r = PaiementResult::fromJson(resultat);
        QCOMPARE(r.paiement().id(), u"p-1"_s);
        QCOMPARE(r.imputations(), pv.imputations());
        QCOMPARE(r.recuUrl(), u"/paiements/p-1/recu"_s);

        // The receipt address is required in a result, although a preview has none.
        resultat.remove(u"recu_url"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, PaiementResult::fromJson(resultat));
        QJsonObject sansLibelle = preview;
        // toArray() and toObject() give copies. The altered entry must be written back into the
        // array and the array into the object, or sansLibelle would remain valid and nothing would
        // throw.
        QJsonArray imputations = sansLibelle[u"imputations"_s].toArray();
        QJsonObject premiere = imputations[0].toObject();
        premiere.remove(u"echeance_libelle"_s);
        imputations[0] = premiere;
        sansLibelle[u"imputations"_s] = imputations;
        QVERIFY_THROWS_EXCEPTION(JsonReadError, PaiementPreview::fromJson(sansLibelle));
    }
};

QTEST_MAIN(PaiementTest)
#include "paiement_test.moc"
