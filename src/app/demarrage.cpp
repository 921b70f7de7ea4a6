/*
 * Prepares the desktop program at start-up through separate functions, and supplies the
 * application class whose notify() stops exceptions from event handlers. Failures differ in
 * weight: missing French locale data throws to the caller, an SQLite problem is only journaled,
 * and absent Qt translations are ignored. The translation and font steps act on the application
 * object, so it must be constructed first.
 */
#include "app/demarrage.h"

#include "core/utils/run_detached.h"

#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QQmlError>
#include <QTranslator>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

void initSqliteDesktop()
{
#ifdef Q_OS_WIN
    // The SQLite library is found by the default rule on Windows.
#else
    try {
        // Both failures below throw only as far as the local catch, which journals them in one
        // place. SQLite packs its version as major × 1000000 + minor × 1000 + patch, so 3.24.0
        // reads 3024000.
        const int rc = sqlite3_initialize();
        if (rc != SQLITE_OK)
            throw std::runtime_error(sqlite3_errstr(rc));
        // Upserts need 3.24.
        if (sqlite3_libversion_number() < 3024000)
            throw std::runtime_error(
                std::string("version ") + sqlite3_libversion() + " trop ancienne (3.24 ou plus requise)");
    } catch (const std::exception &e) {
        velaro::journal(u"[VELARO] SQLite init: "_s + QString::fromUtf8(e.what()));
    }
#endif
}

void installerCrochetErreursQml(QQmlEngine *engine)
{
    // The engine would print its own report after the signal; print it here instead so the
    // standard report comes first.
    engine->setOutputWarningsToStandardError(false);
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &erreurs) {
        for (const QQmlError &erreur : erreurs) {
            QMessageLogger(nullptr, 0, nullptr).warning().noquote() << erreur.toString();
            velaro::journal(u"[VELARO] Erreur widget : "_s + erreur.description());
        }
    });
}

void verifierDonneesFrancaises()
{
    // QLocale falls back to another locale when it lacks the requested one, so the result is
    // checked rather than the request. Month 8 must read "août", which shows that the French texts
    // themselves are there.
    const QLocale fr(u"fr_FR"_s);
    if (fr.language() != QLocale::French || fr.territory() != QLocale::France
        || fr.monthName(8, QLocale::LongFormat) != u"août"_s)
        throw std::runtime_error("données de langue fr_FR indisponibles");
}

void chargerTraductionsQt()
{
    // installTranslator() does not take ownership, so the application is made the parent and keeps
    // the translator alive after this function returns.
    auto *traducteur = new QTranslator(QCoreApplication::instance());
    if (traducteur->load(QLocale(QLocale::French, QLocale::France), u"qtbase"_s, u"_"_s,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traducteur);
    else
        delete traducteur;
}

void chargerPolicesNunito()
{
    QFontDatabase::addApplicationFont(u":/assets/fonts/Nunito-Regular.ttf"_s);
    QFontDatabase::addApplicationFont(u":/assets/fonts/Nunito-Bold.ttf"_s);
    // The icon font (family "Material Icons"), drawn by the Symbole component.
    QFontDatabase::addApplicationFont(u":/assets/fonts/MaterialIcons-Regular.ttf"_s);
    QFont police(u"Nunito"_s);
    police.setPixelSize(14);
    QGuiApplication::setFont(police);
}

VelaroApplication::VelaroApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool VelaroApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // std::current_exception() holds the exception only inside the catch block, so the report
        // is made here.
        velaro::signalerErreurNonCapturee(std::current_exception());
    }
    return false;
}

void signalerPremiereImage(QQmlApplicationEngine &engine)
{
    // constFirst() needs a non-empty list: call this once the engine has loaded its root object.
    auto *fenetre = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!fenetre)
        return;
    // frameSwapped can come from the render thread; with the window as context, the lambda runs in
    // the window's own thread.
    QObject::connect(
        fenetre, &QQuickWindow::frameSwapped, fenetre,
        [] {
            std::fputs("premiere-image\n", stdout);
            // A piped stdout is buffered, so without the flush the reader would get the line late.
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
}
