#include "core/theme/app_theme.h"

#include <QJSEngine>
#include <QMetaEnum>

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
    // Black over a near-black window shows little: the dark dim is denser to be seen at all.
    c.voile = sombre ? QColor(0, 0, 0, 168) : QColor(0x0D, 0x11, 0x17, 115);

    CouleursStatut &s = t.statuts;
    s.succes = hex(sombre ? 0x2FBF6B : 0x01712E);
    s.alerte = hex(sombre ? 0xFEBB04 : 0x9A5B00);
    s.menuFond = hex(sombre ? 0x0A1733 : 0x011F56);
    s.menuTexteActif = hex(0xFFFFFF);
    s.menuTexte = hex(sombre ? 0xB9C8DF : 0xC3D3EA);
    s.graphiqueA = hex(sombre ? 0x6BA5FF : 0x1B4B9B);
    s.graphiqueB = hex(sombre ? 0xF2A93B : 0xB35F00);
    s.graphiqueGrille = hex(sombre ? 0x2A323D : 0xE2E8F0);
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
             &CouleursStatut::menuTexteActif, &CouleursStatut::menuTexte, &CouleursStatut::graphiqueA,
             &CouleursStatut::graphiqueB, &CouleursStatut::graphiqueGrille }) {
        if (!(s.*champ).isValid())
            s.*champ = repli.*champ;
    }
    return s;
}

const CouleursVitrine &AppTheme::vitrine()
{
    static const CouleursVitrine v {
        .bordureCarte = hex(0xD7DEE8),
        .fondTuile = QColor::fromRgbF(1, 1, 1, 0.72f),
        .halo = QColor::fromRgbF(1 / 255.f, 31 / 255.f, 86 / 255.f, 0.07f),
        .ombre = QColor::fromRgbF(1 / 255.f, 31 / 255.f, 86 / 255.f, 0.10f),
        .teinte = QColor::fromRgbF(1 / 255.f, 31 / 255.f, 86 / 255.f, 0.12f),
        .fondConnexion = hex(0xF5F7FA),
        .sloganConnexion = hex(0x01712E),
        .fondErreurConnexion = hex(0xFDE8E7),
        .degradeHaut = hex(0xE8F0FE),
        .degradeBas = hex(0xE6F7F0),
    };
    return v;
}

bool RoleTexte::existe(int valeur)
{
    return QMetaEnum::fromType<Role>().valueToKey(valeur) != nullptr;
}

StyleTexte AppTheme::style(RoleTexte::Role role)
{
    using enum RoleTexte::Role;
    // { size, weight, line height, letter spacing, muted }
    switch (role) {
    case DisplayMedium: return { 34, 800, 0, 0, false };
    case DisplaySmall: return { 30, 800, 1.2, 0, false };
    case HeadlineLarge: return { 28, 800, 0, 0, false };
    case HeadlineMedium: return { 24, 800, 1.25, 0, false };
    case HeadlineSmall: return { 20, 800, 1.3, 0, false };
    case TitleLarge: return { 18, 700, 0, 0, false };
    case TitleMedium: return { 16, 700, 0, 0, false };
    case TitleSmall: return { 14, 700, 0, 0, false };
    case Lead: return { 16, 400, 1.5, 0, false };
    case BodyLarge: return { 15, 400, 1.45, 0, false };
    case BodyMedium: return { 14, 400, 1.45, 0, false };
    case BodySmall: return { 13, 400, 1.4, 0, true };
    case LabelLarge: return { 14, 700, 0, 0, false };
    case LabelMedium: return { 12, 600, 0, 0, true };
    case LabelSmall: return { 11, 600, 0, 0, true };
    case Overline: return { 13, 700, 0, 1.2, false };
    }
    Q_UNREACHABLE();
    return {};
}

QFont StyleTexte::police() const
{
    QFont f(QStringLiteral("Nunito"));
    f.setPixelSize(taille);
    f.setWeight(QFont::Weight(graisse));
    f.setLetterSpacing(QFont::AbsoluteSpacing, espacement);
    return f;
}

AppThemeQml::AppThemeQml(QObject *parent)
    : QObject(parent)
{ }

StyleTexte AppThemeQml::style(int role) const
{
    if (RoleTexte::existe(role))
        return AppTheme::style(RoleTexte::Role(role));
    if (QJSEngine *moteur = qjsEngine(this))
        moteur->throwError(QJSValue::ReferenceError, QStringLiteral("Rôle de texte inconnu : %1").arg(role));
    return {};
}
