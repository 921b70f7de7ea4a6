#pragma once
// The generated QML type registration includes headers by their bare name;
// this forwards it to the real header until the build adds the source folders
// to the include path.
#include "core/theme/app_theme.h"
