// Every text the program shows or prints follows French typography: the typographic apostrophe,
// a narrow no-break space (U+202F) before : ; ! ? and inside « », and … rather than "...".
// The sources are read as text: each string literal of the QML and C++ files of src/ and of the
// server is taken apart from comments and code, and only literals that read as user text are
// judged (SQL, URLs, headers, log lines and format fragments are code).

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Litteral {
    int ligne = 0;
    QString texte; // as written in the source, escapes included
    QString contexte; // the source line where it starts
};

// The string literals of one file: "…" (C++ and QML), R"d(…)d" (C++), '…' and `…` (QML).
// Comments and C++ character literals are skipped.
QList<Litteral> litteraux(const QString &src, bool qml)
{
    QList<Litteral> out;
    const qsizetype n = src.size();
    int ligne = 1;
    const auto ligneDe = [&](qsizetype pos) {
        const qsizetype debut = src.lastIndexOf(u'\n', pos) + 1;
        qsizetype fin = src.indexOf(u'\n', pos);
        if (fin < 0)
            fin = n;
        return src.mid(debut, fin - debut);
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = src[i];
        if (c == u'\n') {
            ++ligne;
            ++i;
            continue;
        }
        if (src.mid(i, 2) == u"//"_s) {
            const qsizetype j = src.indexOf(u'\n', i);
            i = j < 0 ? n : j;
            continue;
        }
        if (src.mid(i, 2) == u"/*"_s) {
            qsizetype j = src.indexOf(u"*/"_s, i + 2);
            j = j < 0 ? n : j + 2;
            ligne += int(src.mid(i, j - i).count(u'\n'));
            i = j;
            continue;
        }
        if (!qml && src.mid(i, 2) == u"R\""_s && (i == 0 || !(src[i - 1].isLetterOrNumber() || src[i - 1] == u'_'))) {
            const qsizetype k = src.indexOf(u'(', i);
            const QString fin = u')' + src.mid(i + 2, k - i - 2) + u'"';
            qsizetype j = src.indexOf(fin, k);
            if (j < 0)
                j = n;
            out.append({ ligne, src.mid(k + 1, j - k - 1), ligneDe(i) });
            ligne += int(src.mid(i, j - i).count(u'\n'));
            i = j + fin.size();
            continue;
        }
        if (c == u'"' || (qml && (c == u'\'' || c == u'`'))) {
            qsizetype j = i + 1;
            while (j < n && src[j] != c) {
                if (src[j] == u'\\') {
                    j += 2;
                    continue;
                }
                if (src[j] == u'\n' && c != u'`')
                    break;
                ++j;
            }
            out.append({ ligne, src.mid(i + 1, j - i - 1), ligneDe(i) });
            ligne += int(src.mid(i, j - i).count(u'\n'));
            i = j + 1;
            continue;
        }
        if (c == u'\'' && !qml) {
            // A digit separator (1'000) or a character literal.
            if (i > 0 && src[i - 1].isDigit() && i + 1 < n && src[i + 1].isDigit()) {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && src[j] != u'\'')
                j += src[j] == u'\\' ? 2 : 1;
            i = j + 1;
            continue;
        }
        ++i;
    }
    return out;
}

// The literal's text with its escapes read (\uXXXX, \n, \", \\), as the program will show it.
QString lire(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar e = s[++i];
        if (e == u'u' && i + 4 < s.size()) {
            bool ok = false;
            const uint code = s.mid(i + 1, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 4;
                continue;
            }
        }
        out += e == u'n' ? QChar(u'\n') : e == u'r' ? QChar(u'\r') : e == u't' ? QChar(u'\t') : e;
    }
    return out;
}

const QString lettres = u"A-Za-zÀ-ÖØ-öø-ÿŒœ"_s;

// A bare concatenation piece such as " : ", " »" or "%1 : %2".
bool estMorceau(const QString &t)
{
    static const QRegularExpression forme(u"^[\\s%\\d«»:;!?.,·—()-]*$"_s);
    static const QRegularExpression signe(u"[«»:;!?]"_s);
    return t.contains(u' ') && forme.match(t).hasMatch() && signe.match(t).hasMatch();
}

// Whether the literal is text for a person rather than code. `contexte` is its source line.
bool estTexte(const QString &t, const QString &contexte)
{
    static const QRegularExpression journal(u"\\bq(C?Debug|C?Warning|C?Info|C?Critical)\\b"_s);
    if (journal.match(contexte).hasMatch())
        return false;
    if (estMorceau(t))
        return true;
    static const QRegularExpression sql(
        u"^\\s*(SELECT|INSERT|UPDATE|DELETE|CREATE|WITH|PRAGMA|ALTER|DROP|FROM|WHERE|AND|OR|ON|JOIN|LEFT|"
        "ORDER|GROUP|VALUES|SET|BEGIN|COMMIT|LIMIT|CASE|WHEN|INNER|HAVING|UNION|REPLACE|ELSE|END|ROLLBACK|"
        "SAVEPOINT|RELEASE)\\b"_s);
    // HTTP headers and MIME parameters, the console lines whose wording is fixed, addresses.
    static const QRegularExpression code(
        u"^[A-Z][a-z]+(-[A-Z][a-z]+)+: |charset=|form-data|filename=|\\r\\n|^\\[VELARO\\]|https?://|mailto:"_s);
    static const QRegularExpression mot(u"[%1]{2,}"_s.arg(lettres));
    return !sql.match(t).hasMatch() && !code.match(t).hasMatch() && mot.match(t).hasMatch();
}

// What is wrong with one user text, "" when nothing.
QStringList fautes(const QString &t)
{
    QStringList out;
    static const QRegularExpression apostrophe(u"[%1]'[%1]"_s.arg(lettres));
    if (apostrophe.match(t).hasMatch())
        out << u"apostrophe droite"_s;
    if (t.contains(u"..."_s))
        out << u"« ... » au lieu de « … »"_s;
    static const QRegularExpression espace(u"(?<=[^\\s=<>,(])[ \\x{A0}][:;!?](?=\\s|$|[\"’)])"_s);
    static const QRegularExpression colle(u"(?<=["_s + lettres + u"0-9)»…%])[:;!?](?= |$|\\n)"_s);
    static const QRegularExpression espaceMorceau(u"[ \\x{A0}](?=[:;!?](\\s|$))"_s);
    if (espace.match(t).hasMatch() || (t.contains(u' ') && colle.match(t).hasMatch())
        || (estMorceau(t) && espaceMorceau.match(t).hasMatch()))
        out << u"espace fine insécable attendue avant : ; ! ?"_s;
    static const QRegularExpression guillemets(u"«(?!\\x{202F})|(?<!\\x{202F})»"_s);
    if (guillemets.match(t).hasMatch())
        out << u"espace fine insécable attendue dans « »"_s;
    return out;
}

// Folders whose texts are not checked (none at the moment).
const QStringList dossiersEnAttente = {};

} // namespace

class TypographieTest : public QObject {
    Q_OBJECT

private slots:
    // The reader tells user text from code and finds each fault.
    void jugement_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("qml");
        QTest::addColumn<int>("nbFautes");
        QTest::newRow("apostrophe") << u"\"Date d'inscription\""_s << true << 1;
        QTest::newRow("typographic apostrophe") << u"'Date d’inscription'"_s << true << 0;
        QTest::newRow("space before colon") << u"u\"Classe : \"_s"_s << false << 1;
        QTest::newRow("narrow space, escaped") << u"u\"Classe\\u202F: \"_s"_s << false << 0;
        QTest::newRow("nothing before question mark") << u"\"Sortir de l’année?\""_s << true << 1;
        QTest::newRow("dots") << u"\"Chargement...\""_s << true << 1;
        QTest::newRow("guillemets") << u"\"Créez-la avec « Nouvelle ligne ».\""_s << true << 1;
        QTest::newRow("guillemets, narrow") << u"\"Créez-la avec «\\u202FNouvelle ligne\\u202F».\""_s << true
                                            << 0;
        QTest::newRow("piece") << u"x + u\" : \"_s + y"_s << false << 1;
        QTest::newRow("closing piece") << u"x + \" ».\""_s << true << 1;
        QTest::newRow("sql") << u"u\"SELECT id FROM eleves WHERE nom = ? AND classe = ?\"_s"_s << false
                             << 0;
        QTest::newRow("mime") << u"\"text/csv; charset=utf-8\""_s << false << 0;
        QTest::newRow("time format") << u"u\"HH:mm\"_s"_s << false << 0;
        QTest::newRow("format pieces") << u"u\"%1:%2\"_s"_s << false << 0;
        QTest::newRow("comment") << u"// l'élève ... : rien\n"_s << false << 0;
        QTest::newRow("character literal") << u"x.remove(u'\"'); y(\"C'est\")"_s << false << 1;
        QTest::newRow("log line") << u"qCWarning(lc) << \"request failed:\" << e;"_s << false << 0;
    }

    void jugement()
    {
        QFETCH(QString, source);
        QFETCH(bool, qml);
        QFETCH(int, nbFautes);
        int n = 0;
        for (const Litteral &l : litteraux(source, qml)) {
            const QString t = lire(l.texte);
            if (estTexte(t, l.contexte))
                n += int(fautes(t).size());
        }
        QCOMPARE(n, nbFautes);
    }

    void sources()
    {
        const QString racine = QStringLiteral(VELARO_SOURCE_DIR) + u'/';
        QStringList releves;
        int fichiers = 0;
        for (const QString &dossier : { u"src"_s, u"server/src"_s }) {
            QDirIterator it(racine + dossier, { u"*.qml"_s, u"*.cpp"_s, u"*.h"_s, u"*.js"_s }, QDir::Files,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString chemin = it.next();
                const QString relatif = chemin.mid(racine.size());
                if (std::any_of(dossiersEnAttente.begin(), dossiersEnAttente.end(),
                        [&](const QString &d) { return relatif.startsWith(d); }))
                    continue;
                QFile f(chemin);
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(chemin));
                ++fichiers;
                const bool qml = chemin.endsWith(u".qml"_s) || chemin.endsWith(u".js"_s);
                for (const Litteral &l : litteraux(QString::fromUtf8(f.readAll()), qml)) {
                    const QString t = lire(l.texte);
                    if (!estTexte(t, l.contexte))
                        continue;
                    for (const QString &faute : fautes(t))
                        releves << u"%1:%2: %3: %4"_s.arg(relatif).arg(l.ligne).arg(faute, t.left(100));
                }
            }
        }
        QVERIFY2(fichiers > 100, "the sources were not found");
        QVERIFY2(releves.isEmpty(), qPrintable(u"\n"_s + releves.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TypographieTest)
#include "typographie_test.moc"
