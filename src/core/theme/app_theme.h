#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Colour roles of one palette. The other Material colours derive from `graine`.
struct PaletteCouleurs {
    Q_GADGET
    QML_VALUE_TYPE(paletteCouleurs)
    Q_PROPERTY(bool sombre MEMBER sombre)
    Q_PROPERTY(QColor graine MEMBER graine)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor primaryForeground MEMBER primaryForeground)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor foreground MEMBER foreground)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor border MEMBER border)
    Q_PROPERTY(QColor muted MEMBER muted)
    Q_PROPERTY(QColor inputFill MEMBER inputFill)
    Q_PROPERTY(QColor textButton MEMBER textButton)
    Q_PROPERTY(QColor tooltip MEMBER tooltip)
    Q_PROPERTY(QColor voile MEMBER voile)

public:
    bool sombre = false;
    QColor graine;
    QColor primary;
    QColor primaryForeground; // text and icons on primary
    QColor secondary;
    QColor error;
    QColor surface;
    QColor foreground; // text on surface and background
    QColor background;
    QColor border;
    QColor muted;
    QColor inputFill;
    QColor textButton;
    QColor tooltip;
    QColor voile; // the dim over the window behind a modal dialog

    friend bool operator==(const PaletteCouleurs &, const PaletteCouleurs &) = default;
};

// Status and side-bar colours carried by both palettes.
struct CouleursStatut {
    Q_GADGET
    QML_VALUE_TYPE(couleursStatut)
    Q_PROPERTY(QColor succes MEMBER succes)
    Q_PROPERTY(QColor alerte MEMBER alerte)
    Q_PROPERTY(QColor menuFond MEMBER menuFond)
    Q_PROPERTY(QColor menuTexteActif MEMBER menuTexteActif)
    Q_PROPERTY(QColor menuTexte MEMBER menuTexte)
    Q_PROPERTY(QColor graphiqueA MEMBER graphiqueA)
    Q_PROPERTY(QColor graphiqueB MEMBER graphiqueB)
    Q_PROPERTY(QColor graphiqueGrille MEMBER graphiqueGrille)

public:
    QColor succes;
    QColor alerte;
    QColor menuFond;
    QColor menuTexteActif;
    QColor menuTexte;
    // Charts: the first and second series (at least 3:1 against the surface, and told apart by
    // people who do not see red from green), and the grid lines.
    QColor graphiqueA;
    QColor graphiqueB;
    QColor graphiqueGrille;

    friend bool operator==(const CouleursStatut &, const CouleursStatut &) = default;
};

// One complete theme: palette plus status colours.
struct ThemeVelaro {
    Q_GADGET
    QML_VALUE_TYPE(themeVelaro)
    Q_PROPERTY(bool sombre MEMBER sombre)
    Q_PROPERTY(PaletteCouleurs couleurs MEMBER couleurs)
    Q_PROPERTY(CouleursStatut statuts MEMBER statuts)

public:
    bool sombre = false;
    PaletteCouleurs couleurs;
    CouleursStatut statuts;

    friend bool operator==(const ThemeVelaro &, const ThemeVelaro &) = default;
};

// Colours that only the public screens (always light) draw with: the landing page's card,
// tiles and navy tints.
struct CouleursVitrine {
    Q_GADGET
    QML_VALUE_TYPE(couleursVitrine)
    Q_PROPERTY(QColor bordureCarte MEMBER bordureCarte)
    Q_PROPERTY(QColor fondTuile MEMBER fondTuile)
    Q_PROPERTY(QColor halo MEMBER halo)
    Q_PROPERTY(QColor ombre MEMBER ombre)
    Q_PROPERTY(QColor teinte MEMBER teinte)
    Q_PROPERTY(QColor fondConnexion MEMBER fondConnexion)
    Q_PROPERTY(QColor sloganConnexion MEMBER sloganConnexion)
    Q_PROPERTY(QColor fondErreurConnexion MEMBER fondErreurConnexion)
    Q_PROPERTY(QColor degradeHaut MEMBER degradeHaut)
    Q_PROPERTY(QColor degradeBas MEMBER degradeBas)

public:
    QColor bordureCarte;
    QColor fondTuile; // white, partly see-through
    QColor halo; // navy tint behind the sample receipt
    QColor ombre; // shadow below a card
    QColor teinte; // navy tint behind an icon
    QColor fondConnexion; // behind the sign-in card
    QColor sloganConnexion; // the tagline under the brand on the sign-in card
    QColor fondErreurConnexion; // the box holding a sign-in error
    // The public registration's diagonal background: top left, then fondConnexion, then bottom right.
    QColor degradeHaut;
    QColor degradeBas;

    friend bool operator==(const CouleursVitrine &, const CouleursVitrine &) = default;
};

// Styles of the type scale. QML names them RoleTexte.TitleLarge and so on: a misspelt name
// is reported (by qmllint and when the screen loads) instead of falling back to another style.
// No style has the value 0, so a role that failed to be set is never taken for a real one.
namespace RoleTexte {
Q_NAMESPACE
QML_ELEMENT

enum Role {
    DisplayMedium = 1,
    DisplaySmall,
    HeadlineLarge,
    HeadlineMedium,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    Lead, // an introduction paragraph, a step above body large
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
    Overline, // a short spaced heading in small bold capitals
};
Q_ENUM_NS(Role)

// Whether `valeur` names a style.
bool existe(int valeur);

} // namespace RoleTexte

// One style of the type scale, in Nunito. `interligne` is a line height proportional to the
// size (0: the font's own); `attenue` styles are drawn in the muted colour.
struct StyleTexte {
    Q_GADGET
    QML_VALUE_TYPE(styleTexte)
    Q_PROPERTY(int taille MEMBER taille)
    Q_PROPERTY(int graisse MEMBER graisse)
    Q_PROPERTY(qreal interligne MEMBER interligne)
    Q_PROPERTY(qreal espacement MEMBER espacement)
    Q_PROPERTY(bool attenue MEMBER attenue)
    Q_PROPERTY(QFont police READ police)

public:
    int taille = 14;
    int graisse = 400;
    qreal interligne = 0;
    qreal espacement = 0; // letter spacing
    bool attenue = false;

    QFont police() const;

    friend bool operator==(const StyleTexte &, const StyleTexte &) = default;
};

// A text colour and the background it is drawn on, for the contrast check.
struct PaireContraste {
    QString nom;
    QColor texte;
    QColor fond;
};

class AppTheme {
public:
    static const ThemeVelaro &clair();
    static const ThemeVelaro &sombre();
    // The status colours of a theme; any it lacks are the light ones.
    static CouleursStatut statutsDe(const ThemeVelaro &theme);

    static const CouleursVitrine &vitrine();
    // White or the night colour, whichever reads better on `fond` (message bars of every tone).
    static QColor texteSur(const QColor &fond);
    // WCAG 2 contrast ratio of two opaque colours, 1 to 21.
    static double contraste(const QColor &a, const QColor &b);
    // Every text colour of the theme with the backgrounds it is drawn on.
    static QList<PaireContraste> pairesTexte(const ThemeVelaro &theme);
    static StyleTexte style(RoleTexte::Role role);

    static constexpr qreal largeurCompacte = 900;
    // Windows narrower than 900 logical pixels use the compact layouts.
    static bool estCompact(qreal largeurFenetre) { return largeurFenetre < largeurCompacte; }

private:
    // Both palettes come from this one function.
    static ThemeVelaro _construire(bool sombre);
};

// QML face of AppTheme, as the singleton "AppTheme".
class AppThemeQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON
    Q_PROPERTY(ThemeVelaro clair READ clair CONSTANT)
    Q_PROPERTY(ThemeVelaro sombre READ sombre CONSTANT)
    Q_PROPERTY(CouleursVitrine vitrine READ vitrine CONSTANT)

public:
    explicit AppThemeQml(QObject *parent = nullptr);

    ThemeVelaro clair() const { return AppTheme::clair(); }
    ThemeVelaro sombre() const { return AppTheme::sombre(); }
    CouleursVitrine vitrine() const { return AppTheme::vitrine(); }

    Q_INVOKABLE bool roleExiste(int role) const { return RoleTexte::existe(role); }
    // The style of a role; a value that names no style raises a QML error.
    Q_INVOKABLE StyleTexte style(int role) const;

    Q_INVOKABLE QColor texteSur(const QColor &fond) const { return AppTheme::texteSur(fond); }
    Q_INVOKABLE bool estCompact(qreal largeurFenetre) const { return AppTheme::estCompact(largeurFenetre); }
    Q_INVOKABLE CouleursStatut statutsDe(const ThemeVelaro &theme) const
    {
        return AppTheme::statutsDe(theme);
    }
    Q_INVOKABLE ThemeVelaro pour(bool sombre) const
    {
        return sombre ? AppTheme::sombre() : AppTheme::clair();
    }
};
