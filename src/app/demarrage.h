#pragma once

#include <QApplication>

class QQmlEngine;

// Prepares the SQLite library for desktop use. Errors are printed as
// "[VELARO] SQLite init: …" and never reach the caller.
void initSqliteDesktop();

// Every QML error goes to Qt's standard console report, then as "[VELARO] Erreur widget : …".
void installerCrochetErreursQml(QQmlEngine *engine);

// Throws when the French locale data ("fr_FR") is not available.
void verifierDonneesFrancaises();

// Qt's own French texts, for the desktop dialogs it draws (print, save as): "Imprimer", "Annuler".
// Missing translation files leave them in English, nothing more.
void chargerTraductionsQt();

// Registers the embedded Nunito faces and the icon font, and makes Nunito the application font.
void chargerPolicesNunito();

// An exception escaping an event handler is reported as an uncaught error instead of
// ending the program. A QApplication rather than a QGuiApplication: the system's print
// dialog and the charts' ChartView are built on Qt Widgets.
class VelaroApplication : public QApplication {
    Q_OBJECT

public:
    VelaroApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

class QQmlApplicationEngine;

// Prints "premiere-image" on the standard output once the root window has shown its first frame,
// then quits (the cold-start benchmark measures the time to that line).
void signalerPremiereImage(QQmlApplicationEngine &engine);
