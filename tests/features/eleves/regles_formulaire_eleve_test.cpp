// The student form's rules: class labels and the fee advice, the required checks, the full-class
// question and its message, the submit button's label, the capitalisation as typed.

#include "features/eleves/application/regles_formulaire_eleve.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The class is built through fromJson, and capacite is a raw JSON value so that a row can pass a
// number or null. The outer QString makes the id a plain string even in builds where joining
// strings yields a builder object.
Classe classe(const QString &nom, qint64 effectif, QJsonValue capacite, bool fraisOk = true)
{
    return Classe::fromJson(QJsonObject { { u"id"_s, QString(u"id-"_s + nom) }, { u"annee_id"_s, u"a1"_s },
        { u"nom"_s, nom }, { u"capacite"_s, capacite }, { u"effectif"_s, effectif },
        { u"frais_inscription_ok"_s, fraisOk } });
}

} // namespace

class ReglesFormulaireEleveTest : public QObject {
    Q_OBJECT

private slots:
    void labelClasse_data()
    {
        QTest::addColumn<Classe>("classe");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("capacity") << classe(u"CM1"_s, 12, 30) << u"CM1 · 12/30"_s;
        QTest::newRow("no capacity") << classe(u"CM1"_s, 12, QJsonValue::Null) << u"CM1 · 12 élève(s)"_s;
        // 0 is the offline "unlimited" until the next pull.
        QTest::newRow("capacity 0") << classe(u"CE2"_s, 3, 0) << u"CE2 · 3 élève(s)"_s;
        // An overfull class shows its real figures; 31 isn't capped at the capacity of 30.
        QTest::newRow("over capacity") << classe(u"6e A"_s, 31, 30) << u"6e A · 31/30"_s;
    }
    void labelClasse()
    {
        QFETCH(Classe, classe);
        QFETCH(QString, attendu);
        QCOMPARE(ReglesFormulaireEleve::labelClasse(classe), attendu);
    }

    void conseilCountsClassesWithoutEnrolmentFee()
    {
        // With no class, or none lacking the fee, the advice is an empty text.
        QCOMPARE(ReglesFormulaireEleve::conseil({}), QString());
        QCOMPARE(ReglesFormulaireEleve::conseil({ classe(u"A"_s, 1, 10, true) }), QString());
        // A and C lack the fee and B has it, hence 2. The comparison is exact, down to the narrow
        // no-break space before the colon and the curly apostrophes.
        QCOMPARE(ReglesFormulaireEleve::conseil({ classe(u"A"_s, 1, 10, false), classe(u"B"_s, 1, 10, true),
                     classe(u"C"_s, 1, 10, false) }),
            u"Conseil\u202F: 2 classe(s) sans frais d’inscription. Configurez-les avant d’inscrire si possible."_s);
    }

    void requiredChecks()
    {
        // An empty result means the field passes. Blank input is refused like a null string, while
        // spaces around a real value are tolerated.
        QCOMPARE(ReglesFormulaireEleve::verifierRequis(u"   "_s), u"Requis"_s);
        QCOMPARE(ReglesFormulaireEleve::verifierRequis(QString()), u"Requis"_s);
        QCOMPARE(ReglesFormulaireEleve::verifierRequis(u" Awa "_s), QString());
        QCOMPARE(ReglesFormulaireEleve::verifierClasse(QString()), u"Choisissez une classe"_s);
        QCOMPARE(ReglesFormulaireEleve::verifierClasse(u"c1"_s), QString());
    }

    void fullClassQuestion_data()
    {
        QTest::addColumn<bool>("edition");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("forcer");
        QTest::addColumn<bool>("attendu");
        // The question is asked for a creation refused with exactly CLASSE_PLEINE and not yet
        // forced; each row below changes one of these conditions. Asking again after a forced
        // attempt would put the same question twice.
        QTest::newRow("first refusal") << false << u"CLASSE_PLEINE"_s << false << true;
        QTest::newRow("already forced") << false << u"CLASSE_PLEINE"_s << true << false;
        QTest::newRow("other code") << false << u"INSCRIPTION_DUPLIQUEE"_s << false << false;
        QTest::newRow("code case counts") << false << u"classe_pleine"_s << false << false;
        QTest::newRow("edit") << true << u"CLASSE_PLEINE"_s << false << false;
    }
    void fullClassQuestion()
    {
        QFETCH(bool, edition);
        QFETCH(QString, code);
        QFETCH(bool, forcer);
        QFETCH(bool, attendu);
        QCOMPARE(ReglesFormulaireEleve::demanderExcedent(edition, code, forcer), attendu);
    }

    void fullClassMessage_data()
    {
        QTest::addColumn<QJsonObject>("details");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("both figures") << QJsonObject { { u"effectif"_s, 31 }, { u"capacite"_s, 30 } }
                                      << u"Effectif actuel\u202F: 31 / 30."_s;
        // Figures held as doubles must still print as whole numbers: 31, not 31.0.
        QTest::newRow("figures as numbers with a fraction part") << QJsonObject { { u"effectif"_s, 31.0 },
            { u"capacite"_s, 30.0 } } << u"Effectif actuel\u202F: 31 / 30."_s;
        // The figures are shown only as a pair. With one missing or null, the message given by the
        // caller comes back unchanged.
        QTest::newRow("only one figure")
            << QJsonObject { { u"effectif"_s, 31 } } << u"La classe est pleine."_s;
        QTest::newRow("no details") << QJsonObject {} << u"La classe est pleine."_s;
        QTest::newRow("null figure") << QJsonObject { { u"effectif"_s, 31 },
            { u"capacite"_s, QJsonValue::Null } }
                                     << u"La classe est pleine."_s;
    }
    void fullClassMessage()
    {
        QFETCH(QJsonObject, details);
        QFETCH(QString, attendu);
        // The second argument is the fallback text and is the same for each row, so details alone
        // decides which text comes out.
        QCOMPARE(ReglesFormulaireEleve::messageExcedent(details, u"La classe est pleine."_s), attendu);
    }

    void submitLabel()
    {
        QCOMPARE(ReglesFormulaireEleve::libelleSoumission(false, true), u"Inscrire et encaisser"_s);
        QCOMPARE(ReglesFormulaireEleve::libelleSoumission(false, false), u"Inscrire"_s);
        // The first flag wins: once it is set, the label is Enregistrer even though the second
        // flag is set too.
        QCOMPARE(ReglesFormulaireEleve::libelleSoumission(true, true), u"Enregistrer"_s);
    }

    void capitalisation_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("words") << u"awa marie"_s << u"Awa Marie"_s;
        QTest::newRow("hyphen") << u"jean-marc"_s << u"Jean-Marc"_s;
        // Only the first letter of a word changes; lower-casing the rest would give Mcdonald.
        QTest::newRow("rest as typed") << u"mcDonald"_s << u"McDonald"_s;
        QTest::newRow("accent") << u"élodie"_s << u"Élodie"_s;
        // The trailing space must survive, or someone typing a second word would lose the
        // separator before it.
        QTest::newRow("trailing space") << u"awa "_s << u"Awa "_s;
    }
    void capitalisation()
    {
        QFETCH(QString, tape);
        QFETCH(QString, attendu);
        QCOMPARE(ReglesFormulaireEleve::capitaliserMots(tape), attendu);
    }
};

QTEST_GUILESS_MAIN(ReglesFormulaireEleveTest)
#include "regles_formulaire_eleve_test.moc"
