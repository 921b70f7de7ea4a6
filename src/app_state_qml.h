#pragma once
// The generated QML type registration includes headers by their bare name;
// this forwards it to the real header until the build adds the source folders
// to the include path.
#include "app/app_state_qml.h"
