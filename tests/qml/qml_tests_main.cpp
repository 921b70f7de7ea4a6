#include "app/app_state.h"
#include "app/demarrage.h"
#include "core/network/secure_store.h"
#include "support/banc_documents.h"
#include "support/banc_espace.h"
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
        qmlRegisterType<HolderPilote>("VelaroTests", 1, 0, "HolderPilote");
        qmlRegisterType<FabriqueQml>("VelaroTests", 1, 0, "FabriqueQml");
        qmlRegisterType<LecteurRecords>("VelaroTests", 1, 0, "LecteurRecords");
        qmlRegisterType<BancRapports>("VelaroTests", 1, 0, "BancRapports");
        qmlRegisterType<BancEspace>("VelaroTests", 1, 0, "BancEspace");
        qmlRegisterType<BancRetards>("VelaroTests", 1, 0, "BancRetards");
        qmlRegisterType<BancUtilisateurs>("VelaroTests", 1, 0, "BancUtilisateurs");
        qmlRegisterType<BancParametres>("VelaroTests", 1, 0, "BancParametres");
        qmlRegisterType<BancPlateforme>("VelaroTests", 1, 0, "BancPlateforme");
        qmlRegisterType<BancDocuments>("VelaroTests", 1, 0, "BancDocuments");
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

QUICK_TEST_MAIN_WITH_SETUP(velaro_qml, Preparation)

#include "qml_tests_main.moc"
