/*
 * Checks the menu's rules without showing a window: the entries each role sees, their agreement
 * with the router, the active entry and title for a path, the right to change establishment and
 * the layout for a width. Each _data function fills the table that the test of the same name reads
 * row by row, so the column names must match those in QFETCH.
 */
#include "common/droits.h"
#include "common/role_wire.h"
#include "core/router/routes.h"
#include "shared/layout/menu_shell.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the entries, so comparing two lists checks their sequence as well as their
// presence.
QStringList libelles(const QString &role)
{
    QStringList list;
    for (const ElementMenu &element : MenuShell::visibles(role))
        list.append(element.libelle);
    return list;
}

} // namespace

// Makes the enum known to the meta-type system, through which test data columns and QFETCH pass
// their values.
Q_DECLARE_METATYPE(MenuShell::Disposition)

class MenuShellTest : public QObject {
    Q_OBJECT

private slots:
    void entriesByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("attendus");
        QTest::newRow("secretaire") << roleWire::secretaire
                                    << QStringList { u"Accueil"_s, u"Classes & Élèves"_s, u"Retards"_s,
                                           u"Clôture de caisse"_s, u"Rapports"_s };
        QTest::newRow("gerant") << roleWire::gerant
                                << QStringList { u"Accueil"_s, u"Classes & Élèves"_s, u"Tarifs"_s, u"Frais"_s,
                                       u"Clôtures"_s, u"Utilisateurs"_s, u"Paramètres"_s, u"Audit"_s };
        QTest::newRow("enseignant") << roleWire::enseignant << QStringList { u"Accueil"_s };
        const QStringList tous { u"Accueil"_s, u"Classes & Élèves"_s, u"Tarifs"_s, u"Frais"_s, u"Retards"_s,
            u"Clôture de caisse"_s, u"Clôtures"_s, u"Rapports"_s, u"Utilisateurs"_s, u"Paramètres"_s, u"Audit"_s };
        QTest::newRow("admin: all eleven") << roleWire::admin << tous;
        // An empty role filters nothing: it must give the same list as admin.
        QTest::newRow("no user: all eleven") << QString() << tous;
    }

    void entriesByRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, attendus);
        QCOMPARE(libelles(role), attendus);
    }

    // The menu offers a section exactly when the router opens it, for every role of the shell.
    void menuOffersWhatTheRouterOpens()
    {
        for (const QString &role : droits::rolesEtablissement()) {
            // A complete session (authenticated, with a user and a school), so that between two
            // turns of the loop only the role can change the router's answer.
            SessionRoutage s;
            s.statut = SessionRoutage::Statut::authentifie;
            s.aUtilisateur = true;
            s.role = role;
            s.etablissementId = u"e1"_s;
            const QList<ElementMenu> visibles = MenuShell::visibles(role);
            // Goes through the whole table, not just the visible entries, so both mismatches fail:
            // an entry shown that the router redirects, and one hidden that it would open.
            for (const ElementMenu &element : MenuShell::table())
                QVERIFY2(visibles.contains(element) == !Routes::redirect(s, element.route).has_value(),
                    qPrintable(role + u' ' + element.route));
        }
    }

    void activeEntryAndTitle_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QString>("titre");
        QTest::newRow("student detail") << roleWire::secretaire << u"/eleves/e-42"_s << u"Classes & Élèves"_s;
        QTest::newRow("dashboard") << roleWire::gerant << u"/dashboard"_s << u"Accueil"_s;
        // The manager also sees "Classes & Élèves", yet a class's own page belongs to "Tarifs".
        QTest::newRow("class detail") << roleWire::gerant << u"/classes/c1"_s << u"Tarifs"_s;
        QTest::newRow("conflicts: no entry") << roleWire::secretaire << u"/sync-conflits"_s << u"VELARO"_s;
        // Only the entries the role sees give the title.
        QTest::newRow("hidden entry") << roleWire::enseignant << u"/eleves"_s << u"VELARO"_s;
    }

    void activeEntryAndTitle()
    {
        QFETCH(QString, role);
        QFETCH(QString, chemin);
        QFETCH(QString, titre);
        QCOMPARE(MenuShell::titreCourant(chemin, role), titre);
        QStringList actives;
        for (const ElementMenu &element : MenuShell::visibles(role)) {
            if (MenuShell::estActive(element, chemin))
                actives.append(element.libelle);
        }
        // "VELARO" is the title when no entry matches, so no entry may be active then. Otherwise
        // exactly one must be, and it must bear the title: for /classes/c1 as manager the list is
        // "Tarifs" alone, and a second active entry would fail.
        QCOMPARE(actives, titre == u"VELARO"_s ? QStringList() : QStringList { titre });
    }

    void changeOfEstablishment()
    {
        // Both conditions are needed: the admin role and more than one establishment.
        QVERIFY(!MenuShell::peutChangerEtablissement(roleWire::admin, 1));
        QVERIFY(MenuShell::peutChangerEtablissement(roleWire::admin, 2));
        QVERIFY(!MenuShell::peutChangerEtablissement(roleWire::gerant, 2));
    }

    void layoutByWidth_data()
    {
        QTest::addColumn<qreal>("largeur");
        QTest::addColumn<MenuShell::Disposition>("attendue");
        QTest::newRow("800") << 800.0 << MenuShell::Disposition::Etroite;
        // Catches a width rounded before the comparison: 899.5 would become 900 and pass to the
        // next layout. The bounds 900 and 1200 belong to the wider layout.
        QTest::newRow("899.5") << 899.5 << MenuShell::Disposition::Etroite;
        QTest::newRow("900") << 900.0 << MenuShell::Disposition::Compacte;
        QTest::newRow("1199") << 1199.0 << MenuShell::Disposition::Compacte;
        QTest::newRow("1200") << 1200.0 << MenuShell::Disposition::Pleine;
    }

    void layoutByWidth()
    {
        QFETCH(qreal, largeur);
        QFETCH(MenuShell::Disposition, attendue);
        QCOMPARE(MenuShell::disposition(largeur), attendue);
    }
};

QTEST_GUILESS_MAIN(MenuShellTest)
#include "menu_shell_test.moc"
