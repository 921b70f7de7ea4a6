#pragma once

#include <QString>

namespace velaro::server {

// A consistent copy of a live database, page by page through SQLite's online backup: the server
// may keep serving (and writing) while it runs; the copy is the database as of one moment.
// The copy is checked (PRAGMA integrity_check) before it is declared good. Throws SqliteError or
// std::runtime_error with a French message.
void sauvegarderBase(const QString &source, const QString &destination);

// Puts a copy back over the database at `destination`, through the same backup mechanism (so a
// database in WAL mode stays coherent). The copy is checked first; the server must be stopped.
void restaurerBase(const QString &copie, const QString &destination);

} // namespace velaro::server
