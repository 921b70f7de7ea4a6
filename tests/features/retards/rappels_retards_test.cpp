/*
 * Checks the reminders written to parents of students who are late with a payment. `rappelPour`
 * turns one late row and a sender into a subject, a long message, a text message and a variant of
 * it that fits one part; `couper` shortens the names, `mailto` encodes a message as a link, and
 * `fichierRappels` gathers the reminders of a filter in one text. Expected amounts come from
 * `money_format`, so these tests follow its spacing. The one-part variant is measured with the
 * `sms` functions.
 */
#include "features/retards/application/rappels_retards.h"

#include "common/money_format.h"
#include "features/retards/application/decompte_sms.h"

#include <QTextBoundaryFinder>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace rappels;

namespace {

// Fixed ids and telephone: only the fields that show up in the wording vary from one test to
// another.
RetardListItem retard(const QString &nom, const QString &classe, qint64 reste, const QString &parent = u"Mme Koné"_s)
{
    RetardListItem r;
    r.eleveId = u"e1"_s;
    r.inscriptionId = u"i1"_s;
    r.nom = nom;
    r.classe = classe;
    r.reste = reste;
    r.parentNom = parent;
    r.parentTel = u"+225 07 00"_s;
    return r;
}

// Whether `coupe` is `entier` itself, or a start of it ending between two characters followed by "…".
bool coupeProprement(const QString &entier, const QString &coupe)
{
    // A text that was not shortened must carry no added ellipsis, so equality is accepted before
    // anything else.
    if (coupe == entier)
        return true;
    if (!coupe.endsWith(u'…'))
        return false;
    // The ellipsis is one UTF-16 unit, so removing one leaves the part kept from the original.
    const QString debut = coupe.chopped(1);
    if (!entier.startsWith(debut))
        return false;
    // The finder runs over the whole text, not the kept part, whose end would be a boundary by
    // definition. In "Noe" + U+0308 + "l", position 3 lies between the e and its accent and is
    // refused; 2 and 4 are accepted.
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, entier);
    f.setPosition(debut.size());
    return f.isAtBoundary();
}

} // namespace

class RappelsRetardsTest : public QObject {
    Q_OBJECT

private slots:
    void messagePoli()
    {
        // The sender's values are the school name, the currency, the telephone and the e-mail; the
        // last two are empty here, so the message names only the secretariat.
        const Expediteur e { u"École Les Flamboyants"_s, u"XOF"_s, {}, {} };
        const Rappel r = rappelPour(retard(u"Awa Traoré"_s, u"6e A"_s, 45000), e);
        const QString montant = money_format::formatMontant(45000, u"XOF"_s);
        QCOMPARE(r.objet, u"Rappel de paiement – Awa Traoré (6e A)"_s);
        // The start is compared as a whole, so the greeting, the blank line, the amount, the name
        // and the class are checked in order.
        QVERIFY(r.message.startsWith(u"Bonjour Mme Koné,\n\nSauf erreur de notre part, un solde de "_s + montant
            + u" reste dû pour la scolarité de Awa Traoré en classe de 6e A, dont l’échéance est passée."_s));
        QVERIFY(r.message.contains(u"contacter le secrétariat."_s));
        QVERIFY(r.message.endsWith(u"Avec nos salutations distinguées,\nÉcole Les Flamboyants"_s));
        QCOMPARE(r.sms,
            u"Bonjour, École Les Flamboyants\u202F: un solde de "_s + montant
                + u" reste dû pour Awa Traoré (6e A). Merci de le régler ou de contacter le secrétariat."_s);

        // No parent name, no school name; the school's telephone and e-mail when known.
        const Rappel anonyme = rappelPour(retard(u"Awa"_s, u" "_s, 100, u""_s),
            { {}, u"XOF"_s, u"+225 27 22 00 00"_s, u"contact@ecole.ci"_s });
        // An empty parent name leaves "Bonjour," with no stray space before the comma.
        QVERIFY(anonyme.message.startsWith(u"Bonjour,\n\n"_s));
        // The class was a single space, which counts as empty and shows as a dash.
        QVERIFY(anonyme.message.contains(u"en classe de —,"_s));
        QVERIFY(anonyme.message.contains(u"contacter le secrétariat au +225 27 22 00 00 ou à contact@ecole.ci."_s));
        // Without a school name the signature falls back to the secretariat.
        QVERIFY(anonyme.message.endsWith(u"\nLe secrétariat"_s));
        QVERIFY(anonyme.sms.startsWith(u"Bonjour, un solde de "_s));

        // Telephone and e-mail do not both fit in the text message: the telephone stays.
        const Rappel ecole = rappelPour(retard(u"Akissi Traoré"_s, u"5e"_s, 90000),
            { u"Groupe Scolaire Les Flamboyants"_s, u"XOF"_s, u"+225 27 22 44 58 90"_s,
                u"contact@flamboyants.demo.velaro.test"_s });
        QVERIFY2(ecole.sms.endsWith(u"(5e). Merci de le régler ou d’appeler le +225 27 22 44 58 90."_s),
            qPrintable(ecole.sms));
        // `size` counts UTF-16 units, so an emoji weighs two against the limit.
        QVERIFY(ecole.sms.size() <= longueurMaxSms);
    }

    // The text message never exceeds 160 and names are cut between characters, the amount whole.
    void sms_data()
    {
        // `entier` tells whether the names are expected to come through uncut; the check on the
        // ellipsis depends on it.
        QTest::addColumn<QString>("etablissement");
        QTest::addColumn<QString>("eleve");
        QTest::addColumn<QString>("classe");
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<bool>("entier");
        QTest::newRow("court") << u"Les Palmiers"_s << u"Awa Bah"_s << u"CM1"_s << QString() << true;
        QTest::newRow("élève long") << u"Les Palmiers"_s
                                    << u"Marie-Chantal Éléonore Adjoua Kouassi-N’Guessan de la Fontaine"_s
                                    << u"CM1"_s << QString() << false;
        QTest::newRow("tout long") << u"Groupe Scolaire International Les Flamboyants de Cocody-Angré"_s
                                   << u"Marie-Chantal Éléonore Adjoua Kouassi-N’Guessan"_s
                                   << u"Terminale scientifique bilingue option C"_s << u"+225 27 22 44 55 66"_s
                                   << false;
        // The accents are separate combining marks, so a cut by plain index could leave a letter
        // without its mark. The trailing space of the repetition is why the test trims the name
        // before comparing.
        QTest::newRow("accents composés") << u"École"_s
                                          << u"Noe\u0308lle Ade\u0301la\u0131\u0308de "_s.repeated(6) << u"6e"_s
                                          << QString() << false;
        // Each emoji is a surrogate pair, so a cut at the wrong unit would leave half of one.
        QTest::newRow("hors du plan de base") << u"École 🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫🏫"_s
                                              << u"Awa 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"_s << u"CM1"_s
                                              << QString() << false;
    }
    void sms()
    {
        QFETCH(QString, etablissement);
        QFETCH(QString, eleve);
        QFETCH(QString, classe);
        QFETCH(QString, telephone);
        QFETCH(bool, entier);
        const Expediteur e { etablissement, u"XOF"_s, telephone, {} };
        const Rappel r = rappelPour(retard(eleve, classe, 1250000), e);
        const QString s = r.sms;
        QVERIFY2(s.size() <= longueurMaxSms, qPrintable(QString::number(s.size())));
        // The version offered for one text message: GSM alphabet, one part, the amount whole.
        const sms::Decompte court = sms::compter(r.smsUnePartie);
        // Both conditions are needed: a text outside the GSM alphabet can also be a single part if
        // it is 70 units or shorter.
        QVERIFY2(court.gsm7 && court.parties == 1, qPrintable(r.smsUnePartie));
        // The amount is converted before the search, since the variant is written in the GSM
        // alphabet and the formatted amount may contain spaces that are not in it.
        QVERIFY(r.smsUnePartie.contains(sms::versGsm7(money_format::formatMontant(1250000, u"XOF"_s))));
        QVERIFY(s.contains(money_format::formatMontant(1250000, u"XOF"_s)));
        QCOMPARE(s.toUtf8(), QString::fromUtf8(s.toUtf8()).toUtf8()); // no lone surrogate
        // The ellipsis appears exactly when something was shortened, so it is checked in both
        // directions.
        QCOMPARE(s.contains(u'…'), !entier);
        // Each name is whole or a clean start of itself.
        const QString pourEleve = s.section(u" reste dû pour "_s, 1).section(u" ("_s, 0, 0);
        // The name is what lies between " reste dû pour " and the next " (": from "… reste dû pour
        // Awa Bah (CM1). Merci" it is "Awa Bah".
        QVERIFY2(coupeProprement(eleve.trimmed(), pourEleve), qPrintable(pourEleve));
        if (entier)
            QCOMPARE(pourEleve, eleve);
    }

    void couperTable_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("tient") << u"Awa"_s << 3 << u"Awa"_s;
        // The limit includes the ellipsis: 5 leaves 4 units, "Awa ", whose trailing space is
        // dropped as well, so the result is shorter than allowed.
        QTest::newRow("mot") << u"Awa Traoré"_s << 5 << u"Awa…"_s;
        // Three units would keep "Noe" and lose the accent that follows, so the cut steps back to
        // "No".
        QTest::newRow("accent composé") << u"Noe\u0308l"_s << 4 << u"No…"_s;
        // Two units would keep the a and half of the emoji, so only the a remains.
        QTest::newRow("paire") << u"a😀b"_s << 3 << u"a…"_s;
    }
    void couperTable()
    {
        QFETCH(QString, texte);
        QFETCH(int, max);
        QFETCH(QString, attendu);
        QCOMPARE(couper(texte, max), attendu);
    }

    void mailtoEncode()
    {
        // The & and the ? have a meaning in a link: left unescaped, the & would end the subject
        // there.
        const QString objet = u"Rappel – Zoé & Léo ?"_s;
        // A bare + may be read as a space by some readers of a query, so it has to become %2B, and
        // the % itself %25.
        const QString corps = u"Bonjour,\n\n1+1 = 2 ; 100 %\nÀ bientôt"_s;
        // With no address the link starts with "mailto:?", which leaves the recipient to be filled
        // in.
        const QByteArray adresse = mailto({}, objet, corps);
        QVERIFY(adresse.startsWith("mailto:?subject=Rappel%20%E2%80%93%20Zo%C3%A9%20%26%20L%C3%A9o%20%3F&body="));
        QVERIFY(adresse.contains("Bonjour%2C%0D%0A%0D%0A1%2B1%20%3D%202%20%3B%20100%20%25%0D%0A%C3%80"));
        // The link must consist of printable ASCII alone, with no raw space or line break.
        for (const char c : adresse)
            QVERIFY(c > ' ' && c < 127);
        // Reads the link back with Qt's strict parser: the checks above pin the bytes, these show
        // that both fields decode to the original text.
        const QUrl url = QUrl::fromEncoded(adresse, QUrl::StrictMode);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), u"mailto"_s);
        const QUrlQuery q(url);
        QCOMPARE(q.queryItemValue(u"subject"_s, QUrl::FullyDecoded), objet);
        // Line breaks come back as CR LF, the form a mailto body uses, so the expected text is
        // converted first.
        QCOMPARE(q.queryItemValue(u"body"_s, QUrl::FullyDecoded), QString(corps).replace(u"\n"_s, u"\r\n"_s));
        // The @ of the address stays as it is and is not percent-encoded.
        QVERIFY(mailto(u"parent@exemple.ci"_s, u"x"_s, u"y"_s).startsWith("mailto:parent@exemple.ci?subject=x"));
    }

    void fichierPourLeFiltre()
    {
        const Expediteur e { u"École"_s, u"XOF"_s, {}, {} };
        // The last argument tells whether the list was truncated; with false, and one row, the
        // heading is singular and no notice is required.
        const QString un = fichierRappels({ retard(u"Awa"_s, u"CM1"_s, 10) }, e, u"classe CM1"_s, false);
        QVERIFY(un.startsWith(u"Rappels de paiement – classe CM1\n1 rappel à envoyer\n"_s));
        const QString deux = fichierRappels(
            { retard(u"Awa"_s, u"CM1"_s, 10), retard(u"Léo"_s, u"CM2"_s, 20) }, e, u"toutes les classes"_s, true);
        // The notice comes right after the count, before the first reminder, so that it is read
        // first.
        QVERIFY(deux.startsWith(u"Rappels de paiement – toutes les classes\n2 rappels à envoyer\nListe incomplète"_s));
        // Two rows must give two subjects and two text messages, one of each per student.
        QCOMPARE(deux.count(u"Objet\u202F: Rappel de paiement"_s), 2);
        QCOMPARE(deux.count(u"SMS\u202F:\n"_s), 2);
        QVERIFY(deux.contains(u"Léo · CM2 · Mme Koné · +225 07 00"_s));
    }
};

QTEST_GUILESS_MAIN(RappelsRetardsTest)
#include "rappels_retards_test.moc"
