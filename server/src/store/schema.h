#pragma once

class Database;

namespace velaro::server {

// Creates every table and index when missing; safe to run on an existing file.
void creerSchema(Database &db);

} // namespace velaro::server
