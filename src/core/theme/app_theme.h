#pragma once

#include <QColor>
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

public:
    QColor succes;
    QColor alerte;
    QColor menuFond;
    QColor menuTexteActif;
    QColor menuTexte;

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

class AppTheme {
public:
    // Both palettes come from this one function.
    static ThemeVelaro _construire(bool sombre);
    static const ThemeVelaro &clair();
    static const ThemeVelaro &sombre();
    // The status colours of a theme; any it lacks are the light ones.
    static CouleursStatut statutsDe(const ThemeVelaro &theme);

    static constexpr qreal largeurCompacte = 900;
    // Windows narrower than 900 logical pixels use the compact layouts.
    static bool estCompact(qreal largeurFenetre) { return largeurFenetre < largeurCompacte; }
};

// QML face of AppTheme, as the singleton "AppTheme".
class AppThemeQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON
    Q_PROPERTY(ThemeVelaro clair READ clair CONSTANT)
    Q_PROPERTY(ThemeVelaro sombre READ sombre CONSTANT)

public:
    explicit AppThemeQml(QObject *parent = nullptr);

    ThemeVelaro clair() const { return AppTheme::clair(); }
    ThemeVelaro sombre() const { return AppTheme::sombre(); }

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
