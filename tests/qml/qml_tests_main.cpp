#include "app/app_state.h"
#include "app/demarrage.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(VelaroPlugin)

using namespace Qt::StringLiterals;

// Builds what start-up builds before the root is shown: the fonts and the one container.
class Preparation : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() { chargerPolicesNunito(); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // A fresh container for each engine, released with it.
        AppState::definirCourant(new AppState(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(velaro_qml, Preparation)

#include "qml_tests_main.moc"
