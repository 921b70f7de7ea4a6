/*
 * Checks how a text is measured, cleaned, shortened and described as phone text messages. The
 * `_data` slots fill a table, and Qt Test runs the slot of the same name once per row, fetching
 * the columns by name. `sms::compter` is the yardstick throughout: its own table pins the
 * alphabet, the units and the parts, and the conversion and cutting tests then measure their
 * results with it. No state is shared between the slots.
 */
#include "features/retards/application/decompte_sms.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class DecompteSmsTest : public QObject {
    Q_OBJECT

private slots:
    // Parts as a phone bills them.
    void compter_data()
    {
        // The column names are the keys that QFETCH looks up in `compter`, so a renamed column
        // must be renamed there too.
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("gsm7");
        QTest::addColumn<int>("unites");
        QTest::addColumn<int>("parties");
        const QString a = u"a"_s;
        const QString e = u"ê"_s; // outside the GSM alphabet
        QTest::newRow("empty") << QString() << true << 0 << 0;
        QTest::newRow("plain") << u"Bonjour, merci de régler 50 000 F CFA."_s << true << 38 << 1;
        // The lower-case ç is replaced because the GSM alphabet has only the capital Ç; one left
        // in the text would turn `gsm7` to false.
        QTest::newRow("accents of the alphabet") << u"élève à l'école où ça"_s.replace(u"ç"_s, u"c"_s) << true << 21
                                                 << 1;
        // One character outside the alphabet, here ê, switches the whole text to UCS-2; the unit
        // count stays 20 but the room per part shrinks.
        QTest::newRow("accent outside") << u"Frais de tenue, fête"_s << false << 20 << 1;
        QTest::newRow("typographic apostrophe") << u"l’école"_s << false << 7 << 1;
        QTest::newRow("narrow no-break space") << u"Classe\u202F: CM1"_s << false << 12 << 1;
        QTest::newRow("160") << a.repeated(160) << true << 160 << 1;
        // One unit past 160 makes the text multi-part, and each part then carries 153: 161 needs
        // two, 306 is exactly 2 × 153, and 307 needs a third.
        QTest::newRow("161") << a.repeated(161) << true << 161 << 2;
        QTest::newRow("306") << a.repeated(306) << true << 306 << 2;
        QTest::newRow("307") << a.repeated(307) << true << 307 << 3;
        QTest::newRow("70 ucs-2") << e.repeated(70) << false << 70 << 1;
        // The UCS-2 limits work the same way: 70 for a single part, then 67 each, so 134 fills two
        // and 135 opens a third.
        QTest::newRow("71 ucs-2") << e.repeated(71) << false << 71 << 2;
        QTest::newRow("134 ucs-2") << e.repeated(134) << false << 134 << 2;
        QTest::newRow("135 ucs-2") << e.repeated(135) << false << 135 << 3;
        // 2 + 155 = 157 units would fit one GSM part, but the curly apostrophe forces UCS-2, where
        // two parts hold only 134.
        QTest::newRow("157 with accents and apostrophes") << (u"l’"_s + a.repeated(155)) << false << 157 << 3;
        QTest::newRow("euro counts two") << u"€"_s.repeated(80) << true << 160 << 1;
        QTest::newRow("81 euros") << u"€"_s.repeated(81) << true << 162 << 2;
        // Each bracket is an escape plus a character, so the units are 2 + 1 + 2 = 5.
        QTest::newRow("brackets count two") << u"[a]"_s << true << 5 << 1;
        // The escape and its character never straddle two parts: 152 + 1 wasted, then 154 > 153.
        QTest::newRow("extension not split") << a.repeated(152) + u"€"_s.repeated(77) << true << 306 << 3;
        QTest::newRow("surrogate pair not split") << e.repeated(66) + u"😀"_s + e.repeated(67) << false << 135 << 3;
    }

    void compter()
    {
        QFETCH(QString, texte);
        QFETCH(bool, gsm7);
        QFETCH(int, unites);
        QFETCH(int, parties);
        QCOMPARE(sms::compter(texte), (sms::Decompte { gsm7, unites, parties }));
    }

    void versGsm7_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu");
        // The narrow no-break space becomes a plain space, and the ellipsis becomes three dots, so
        // a converted text can be longer than its source.
        QTest::newRow("apostrophe and spaces") << u"Bonjour, l’école\u202F: 50\u202F000 F CFA…"_s
                                               << u"Bonjour, l'école : 50 000 F CFA..."_s;
        // The narrow spaces just inside the guillemets disappear with them, unlike the one before
        // the colon in the row above.
        QTest::newRow("guillemets and dash") << u"«\u202FLes Palmiers\u202F» – CM1 · Awa"_s
                                             << u"\"Les Palmiers\" - CM1 - Awa"_s;
        // È loses its accent while É and è keep theirs, since the GSM alphabet holds only some
        // accented letters; œ grows to two letters.
        QTest::newRow("accents outside") << u"Fête, maïs, garçon, cœur, Ève"_s << u"Fete, mais, garcon, coeur, Eve"_s;
        QTest::newRow("accents inside kept") << u"élève à Noël"_s.replace(u"ë"_s, u"e"_s) << u"élève à Noel"_s;
        // The emoji is two UTF-16 units and yields two question marks, one per unit.
        QTest::newRow("other") << u"École 🏫"_s << u"École ??"_s;
    }

    void versGsm7()
    {
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        const QString gsm = sms::versGsm7(texte);
        QCOMPARE(gsm, attendu);
        QVERIFY(sms::compter(gsm).gsm7);
    }

    void couperGsm7()
    {
        // 53 characters five times give 265, well over the limit of 160.
        const QString texte = u"Bonjour, un solde de 50 000 F CFA reste dû pour Awa. "_s.repeated(5);
        const QString coupe = sms::couperGsm7(texte, 160);
        QVERIFY2(sms::compter(coupe).unites <= 160, qPrintable(coupe));
        QVERIFY(coupe.endsWith(u"..."_s));
        // Without its three dots the result must be an exact start of the input, so cutting may
        // not rewrite any character it keeps.
        QVERIFY(texte.startsWith(coupe.chopped(3)));
        // A text that already fits comes back without dots.
        QCOMPARE(sms::couperGsm7(u"court"_s, 160), u"court"_s);
    }

    void libelle()
    {
        // The three values are the alphabet flag, the units and the parts; a single GSM part is
        // shown against its limit of 160, while the UCS-2 label explains the cost instead.
        QCOMPARE(sms::libelle({ true, 142, 1 }), u"SMS · 1 message · 142/160 caractères"_s);
        QCOMPARE(sms::libelle({ false, 157, 3 }),
            u"SMS · 3 messages · 157 caractères (accents ou signes hors alphabet SMS\u202F: 67 par message)"_s);
    }
};

QTEST_GUILESS_MAIN(DecompteSmsTest)
#include "decompte_sms_test.moc"
