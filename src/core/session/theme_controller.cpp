#include "core/session/theme_controller.h"

using namespace Qt::StringLiterals;

ThemeController::ThemeController(QObject *parent)
    : QObject(parent)
{ }

bool ThemeController::sombreEffectif() const
{
    switch (m_mode) {
    case Mode::Clair:
        return false;
    case Mode::Sombre:
        return true;
    case Mode::Systeme:
        break;
    }
    return m_systemeSombre;
}

void ThemeController::definir(Mode mode)
{
    _changer(mode, m_systemeSombre);
}

void ThemeController::basculer(bool sombreAffiche)
{
    switch (m_mode) {
    case Mode::Systeme:
        definir(sombreAffiche ? Mode::Clair : Mode::Sombre);
        break;
    case Mode::Clair:
        definir(Mode::Sombre);
        break;
    case Mode::Sombre:
        definir(Mode::Clair);
        break;
    }
}

void ThemeController::setSystemeSombre(bool sombre)
{
    _changer(m_mode, sombre);
}

void ThemeController::_changer(Mode mode, bool systemeSombre)
{
    const bool avant = sombreEffectif();
    const bool modeChange = mode != m_mode;
    const bool systemeChange = systemeSombre != m_systemeSombre;
    m_mode = mode;
    m_systemeSombre = systemeSombre;
    if (modeChange)
        emit modeChanged();
    if (systemeChange)
        emit systemeSombreChanged();
    if (sombreEffectif() != avant)
        emit sombreEffectifChanged();
}

ThemeController::Mode ThemeController::modeDepuisTexte(const QString &texte)
{
    if (texte == "clair"_L1)
        return Mode::Clair;
    if (texte == "sombre"_L1)
        return Mode::Sombre;
    return Mode::Systeme;
}

QString ThemeController::texteDuMode(Mode mode)
{
    switch (mode) {
    case Mode::Clair:
        return u"clair"_s;
    case Mode::Sombre:
        return u"sombre"_s;
    case Mode::Systeme:
        break;
    }
    return u"systeme"_s;
}
