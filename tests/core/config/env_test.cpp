/*
 * Checks how download addresses are built from the build's base address, and that C++ and QML read
 * the same configuration. A table covers the joining rule by itself, then the getters are compared
 * with whatever base this build was given, so the test holds with or without one. The last test
 * goes through a real QML engine to prove that the singleton is registered and its properties can
 * be bound.
 */
#include "core/config/env.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <tuple>

using namespace Qt::StringLiterals;

class EnvTest : public QObject {
    Q_OBJECT

private slots:
    void downloadUrlFrom_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected"); // null QString = no address

        QTest::newRow("no slash") << u"https://dl.example.org/v1"_s << u"velaro-windows.zip"_s
                                  << u"https://dl.example.org/v1/velaro-windows.zip"_s;
        QTest::newRow("one trailing slash") << u"https://dl.example.org/v1/"_s << u"velaro-windows.zip"_s
                                            << u"https://dl.example.org/v1/velaro-windows.zip"_s;
        // One slash at most is removed before "/" and the file name are added: "v1//" becomes
        // "v1/", then "v1//velaro-linux.tar.gz".
        QTest::newRow("two trailing slashes keep one")
            << u"https://dl.example.org/v1//"_s << u"velaro-linux.tar.gz"_s
            << u"https://dl.example.org/v1//velaro-linux.tar.gz"_s;
        QTest::newRow("surrounding blanks trimmed")
            << u"  https://dl.example.org/ \t\n"_s << u"velaro-macos.zip"_s
            << u"https://dl.example.org/velaro-macos.zip"_s;
        QTest::newRow("empty") << QString() << u"velaro-windows.zip"_s << QString();
        QTest::newRow("white space only") << u" \t \n "_s << u"velaro-windows.zip"_s << QString();
        // Only a base that is blank after trimming means no address. Here the slash is removed and
        // added back, which gives "/f.zip".
        QTest::newRow("slash only") << u"/"_s << u"f.zip"_s << u"/f.zip"_s;
    }

    void downloadUrlFrom()
    {
        QFETCH(QString, base);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        const auto url = Env::downloadUrlFrom(base, file);
        // isNull, not isEmpty, selects the rows without an address: an expected value that is
        // empty but not null would be compared as an address.
        if (expected.isNull()) {
            QVERIFY(!url.has_value());
        } else {
            QVERIFY(url.has_value());
            QCOMPARE(*url, expected);
        }
    }

    void gettersFollowTheBuildBase()
    {
        QCOMPARE(Env::fichierWindows(), u"velaro-windows.zip"_s);
        QCOMPARE(Env::fichierMacos(), u"velaro-macos.zip"_s);
        QCOMPARE(Env::fichierLinux(), u"velaro-linux.tar.gz"_s);

        EnvQml qml;
        // The base is fixed by the build, so the test cannot choose it and checks the branch that
        // applies. A blank base counts as none, as in downloadUrlFrom.
        if (Env::downloadBase().trimmed().isEmpty()) {
            // The default build: no download is offered anywhere.
            QVERIFY(!Env::downloadWindows());
            QVERIFY(!Env::downloadMacos());
            QVERIFY(!Env::downloadLinux());
            // QML gets an empty string where C++ has an empty optional.
            QCOMPARE(qml.downloadWindows(), QString());
            QCOMPARE(qml.downloadMacos(), QString());
            QCOMPARE(qml.downloadLinux(), QString());
            QCOMPARE(qml.downloadUrl(u"x.zip"_s), QString());
        } else {
            // Each address is the build's base followed by its own file, and QML reads the same.
            const QString base = Env::downloadBase().trimmed();
            const QList<std::tuple<std::optional<QString>, QString, QString>> adresses {
                { Env::downloadWindows(), qml.downloadWindows(), u"/velaro-windows.zip"_s },
                { Env::downloadMacos(), qml.downloadMacos(), u"/velaro-macos.zip"_s },
                { Env::downloadLinux(), qml.downloadLinux(), u"/velaro-linux.tar.gz"_s },
            };
            for (const auto &[cpp, enQml, fin] : adresses) {
                QVERIFY(cpp);
                QVERIFY2(cpp->endsWith(fin), qPrintable(*cpp));
                // The base itself, less one trailing slash.
                const QString racine = cpp->chopped(fin.size());
                QVERIFY2(base.endsWith(u'/') ? racine + u'/' == base : racine == base, qPrintable(*cpp));
                QCOMPARE(enQml, *cpp);
                // mid(1) drops the leading slash, as downloadUrl takes a bare file name and adds
                // the separator itself.
                QCOMPARE(qml.downloadUrl(fin.mid(1)), *cpp);
            }
        }
        QVERIFY(Env::apiBase().endsWith(u"/api/v1"_s));
        QCOMPARE(qml.apiBase(), Env::apiBase());
    }

    void qmlSingleton()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velaro\nQtObject {\n"
                          " property string api: Env.apiBase\n"
                          " property string win: Env.downloadWindows\n"
                          " property string nomLinux: Env.fichierLinux\n"
                          " property string url: Env.downloadUrl(Env.fichierMacos)\n}\n",
            QUrl());
        // create() returns null when the import or a binding's syntax fails; errorString then says
        // why in the test's report.
        std::unique_ptr<QObject> obj(component.create());
        QVERIFY2(obj, qPrintable(component.errorString()));
        QCOMPARE(obj->property("api").toString(), Env::apiBase());
        // With no base the C++ side has no value, so the expected string is empty; the check is
        // valid for either kind of build.
        QCOMPARE(obj->property("win").toString(), Env::downloadWindows().value_or(QString()));
        QCOMPARE(obj->property("nomLinux").toString(), u"velaro-linux.tar.gz"_s);
        QCOMPARE(obj->property("url").toString(), Env::downloadMacos().value_or(QString()));
    }
};

QTEST_MAIN(EnvTest)
#include "env_test.moc"
