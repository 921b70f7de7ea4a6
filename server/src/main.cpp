/*
 * Runs the server, or copies or restores its database and quits. Options are checked one after the
 * other and gathered in a ServerOptions; a bad value ends the process with 2, a copy, restore or
 * start that fails with 1. Copies and restores leave right after the port and database checks, so
 * the later options are not examined for them. Otherwise the server is built from the options and
 * started, its address is printed, and the event loop runs until the application quits.
 */
#include "demo/demo_seed.h"
#include "http/server.h"
#include "store/sauvegarde.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace velaro::server;

int main(int argc, char *argv[])
{
    // A backup or a restore draws nothing: a plain application, which needs no runtime folder
    // (sudo and timers have none, and the GUI one would warn about it in the journal).
    const bool copieSeule = std::any_of(argv + 1, argv + argc, [](const char *argument) {
        // The raw arguments are searched because the parser runs on an application object, whose
        // type must be chosen first. Both spellings count: "--backup FILE" and "--backup=FILE".
        const std::string_view a(argument);
        return a == "--backup" || a.starts_with("--backup=") || a == "--restore" || a.starts_with("--restore=");
    });
    // Receipts are drawn with QPainter: a GUI application, but never a window.
    if (!copieSeule && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Held until main returns: the parser, the server and the event loop all work under this
    // object.
    std::unique_ptr<QCoreApplication> app;
    if (copieSeule)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication::setApplicationName(u"velaro-server"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Serveur REST de référence VELARO (HTTP + SQLite)."_s);
    parser.addHelpOption();
    const QCommandLineOption portOpt(u"port"_s, u"Port d’écoute (0\u202F: un port libre)."_s, u"N"_s, u"8080"_s);
    const QCommandLineOption dbOpt(u"db"_s, u"Fichier de la base SQLite."_s, u"PATH"_s);
    const QCommandLineOption demoOpt(u"demo"_s,
        u"Installe une fois l’école de démonstration (mot de passe\u202F: "
        "VELARO_DEMO_PASSWORD, par défaut velaro-demo en boucle locale)."_s);
    const QCommandLineOption ttlOpt(
        u"access-ttl"_s, u"Durée de vie des jetons d’accès en secondes (900)."_s, u"S"_s, u"900"_s);
    const QCommandLineOption graceOpt(u"refresh-grace"_s,
        u"Secondes pendant lesquelles un jeton de rafraîchissement qui vient d’être remplacé reste accepté (0)."_s,
        u"S"_s, u"0"_s);
    const QCommandLineOption bindOpt(
        u"bind"_s, u"Adresse d’écoute (127.0.0.1)."_s, u"ADDR"_s, u"127.0.0.1"_s);
    const QCommandLineOption adminOpt(u"admin-email"_s,
        u"Crée au démarrage l’établissement --etablissement et son administrateur (mot de passe\u202F: "
        "VELARO_ADMIN_PASSWORD, à changer à la première connexion)."_s,
        u"EMAIL"_s);
    const QCommandLineOption etabOpt(
        u"etablissement"_s, u"Nom de l’établissement créé avec --admin-email."_s, u"NOM"_s);
    const QCommandLineOption todayOpt(u"today"_s, u"Date du jour imposée, AAAA-MM-JJ (essais)."_s, u"DATE"_s);
    const QCommandLineOption backupOpt(u"backup"_s,
        u"Copie cohérente de la base --db dans FICHIER, même pendant que le serveur tourne, puis quitte."_s,
        u"FICHIER"_s);
    const QCommandLineOption restoreOpt(u"restore"_s,
        u"Remet la copie FICHIER à la place de la base --db (serveur arrêté), puis quitte."_s, u"FICHIER"_s);
    const QCommandLineOption threadsOpt(u"threads"_s,
        u"Fils de traitement des lectures, chacun avec sa connexion à la base (0 : un de moins que de cœurs, "
        "au moins 1). Les écritures ont leur propre fil."_s,
        u"N"_s, u"0"_s);
    parser.addOptions({ portOpt, dbOpt, demoOpt, ttlOpt, graceOpt, bindOpt, adminOpt, etabOpt, todayOpt,
        backupOpt, restoreOpt, threadsOpt });
    // Ends the process by itself for --help or an unknown option, so the code below sees only
    // options declared above.
    parser.process(*app);

    QTextStream err(stderr);
    ServerOptions options;
    bool ok = false;
    // toInt() gives 0 for text it cannot read, and 0 is also a valid port here, so only ok tells
    // "abc" from "0". The range check then makes the cast to quint16 lossless.
    const int port = parser.value(portOpt).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        err << "Port invalide\u202F: " << parser.value(portOpt) << Qt::endl;
        return 2;
    }
    options.port = quint16(port);
    options.dbPath = parser.value(dbOpt);
    if (options.dbPath.isEmpty()) {
        err << "Indiquez le fichier de la base avec --db PATH." << Qt::endl;
        return 2;
    }
    // Done before any server exists. If both options are given, the backup is the one carried out.
    // Note the argument order: a backup goes from the database to the file, a restore from the
    // file to the database.
    if (parser.isSet(backupOpt) || parser.isSet(restoreOpt)) {
        try {
            if (parser.isSet(backupOpt))
                sauvegarderBase(options.dbPath, parser.value(backupOpt));
            else
                restaurerBase(parser.value(restoreOpt), options.dbPath);
        } catch (const std::exception &e) {
            err << QString::fromUtf8(e.what()) << Qt::endl;
            return 1;
        }
        err << (parser.isSet(backupOpt) ? "Sauvegarde écrite\u202F: " : "Base restaurée\u202F: ")
            << (parser.isSet(backupOpt) ? parser.value(backupOpt) : options.dbPath) << Qt::endl;
        return 0;
    }
    // ok is reused for each number, so it must be tested before the next conversion overwrites it.
    const int ttl = parser.value(ttlOpt).toInt(&ok);
    if (!ok || ttl < 1) {
        err << "Durée --access-ttl invalide\u202F: " << parser.value(ttlOpt) << Qt::endl;
        return 2;
    }
    options.config.accessTtlSeconds = ttl;
    // From 0, the default, to 300 seconds, that is five minutes.
    const int grace = parser.value(graceOpt).toInt(&ok);
    if (!ok || grace < 0 || grace > 300) {
        err << "Durée --refresh-grace invalide\u202F: " << parser.value(graceOpt) << Qt::endl;
        return 2;
    }
    options.config.refreshGraceSeconds = grace;
    // 0 is accepted and passed on as it is: it asks for the automatic choice described in the
    // option's help.
    const int threads = parser.value(threadsOpt).toInt(&ok);
    if (!ok || threads < 0 || threads > 64) {
        err << "Nombre --threads invalide (de 0 à 64) : " << parser.value(threadsOpt) << Qt::endl;
        return 2;
    }
    options.threads = threads;
    // Takes a numeric IPv4 or IPv6 address; a host name such as "localhost" is not looked up and
    // is refused.
    if (!options.bind.setAddress(parser.value(bindOpt))) {
        err << "Adresse --bind invalide\u202F: " << parser.value(bindOpt) << Qt::endl;
        return 2;
    }
    if (parser.isSet(todayOpt)) {
        // An impossible day such as 2023-02-30 gives an invalid date. It must stop here, because
        // an invalid aujourdhuiFixe is what instantPaiement() takes to mean that no day is
        // imposed.
        options.config.aujourdhuiFixe = QDate::fromString(parser.value(todayOpt), Qt::ISODate);
        if (!options.config.aujourdhuiFixe.isValid()) {
            err << "Date --today invalide\u202F: " << parser.value(todayOpt) << Qt::endl;
            return 2;
        }
    }
    options.demo = parser.isSet(demoOpt);
    if (parser.isSet(adminOpt)) {
        // The password never goes on the command line, where other users could read it.
        options.adminEmail = parser.value(adminOpt).trimmed();
        options.etablissementNom = parser.value(etabOpt);
        options.adminMotDePasse = qEnvironmentVariable("VELARO_ADMIN_PASSWORD");
        // A variable that is unset and one that is set but empty are treated alike.
        if (options.adminMotDePasse.isEmpty()) {
            err << "--admin-email exige le mot de passe dans VELARO_ADMIN_PASSWORD." << Qt::endl;
            return 2;
        }
    }
    // The documented demo password is for a loopback demo only: anywhere else it must be chosen.
    if (options.demo && !options.bind.isLoopback() && !demoPasswordFromEnvironment()) {
        err << "--demo sur une adresse autre que la boucle locale exige VELARO_DEMO_PASSWORD." << Qt::endl;
        return 2;
    }

    // Lives on main's stack, outside the try block, so that it is still there while the event loop
    // runs.
    VelaroServer server(options);
    quint16 listening = 0;
    try {
        // The port printed is the one returned here, not the one asked for: with --port 0 the two
        // differ.
        listening = server.start();
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
    QString host = options.bind.toString();
    if (options.bind.protocol() == QAbstractSocket::IPv6Protocol)
        host = u"["_s + host + u"]"_s;
    std::printf("velaro-server listening on http://%s:%u\n", host.toUtf8().constData(), unsigned(listening));
    // Output sent to a pipe or a file is held in a buffer, and exec() does not return while the
    // server runs; without the flush a reader waiting for this line might not get it.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
