/*
 * Builds the light and dark themes from one function of paired colours, and supplies text colours,
 * contrast ratios and the type scale. The themes and the showcase colours are local statics, built
 * on first use and returned by const reference. pairesTexte draws on statutsDe, texteSur and the
 * blending helper to list what contraste can then measure. The QML wrapper checks a role number
 * before it reaches the style switch, which handles declared roles only.
 */
#include "core/theme/app_theme.h"

#include <QJSEngine>
#include <QMetaEnum>

#include <algorithm>
#include <cmath>

namespace {

// QColor::fromRgb ignores the alpha bits of a QRgb, so six-digit literals come out fully opaque.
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
    // The flag is held by the theme and by its palette; the two must agree, since either can be
    // read alone from QML.
    c.sombre = sombre;
    c.graine = hex(0x011F56);
    c.primary = hex(sombre ? 0x6BA5FF : 0x011F56);
    // On the light blue of the dark theme white reads poorly: text on primary is the night colour.
    c.primaryForeground = hex(sombre ? 0x0D1117 : 0xFFFFFF);
    c.secondary = hex(sombre ? 0x2FBF6B : 0x01712E);
    c.error = hex(sombre ? 0xFF6B5E : 0xC81A13);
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
    // An unset QColor is invalid, and that is what marks a gap. The light theme fills gaps even
    // when the given theme is dark. The loop walks a list of member pointers, so a field added to
    // CouleursStatut gets no fallback until it is listed here too.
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

QColor AppTheme::texteSur(const QColor &fond)
{
    static const QColor blanc = hex(0xFFFFFF);
    static const QColor nuit = hex(0x0D1117);
    // A tie goes to white. On a white background, white scores 1 and the night colour about 18.9,
    // so night is returned. Opacity in `fond` plays no part in the measure.
    return contraste(blanc, fond) >= contraste(nuit, fond) ? blanc : nuit;
}

namespace {

// WCAG 2 relative luminance of an opaque colour.
double luminance(const QColor &c)
{
    // Undoes the sRGB encoding of one channel, which must happen before weighting. The three
    // weights add up to 1, so white gives 1 and black gives 0.
    const auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * canal(rgb.redF()) + 0.7152 * canal(rgb.greenF()) + 0.0722 * canal(rgb.blueF());
}

// `dessus` drawn at its opacity over the opaque `dessous`.
QColor composer(const QColor &dessus, const QColor &dessous)
{
    // At an opacity of 0.12 each channel is 12 % of `dessus` and 88 % of `dessous`. The result is
    // opaque, as luminance requires.
    const float a = dessus.alphaF();
    return QColor::fromRgbF(dessus.redF() * a + dessous.redF() * (1 - a), dessus.greenF() * a + dessous.greenF() * (1 - a),
        dessus.blueF() * a + dessous.blueF() * (1 - a));
}

} // namespace

double AppTheme::contraste(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger luminance on top makes the argument order irrelevant. The 0.05 terms keep
    // the divisor above zero: black and white give 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QList<PaireContraste> AppTheme::pairesTexte(const ThemeVelaro &theme)
{
    const PaletteCouleurs &c = theme.couleurs;
    const CouleursStatut s = statutsDe(theme);
    // A status badge: the tone's colour on a 12 % tint of itself over the surface.
    const auto badge = [&](const QColor &ton) { return composer(QColor::fromRgbF(ton.redF(), ton.greenF(), ton.blueF(), 0.12f), c.surface); };
    // Each row holds a label, the text colour and its background. Bar rows ask texteSur for their
    // text, and badge rows use the blended tint because contraste ignores opacity. A new text and
    // background combination has to be added by hand to be covered.
    QList<PaireContraste> out {
        { QStringLiteral("texte / surface"), c.foreground, c.surface },
        { QStringLiteral("texte / fond"), c.foreground, c.background },
        { QStringLiteral("texte / champ"), c.foreground, c.inputFill },
        { QStringLiteral("atténué / surface"), c.muted, c.surface },
        { QStringLiteral("atténué / fond"), c.muted, c.background },
        { QStringLiteral("atténué / champ"), c.muted, c.inputFill },
        { QStringLiteral("primaire / surface"), c.primary, c.surface },
        { QStringLiteral("primaire / fond"), c.primary, c.background },
        { QStringLiteral("bouton texte / surface"), c.textButton, c.surface },
        { QStringLiteral("bouton texte / fond"), c.textButton, c.background },
        { QStringLiteral("bouton plein"), c.primaryForeground, c.primary },
        { QStringLiteral("erreur / surface"), c.error, c.surface },
        { QStringLiteral("erreur / fond"), c.error, c.background },
        { QStringLiteral("erreur / champ"), c.error, c.inputFill },
        { QStringLiteral("secondaire / surface"), c.secondary, c.surface },
        { QStringLiteral("succès / surface"), s.succes, c.surface },
        { QStringLiteral("alerte / surface"), s.alerte, c.surface },
        { QStringLiteral("alerte / fond"), s.alerte, c.background },
        { QStringLiteral("barre neutre"), texteSur(c.tooltip), c.tooltip },
        { QStringLiteral("barre succès"), texteSur(s.succes), s.succes },
        { QStringLiteral("barre erreur"), texteSur(c.error), c.error },
        { QStringLiteral("barre alerte"), texteSur(s.alerte), s.alerte },
        { QStringLiteral("menu"), s.menuTexte, s.menuFond },
        { QStringLiteral("menu actif"), s.menuTexteActif, s.menuFond },
        { QStringLiteral("badge primaire"), c.primary, badge(c.primary) },
        { QStringLiteral("badge succès"), s.succes, badge(s.succes) },
        { QStringLiteral("badge alerte"), s.alerte, badge(s.alerte) },
        { QStringLiteral("badge erreur"), c.error, badge(c.error) },
        { QStringLiteral("badge neutre"), c.muted, badge(c.muted) },
    };
    return out;
}

const CouleursVitrine &AppTheme::vitrine()
{
    // The channels 1, 31, 86 are 0x011F56, the same navy as `graine`; the three tints differ only
    // in opacity. There is one set, with no dark variant.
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
    // The enum's meta-object gives the answer, so a role added to the enum is accepted here at
    // once and needs its own case in AppTheme::style as well.
    return QMetaEnum::fromType<Role>().valueToKey(valeur) != nullptr;
}

StyleTexte AppTheme::style(RoleTexte::Role role)
{
    using enum RoleTexte::Role;
    // { size, weight, line height, letter spacing, muted }
    switch (role) {
    case DisplayMedium: return { 34, 800, 0, 0, false };
    // Line height multiplies the size: 30 pixels at 1.2 makes lines of 36 pixels.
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
    // All declared roles return above. An unchecked number cast to Role would arrive here, where
    // behaviour is undefined, so convert only after existe has said yes.
    Q_UNREACHABLE();
    return {};
}

// QFont carries size, weight and letter spacing only; whoever draws the text must apply
// `interligne` and `attenue` separately. Spacing is absolute, so Overline's 1.2 adds 1.2 pixels
// between letters whatever the size.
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
    // throwError only records the exception for the calling script, and C++ execution continues,
    // hence the default style returned below. Without an engine attached to this object, that
    // default (14 pixels, weight 400) is the only outcome.
    if (QJSEngine *moteur = qjsEngine(this))
        moteur->throwError(QJSValue::ReferenceError, QStringLiteral("Rôle de texte inconnu\u202F: %1").arg(role));
    return {};
}
