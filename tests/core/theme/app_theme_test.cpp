/*
 * Pins the colours, text scale, contrast and compact width of the light and dark themes to literal
 * values. The colour tables go through lignes and are read back by couleur, which looks a role up
 * by property name, so a row's tag is both its label and its lookup key. The contrast rows are
 * instead generated from AppTheme::pairesTexte and follow the pairs the theme declares. Further
 * tests cover the fallback for missing status colours and the set of valid text roles.
 */
#include "core/theme/app_theme.h"

#include <QMetaEnum>
#include <QtTest>

#include <algorithm>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Reads one colour role of a palette or status gadget by its QML name.
template<typename Gadget> QString couleur(const Gadget &g, const QByteArray &role)
{
    const QMetaObject &mo = Gadget::staticMetaObject;
    const int i = mo.indexOfProperty(role.constData());
    // An unknown role gives a text naming it, so a misspelt tag fails the comparison with a
    // readable message.
    if (i < 0)
        return u"<no role %1>"_s.arg(QString::fromLatin1(role));
    // The palettes are gadgets and not QObjects, hence readOnGadget. The template keyword is
    // needed because the expression depends on the Gadget parameter.
    const QColor c = mo.property(i).readOnGadget(&g).template value<QColor>();
    // An opaque colour reads #rrggbb and a translucent one #aarrggbb, so an unexpected alpha fails
    // against the six-digit values of the tables.
    return c.alpha() == 255 ? c.name() : c.name(QColor::HexArgb);
}

// To be called from a _data slot, since it adds columns and rows to the test being prepared. Each
// entry holds the role, its light colour and its dark colour, in that order.
void lignes(const QList<std::array<const char *, 3>> &table)
{
    QTest::addColumn<QString>("clair");
    QTest::addColumn<QString>("sombre");
    for (const auto &[role, clair, sombre] : table)
        QTest::newRow(role) << QString::fromLatin1(clair) << QString::fromLatin1(sombre);
}

} // namespace

class AppThemeTest : public QObject {
    Q_OBJECT

private slots:
    void palettes_data()
    {
        lignes({
            { "graine", "#011f56", "#011f56" },
            { "primary", "#011f56", "#6ba5ff" },
            { "primaryForeground", "#ffffff", "#0d1117" },
            { "secondary", "#01712e", "#2fbf6b" },
            { "error", "#c81a13", "#ff6b5e" },
            { "surface", "#ffffff", "#161b22" },
            { "foreground", "#1c2530", "#e6edf3" },
            { "background", "#f5f7fa", "#0d1117" },
            { "border", "#e2e8f0", "#2a323d" },
            { "muted", "#5b6472", "#9ba7b4" },
            { "inputFill", "#ffffff", "#1c232c" },
            { "textButton", "#1b4b9b", "#6ba5ff" },
            { "tooltip", "#1c2530", "#2a323d" },
        });
    }

    void palettes()
    {
        QFETCH(QString, clair);
        QFETCH(QString, sombre);
        // The tag is the property to read, so renaming a row changes what is tested.
        const QByteArray role = QTest::currentDataTag();
        QCOMPARE(couleur(AppTheme::clair().couleurs, role), clair);
        QCOMPARE(couleur(AppTheme::sombre().couleurs, role), sombre);
    }

    void statuts_data()
    {
        lignes({
            { "succes", "#01712e", "#2fbf6b" },
            { "alerte", "#9a5b00", "#febb04" },
            { "menuFond", "#011f56", "#0a1733" },
            { "menuTexteActif", "#ffffff", "#ffffff" },
            { "menuTexte", "#c3d3ea", "#b9c8df" },
        });
    }

    void statuts()
    {
        QFETCH(QString, clair);
        QFETCH(QString, sombre);
        const QByteArray role = QTest::currentDataTag();
        // Goes through statutsDe and not the statuts field: a theme whose status colours are
        // complete must come out of the fallback unchanged.
        QCOMPARE(couleur(AppTheme::statutsDe(AppTheme::clair()), role), clair);
        QCOMPARE(couleur(AppTheme::statutsDe(AppTheme::sombre()), role), sombre);
    }

    // The theme and its palette each carry a dark flag, and the two must agree.
    void palettesDistinctesEtMarquees()
    {
        QVERIFY(!AppTheme::clair().sombre);
        QVERIFY(!AppTheme::clair().couleurs.sombre);
        QVERIFY(AppTheme::sombre().sombre);
        QVERIFY(AppTheme::sombre().couleurs.sombre);
    }

    // A theme without status colours, or with only some of them, falls back to the light ones.
    void statutsManquantsRepliClair()
    {
        // Works on a copy, so the shared theme stays intact for the other tests.
        ThemeVelaro sansExtension = AppTheme::sombre();
        sansExtension.statuts = {};
        QCOMPARE(AppTheme::statutsDe(sansExtension), AppTheme::clair().statuts);

        ThemeVelaro partiel = AppTheme::sombre();
        // A default QColor is invalid, which marks the colour as missing. Only that one is
        // replaced: menuFond becomes the light #011f56, while succes keeps the dark #2fbf6b.
        partiel.statuts.menuFond = QColor();
        const CouleursStatut s = AppTheme::statutsDe(partiel);
        QCOMPARE(s.menuFond, AppTheme::clair().statuts.menuFond);
        QCOMPARE(s.succes, AppTheme::sombre().statuts.succes);
    }

    // Every text of both themes on each background it is drawn on meets WCAG AA (4.5:1).
    void contrastes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("texte");
        QTest::addColumn<QColor>("fond");
        // Keeping pointers relies on clair() and sombre() returning references to themes that
        // outlive the loop.
        for (const ThemeVelaro *t : { &AppTheme::clair(), &AppTheme::sombre() }) {
            const char *nom = t->sombre ? "sombre" : "clair";
            // The theme name in the tag tells apart pairs that bear the same name in both themes.
            for (const PaireContraste &p : AppTheme::pairesTexte(*t))
                QTest::addRow("%s: %s", nom, qPrintable(p.nom)) << QString::fromLatin1(nom) << p.texte << p.fond;
        }
    }

    void contrastes()
    {
        QFETCH(QColor, texte);
        QFETCH(QColor, fond);
        const double ratio = AppTheme::contraste(texte, fond);
        // A ratio of exactly 4.5 passes. The message gives both colours and the ratio to two
        // decimals.
        QVERIFY2(ratio >= 4.5,
            qPrintable(u"%1 sur %2\u202F: %3"_s.arg(texte.name(), fond.name()).arg(ratio, 0, 'f', 2)));
    }

    // The ratio itself, on the figures WCAG gives.
    void contrasteReference()
    {
        // Rounding to hundredths avoids comparing the last digits of a double: black on white is
        // 1.05 / 0.05 = 21, so 2100, and #767676 on white gives 4.54, just above the limit.
        QCOMPARE(qRound(AppTheme::contraste(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(AppTheme::contraste(Qt::white, Qt::white), 1.0);
        QCOMPARE(qRound(AppTheme::contraste(QColor(0x76, 0x76, 0x76), Qt::white) * 100), 454);
        // texteSur picks the text colour for a background: dark on the bright yellow, white on the
        // deep blue. QColor ignores the alpha bits of such a number, so six digits give an opaque
        // colour.
        QCOMPARE(AppTheme::texteSur(QColor(0xFEBB04)), QColor(0x0D1117));
        QCOMPARE(AppTheme::texteSur(QColor(0x011F56)), QColor(0xFFFFFF));
    }

    // Roles travel as int and are cast back to the enum in echelle.
    void echelle_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("taille");
        QTest::addColumn<int>("graisse");
        QTest::addColumn<qreal>("interligne");
        QTest::addColumn<bool>("attenue");
        using enum RoleTexte::Role;
        QTest::newRow("displaySmall") << int(DisplaySmall) << 30 << 800 << 1.2 << false;
        QTest::newRow("headlineMedium") << int(HeadlineMedium) << 24 << 800 << 1.25 << false;
        QTest::newRow("headlineSmall") << int(HeadlineSmall) << 20 << 800 << 1.3 << false;
        QTest::newRow("titleLarge") << int(TitleLarge) << 18 << 700 << 0.0 << false;
        QTest::newRow("titleMedium") << int(TitleMedium) << 16 << 700 << 0.0 << false;
        QTest::newRow("titleSmall") << int(TitleSmall) << 14 << 700 << 0.0 << false;
        QTest::newRow("bodyLarge") << int(BodyLarge) << 15 << 400 << 1.45 << false;
        QTest::newRow("bodyMedium") << int(BodyMedium) << 14 << 400 << 1.45 << false;
        QTest::newRow("bodySmall") << int(BodySmall) << 13 << 400 << 1.4 << true;
        QTest::newRow("labelLarge") << int(LabelLarge) << 14 << 700 << 0.0 << false;
        QTest::newRow("labelMedium") << int(LabelMedium) << 12 << 600 << 0.0 << true;
        QTest::newRow("labelSmall") << int(LabelSmall) << 11 << 600 << 0.0 << true;
    }

    void echelle()
    {
        QFETCH(int, role);
        QFETCH(int, taille);
        QFETCH(int, graisse);
        QFETCH(qreal, interligne);
        QFETCH(bool, attenue);
        const StyleTexte s = AppTheme::style(RoleTexte::Role(role));
        QCOMPARE(s.taille, taille);
        QCOMPARE(s.graisse, graisse);
        QCOMPARE(s.interligne, interligne);
        QCOMPARE(s.attenue, attenue);
        const QFont police = s.police();
        // QFont returns the family that was asked for, so this holds even where the font is not
        // installed.
        QCOMPARE(police.family(), u"Nunito"_s);
        QCOMPARE(police.pixelSize(), taille);
        QCOMPARE(int(police.weight()), graisse);
    }

    // Only the enumerated values name a style: 0 (a role that failed to be set) and values
    // around the ends do not.
    void rolesConnus()
    {
        // Goes through the enum's meta-object, so a role added later is covered without touching
        // the test, and the upper bound moves along with the highest value.
        const QMetaEnum roles = QMetaEnum::fromType<RoleTexte::Role>();
        int plusGrand = 0;
        for (int i = 0; i < roles.keyCount(); ++i) {
            QVERIFY(RoleTexte::existe(roles.value(i)));
            plusGrand = std::max(plusGrand, roles.value(i));
        }
        for (int valeur : { -1, 0, plusGrand + 1 })
            QVERIFY2(!RoleTexte::existe(valeur), qPrintable(QString::number(valeur)));
    }

    // The limit of 900 itself is not compact. The 899.5 row requires the width to be compared as a
    // real number, since rounding it to 900 would give the wrong answer.
    void estCompact_data()
    {
        QTest::addColumn<qreal>("largeur");
        QTest::addColumn<bool>("compact");
        QTest::newRow("360") << 360.0 << true;
        QTest::newRow("899") << 899.0 << true;
        QTest::newRow("899.5") << 899.5 << true;
        QTest::newRow("900") << 900.0 << false;
        QTest::newRow("1280") << 1280.0 << false;
    }

    void estCompact()
    {
        QFETCH(qreal, largeur);
        QFETCH(bool, compact);
        QCOMPARE(AppTheme::estCompact(largeur), compact);
    }
};

// QFont needs a GUI application object, which the guiless variant would not create.
QTEST_MAIN(AppThemeTest)

#include "app_theme_test.moc"
