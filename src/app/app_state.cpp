/*
 * Builds the application's object graph in one constructor, from platform services up through
 * storage, network, offline store and session to the repositories and the controllers over them.
 * Objects receive what they use by reference, so the order of the statements is a dependency
 * order: a new holder goes below what it needs. Session changes flow out from the auth controller
 * to the router, the session values, the theme and the students' query. Writes come back as
 * signals from the API client or the offline store, which start a timer whose timeout invalidates
 * the views. Destruction begins by aborting pending work.
 */
#include "app/app_state.h"

#include "features/auth/application/session_routage.h"

#include "app/auth_session_source.h"
#include "app/portee_session.h"
#include "core/config/env.h"
#include "core/utils/run_detached.h"
#include "core/network/api_client.h"
#include "core/network/keychain_secure_store.h"
#include "core/network/token_storage.h"
#include "core/offline/app_paths.h"
#include "core/offline/connectivity.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/offline/sync_snapshot_controller.h"
#include "core/router/app_router.h"
#include "core/session/theme_controller.h"
#include "core/theme/apparence_systeme.h"
#include "core/utils/clock.h"
#include "core/utils/document_opener.h"
#include "core/utils/pdf_download_io.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/session_routage.h"
#include "features/auth/data/auth_repository.h"
#include "features/classes/application/classes_provider.h"
#include "features/classes/data/classes_repository.h"
#include "features/dashboard/application/dashboard_provider.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/eleves/application/eleve_detail_provider.h"
#include "features/eleves/application/eleves_provider.h"
#include "features/eleves/application/eleves_query_provider.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/frais/data/frais_repository.h"
#include "features/paiements/data/paiements_repository.h"
#include "features/recherche/application/controleur_palette_recherche.h"
#include "features/recherche/data/recherche_repository.h"
#include "features/audit/data/audit_repository.h"
#include "features/caisse/data/caisse_repository.h"
#include "features/parametres/data/etablissement_repository.h"
#include "features/utilisateurs/data/utilisateurs_repository.h"
#include "features/inscription_publique/data/public_inscription_repository.h"
#include "features/plateforme/data/plateforme_repository.h"
#include "features/rapports/data/rapports_repository.h"
#include "features/souscriptions/data/souscriptions_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QUrl>

namespace {
// A QPointer becomes null by itself when the AppState is destroyed, so courant() then returns null
// instead of a dangling address. It does not own the state.
QPointer<AppState> s_courant;
}

// Fills the eight service pointers with the desktop implementations. apiBase and
// restaurerSessionPlusTard keep their defaults, so an unchanged result means the build's server
// and a restore started by the constructor; a caller wanting otherwise sets those fields before
// handing the struct over.
AppServices AppServices::reels()
{
    AppServices services;
    services.secureStore = std::make_unique<KeychainSecureStore>();
    services.connectivity = std::make_unique<NetworkInformationConnectivity>();
    services.paths = std::make_unique<StandardAppPaths>();
    services.documentOpener = std::make_unique<DesktopDocumentOpener>();
    services.pressePapiers = std::make_unique<PressePapiersSysteme>();
    services.liens = std::make_unique<OuvreurLiensSysteme>();
    services.posteImpression = std::make_unique<PosteImpressionSysteme>();
    services.dialogueEnregistrement = std::make_unique<DialogueEnregistrementSysteme>();
    return services;
}

// m_services is declared before the four raw pointers, so it is already filled when the theme
// controller's initialiser dereferences secureStore. secureStore, connectivity and paths have no
// fallback and must not be null; the other five services get a desktop implementation in the body
// when absent.
AppState::AppState(AppServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_apparence(new ApparenceSysteme(this))
    , m_themeController(new ThemeController(*m_services.secureStore, this))
    , m_appRouter(new AppRouter(this))
    , m_etatSession(new EtatSession(this))
{
    // An address given in the services wins over the build's default. The same base goes to the
    // auth repository and to the API client, so signing in and fetching data address one server.
    const QUrl base = m_services.apiBase.isEmpty() ? QUrl(Env::apiBase()) : m_services.apiBase;
    m_tokens = std::make_unique<TokenStorage>(*m_services.secureStore);
    m_authRepository = std::make_unique<AuthRepository>(base);
    m_apiClient = std::make_unique<ApiClient>(base);
    m_clock = std::make_unique<SystemClock>();
    m_offline = std::make_unique<OfflineFacade>(*m_services.connectivity, *m_services.paths, *m_clock);

    // The lambdas below copy this raw pointer. m_offline is declared before m_authController, so
    // the facade still exists while the controller that holds them is destroyed.
    OfflineFacade *offline = m_offline.get();
    // A zero interval fires once control is back in the event loop, and start() on a running timer
    // merely restarts it. Three writes signalled in a row call start() three times but give one
    // timeout, hence one round of invalidations. Without single shot the timer would go on firing
    // at every turn.
    m_invalidationDifferee.setSingleShot(true);
    m_invalidationDifferee.setInterval(0);
    connect(&m_invalidationDifferee, &QTimer::timeout, this, &AppState::invaliderApresEcriture);
    // qOverload<>() selects the start() that takes no argument and so keeps the interval set
    // above; the bare name would be ambiguous, as QTimer overloads it.
    connect(m_apiClient.get(), &ApiClient::ecritureAboutie, &m_invalidationDifferee, qOverload<>(&QTimer::start));
    connect(offline, &OfflineFacade::ecritureLocale, &m_invalidationDifferee, qOverload<>(&QTimer::start));
    // The controller gets the offline store as two functions, one to open it for an id and one to
    // ask whether the network is there. The id is taken by value so that it lives in the
    // coroutine's own frame. The last argument is the negated delay flag: false, the default,
    // becomes true and the restore starts at once.
    m_authController = std::make_unique<AuthController>(
        *m_authRepository, *m_tokens,
        [offline](QString id) -> QCoro::Task<void> { co_await offline->open(std::move(id)); },
        [offline]() -> QCoro::Task<bool> { co_return co_await offline->isOnline(); }, nullptr,
        !m_services.restaurerSessionPlusTard);
    // The hooks go on the shared client before any repository sends through it.
    m_authController->installerHooks(*m_apiClient);

    // Both are views over the auth controller: the first goes to the synchronisation below, the
    // second to the student list.
    m_sessionSource = std::make_unique<AuthSessionSource>(*m_authController);
    m_droits = std::make_unique<DroitsSession>(*m_authController);

    // The router's refresh trigger: every published session state (it re-runs the redirect only
    // when one of the values it reads changed). The restore may have published before this.
    AuthController *auth = m_authController.get();
    // Connecting before the explicit call leaves no gap: a state published earlier is delivered by
    // the call, a later one by the signal.
    connect(auth, &AuthController::stateChanged, m_appRouter,
        [this, auth] { m_appRouter->setSession(sessionRoutage(auth->state())); });
    m_appRouter->setSession(sessionRoutage(auth->state()));
    // Same pairing for the session values. Qt runs direct connections in the order they were made,
    // so on a change the router has the new session before EtatSession does.
    connect(auth, &AuthController::stateChanged, m_etatSession,
        [this, auth] { m_etatSession->appliquer(auth->state()); });
    m_etatSession->appliquer(auth->state());

    // The fallback must be in place before the next statement dereferences the opener.
    if (!m_services.documentOpener)
        m_services.documentOpener = std::make_unique<DesktopDocumentOpener>();
    m_documents = std::make_unique<PdfDownloadIo>(*m_services.documentOpener, m_services.paths->temporaryDir());
    // Documents left by a run that did not close (a crash) hold names and amounts.
    m_documents->balayerRestes();
    // This fallback and the next one come before the viewer, which is given references to both
    // services.
    if (!m_services.posteImpression)
        m_services.posteImpression = std::make_unique<PosteImpressionSysteme>();
    if (!m_services.dialogueEnregistrement)
        m_services.dialogueEnregistrement = std::make_unique<DialogueEnregistrementSysteme>();
    // The last argument is a full path made by filePath(): a support directory of /data/app gives
    // /data/app/poste.ini.
    m_visionneuse = std::make_unique<VisionneuseDocuments>(*m_services.documentOpener, *m_services.posteImpression,
        *m_services.dialogueEnregistrement,
        QDir(m_services.paths->applicationSupportDir()).filePath(QStringLiteral("poste.ini")));
    // Possible only once both objects exist. The pointer passed is a plain one; m_visionneuse
    // keeps the ownership.
    m_documents->setAfficheur(m_visionneuse.get());
    // With no application object there is no quit signal to connect to, and this clean-up does not
    // take place. Having this as context drops the connection when the state is destroyed.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { m_documents->nettoyer(); });

    // The engine needs the client, the store and the clock; the controller built over it adds the
    // connectivity and the session.
    m_syncEngine = std::make_unique<SyncEngine>(*m_apiClient, *m_offline, *m_clock);
    m_syncSnapshot = std::make_unique<SyncSnapshotController>(
        *m_syncEngine, *m_offline, *m_services.connectivity, *m_sessionSource, *m_clock);

    SyncSnapshotController *sync = m_syncSnapshot.get();
    // Gives the three repositories that work with the offline store a way to start a
    // synchronisation. The raw pointer is enough because m_syncSnapshot is declared before them
    // and so is destroyed after them.
    const auto onMutation = [sync]() -> QCoro::Task<> { co_await sync->syncNow(); };
    m_elevesRepository = std::make_unique<ElevesRepository>(*m_apiClient, *m_offline, *m_clock, onMutation);
    m_classesRepository = std::make_unique<ClassesRepository>(*m_apiClient, *m_offline, *m_clock, onMutation);
    m_paiementsRepository = std::make_unique<PaiementsRepository>(*m_apiClient, *m_offline, *m_clock, onMutation);
    // This one and the next get the client alone, with neither the local store nor the
    // synchronisation function.
    m_fraisRepository = std::make_unique<FraisRepository>(*m_apiClient);
    m_dashboardRepository = std::make_unique<DashboardRepository>(*m_apiClient);

    // One query object is shared by the provider, the student list and PorteeSession, so they all
    // work on the same criteria.
    m_elevesQuery = std::make_unique<ElevesQueryProvider>();
    m_eleves = std::make_unique<ElevesProvider>(*m_elevesRepository, *m_elevesQuery);
    m_eleveDetails = std::make_unique<EleveDetailProviders>(*m_elevesRepository);
    m_controleurEleves = std::make_unique<ControleurEleves>(*m_elevesRepository, *m_classesRepository);
    m_tarifs = std::make_unique<ControleurClasses>(*m_classesRepository);
    // Signed out: the students kept decoded for the offline list leave memory.
    connect(auth, &AuthController::stateChanged, this, [this, auth] {
        // An empty optional means nobody is signed in. State changes that keep a user leave the
        // local students alone.
        if (!auth->state().user())
            m_elevesRepository->oublierElevesLocaux();
    });
    m_encaissement = std::make_unique<ControleurEncaissement>(*m_paiementsRepository, *m_documents);
    m_classes = std::make_unique<ClassesProvider>(*m_classesRepository);
    m_dashboard = std::make_unique<DashboardProvider>(*m_dashboardRepository);
    m_accueil = std::make_unique<AccueilController>(*m_clock, *m_authController, *m_paiementsRepository, *m_documents);
    m_rechercheRepository = std::make_unique<RechercheRepository>(*m_apiClient);
    // The currency is passed as a function because it belongs to the session: a value read here
    // would stay that of the start-up state after a later sign-in.
    m_paletteRecherche = std::make_unique<ControleurPaletteRecherche>(
        *m_rechercheRepository, *m_clock, [this] { return m_etatSession->devise(); });
    m_rapportsRepository = std::make_unique<RapportsRepository>(*m_apiClient);
    m_rapports = std::make_unique<ControleurRapports>(*m_rapportsRepository, *m_documents);
    m_graphiques = std::make_unique<ControleurGraphiques>(*m_rapportsRepository, *m_documents, *m_etatSession, *m_rapports);
    m_auditRepository = std::make_unique<AuditRepository>(*m_apiClient);
    // The time zone is taken once, here, while the currency is read again at each call.
    m_audit = std::make_unique<ControleurAudit>(
        *m_auditRepository, QTimeZone::systemTimeZone(), [this] { return m_etatSession->devise(); });
    m_caisseRepository = std::make_unique<CaisseRepository>(*m_apiClient, *m_offline);
    // Both till controllers get these same functions, which read the session when called. The
    // cashier's name is an empty string when nobody is signed in.
    const ContexteCaisse contexteCaisse { [this] { return m_etatSession->devise(); },
        [this] { return m_etatSession->nomEtablissement(); },
        [auth] {
            const std::optional<User> &u = auth->state().user();
            return u ? u->nomComplet() : QString();
        } };
    m_caisse = std::make_unique<ControleurCaisse>(*m_caisseRepository, *m_documents, contexteCaisse);
    m_clotures = std::make_unique<ControleurClotures>(*m_caisseRepository, *m_documents, contexteCaisse);
    // A payment pushed or queued changes whether the till may be closed.
    connect(m_syncSnapshot.get(), &SyncSnapshotController::snapshotChanged, m_caisse.get(),
        &ControleurCaisse::actualiserAttente);
    // The clipboard and the link opener need their fallbacks before ControleurIdentifiants takes
    // references to them.
    if (!m_services.pressePapiers)
        m_services.pressePapiers = std::make_unique<PressePapiersSysteme>();
    if (!m_services.liens)
        m_services.liens = std::make_unique<OuvreurLiensSysteme>();
    m_utilisateursRepository = std::make_unique<UtilisateursRepository>(*m_apiClient);
    m_identifiants = std::make_unique<ControleurIdentifiants>(*m_services.pressePapiers, *m_services.liens, *m_documents);
    m_utilisateurs = std::make_unique<ControleurUtilisateurs>(
        *m_utilisateursRepository, *m_identifiants,
        [auth]() -> std::optional<UserRole> {
            if (const std::optional<User> &u = auth->state().user())
                return u->role();
            return std::nullopt;
        },
        [auth]() -> std::optional<QString> {
            const std::optional<User> &u = auth->state().user();
            // Either level may be absent, the user or that user's establishment. Both cases give
            // nullopt, so the receiver has a single "no name" case.
            if (u && u->etablissement())
                return u->etablissement()->nom();
            return std::nullopt;
        });
    m_etablissementRepository = std::make_unique<EtablissementRepository>(*m_apiClient);
    // The address is read back from the client, so it is the one in effect, including an override
    // from the services.
    m_parametres = std::make_unique<ControleurParametres>(*m_etablissementRepository,
        m_apiClient->baseUrl().toString(), [auth]() -> QCoro::Task<> { co_await auth->rafraichirUtilisateur(); });
    m_plateformeRepository = std::make_unique<PlateformeRepository>(*m_apiClient);
    m_plateforme = std::make_unique<ControleurPlateforme>(*m_plateformeRepository, *m_clock);
    m_publicInscriptionRepository = std::make_unique<PublicInscriptionRepository>(*m_apiClient);
    m_inscriptionPublique
        = std::make_unique<ControleurInscriptionPublique>(*m_publicInscriptionRepository, *m_clock);
    m_listeEleves = std::make_unique<ControleurListeEleves>(*m_elevesRepository, *m_elevesQuery, *m_eleves,
        *m_classes, *m_droits, *m_etatSession, *m_documents, *m_clock);
    // Reuses the dashboard, classes and reports repositories made above, so it has to stay below
    // all three.
    m_retards = std::make_unique<ControleurRetards>(*m_dashboardRepository, *m_classesRepository, *m_rapportsRepository, *m_etatSession, *m_documents, *m_clock);
    m_souscriptionsRepository = std::make_unique<SouscriptionsRepository>(*m_apiClient);
    m_paiementsHistoriques = std::make_unique<PaiementsProviders>(*m_paiementsRepository);
    m_controleurPaiements = std::make_unique<ControleurPaiements>(*m_paiementsRepository);
    m_souscriptions = std::make_unique<SouscriptionsProviders>(*m_souscriptionsRepository);
    m_controleurFrais = std::make_unique<ControleurFrais>(*m_fraisRepository, *m_classesRepository, *m_clock);

    // Theme and students' query follow the user and the establishment; the restore may have
    // published before this.
    m_porteeSession = std::make_unique<PorteeSession>(*m_themeController, *m_elevesQuery);
    connect(auth, &AuthController::stateChanged, m_porteeSession.get(),
        [this, auth] { m_porteeSession->appliquer(auth->state()); });
    m_porteeSession->appliquer(auth->state());

    // The signal reports only later changes, so the current value is passed on first; otherwise
    // the theme controller would not learn the system's appearance until it next changed.
    m_themeController->setSystemeSombre(m_apparence->sombre());
    connect(
        m_apparence, &ApparenceSysteme::sombreChanged, m_themeController, &ThemeController::setSystemeSombre);
}

// C++ runs this body before destroying the members, then the base class deletes the child objects.
// The aborts therefore have to be here: in a member's destructor, some of the holders would
// already be gone.
AppState::~AppState()
{
    // A request still running when the program ends would leave its coroutine suspended for ever,
    // with what it holds (the local store among others) never released. Aborting ends each one
    // at once with a cancellation, while everything it reaches still exists.
    m_apiClient->abortAll();
    // The same for keychain operations still waiting for the keyring.
    if (m_services.secureStore)
        m_services.secureStore->abortAll();
}

// The delay flag doubles as a latch. If it was false from the start, the constructor has already
// launched the restore and this does nothing.
void AppState::restaurerSession()
{
    if (!m_services.restaurerSessionPlusTard)
        return;
    // Cleared before the launch, so a second call, even one made while the restore is starting,
    // returns at the test above.
    m_services.restaurerSessionPlusTard = false;
    velaro::lancerSansAttendre(m_authController->_restoreSession());
}

// Invalidates four of the six holders that invaliderApresEcriture() covers; payment histories and
// subscriptions are not touched here.
void AppState::invaliderApresChangementEtablissement()
{
    m_classes->invalidate();
    m_eleves->invalidate();
    m_eleveDetails->invalidateAll();
    m_dashboard->invalidate();
}

// Slot of the zero-delay timer, so it runs after the code that made the write has returned to the
// event loop. A new cached view that depends on written data has to be added here to be refreshed.
void AppState::invaliderApresEcriture()
{
    m_paiementsHistoriques->invalidateAll();
    m_souscriptions->invalidateAll();
    m_eleves->invalidate();
    m_eleveDetails->invalidateAll();
    m_dashboard->invalidate();
    m_classes->invalidate();
}

// Null before definirCourant() is called and again once the registered state is destroyed; callers
// have to test for it.
AppState *AppState::courant()
{
    return s_courant.data();
}

// Replaces the earlier registration without deleting anything; passing null clears it.
void AppState::definirCourant(AppState *state)
{
    s_courant = state;
}
