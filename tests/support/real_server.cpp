#include "support/real_server.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

RealServer::~RealServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool RealServer::start()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VELARO_DEMO_PASSWORD"_s, u"velaro-demo"_s);
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral(VELARO_SERVER_PATH),
        QStringList { u"--port"_s, u"0"_s, u"--db"_s, m_dir.filePath(u"serveur.sqlite"_s), u"--demo"_s }
            + argumentsEnPlus);
    if (!m_process.waitForStarted(10000))
        return false;
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains('\n') && timer.elapsed() < 60000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    static const QRegularExpression listening(u"listening on (http://127\\.0\\.0\\.1:\\d+)"_s);
    const auto match = listening.match(QString::fromUtf8(out));
    if (!match.hasMatch())
        return false;
    m_base = QUrl(match.captured(1) + u"/api/v1"_s);
    return true;
}
