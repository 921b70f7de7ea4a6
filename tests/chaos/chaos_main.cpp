// velaro-chaos: the cashier and the checker of the crash-injection runs (scripts/chaos.sh).
//   velaro-chaos travailler --dossier D --serveur URL [--journal J] [--graine N] [--operations K] [--converger]
//   velaro-chaos verifier --dossier D --base-serveur DB [--journal J]
// The journal defaults to D/journal.txt. No window: the offscreen platform unless one is set.
#include "travail.h"
#include "verification.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// Carries the coroutine's result to main through statut, which main owns and which must outlive
// this task. An exception derived from std::exception becomes status 2, with its text on stderr.
QCoro::Task<void> lancer(OptionsTravail options, int *statut)
{
    try {
        *statut = co_await travailler(std::move(options));
    } catch (const std::exception &e) {
        QTextStream(stderr) << "velaro-chaos : " << e.what() << Qt::endl;
        *statut = 2;
    }
    // Ends the app.exec() in which main is waiting.
    QCoreApplication::exit(*statut);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QGuiApplication is constructed, since the platform plugin is chosen
    // there. A variable that is set but empty counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(u"mode"_s, u"travailler ou verifier"_s);
    const QCommandLineOption dossier(u"dossier"_s, u"Dossier du poste (magasins locaux, jetons)"_s, u"D"_s);
    const QCommandLineOption journal(u"journal"_s, u"Journal des reçus"_s, u"J"_s);
    const QCommandLineOption serveur(u"serveur"_s, u"Adresse de l’API"_s, u"URL"_s);
    const QCommandLineOption graine(u"graine"_s, u"Graine du tirage"_s, u"N"_s, u"1"_s);
    const QCommandLineOption operations(u"operations"_s, u"Nombre d’opérations"_s, u"K"_s, u"5"_s);
    const QCommandLineOption converger(u"converger"_s, u"Synchroniser jusqu’à vider les files d’envoi"_s);
    const QCommandLineOption base(u"base-serveur"_s, u"Base SQLite du serveur"_s, u"DB"_s);
    parser.addOptions({ dossier, journal, serveur, graine, operations, converger, base });
    parser.addHelpOption();
    parser.process(app);
    // Without a positional argument this is an empty string, which matches neither mode and ends
    // in the help with status 64.
    const QString mode = parser.positionalArguments().value(0);
    const QString journalChemin
        = parser.isSet(journal) ? parser.value(journal) : parser.value(dossier) + u"/journal.txt"_s;
    // showHelp() exits the process, so the code below can rely on the folder being given.
    if (!parser.isSet(dossier))
        parser.showHelp(64);

    if (mode == "verifier"_L1) {
        if (!parser.isSet(base))
            parser.showHelp(64);
        // The check is synchronous: it needs no event loop, and its result is the exit status.
        return verifier({ parser.value(dossier), journalChemin, parser.value(base) });
    }
    if (mode != "travailler"_L1 || !parser.isSet(serveur))
        parser.showHelp(64);
    OptionsTravail options;
    options.dossier = parser.value(dossier);
    options.journal = journalChemin;
    options.serveur = QUrl(parser.value(serveur));
    // Text that is not a number converts to 0: "--graine abc" gives seed 0, and "--operations abc"
    // plays no operation.
    options.graine = parser.value(graine).toUInt();
    options.operations = parser.value(operations).toInt();
    options.converger = parser.isSet(converger);
    int statut = 2;
    // A QCoro task starts at once and comes back at its first suspension; the rest of the run is
    // driven by app.exec().
    auto tache = lancer(std::move(options), &statut);
    app.exec();
    return statut;
}
