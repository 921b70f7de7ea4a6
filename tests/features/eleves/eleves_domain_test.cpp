/*
 * Checks the value types of the student screens without network or interface: reading them from
 * JSON, writing them back, the search state and the sorting of classes. The JSON tests start from
 * small valid fixtures and change one key at a time, so a failure points to that key. The query
 * tests derive each state from a default one through copyWith and compare the results. The last
 * test runs the same sort and filters over two different class types.
 */
#include "core/network/json_reader.h"
#include "features/classes/domain/classe.h"
#include "features/eleves/domain/eleve.h"
#include "features/eleves/domain/eleve_detail.h"
#include "features/eleves/domain/eleve_list.h"
#include "features/eleves/domain/eleves_query.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Malformed text stops the program through qFatal instead of throwing, so a typo in a fixture
// cannot pass for the JsonReadError a test expects. Valid JSON that is not an object at the top
// level gives an empty object.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", json.constData());
    return o;
}

// A valid student whose nullable keys are null. The rejection rows remove or replace one key of
// it, so it must itself be readable.
const QByteArray eleveJson = R"({"id": "e1", "matricule": null, "nom": "Diallo", "prenom": "Awa",
    "sexe": "F", "date_naissance": null, "photo_url": null, "parent_nom": "Mamadou Diallo",
    "parent_telephone": "+224 620 00 00 00", "parent_lien": null})";

// The file number 12.7 is valid input here and reads as 12.
const QByteArray inscriptionJson = R"({"id": "i1", "eleve_id": "e1", "classe_id": "c1", "annee_id": "a1",
    "date_inscription": "2026-09-14", "statut": "INSCRIT", "numero_dossier": 12.7, "mode_acces": null})";

// Works on a parsed copy and leaves the fixture unchanged. Removing a key is a different case from
// setting it to null, which avec covers.
QByteArray sans(const QByteArray &json, const QString &cle)
{
    QJsonObject o = object(json);
    o.remove(cle);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// insert replaces the value of a key that already exists, so the same helper can turn a valid key
// into one of the wrong type.
QByteArray avec(const QByteArray &json, const QString &cle, const QJsonValue &valeur)
{
    QJsonObject o = object(json);
    o.insert(cle, valeur);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The name goes through fromUtf8 so that an accented literal in the source arrives intact.
ClasseHubVue classe(const char *nom, qint64 effectif, bool pleine, qint64 retards)
{
    return { QString::fromUtf8(nom), effectif, pleine, retards };
}

QStringList noms(const QList<ClasseHubVue> &classes)
{
    QStringList result;
    for (const ClasseHubVue &c : classes)
        result << c.nom;
    return result;
}

} // namespace

using Lecteur = std::function<void(const QJsonObject &)>;
// Lets Qt Test store a reader function in a data column; the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Lecteur)

class ElevesDomainTest : public QObject {
    Q_OBJECT

private slots:
    void readsStudentAndEnrolment()
    {
        const Eleve e = Eleve::fromJson(object(eleveJson));
        QCOMPARE(e.nomComplet(), u"Awa Diallo"_s);
        QVERIFY(!e.matricule().has_value());
        QVERIFY(!e.matriculeProvisoire());
        QCOMPARE(e.sexe(), std::optional<QString>(u"F"_s));
        QCOMPARE(Eleve::fromJson(e.toJson()), e);
        // copyWith returns a new student and replaces only what is named. The TMP- number counts
        // as provisional, whereas the missing number of the original does not.
        const Eleve tmp = e.copyWith({ .matricule = std::optional<QString>(u"TMP-0A1B2C3D"_s) });
        QVERIFY(tmp.matriculeProvisoire());
        // Passing an empty optional clears the field, F becoming no value, which is not the same
        // as leaving the field out of the change.
        QCOMPARE(tmp.copyWith({ .sexe = std::optional<QString>() }).sexe(), std::nullopt);

        const Inscription i = Inscription::fromJson(object(inscriptionJson));
        QCOMPARE(i.numeroDossier(), std::optional<qint64>(12)); // a number read as an integer
        QVERIFY(i.estCourante());
        QCOMPARE(i.dateInscription(), u"2026-09-14"_s);
    }

    // Required keys, and validated keys of the wrong type, make the whole read fail.
    void rejectsWrongShapes_data()
    {
        QTest::addColumn<Lecteur>("lire");
        QTest::addColumn<QByteArray>("json");
        // Each reader drops its result, since only the exception matters. Wrapping them in one
        // function type lets a single test body serve four types.
        const Lecteur eleve = [](const QJsonObject &o) { Eleve::fromJson(o); };
        const Lecteur inscription = [](const QJsonObject &o) { Inscription::fromJson(o); };
        const Lecteur item = [](const QJsonObject &o) { EleveListItem::fromJson(o); };
        const Lecteur ligne = [](const QJsonObject &o) { SituationLigneFacturation::fromJson(o); };
        QTest::newRow("eleve sans parent_telephone") << eleve << sans(eleveJson, u"parent_telephone"_s);
        QTest::newRow("eleve nom null") << eleve << avec(eleveJson, u"nom"_s, QJsonValue::Null);
        // Keys that may be null are still checked when present: the fixture's null photo_url is
        // accepted, a number is not.
        QTest::newRow("eleve photo_url nombre") << eleve << avec(eleveJson, u"photo_url"_s, 3);
        QTest::newRow("eleve date_naissance booleen") << eleve << avec(eleveJson, u"date_naissance"_s, true);
        QTest::newRow("inscription sans statut") << inscription << sans(inscriptionJson, u"statut"_s);
        // A number written as text is refused, even though 12.7 as a number is accepted for the
        // same key.
        QTest::newRow("inscription numero_dossier texte")
            << inscription << avec(inscriptionJson, u"numero_dossier"_s, u"12"_s);
        QTest::newRow("inscription mode_acces nombre")
            << inscription << avec(inscriptionJson, u"mode_acces"_s, 1);
        // The item rows hold the five keys the reader needs plus one wrong value. Optional keys
        // such as total_du are simply absent from this one, so the type of classe_id is the only
        // cause of failure.
        QTest::newRow("item classe_id nombre")
            << item << QByteArray(R"({"id":"e","nom":"N","prenom":"P","parent_nom":"X",
                               "parent_telephone":"1","classe_id":3})");
        QTest::newRow("item total_du texte")
            << item << QByteArray(R"({"id":"e","nom":"N","prenom":"P","parent_nom":"X",
                               "parent_telephone":"1","total_du":"10"})");
        QTest::newRow("item sans parent_telephone")
            << item << QByteArray(R"({"id":"e","nom":"N","prenom":"P","parent_nom":"X"})");
        QTest::newRow("ligne total_paye texte")
            << ligne << QByteArray(R"({"ligne_id":"l","libelle":"L","total_paye":"1"})");
        // 1 does not stand for true: a boolean key takes only a JSON boolean.
        QTest::newRow("ligne souscrit nombre")
            << ligne << QByteArray(R"({"ligne_id":"l","libelle":"L","souscrit":1})");
    }

    void rejectsWrongShapes()
    {
        QFETCH(Lecteur, lire);
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, lire(object(json)));
    }

    void readsDetailWithDefaults()
    {
        // The amounts are present and the last four keys are null. Null there gives false, two
        // empty lists and no class name, and does not fail the read.
        QJsonObject json {
            { u"eleve"_s, object(eleveJson) },
            { u"inscription"_s, object(inscriptionJson) },
            { u"total_du"_s, 100000 },
            { u"total_paye"_s, 30000 },
            { u"reste_a_payer"_s, 70000 },
            { u"trop_percu"_s, 0 },
            { u"frais_inscription_payes"_s, QJsonValue::Null },
            { u"echeancier"_s, QJsonValue::Null },
            { u"lignes"_s, QJsonValue::Null },
            { u"classe_nom"_s, QJsonValue::Null },
        };
        const EleveDetail d = EleveDetail::fromJson(json);
        QVERIFY(!d.fraisInscriptionPayes());
        QVERIFY(d.echeancier().isEmpty());
        QVERIFY(d.lignes().isEmpty());
        QVERIFY(!d.classeNom().has_value());
        QCOMPARE(d.resteAPayer(), 70000);

        // insert replaces the null set above, so the same object now carries real instalments.
        json.insert(u"echeancier"_s,
            QJsonArray {
                object(R"({"echeance_id":"x1","ordre":1,"type":"SCOLARITE","libelle":"T1","montant":50000,
                "montant_paye":50000,"reste":0,"date_limite":"2026-10-05","etat":"SOLDEE"})"),
                object(R"({"echeance_id":"x2","ordre":2,"type":"SCOLARITE","libelle":"T2","montant":50000,
                "montant_paye":0,"reste":50000,"date_limite":"2026-11-05","etat":"ECHUE"})"),
                object(R"({"echeance_id":"x3","ordre":3,"type":"SCOLARITE","libelle":"T3","montant":50000,
                "montant_paye":0,"reste":50000,"date_limite":"2026-12-05","etat":"A_VENIR"})"),
                object(R"({"echeance_id":"x4","ordre":4,"type":"AUTRE","libelle":"T4","montant":1,
                "montant_paye":0,"reste":1,"date_limite":"2026-12-05","etat":"soldee"})"),
            });
        json.insert(u"lignes"_s,
            QJsonArray {
                object(
                    R"({"ligne_id":"l1","libelle":"Scolarité","reste":1500.9,"total_du":null,"obligatoire":true})"),
                object(R"({"ligne_id":"l2","libelle":"Cantine","reste":null})"),
            });
        const EleveDetail complet = EleveDetail::fromJson(json);
        QList<EtatEcheance> etats;
        for (const EcheanceSituation &e : complet.echeancier())
            etats << e.etat();
        // The fourth entry has "soldee" in lower case, which does not match SOLDEE and ends as
        // aVenir. Matching is case-sensitive, and an unrecognised state falls back instead of
        // throwing.
        QCOMPARE(etats,
            (QList<EtatEcheance> {
                EtatEcheance::soldee, EtatEcheance::echue, EtatEcheance::aVenir, EtatEcheance::aVenir }));
        // Amounts on a line are read leniently: 1500.9 is cut to 1500 and null becomes 0. The
        // file's own total_du, just below, is strict and refuses 10.5.
        QCOMPARE(complet.lignes().at(0).reste(), 1500);
        QCOMPARE(complet.lignes().at(1).reste(), 0);

        // A required amount that is not whole is not an integer.
        json.insert(u"total_du"_s, 10.5);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, EleveDetail::fromJson(json));
    }

    void readsListItemsAndPage()
    {
        const EleveListItem item = EleveListItem::fromJson(object(R"({"id":"e1","matricule":"M-1","nom":"Ba",
            "prenom":"Ali","parent_nom":"P","parent_telephone":"1","classe_id":null,"classe_nom":null,
            "inscription_id":null,"total_du":null,"total_paye":100.9,"reste_a_payer":null,"trop_percu":-0.5,
            "frais_inscription_payes":null})"));
        // Fractions are cut toward zero: 100.9 gives 100 and -0.5 gives 0, where rounding down
        // would give -1. A null amount is 0 as well.
        QCOMPARE(item.totalPaye(), 100);
        QCOMPARE(item.resteAPayer(), 0);
        QCOMPARE(item.tropPercu(), 0);
        QVERIFY(!item.fraisInscriptionPayes());
        // No inscription_id means the student has no enrolment, whatever the other fields say.
        QVERIFY(!item.aInscription());
        // Writing and reading again must give an equal item, nulls and cut amounts included.
        QCOMPARE(EleveListItem::fromJson(item.toJson()), item);

        // The numbers fit together: two full pages of 20 come before page 3, so a total of 41
        // leaves one row on it. The total is read from the body and not from the number of items.
        const EleveListResult page = EleveListResult::fromJson(object(
            R"({"items":[{"id":"e1","nom":"Ba","prenom":"Ali","parent_nom":"P","parent_telephone":"1"}],
                "total":41,"page":3,"page_size":20})"));
        QCOMPARE(page.items().size(), 1);
        QCOMPARE(page.total(), 41);
        QCOMPARE(page.page(), 3);
        QCOMPARE(page.pageSize(), 20);
        // A missing list is an error and not an empty page; the next check refuses an entry that
        // is not an object.
        QVERIFY_THROWS_EXCEPTION(
            JsonReadError, EleveListResult::fromJson(object(R"({"total":0,"page":1,"page_size":20})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
            EleveListResult::fromJson(object(R"({"items":[1],"total":1,"page":1,"page_size":20})")));
    }

    void queryView_data()
    {
        QTest::addColumn<QString>("recherche");
        QTest::addColumn<QString>("classeId"); // "-" for none
        QTest::addColumn<QString>("repertoire");
        QTest::addColumn<ElevesVue>("vue");
        // The rows fix the priority. Search text that is more than spaces, or the "anciens"
        // directory, wins over everything; then a chosen class; otherwise the hub. "  " with c1
        // therefore gives the class, and "awa" with c1 gives the search.
        QTest::newRow("initiale") << u""_s << u"-"_s << u"actifs"_s << ElevesVue::hub;
        QTest::newRow("classe") << u""_s << u"c1"_s << u"actifs"_s << ElevesVue::classe;
        QTest::newRow("espaces sans classe") << u"  "_s << u"-"_s << u"actifs"_s << ElevesVue::hub;
        QTest::newRow("espaces avec classe") << u"  "_s << u"c1"_s << u"actifs"_s << ElevesVue::classe;
        QTest::newRow("recherche avec classe") << u"awa"_s << u"c1"_s << u"actifs"_s << ElevesVue::recherche;
        QTest::newRow("anciens avec classe") << u""_s << u"c1"_s << u"anciens"_s << ElevesVue::recherche;
        QTest::newRow("anciens sans classe") << u""_s << u"-"_s << u"anciens"_s << ElevesVue::recherche;
        // A directory other than the two known ones behaves like "actifs" and does not open the
        // search view.
        QTest::newRow("autre repertoire") << u""_s << u"-"_s << u"tous"_s << ElevesVue::hub;
    }

    void queryView()
    {
        QFETCH(QString, recherche);
        QFETCH(QString, classeId);
        QFETCH(QString, repertoire);
        QFETCH(ElevesVue, vue);
        ElevesQuery::Changements c { .recherche = recherche, .repertoire = repertoire };
        // For "-" the change is left unset, so copyWith keeps the default query's absence of a
        // class. An empty string would be a class id.
        if (classeId != "-"_L1)
            c.classeId = classeId;
        QCOMPARE(ElevesQuery().copyWith(c).vue(), vue);
    }

    void queryCopyWithAndEquality()
    {
        const ElevesQuery initiale;
        QCOMPARE(initiale.recherche(), QString());
        QCOMPARE(initiale.classeId(), std::nullopt);
        QCOMPARE(initiale.page(), 1);
        QCOMPARE(initiale.tri(), HubTri::nomAsc);
        QVERIFY(!initiale.filtreRetardsSeuls());
        QVERIFY(!initiale.filtrePleines());
        QCOMPARE(initiale.repertoire(), u"actifs"_s);

        const ElevesQuery q
            = initiale.copyWith({ .classeId = u"c1"_s, .page = 3, .tri = HubTri::retardsDesc });
        QCOMPARE(q.classeId(), std::optional<QString>(u"c1"_s));
        QCOMPARE(q.page(), 3);
        QCOMPARE(q.tri(), HubTri::retardsDesc);
        QCOMPARE(q.repertoire(), u"actifs"_s); // untouched
        // Changing a filter does not bring the page back to 1; a caller that wants the first page
        // has to pass it in the same copy.
        QCOMPARE(q.copyWith({ .filtrePleines = true }).page(), 3);

        // effacerClasse wins over a class given in the same copy.
        const ElevesQuery sansClasse = q.copyWith({ .classeId = u"c2"_s, .effacerClasse = true });
        QCOMPARE(sansClasse.classeId(), std::nullopt);
        QCOMPARE(sansClasse.page(), 3);

        // Equality and hash over all seven fields.
        const ElevesQuery memes
            = initiale.copyWith({ .classeId = u"c1"_s, .page = 3, .tri = HubTri::retardsDesc });
        // Built separately from q with the same changes, so equality and hash are checked on
        // values and not on a shared object.
        QCOMPARE(memes, q);
        QCOMPARE(qHash(memes), qHash(q));
        // Each entry differs from q in exactly one field. A new field in the query needs its own
        // entry here and a larger expected size below.
        const QList<ElevesQuery> differentes {
            q.copyWith({ .recherche = u"a"_s }),
            q.copyWith({ .effacerClasse = true }),
            q.copyWith({ .page = 4 }),
            q.copyWith({ .tri = HubTri::nomAsc }),
            q.copyWith({ .filtreRetardsSeuls = true }),
            q.copyWith({ .filtrePleines = true }),
            q.copyWith({ .repertoire = u"anciens"_s }),
        };
        QSet<ElevesQuery> ensemble { q };
        for (const ElevesQuery &d : differentes) {
            QVERIFY(!(d == q));
            ensemble.insert(d);
        }
        // q plus seven variants makes 8. An equality that ignored a field would merge one variant
        // with q and give fewer.
        QCOMPARE(ensemble.size(), 8);
    }

    void hubSortingAndFilters()
    {
        // The names mix cases, a leading digit and an accented capital. The sizes are all
        // different, so sorting by size has a single right answer.
        const QList<ClasseHubVue> classes {
            classe("CM2 B", 12, false, 3),
            classe("cm1", 40, true, 5),
            classe("CE1", 25, true, 0),
            classe("Ãtelier", 8, true, 2),
            classe("6e", 30, false, 0),
        };
        const QList<ClasseHubVue> copie = classes;

        // Names compare without regard to case: cm1 falls between CE1 and CM2 B, where a
        // case-sensitive order would put it after CM2 B. The accented name comes last and is not
        // filed with the plain letter A.
        QCOMPARE(noms(appliquerTriFiltresHub(classes, false, false, HubTri::nomAsc)),
            (QStringList { u"6e"_s, u"CE1"_s, u"cm1"_s, u"CM2 B"_s, u"Ãtelier"_s }));
        QCOMPARE(noms(appliquerTriFiltresHub(classes, false, false, HubTri::effectifDesc)),
            (QStringList { u"cm1"_s, u"6e"_s, u"CE1"_s, u"CM2 B"_s, u"Ãtelier"_s }));
        // Only the first entry is checked, cm1 with 5 late pupils; the two classes at 0 are tied,
        // and their order is left open.
        QCOMPARE(noms(appliquerTriFiltresHub(classes, false, false, HubTri::retardsDesc)).first(), u"cm1"_s);
        // The second flag keeps classes with at least one late pupil, here 5, 3 and 2; the first
        // flag, used next, keeps the full ones.
        QCOMPARE(noms(appliquerTriFiltresHub(classes, false, true, HubTri::nomAsc)),
            (QStringList { u"cm1"_s, u"CM2 B"_s, u"Ãtelier"_s }));
        QCOMPARE(noms(appliquerTriFiltresHub(classes, true, false, HubTri::effectifDesc)),
            (QStringList { u"cm1"_s, u"CE1"_s, u"Ãtelier"_s }));
        // Both filters must hold together: CE1 is full but has nobody late, and CM2 B has late
        // pupils but is not full, so both drop out.
        QCOMPARE(noms(appliquerTriFiltresHub(classes, true, true, HubTri::effectifDesc)),
            (QStringList { u"cm1"_s, u"Ãtelier"_s }));
        QVERIFY(appliquerTriFiltresHub(QList<ClasseHubVue> {}, true, true, HubTri::nomAsc).isEmpty());
        QCOMPARE(noms(classes), noms(copie)); // the input is left as it was

        // The same on Classe records, read with their defaults.
        const QList<Classe> records {
            Classe::fromJson(object(R"({"id":"1","annee_id":"a","nom":"CM1 A","effectif":12,"est_pleine":true,
                "nb_eleves_en_retard":1})")),
            Classe::fromJson(
                object(R"({"id":"2","annee_id":"a","nom":"CM1 B","effectif":40.0,"est_pleine":true,
                "nb_eleves_en_retard":4})")),
            Classe::fromJson(object(R"({"id":"3","annee_id":"a","nom":"CE2","effectif":30})")),
        };
        QStringList ordre;
        for (const Classe &c : appliquerTriFiltresHub(records, false, false, HubTri::effectifDesc))
            ordre << c.id();
        // Sizes 40, 30 and 12 give the ids 2, 3, 1, so the order cannot come from the input or
        // from the ids.
        QCOMPARE(ordre, (QStringList { u"2"_s, u"3"_s, u"1"_s }));
        // The list is reused, so without this the ids of the first pass would stay in front.
        ordre.clear();
        for (const Classe &c : appliquerTriFiltresHub(records, true, true, HubTri::nomAsc))
            ordre << c.id();
        // Record 3 fails both filters through its defaults, and the other two come out by name,
        // CM1 A before CM1 B.
        QCOMPARE(ordre, (QStringList { u"1"_s, u"2"_s }));
    }
};

QTEST_GUILESS_MAIN(ElevesDomainTest)
#include "eleves_domain_test.moc"
