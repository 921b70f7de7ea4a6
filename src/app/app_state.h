/*
 * Declares the container that owns the application's shared objects, and the bundle of platform
 * services it is built from. The caller fills the bundle and moves it in; the constructor then
 * creates every holder, and the accessors hand out plain pointers that stay the container's
 * property. QML reads many of the same pointers as constant properties, which holds because they
 * are not replaced after construction. The order of the data members is part of the design, since
 * it decides which object is destroyed first. Views are refreshed by invalidating holders, not by
 * recreating them.
 */
#pragma once

#include "core/network/secure_store.h"
#include "core/offline/app_paths.h"
#include "core/offline/connectivity.h"
#include "core/offline/sync_snapshot_controller.h"
#include "core/utils/dialogues_documents.h"
#include "core/utils/document_opener.h"
#include "core/utils/visionneuse_documents.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/droits_session.h"
#include "features/auth/application/etat_session.h"
#include "features/classes/application/classes_provider.h"
#include "features/classes/application/controleur_classes.h"
#include "features/dashboard/application/accueil_controller.h"
#include "features/dashboard/application/dashboard_provider.h"
#include "features/eleves/application/controleur_eleves.h"
#include "features/frais/application/controleur_frais.h"
#include "features/eleves/application/controleur_liste_eleves.h"
#include "features/eleves/application/eleve_detail_provider.h"
#include "features/eleves/application/eleves_provider.h"
#include "features/eleves/application/eleves_query_provider.h"
#include "features/paiements/application/controleur_encaissement.h"
#include "features/recherche/application/controleur_palette_recherche.h"
#include "features/retards/application/controleur_retards.h"
#include "features/audit/application/controleur_audit.h"
#include "features/caisse/application/controleur_caisse.h"
#include "features/caisse/application/controleur_clotures.h"
#include "features/parametres/application/controleur_parametres.h"
#include "features/utilisateurs/application/controleur_identifiants.h"
#include "features/utilisateurs/application/controleur_utilisateurs.h"
#include "features/utilisateurs/application/formulaire_utilisateur.h"
#include "core/utils/presse_papiers.h"
#include "features/rapports/application/controleur_graphiques.h"
#include "features/rapports/application/controleur_rapports.h"
#include "features/plateforme/application/controleur_plateforme.h"
#include "features/inscription_publique/application/controleur_inscription_publique.h"
#include "features/paiements/application/paiements_provider.h"
#include "features/souscriptions/application/souscriptions_provider.h"

#include <QTimer>
#include <QObject>
#include <QUrl>

#include <memory>

// Names are enough for the pointers below, but destroying a unique_ptr needs the complete type.
// That is why the constructor and destructor are defined in the .cpp, which includes the missing
// headers; an inline or defaulted destructor here would not compile for a type that is only named.
class AppRouter;
class ApiClient;
class ApparenceSysteme;
class AuthController;
class AuthRepository;
class AuthSessionSource;
class ClassesProvider;
class ClassesRepository;
class Clock;
class DashboardProvider;
class DashboardRepository;
class EleveDetailProviders;
class ElevesProvider;
class ElevesQueryProvider;
class ElevesRepository;
class FraisRepository;
class OfflineFacade;
class PorteeSession;
class PaiementsRepository;
class PdfDownloadIo;
class RechercheRepository;
class RapportsRepository;
class AuditRepository;
class CaisseRepository;
class EtablissementRepository;
class UtilisateursRepository;
class PlateformeRepository;
class PublicInscriptionRepository;
class SouscriptionsRepository;
class SyncEngine;
class SyncSnapshotController;
class ThemeController;
class TokenStorage;

// The platform services the container is built on. The program uses the real ones; tests pass
// an in-memory secure store, a fake connectivity and a temporary folder.
struct AppServices {
    // Required: the constructor dereferences it at once for the theme controller and then for the
    // token storage. The destructor also asks it to abort pending operations.
    std::unique_ptr<SecureStore> secureStore;
    // Required. The offline facade and the synchronisation controller share this one instance, so
    // they see the same network state.
    std::unique_ptr<Connectivity> connectivity;
    // Required. It places the offline store, the temporary documents and the viewer's poste.ini,
    // so a test that passes its own folder keeps all three away from the user's directories.
    std::unique_ptr<AppPaths> paths;
    // The desktop's when none is given.
    std::unique_ptr<DocumentOpener> documentOpener;
    // The desktop's clipboard and address opener when none is given.
    std::unique_ptr<PressePapiers> pressePapiers;
    // Given to ControleurIdentifiants together with the clipboard.
    std::unique_ptr<OuvreurLiens> liens;
    // The desktop's print dialog and printers, and its "save as" dialog, when none is given.
    std::unique_ptr<PosteImpression> posteImpression;
    // Handed to the document viewer along with the print service and the opener.
    std::unique_ptr<DialogueEnregistrement> dialogueEnregistrement;
    // The REST server; empty means the build's default (Env::apiBase()).
    QUrl apiBase;
    // The session restore waits for AppState::restaurerSession() instead of starting with the
    // state: reading the keychain starts the session bus and the keyring, which the program leaves
    // until its first frame is on screen.
    bool restaurerSessionPlusTard = false;

    // Returns by value; the struct holds unique_ptr members, so it can be moved but not copied.
    static AppServices reels();
};

// The one container of the application-wide state holders. Created at start-up, it lives
// as long as the process and owns every shared holder; QML reaches them as singletons.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(AuthController *session READ authController CONSTANT)
    Q_PROPERTY(EtatSession *etatSession READ etatSession CONSTANT)
    Q_PROPERTY(DroitsSession *droits READ droits CONSTANT)
    Q_PROPERTY(SyncSnapshotController *syncSnapshotProvider READ syncSnapshotController CONSTANT)
    Q_PROPERTY(ElevesQueryProvider *elevesQueryProvider READ elevesQueryProvider CONSTANT)
    Q_PROPERTY(ElevesProvider *elevesProvider READ elevesProvider CONSTANT)
    Q_PROPERTY(EleveDetailProviders *eleveDetailProvider READ eleveDetailProviders CONSTANT)
    Q_PROPERTY(ControleurEleves *eleves READ eleves CONSTANT)
    Q_PROPERTY(ControleurClasses *tarifs READ tarifs CONSTANT)
    Q_PROPERTY(ControleurListeEleves *listeEleves READ listeEleves CONSTANT)
    Q_PROPERTY(ControleurRetards *retards READ retards CONSTANT)
    Q_PROPERTY(ControleurEncaissement *encaissement READ encaissement CONSTANT)
    Q_PROPERTY(ClassesProvider *classesProvider READ classesProvider CONSTANT)
    Q_PROPERTY(DashboardProvider *dashboardProvider READ dashboardProvider CONSTANT)
    Q_PROPERTY(AccueilController *accueil READ accueil CONSTANT)
    Q_PROPERTY(ControleurPaletteRecherche *paletteRecherche READ paletteRecherche CONSTANT)
    Q_PROPERTY(ControleurRapports *rapports READ rapports CONSTANT)
    Q_PROPERTY(ControleurGraphiques *graphiques READ graphiques CONSTANT)
    Q_PROPERTY(ControleurAudit *audit READ audit CONSTANT)
    Q_PROPERTY(ControleurCaisse *caisse READ caisse CONSTANT)
    Q_PROPERTY(ControleurClotures *clotures READ clotures CONSTANT)
    Q_PROPERTY(ControleurUtilisateurs *utilisateurs READ utilisateurs CONSTANT)
    Q_PROPERTY(ControleurParametres *parametres READ parametres CONSTANT)
    Q_PROPERTY(ControleurPlateforme *plateforme READ plateforme CONSTANT)
    Q_PROPERTY(ControleurInscriptionPublique *inscriptionPublique READ inscriptionPublique CONSTANT)
    Q_PROPERTY(VisionneuseDocuments *visionneuse READ visionneuse CONSTANT)
    // Payment histories by enrolment, payment cancellation, subscriptions by enrolment.
    Q_PROPERTY(PaiementsProviders *paiementsProvider READ paiementsProviders CONSTANT)
    Q_PROPERTY(ControleurPaiements *paiements READ paiements CONSTANT)
    Q_PROPERTY(SouscriptionsProviders *souscriptionsProvider READ souscriptionsProviders CONSTANT)
    Q_PROPERTY(ControleurFrais *frais READ frais CONSTANT)
    // Whether the offline machinery is on: always, in this version.
    Q_PROPERTY(bool offlineEnabledProvider READ offlineEnabled CONSTANT)

public:
    // Takes over the services, so the caller has to pass them with std::move or as a temporary.
    // When it returns, every holder exists and the present session state has been applied to the
    // router, the session values, the theme and the query. The restore may still be running then,
    // and its result arrives through stateChanged.
    explicit AppState(AppServices services, QObject *parent = nullptr);
    // Aborts running requests and keychain operations before any member is destroyed.
    ~AppState() override;

    // Starts the session restore left for later (AppServices::restaurerSessionPlusTard); once.
    void restaurerSession();

    // This accessor and those that follow lend a pointer: it is set once the constructor has
    // finished, stays the same for the life of the state and must not be deleted by the caller.
    ThemeController *themeController() const { return m_themeController; }
    AppRouter *appRouter() const { return m_appRouter; }
    AuthController *authController() const { return m_authController.get(); }
    EtatSession *etatSession() const { return m_etatSession; }
    DroitsSession *droits() const { return m_droits.get(); }
    SyncSnapshotController *syncSnapshotController() const { return m_syncSnapshot.get(); }
    // This accessor and the next serve C++ code; neither object is a QML property of the
    // container.
    OfflineFacade *offlineFacade() const { return m_offline.get(); }
    ApiClient *apiClient() const { return m_apiClient.get(); }

    // The repositories are reachable from C++ only. QML goes through the providers and controllers
    // built over them.
    ElevesRepository *elevesRepository() const { return m_elevesRepository.get(); }
    ClassesRepository *classesRepository() const { return m_classesRepository.get(); }
    PaiementsRepository *paiementsRepository() const { return m_paiementsRepository.get(); }
    FraisRepository *fraisRepository() const { return m_fraisRepository.get(); }
    DashboardRepository *dashboardRepository() const { return m_dashboardRepository.get(); }

    // The same query object the student list and PorteeSession work on, so changing it affects
    // both.
    ElevesQueryProvider *elevesQueryProvider() const { return m_elevesQuery.get(); }
    // Mind the names: this returns m_eleves, the cached list that gets invalidated, while eleves()
    // below returns m_controleurEleves.
    ElevesProvider *elevesProvider() const { return m_eleves.get(); }
    EleveDetailProviders *eleveDetailProviders() const { return m_eleveDetails.get(); }
    ControleurEleves *eleves() const { return m_controleurEleves.get(); }
    // The QML name tarifs stands for the classes controller; the list of classes itself comes from
    // classesProvider().
    ControleurClasses *tarifs() const { return m_tarifs.get(); }
    ControleurListeEleves *listeEleves() const { return m_listeEleves.get(); }
    ControleurRetards *retards() const { return m_retards.get(); }
    ControleurEncaissement *encaissement() const { return m_encaissement.get(); }
    ClassesProvider *classesProvider() const { return m_classes.get(); }
    DashboardProvider *dashboardProvider() const { return m_dashboard.get(); }
    AccueilController *accueil() const { return m_accueil.get(); }
    // Shared by the controllers that produce documents, and not exposed to QML, which gets the
    // viewer below instead.
    PdfDownloadIo *documents() const { return m_documents.get(); }
    VisionneuseDocuments *visionneuse() const { return m_visionneuse.get(); }
    ControleurPaletteRecherche *paletteRecherche() const { return m_paletteRecherche.get(); }
    ControleurRapports *rapports() const { return m_rapports.get(); }
    ControleurGraphiques *graphiques() const { return m_graphiques.get(); }
    ControleurAudit *audit() const { return m_audit.get(); }
    ControleurCaisse *caisse() const { return m_caisse.get(); }
    ControleurClotures *clotures() const { return m_clotures.get(); }
    // The repository behind both the till and the closings controllers.
    CaisseRepository *caisseRepository() const { return m_caisseRepository.get(); }
    ControleurUtilisateurs *utilisateurs() const { return m_utilisateurs.get(); }
    ControleurParametres *parametres() const { return m_parametres.get(); }
    ControleurPlateforme *plateforme() const { return m_plateforme.get(); }
    ControleurInscriptionPublique *inscriptionPublique() const { return m_inscriptionPublique.get(); }
    // A constant, so code that tests it currently takes the offline branch every time.
    bool offlineEnabled() const { return true; }
    // Returns m_paiementsHistoriques, the histories that are invalidated after a write;
    // paiements() is the controller.
    PaiementsProviders *paiementsProviders() const { return m_paiementsHistoriques.get(); }
    ControleurPaiements *paiements() const { return m_controleurPaiements.get(); }
    SouscriptionsProviders *souscriptionsProviders() const { return m_souscriptions.get(); }
    ControleurFrais *frais() const { return m_controleurFrais.get(); }

    // Recompute the views that depend on the establishment.
    Q_INVOKABLE void invaliderApresChangementEtablissement();
    // Recompute every view a write may change (balances, lists, the dashboard). Called by itself,
    // once per turn of the event loop, after each write the server accepted or the local store
    // queued: screens do not call it.
    void invaliderApresEcriture();

    // The container the QML singletons are served from. Only the singleton factories
    // read it; models get their dependencies through their constructors.
    static AppState *courant();
    // Registers a state without taking ownership. It has to be called before QML first asks for
    // one of the singletons, because their factories return null while no state is registered.
    static void definirCourant(AppState *state);

private:
    // Coalesces the writes of one turn of the event loop into one invalidation.
    QTimer m_invalidationDifferee;
    // Declared in construction order; destroyed in reverse, users before what they use.
    AppServices m_services;
    // Works on the secure store held in m_services, and is itself used by the auth controller.
    std::unique_ptr<TokenStorage> m_tokens;
    std::unique_ptr<AuthRepository> m_authRepository;
    // The single client the repositories send through, apart from the auth repository, which has
    // its own base address argument. Its hooks are installed once, so a second client would run
    // without them.
    std::unique_ptr<ApiClient> m_apiClient;
    std::unique_ptr<OfflineFacade> m_offline;
    std::unique_ptr<Clock> m_clock;
    // Holds functions that point to m_offline, so it must stay declared after it.
    std::unique_ptr<AuthController> m_authController;
    // Presents the session to the synchronisation controller, which keeps a reference to it; hence
    // its place above m_syncSnapshot.
    std::unique_ptr<AuthSessionSource> m_sessionSource;
    std::unique_ptr<DroitsSession> m_droits;
    std::unique_ptr<SyncEngine> m_syncEngine;
    // The repositories that can write offline hold a function pointing here, so this has to be
    // declared before them.
    std::unique_ptr<SyncSnapshotController> m_syncSnapshot;
    // One instance for all documents, so a single clean-up at start-up and at quit covers the
    // files of every screen that uses it.
    std::unique_ptr<PdfDownloadIo> m_documents;
    std::unique_ptr<VisionneuseDocuments> m_visionneuse;

    // The repositories come before the providers and controllers that refer to them, so that at
    // destruction the users go first. Those further down sit just above their own controllers for
    // the same reason.
    std::unique_ptr<ElevesRepository> m_elevesRepository;
    std::unique_ptr<ClassesRepository> m_classesRepository;
    std::unique_ptr<PaiementsRepository> m_paiementsRepository;
    std::unique_ptr<FraisRepository> m_fraisRepository;
    std::unique_ptr<DashboardRepository> m_dashboardRepository;
    std::unique_ptr<RechercheRepository> m_rechercheRepository;

    // Declared before m_eleves, m_porteeSession and m_listeEleves, all of which refer to it.
    std::unique_ptr<ElevesQueryProvider> m_elevesQuery;
    std::unique_ptr<ElevesProvider> m_eleves;
    std::unique_ptr<EleveDetailProviders> m_eleveDetails;
    std::unique_ptr<ControleurEleves> m_controleurEleves;
    std::unique_ptr<ControleurClasses> m_tarifs;
    std::unique_ptr<ControleurEncaissement> m_encaissement;
    std::unique_ptr<ClassesProvider> m_classes;
    std::unique_ptr<DashboardProvider> m_dashboard;
    std::unique_ptr<AccueilController> m_accueil;
    // Applies each session state to the theme controller and the students' query. The theme
    // controller is a child object, so it still exists when this is destroyed.
    std::unique_ptr<PorteeSession> m_porteeSession;
    std::unique_ptr<ControleurPaletteRecherche> m_paletteRecherche;
    std::unique_ptr<RapportsRepository> m_rapportsRepository;
    std::unique_ptr<ControleurRapports> m_rapports;
    // Is given m_rapports as well as the repository, so it has to stay below both.
    std::unique_ptr<ControleurGraphiques> m_graphiques;
    std::unique_ptr<AuditRepository> m_auditRepository;
    std::unique_ptr<ControleurAudit> m_audit;
    // Serves the two controllers that follow; both refer to this one instance.
    std::unique_ptr<CaisseRepository> m_caisseRepository;
    std::unique_ptr<ControleurCaisse> m_caisse;
    std::unique_ptr<ControleurClotures> m_clotures;
    std::unique_ptr<UtilisateursRepository> m_utilisateursRepository;
    // Has no accessor: within this class its one user is m_utilisateurs, which is why it is
    // declared just before it.
    std::unique_ptr<ControleurIdentifiants> m_identifiants;
    std::unique_ptr<ControleurUtilisateurs> m_utilisateurs;
    std::unique_ptr<EtablissementRepository> m_etablissementRepository;
    std::unique_ptr<ControleurParametres> m_parametres;
    std::unique_ptr<PlateformeRepository> m_plateformeRepository;
    std::unique_ptr<ControleurPlateforme> m_plateforme;
    std::unique_ptr<PublicInscriptionRepository> m_publicInscriptionRepository;
    std::unique_ptr<ControleurInscriptionPublique> m_inscriptionPublique;
    std::unique_ptr<ControleurListeEleves> m_listeEleves;
    // Refers to the reports, classes and dashboard repositories declared above, not only to
    // objects next to it.
    std::unique_ptr<ControleurRetards> m_retards;
    std::unique_ptr<SouscriptionsRepository> m_souscriptionsRepository;
    // Reads the same payments repository as m_controleurPaiements, but is kept apart because this
    // one is invalidated after writes.
    std::unique_ptr<PaiementsProviders> m_paiementsHistoriques;
    std::unique_ptr<ControleurPaiements> m_controleurPaiements;
    std::unique_ptr<SouscriptionsProviders> m_souscriptions;
    std::unique_ptr<ControleurFrais> m_controleurFrais;

    // These four are children of the container: the constructor creates them with this as parent
    // and QObject's destructor deletes them, after the unique_ptr members are gone. Wrapping them
    // in a unique_ptr as well would give them two owners. They are declared after m_services
    // because the theme controller's initialiser needs the secure store.
    ApparenceSysteme *m_apparence = nullptr;
    ThemeController *m_themeController = nullptr;
    AppRouter *m_appRouter = nullptr;
    EtatSession *m_etatSession = nullptr;
};
