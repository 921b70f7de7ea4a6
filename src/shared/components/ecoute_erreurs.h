#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The one way screens report what an action that calls the server did, and the one way they show
// a message: through the window's message bar (a BarreMessage), registered by the root window.
// QML singleton "EcouteErreurs".
class EcouteErreurs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem *barre READ barre WRITE setBarre NOTIFY barreChanged)

public:
    explicit EcouteErreurs(QJSEngine *engine, QObject *parent = nullptr);
    static EcouteErreurs *create(QQmlEngine *, QJSEngine *engine) { return new EcouteErreurs(engine); }

    QQuickItem *barre() const { return m_barre; }
    void setBarre(QQuickItem *barre);

    // Hides the message shown, then shows `message` in the tone's colour (Ton.Succes, Ton.Danger,
    // Ton.Alerte; the standard colour otherwise). With an action (a function) and its label the
    // bar stays until the user acts or it is dismissed.
    Q_INVOKABLE void afficherMessage(QObject *ecran, const QString &message, int ton = 0,
        const QString &libelleAction = QString(), const QJSValue &action = QJSValue()) const;

    // Runs action(rappel); the operation it starts calls rappel(erreur, valeur) once, erreur
    // null on success, else { code, message, statusCode, apiError } (apiError true for an
    // ApiError). While `ecran` is still shown: a success shows `succes` (a non-empty text) and
    // calls fin({ ok: true, valeur }); an ApiError shows its message in the danger tone and calls
    // fin({ ok: false }). Any other failure is reported as uncaught (unless the operation did so
    // already: `signalee` true), shows nothing and calls fin({ ok: false }). Once the screen is
    // gone nothing happens, fin included. An exception thrown by `action` itself reaches the caller.
    Q_INVOKABLE void executer(QObject *ecran, const QJSValue &action, const QJSValue &succes = QJSValue(),
        const QJSValue &fin = QJSValue());

    // Whether a screen is still shown: it exists and, for an item, is still in a window (a Loader
    // or a stack takes a closed screen out of its window before deleting it later).
    static bool estAffiche(const QObject *ecran);

signals:
    void barreChanged();

private:
    friend class ReponseAction;
    void repondre(QObject *ecran, const QJSValue &succes, const QJSValue &fin, const QJSValue &erreur,
        const QJSValue &valeur) const;

    QJSEngine *m_engine;
    QPointer<QQuickItem> m_barre;
    // function(o) → function(erreur, valeur) { o.repondre(erreur, valeur) }: how a C++ object
    // becomes the JavaScript callback that the action receives.
    QJSValue m_fabriqueRappel;
};

// One running action's answer: called once through the JavaScript callback. Owned by that
// callback (JavaScript ownership), so it lives as long as the operation holds it.
class ReponseAction : public QObject {
    Q_OBJECT

public:
    ReponseAction(const EcouteErreurs *ecoute, QObject *ecran, QJSValue succes, QJSValue fin);

    Q_INVOKABLE void repondre(const QJSValue &erreur, const QJSValue &valeur);

private:
    QPointer<const EcouteErreurs> m_ecoute;
    QPointer<QObject> m_ecran;
    QJSValue m_succes;
    QJSValue m_fin;
    bool m_repondu = false;
};
