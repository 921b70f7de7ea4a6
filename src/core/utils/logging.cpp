/*
 * Routes Qt's log messages: those of the journal category go to the error output as bare text, the
 * others to the handler that was installed before, kept in a static pointer.
 */
#include "core/utils/logging.h"

#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(lcNetwork, "velaro.network", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSync, "velaro.sync", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDb, "velaro.db", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAuth, "velaro.auth", QtWarningMsg)
Q_LOGGING_CATEGORY(lcJournal, "velaro.journal", QtWarningMsg)

namespace velaro {

namespace {

QtMessageHandler s_precedent = nullptr;

void ecrire(QtMsgType type, const QMessageLogContext &contexte, const QString &message)
{
    if (contexte.category && std::strcmp(contexte.category, lcJournal().categoryName()) == 0) {
        const QByteArray utf8 = message.toUtf8();
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        return;
    }
    if (s_precedent) {
        s_precedent(type, contexte, message);
        return;
    }
    // Used while no earlier handler is recorded; the line then follows Qt's own message pattern.
    const QByteArray ligne = qFormatLogMessage(type, contexte, message).toUtf8();
    std::fwrite(ligne.constData(), 1, size_t(ligne.size()), stderr);
    std::fputc('\n', stderr);
}

} // namespace

void installerJournalConsole()
{
    // Call this once: a second call would record `ecrire` as its own predecessor, and forwarding
    // would never end.
    s_precedent = qInstallMessageHandler(ecrire);
}

} // namespace velaro
