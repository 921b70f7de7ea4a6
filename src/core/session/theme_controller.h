#pragma once

#include <QObject>
#include <QString>

// Holds the theme mode the user chose and derives the brightness actually shown.
class ThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool systemeSombre READ systemeSombre NOTIFY systemeSombreChanged)
    Q_PROPERTY(bool sombreEffectif READ sombreEffectif NOTIFY sombreEffectifChanged)

public:
    enum class Mode { Systeme, Clair, Sombre };
    Q_ENUM(Mode)

    explicit ThemeController(QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    bool systemeSombre() const { return m_systemeSombre; }
    bool sombreEffectif() const;

    // Publishes the mode at once.
    Q_INVOKABLE void definir(ThemeController::Mode mode);
    // Toggles between light and dark from the brightness currently shown.
    Q_INVOKABLE void basculer(bool sombreAffiche);

    // Fed by the platform: whether the operating system shows a dark appearance.
    void setSystemeSombre(bool sombre);

    // Stored forms: "clair", "sombre", "systeme"; anything else reads as system.
    static Mode modeDepuisTexte(const QString &texte);
    static QString texteDuMode(Mode mode);

signals:
    void modeChanged();
    void systemeSombreChanged();
    void sombreEffectifChanged();

private:
    void _changer(Mode mode, bool systemeSombre);

    Mode m_mode = Mode::Systeme;
    bool m_systemeSombre = false;
};
