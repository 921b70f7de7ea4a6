#include "app/app_state.h"
#include "app/demarrage.h"
#include "core/network/secure_store.h"
#include "support/banc_documents.h"
#include "support/banc_espace.h"
#include "support/banc_graphiques.h"
#include "support/banc_parametres.h"
#include "support/banc_plateforme.h"
#include "support/banc_rapports.h"
#include "support/banc_retards.h"
#include "support/banc_utilisateurs.h"
#include "support/fabrique_qml.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/holder_pilote.h"
#include "support/lecteur_records.h"
#include "support/operations_eleves_script.h"

#include <QApplication>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(VelaroPlugin)

using namespace Qt::StringLiterals;

// Builds what start-up builds before the root is shown: the fonts and the one container.
class Preparation : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dossier;

public slots:
    void applicationAvailable()
    {
        chargerPolicesNunito();
        chargerTraductionsQt();
        qmlRegisterType<HolderPilote>("VelaroTests", 1, 0, "HolderPilote");
        qmlRegisterType<FabriqueQml>("VelaroTests", 1, 0, "FabriqueQml");
        qmlRegisterType<LecteurRecords>("VelaroTests", 1, 0, "LecteurRecords");
        qmlRegisterType<BancRapports>("VelaroTests", 1, 0, "BancRapports");
        qmlRegisterType<BancEspace>("VelaroTests", 1, 0, "BancEspace");
        qmlRegisterType<BancGraphiques>("VelaroTests", 1, 0, "BancGraphiques");
        qmlRegisterType<BancRetards>("VelaroTests", 1, 0, "BancRetards");
        qmlRegisterType<BancUtilisateurs>("VelaroTests", 1, 0, "BancUtilisateurs");
        qmlRegisterType<BancParametres>("VelaroTests", 1, 0, "BancParametres");
        qmlRegisterType<BancPlateforme>("VelaroTests", 1, 0, "BancPlateforme");
        qmlRegisterType<BancDocuments>("VelaroTests", 1, 0, "BancDocuments");
        qmlRegisterType<OperationsElevesScript>("VelaroTests", 1, 0, "OperationsElevesScript");
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // A fresh container for each engine, released with it.
        // Never the user's keyring, network state or folders.
        AppServices services;
        services.secureStore = std::make_unique<MemorySecureStore>();
        services.connectivity = std::make_unique<FakeConnectivity>(false);
        services.paths = std::make_unique<FixedAppPaths>(m_dossier.path());
        AppState::definirCourant(new AppState(std::move(services), engine));
    }
};

int main(int argc, char **argv)
{
    // Qt Charts' ChartView draws through the widgets' graphics scene: it needs the QApplication
    // the program itself makes, not the QGuiApplication the runner would make in its place.
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    Preparation setup;
    return quick_test_main_with_setup(argc, argv, "velaro_qml", nullptr, &setup);
}

#include "qml_tests_main.moc"
