// Cold start of the client to the first frame of its landing page, against a bare QML window holding
// one Text, both started as separate processes in the same run (several runs each, interleaved,
// median). Needs a display: run it under xvfb-run.
//
//   bench_cold_start [RUNS]            the measure (7 runs each by default)
//   bench_cold_start --fenetre-nue     the bare window itself (started by the measure)
#include "app/demarrage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

int fenetreNue(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        Window { width: 1280; height: 800; visible: true; Text { text: "VELARO" } }
    )");
    if (engine.rootObjects().isEmpty())
        return 1;
    // The same signal as the client's, so that both are timed to the same event.
    signalerPremiereImage(engine);
    return QGuiApplication::exec();
}

// Milliseconds from the start of the process to its "premiere-image" line; -1 on failure.
double mesurer(const QString &programme, const QStringList &arguments)
{
    QProcess processus;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VELARO_BENCH_PREMIERE_IMAGE"_s, u"1"_s);
    env.insert(u"QT_QUICK_CONTROLS_STYLE"_s, u"Material"_s);
    processus.setProcessEnvironment(env);
    processus.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer chrono;
    chrono.start();
    processus.start(programme, arguments);
    double ms = -1;
    while (processus.waitForReadyRead(30000)) {
        if (processus.readAllStandardOutput().contains("premiere-image")) {
            ms = double(chrono.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!processus.waitForFinished(10000)) {
        processus.kill();
        processus.waitForFinished(5000);
    }
    return ms;
}

double mediane(std::vector<double> valeurs)
{
    std::sort(valeurs.begin(), valeurs.end());
    return valeurs[valeurs.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--fenetre-nue") == 0)
        return fenetreNue(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    const QString dossier = QCoreApplication::applicationDirPath();
    const QString client = dossier + u"/../bin/velaro"_s;

    std::vector<double> velaro, nue;
    // One warm-up of each (shared libraries into the page cache), then interleaved runs.
    mesurer(client, {});
    mesurer(QCoreApplication::applicationFilePath(), { u"--fenetre-nue"_s });
    for (int i = 0; i < runs; ++i) {
        const double v = mesurer(client, {});
        const double n = mesurer(QCoreApplication::applicationFilePath(), { u"--fenetre-nue"_s });
        if (v < 0 || n < 0) {
            std::fprintf(stderr, "run %d: no first frame (is there a display?)\n", i + 1);
            return 1;
        }
        velaro.push_back(v);
        nue.push_back(n);
        std::printf("run %d: velaro %.1f ms, bare window %.1f ms\n", i + 1, v, n);
    }
    const double mv = mediane(velaro);
    const double mn = mediane(nue);
    std::printf("median: velaro %.1f ms, bare window %.1f ms\n", mv, mn);
    std::printf("ratio %.2f\n", mv / mn);
    return 0;
}
