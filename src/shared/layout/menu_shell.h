#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One entry of the shell's side bar.
struct ElementMenu {
    Q_GADGET
    QML_VALUE_TYPE(elementMenu)
    Q_PROPERTY(QString route MEMBER route)
    Q_PROPERTY(QString icone MEMBER icone)
    Q_PROPERTY(QString iconeActive MEMBER iconeActive)
    Q_PROPERTY(QString libelle MEMBER libelle)
    Q_PROPERTY(QStringList roles MEMBER roles)

public:
    QString route;
    // Material Icons ligatures: the inactive form, then the active one. The shipped face has an
    // outlined form for few of these; where it has none both name the same glyph.
    QString icone;
    QString iconeActive;
    QString libelle;
    QStringList roles; // wire forms

    friend bool operator==(const ElementMenu &, const ElementMenu &) = default;
};

// The side bar's fixed menu and what the shell derives from it. Pure functions of the user's role
// (its wire form; empty when there is no user) and of the current path.
class MenuShell {
public:
    // By window width: narrow below 900 (app bar and drawer), compact side bar below 1200, full
    // side bar from 1200.
    enum class Disposition { Etroite, Compacte, Pleine };
    static constexpr qreal largeurLarge = 900;
    static constexpr qreal largeurPleine = 1200;
    static Disposition disposition(qreal largeur);

    static const QList<ElementMenu> &table();
    // The entries whose roles hold the user's role; every entry when there is no user.
    static QList<ElementMenu> visibles(const QString &role);
    // The entry is active when the path starts with its route.
    static bool estActive(const ElementMenu &element, const QString &chemin);
    // The label of the first visible entry that the path starts with; "VELARO" when none does.
    static QString titreCourant(const QString &chemin, const QString &role);
    // An administrator whose session lists more than one establishment.
    static bool peutChangerEtablissement(const QString &role, qsizetype nombreEtablissements);
};

// QML face of MenuShell, as the singleton "MenuShell".
class MenuShellQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MenuShell)
    QML_SINGLETON

public:
    enum Disposition {
        Etroite = int(MenuShell::Disposition::Etroite),
        Compacte = int(MenuShell::Disposition::Compacte),
        Pleine = int(MenuShell::Disposition::Pleine),
    };
    Q_ENUM(Disposition)

    explicit MenuShellQml(QObject *parent = nullptr);

    Q_INVOKABLE int disposition(qreal largeur) const { return int(MenuShell::disposition(largeur)); }

    // ElementMenu values.
    Q_INVOKABLE QVariantList entrees(const QString &role) const;
    Q_INVOKABLE bool estActive(const QString &route, const QString &chemin) const;
    Q_INVOKABLE QString titreCourant(const QString &chemin, const QString &role) const;
    Q_INVOKABLE bool peutChangerEtablissement(const QString &role, int nombreEtablissements) const;
};
