/*
 * Checks the decisions behind the fees screens without a window or a server: who may manage fees,
 * what a line's card and menu show, when a recurrence is accepted and how typed numbers are read.
 * The recurrence model and the creation form are driven as a dialog would, with setters first,
 * then the check, then the error text, where an empty text means no refusal. Both keep state
 * between calls, so the steps of their tests depend on the ones before.
 */
#include "features/auth/domain/droits.h"
#include "features/frais/application/formulaire_ligne.h"
#include "features/frais/application/modele_recurrence.h"
#include "features/frais/application/regles_frais.h"
#include "features/frais/domain/ligne_facturation.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// extra is laid over the three base keys, so a row names only what it changes and may also replace
// a base key.
LigneFacturation ligne(const QJsonObject &extra = {})
{
    QJsonObject json { { u"id"_s, u"l1"_s }, { u"annee_id"_s, u"a1"_s }, { u"libelle"_s, u"Cantine"_s } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return LigneFacturation::fromJson(json);
}

// Reduces the menu to its action keys, in menu order, so the rows don't depend on the rest of an
// action.
QStringList valeurs(const QList<ReglesFrais::Action> &actions)
{
    QStringList out;
    for (const auto &a : actions)
        out << a.valeur;
    return out;
}

} // namespace

class ReglesFraisTest : public QObject {
    Q_OBJECT

private slots:
    void managersByRole_data()
    {
        QTest::addColumn<std::optional<UserRole>>("role");
        QTest::addColumn<bool>("gere");
        // Managing fees belongs to admin and gerant; superAdmin doesn't include it.
        QTest::newRow("super") << std::optional(UserRole::superAdmin) << false;
        QTest::newRow("admin") << std::optional(UserRole::admin) << true;
        QTest::newRow("gerant") << std::optional(UserRole::gerant) << true;
        QTest::newRow("secretaire") << std::optional(UserRole::secretaire) << false;
        QTest::newRow("enseignant") << std::optional(UserRole::enseignant) << false;
        QTest::newRow("nobody") << std::optional<UserRole>() << false;
    }
    void managersByRole()
    {
        QFETCH(std::optional<UserRole>, role);
        QTEST(droits::peutGererFrais(role), "gere");
    }

    void cardAndMenu_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("gestionnaire");
        QTest::addColumn<QString>("sousTitre");
        QTest::addColumn<QStringList>("actions");
        const QString nnbsp = u"\u202F"_s;
        // The total is shown only when the line carries one. 21000 is grouped with a narrow
        // no-break space, and the code XOF is displayed as F CFA.
        QTest::newRow("active, with a total")
            << QJsonObject { { u"total_echeances"_s, 3 }, { u"montant_total_indicatif"_s, 21000 } } << true
            << u"Tout l’établissement · obligatoire · 3 échéance(s) · 21"_s + nnbsp + u"000 F CFA"_s
            << QStringList { u"edit"_s, u"recurrence"_s, u"archive"_s };
        // Archiving leaves only the edit action: the line can't be archived again or made
        // recurrent from the menu.
        QTest::newRow("archived optional line, targeted")
            << QJsonObject { { u"actif"_s, false }, { u"obligatoire"_s, false },
                   { u"portee"_s, u"CLASSES"_s } }
            << true << u"Classes ciblées · optionnel · 0 échéance(s)"_s << QStringList { u"edit"_s };
        // A line differentiated by class loses the recurrence action but can still be archived.
        QTest::newRow("differentiated")
            << QJsonObject { { u"differencie_par_classe"_s, true }, { u"total_echeances"_s, 9 } } << true
            << u"Tout l’établissement · différencié par classe · obligatoire · 9 échéance(s)"_s
            << QStringList { u"edit"_s, u"archive"_s };
        QTest::newRow("not a manager")
            << QJsonObject {} << false << u"Tout l’établissement · obligatoire · 0 échéance(s)"_s
            << QStringList {};
    }
    void cardAndMenu()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, gestionnaire);
        const LigneFacturation l = ligne(json);
        QTEST(ReglesFrais::sousTitre(l, u"XOF"_s), "sousTitre");
        QTEST(valeurs(ReglesFrais::actions(l, gestionnaire)), "actions");
    }

    void recurrenceChecks_data()
    {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("jour");
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("message");
        const QString d = u"2026-09-01"_s, f = u"2027-05-31"_s;
        // Spaces are accepted inside the amount and around the day. 28 is the highest day allowed,
        // and it exists in every month.
        QTest::newRow("accepted") << u"7 000"_s << u" 28 "_s << d << f << QString();
        QTest::newRow("amount 0") << u"0"_s << u"5"_s << d << f << u"Montant invalide."_s;
        QTest::newRow("amount empty") << u""_s << u"5"_s << d << f << u"Montant invalide."_s;
        QTest::newRow("day 29") << u"7000"_s << u"29"_s << d << f << u"Jour entre 1 et 28."_s;
        QTest::newRow("day 0") << u"7000"_s << u"0"_s << d << f << u"Jour entre 1 et 28."_s;
        QTest::newRow("day letters") << u"7000"_s << u"5e"_s << d << f << u"Jour entre 1 et 28."_s;
        QTest::newRow("end before start")
            << u"7000"_s << u"5"_s << f << d << u"La fin doit suivre le début."_s;
        // Counting the first and last calendar months, September 2026 to September 2028 makes 25.
        // Stopping at the end of August 2028, as in the next row, makes 24, which is still
        // accepted.
        QTest::newRow("25 months") << u"7000"_s << u"5"_s << d << u"2028-09-30"_s
                                   << u"La période ne peut pas dépasser 24 mois."_s;
        QTest::newRow("24 months") << u"7000"_s << u"5"_s << d << u"2028-08-31"_s << QString();
    }
    void recurrenceChecks()
    {
        QFETCH(QString, montant);
        QFETCH(QString, jour);
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        QTEST(ReglesFrais::verifierRecurrence(montant, jour, debut, fin), "message");
    }

    void recurrenceModel()
    {
        ModeleRecurrence m;
        m.setLigne(QVariant::fromValue(
            ligne({ { u"recurrence"_s, u"MENSUELLE"_s }, { u"recurrence_jour"_s, 12 } })));
        QCOMPARE(m.jour(), u"12"_s);
        // The line carries no amount here; 7000 is the model's own value.
        QCOMPARE(m.montant(), u"7000"_s);
        QCOMPARE(m.titre(), u"Récurrence — Cantine"_s);
        m.setLigne(QVariant::fromValue(ligne()));
        // A line without a day gives 5; the 12 of the line before isn't kept.
        QCOMPARE(m.jour(), u"5"_s);
        // A day in December 2026 gives a period from September of that year to the end of the
        // following May.
        m.initialiserPeriode(u"2026-12-16"_s);
        QCOMPARE(m.debut(), u"2026-09-01"_s);
        QCOMPARE(m.fin(), u"2027-05-31"_s);
        m.setJour(u"29"_s);
        QVERIFY(!m.verifier());
        QCOMPARE(m.erreur(), u"Jour entre 1 et 28."_s);
        // A passing check also clears the refusal left by the one before.
        m.setJour(u"28"_s);
        QVERIFY(m.verifier());
        QCOMPARE(m.erreur(), QString());
    }

    // Refusals show only once the user tried; ticked classes keep their order; the amount and
    // the order fall back as the dialog says.
    void creationForm()
    {
        FormulaireLigne f;
        QCOMPARE(f.erreurLibelle(), QString());
        f.setLibelle(u"   "_s);
        QVERIFY(!f.valider());
        QCOMPARE(f.erreurLibelle(), u"Indiquez un libellé."_s);
        f.setLibelle(u"  Conseil d’École "_s);
        f.setClassesCiblees(true);
        // The label is now good, so the refusal moves on to the classes, which a targeted line
        // needs.
        QVERIFY(!f.valider());
        QCOMPARE(f.erreurLibelle(), QString());
        QCOMPARE(f.erreurClasses(), u"Choisissez au moins une classe."_s);
        f.cocher(u"c3"_s, true);
        f.cocher(u"c1"_s, true);
        f.cocher(u"c2"_s, true);
        // Unticking takes out c3 alone; c1 and c2 stay in the order they were ticked.
        f.cocher(u"c3"_s, false);
        QCOMPARE(f.classesCochees(), (QStringList { u"c1"_s, u"c2"_s }));
        QVERIFY(f.valider());
        QCOMPARE(f.libelleNettoye(), u"Conseil d’École"_s);

        QCOMPARE(f.montantUniforme(), std::nullopt);
        for (const QString &sans : { u"0"_s, u"abc"_s, u" "_s })
            QVERIFY2(!ReglesFrais::lireMontant(sans), qPrintable(sans));
        // The narrow no-break space used to group thousands on the card is accepted in typed
        // amounts too.
        f.setMontant(u"1\u202F500"_s);
        QCOMPARE(f.montantUniforme(), std::optional<qint64>(1500));
        QCOMPARE(f.ordreValeur(), 10);
        // A blank order falls back to 10, the value the form also starts with.
        f.setOrdre(u""_s);
        QCOMPARE(f.ordreValeur(), 10);
        f.setOrdre(u" 3 "_s);
        QCOMPARE(f.ordreValeur(), 3);

        // Once the line exists, only its instalment is left to add.
        QCOMPARE(f.libelleBouton(), u"Créer"_s);
        f.setLigneCreee(u"l9"_s, u"Conseil d’École"_s);
        // An empty label no longer blocks the form, because the line it would name already exists.
        f.setLibelle(QString());
        QVERIFY(f.valider());
        QCOMPARE(f.libelleBouton(), u"Ajouter l’échéance"_s);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<std::optional<qint64>>("entier");
        QTest::newRow("plain") << u" 12 "_s << std::optional<qint64>(12);
        QTest::newRow("signed") << u"-3"_s << std::optional<qint64>(-3);
        QTest::newRow("empty") << u""_s << std::optional<qint64>();
        QTest::newRow("letters") << u"1a"_s << std::optional<qint64>();
        // Refused rather than cut to 1, unlike a fraction read from JSON.
        QTest::newRow("fraction") << u"1.5"_s << std::optional<qint64>();
        // These 19 digits would still fit in a 64-bit integer, whose maximum is
        // 9223372036854775807, so the refusal comes from a tighter limit than overflow.
        QTest::newRow("too long") << u"1234567890123456789"_s << std::optional<qint64>();
    }
    void numbers()
    {
        QFETCH(QString, texte);
        QTEST(ReglesFrais::lireEntier(texte), "entier");
    }
};

QTEST_GUILESS_MAIN(ReglesFraisTest)
#include "regles_frais_test.moc"
