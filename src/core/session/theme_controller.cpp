/*
 * Combines the chosen mode with the platform's dark flag into one shown brightness. Every change
 * to either value passes through _changer, which emits only the signals whose value moved. Storage
 * work runs in coroutines, so m_generation rises with each new decision, and a restore compares it
 * after waiting, before it publishes anything. Calls made after imposer start no storage access.
 */
#include "core/session/theme_controller.h"

#include "core/network/secure_store.h"
#include "core/utils/run_detached.h"

#include <QPointer>

#include <array>

using namespace Qt::StringLiterals;

ThemeController::ThemeController(SecureStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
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

QCoro::Task<void> ThemeController::appliquerPourUtilisateur(std::optional<QString> utilisateurId)
{
    // The same user again returns early, so a refreshed session neither rereads the store nor
    // disturbs the mode. Two empty values do not match here, so each signed-out call goes on to
    // reset to system.
    if (utilisateurId == m_utilisateur && utilisateurId)
        co_return;
    ++m_generation;
    m_utilisateur = utilisateurId;
    if (m_impose)
        co_return;
    if (!utilisateurId) {
        _changer(Mode::Systeme, m_systemeSombre);
        co_return;
    }
    // Both copies are taken before the wait, during which the controller may be destroyed. The
    // test after it checks self first, so m_generation is not read through a dead object.
    const quint64 generation = m_generation;
    QPointer<ThemeController> self(this);
    const Mode mode = co_await _restaurer(m_store, *utilisateurId);
    // Signed out, another user signed in or a mode chosen meanwhile: this answer is no longer wanted.
    if (!self || self->m_generation != generation)
        co_return;
    // The dark flag is read after the wait, so a platform change that arrived meanwhile is kept.
    _changer(mode, m_systemeSombre);
}

QCoro::Task<ThemeController::Mode> ThemeController::_restaurer(SecureStore &store, QString utilisateurId)
{
    const QString cle = cleUtilisateur(utilisateurId);
    try {
        std::optional<QString> valeur = co_await store.read(cle);
        if (!valeur) {
            // The user's older key first, then the shared ones, newest first.
            const std::array<QString, 3> anciennes { u"korvo_theme_mode_"_s + utilisateurId,
                u"velaro_theme_mode"_s, u"korvo_theme_mode"_s };
            for (const QString &ancienne : anciennes) {
                valeur = co_await store.read(ancienne);
                if (valeur) {
                    // Writing before removing matters: if the write throws, the older key is still
                    // there for a later attempt.
                    co_await store.write(cle, *valeur);
                    co_await store.remove(ancienne);
                    break;
                }
            }
        }
        co_return valeur ? modeDepuisTexte(*valeur) : Mode::Systeme;
    } catch (const SecureStoreError &) {
        co_return Mode::Systeme;
    }
}

void ThemeController::definir(Mode mode)
{
    // A restore still reading must not undo this choice.
    ++m_generation;
    _changer(mode, m_systemeSombre);
    if (m_utilisateur && !m_impose)
        velaro::lancerSansAttendre(_enregistrer(m_store, *m_utilisateur, mode));
}

QCoro::Task<void> ThemeController::_enregistrer(SecureStore &store, QString utilisateurId, Mode mode)
{
    try {
        co_await store.write(cleUtilisateur(utilisateurId), texteDuMode(mode));
    } catch (const SecureStoreError &) {
        // Not stored: the mode still holds for this run.
    }
}

void ThemeController::basculer(bool sombreAffiche)
{
    switch (m_mode) {
    case Mode::Systeme:
        // Only system mode needs the argument: with dark on screen the choice becomes Clair, with
        // light it becomes Sombre.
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

void ThemeController::imposer(Mode mode)
{
    m_impose = true;
    ++m_generation;
    _changer(mode, m_systemeSombre);
}

void ThemeController::setSystemeSombre(bool sombre)
{
    _changer(m_mode, sombre);
}

void ThemeController::_changer(Mode mode, bool systemeSombre)
{
    // The old brightness must be taken before the fields change, and both fields are set before
    // any signal, so slots see a consistent state. Going from Systeme on a dark desktop to Sombre
    // emits modeChanged alone, as the brightness stays true.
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

QString ThemeController::cleUtilisateur(const QString &utilisateurId)
{
    return u"velaro_theme_mode_"_s + utilisateurId;
}
