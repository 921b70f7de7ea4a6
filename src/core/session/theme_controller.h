#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class SecureStore;

// Holds the theme mode the user chose and derives the brightness actually shown. Each user has a
// preference of their own in the secure storage ("velaro_theme_mode_<id>"); the older keys are
// migrated to it on the first read.
class ThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool systemeSombre READ systemeSombre NOTIFY systemeSombreChanged)
    Q_PROPERTY(bool sombreEffectif READ sombreEffectif NOTIFY sombreEffectifChanged)

public:
    enum class Mode { Systeme, Clair, Sombre };
    Q_ENUM(Mode)

    explicit ThemeController(SecureStore &store, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    bool systemeSombre() const { return m_systemeSombre; }
    bool sombreEffectif() const;
    const std::optional<QString> &utilisateur() const { return m_utilisateur; }

    // Switches to the preference of this user (system for none). A restore that is overtaken by
    // another call, or by definir(), ends without changing the mode.
    QCoro::Task<void> appliquerPourUtilisateur(std::optional<QString> utilisateurId);

    // Publishes the mode at once and stores it under the current user's key (errors ignored).
    Q_INVOKABLE void definir(ThemeController::Mode mode);
    // Toggles between light and dark from the brightness currently shown.
    Q_INVOKABLE void basculer(bool sombreAffiche);

    // For demonstrations (VELARO_THEME): this mode for the whole run. Users' preferences are then
    // neither read nor written; definir() still changes the mode shown.
    void imposer(Mode mode);

    // Fed by the platform: whether the operating system shows a dark appearance.
    void setSystemeSombre(bool sombre);

    // Stored forms: "clair", "sombre", "systeme"; anything else reads as system.
    static Mode modeDepuisTexte(const QString &texte);
    static QString texteDuMode(Mode mode);
    static QString cleUtilisateur(const QString &utilisateurId);

signals:
    void modeChanged();
    void systemeSombreChanged();
    void sombreEffectifChanged();

private:
    void _changer(Mode mode, bool systemeSombre);
    // The stored preference of a user, older keys migrated; system on any storage error. Static:
    // it touches only the store, which outlives the controller.
    static QCoro::Task<Mode> _restaurer(SecureStore &store, QString utilisateurId);
    static QCoro::Task<void> _enregistrer(SecureStore &store, QString utilisateurId, Mode mode);

    SecureStore &m_store;
    Mode m_mode = Mode::Systeme;
    bool m_systemeSombre = false;
    bool m_impose = false;
    std::optional<QString> m_utilisateur;
    // Moves at every change of user and every definir(): a restore started before it is stale.
    quint64 m_generation = 0;
};
