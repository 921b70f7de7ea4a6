#pragma once

#include <QLoggingCategory>

// One category per area. Warnings and errors show by default; debug and info messages only when
// QT_LOGGING_RULES turns an area on, for example QT_LOGGING_RULES="velaro.sync.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
// The "[VELARO] …" diagnostics (velaro::journal): uncaught errors, failed sync runs, start-up.
Q_DECLARE_LOGGING_CATEGORY(lcJournal)

namespace velaro {

// Installs the program's message handler: the "[VELARO] …" lines are printed exactly as written,
// without their category's name; every other message goes to the handler in place before.
void installerJournalConsole();

} // namespace velaro
