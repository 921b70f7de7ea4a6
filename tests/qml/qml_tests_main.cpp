#include <QtQuickTest>

QUICK_TEST_MAIN(velaro_qml)
