#pragma once

#include "common/csv_francais.h"

namespace velaro::server {

using ::CsvFrancais;

} // namespace velaro::server
