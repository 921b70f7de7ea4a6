#include "core/theme/app_theme.h"

namespace {

QColor hex(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

} // namespace

ThemeVelaro AppTheme::_construire(bool sombre)
{
    ThemeVelaro t;
    t.sombre = sombre;

    PaletteCouleurs &c = t.couleurs;
    c.sombre = sombre;
    c.graine = hex(0x011F56);
    c.primary = hex(sombre ? 0x6BA5FF : 0x011F56);
    c.primaryForeground = hex(0xFFFFFF);
    c.secondary = hex(sombre ? 0x2FBF6B : 0x01712E);
    c.error = hex(sombre ? 0xFF6B5E : 0xE11A13);
    c.surface = hex(sombre ? 0x161B22 : 0xFFFFFF);
    c.foreground = hex(sombre ? 0xE6EDF3 : 0x1C2530);
    c.background = hex(sombre ? 0x0D1117 : 0xF5F7FA);
    c.border = hex(sombre ? 0x2A323D : 0xE2E8F0);
    c.muted = hex(sombre ? 0x9BA7B4 : 0x5B6472);
    c.inputFill = hex(sombre ? 0x1C232C : 0xFFFFFF);
    c.textButton = hex(sombre ? 0x6BA5FF : 0x1B4B9B);
    c.tooltip = hex(sombre ? 0x2A323D : 0x1C2530);

    CouleursStatut &s = t.statuts;
    s.succes = hex(sombre ? 0x2FBF6B : 0x01712E);
    s.alerte = hex(sombre ? 0xFEBB04 : 0x9A5B00);
    s.menuFond = hex(sombre ? 0x0A1733 : 0x011F56);
    s.menuTexteActif = hex(0xFFFFFF);
    s.menuTexte = hex(sombre ? 0xB9C8DF : 0xC3D3EA);
    return t;
}

const ThemeVelaro &AppTheme::clair()
{
    static const ThemeVelaro t = _construire(false);
    return t;
}

const ThemeVelaro &AppTheme::sombre()
{
    static const ThemeVelaro t = _construire(true);
    return t;
}

CouleursStatut AppTheme::statutsDe(const ThemeVelaro &theme)
{
    const CouleursStatut &repli = clair().statuts;
    CouleursStatut s = theme.statuts;
    for (auto champ : { &CouleursStatut::succes, &CouleursStatut::alerte, &CouleursStatut::menuFond,
             &CouleursStatut::menuTexteActif, &CouleursStatut::menuTexte }) {
        if (!(s.*champ).isValid())
            s.*champ = repli.*champ;
    }
    return s;
}

AppThemeQml::AppThemeQml(QObject *parent)
    : QObject(parent)
{ }
