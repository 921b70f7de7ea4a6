#pragma once

namespace velaro::server {

class Database;

// Creates every table and index when missing; safe to run on an existing file.
void creerSchema(Database &db);

} // namespace velaro::server
