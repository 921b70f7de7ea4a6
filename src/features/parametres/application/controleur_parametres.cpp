/*
 * Holds the establishment form and moves it between the screen and the repository. Loading, saving
 * and uploading a logo are coroutines with one shape: raise a busy flag, clear the error, await
 * the repository, then apply the record received or show the error. A load must succeed before
 * modifiable() opens the other two, and it closes again while any of the three runs. Since the
 * controller may be destroyed during a wait, the code after it goes through a QPointer. The single
 * changed signal serves all the properties.
 */
#include "features/parametres/application/controleur_parametres.h"

#include "core/network/api_error.h"
#include "core/utils/run_detached.h"
#include "features/parametres/data/etablissement_repository.h"
#include "features/parametres/domain/type_etablissement.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString kIllisible = u"Impossible de lire le fichier sélectionné."_s;

// A field left blank is sent as null rather than as an empty string: "  " gives null and " 12 "
// gives "12".
QJsonValue texteOuNull(const QString &champ)
{
    const QString v = champ.trimmed();
    return v.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(v);
}

// The parsed type must be in typesEtablissement(): indexOf gives -1 otherwise, and
// corpsModification uses the result as a list index.
int indexType(const QString &api)
{
    return int(typesEtablissement().indexOf(typeEtablissementFromApi(api)));
}

// ok tells an unreadable file from an empty one, since both have no contents and a size of 0.
struct Lu {
    QByteArray contenu;
    qint64 taille = 0;
    bool ok = false;
};

// Reads at most one byte past the limit: a larger file is refused without being loaded whole.
Lu lireFichier(const QString &chemin)
{
    Lu lu;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return lu;
    // The full size is taken from the file because the contents may be cut: at twice the limit,
    // taille is the real size and contenu holds the limit plus one byte.
    lu.taille = f.size();
    lu.contenu = f.read(parametres::tailleMaxLogo + 1);
    lu.ok = true;
    return lu;
}

} // namespace

ControleurParametres::ControleurParametres(
    EtablissementRepository &repository, QString apiBase, ApresModification apresModification, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_apiBase(std::move(apiBase))
    , m_apresModification(std::move(apresModification))
    , m_typeIndex(indexType(QString()))
{ }

void ControleurParametres::setNom(const QString &v)
{
    // An unchanged value emits nothing, which keeps a two-way binding from looping. Text is stored
    // as typed; trimming waits for corpsModification, so a space typed between two words is not
    // lost.
    if (v == m_nom)
        return;
    m_nom = v;
    emit changed();
}

void ControleurParametres::setTelephone(const QString &v)
{
    if (v == m_telephone)
        return;
    m_telephone = v;
    emit changed();
}

void ControleurParametres::setEmail(const QString &v)
{
    if (v == m_email)
        return;
    m_email = v;
    emit changed();
}

void ControleurParametres::setAdresse(const QString &v)
{
    if (v == m_adresse)
        return;
    m_adresse = v;
    emit changed();
}

void ControleurParametres::setLogoUrl(const QString &v)
{
    if (v == m_logoUrl)
        return;
    m_logoUrl = v;
    // Only the preview uses the trimmed text; m_logoUrl keeps what was typed. Blank text counts as
    // no logo.
    const QString t = v.trimmed();
    m_apercuLogo = parametres::urlLogoAffichable(t.isEmpty() ? std::nullopt : std::optional<QString>(t), m_apiBase)
                       .value_or(QString());
    emit changed();
}

void ControleurParametres::setTypeIndex(int v)
{
    // No choice gives "Autre".
    const int index = v >= 0 && v < typesEtablissement().size() ? v : indexType(QString());
    // Compared after the correction above, so -1 emits nothing when "Autre" is already selected.
    if (index == m_typeIndex)
        return;
    m_typeIndex = index;
    emit changed();
}

QStringList ControleurParametres::types() const
{
    return libellesTypesEtablissement();
}

QString ControleurParametres::ligneDevise() const
{
    return m_devise.isEmpty() ? QString() : u"Devise\u202F: "_s + m_devise;
}

bool ControleurParametres::modifiable() const
{
    // m_charge stays true from an earlier load while a new one runs, hence the separate test of
    // m_chargement.
    return m_charge && !m_chargement && !m_enregistrement && !m_televersement;
}

// Sends all six fields, changed or not, so the form must hold a loaded record first. The name
// alone has no null form; enregistrerTache refuses a blank one before calling this.
QJsonObject ControleurParametres::corpsModification() const
{
    const std::optional<QString> logo = parametres::_logoPourApi(m_logoUrl);
    return QJsonObject {
        { u"nom"_s, m_nom.trimmed() },
        { u"type"_s, typeEtablissementApi(typesEtablissement().at(m_typeIndex)) },
        { u"telephone"_s, texteOuNull(m_telephone) },
        { u"email"_s, texteOuNull(m_email) },
        { u"adresse"_s, texteOuNull(m_adresse) },
        { u"logo_url"_s, logo ? QJsonValue(*logo) : QJsonValue(QJsonValue::Null) },
    };
}

// Writes the members directly and emits nothing: the caller emits changed once, when its flags are
// set too. Anything typed in these fields is replaced.
void ControleurParametres::_appliquerEtablissement(const Etablissement &e)
{
    m_nom = e.nom;
    m_telephone = e.telephone.value_or(QString());
    m_email = e.email.value_or(QString());
    m_adresse = e.adresse.value_or(QString());
    m_typeIndex = indexType(e.type);
    m_devise = e.devise;
    _appliquerLogo(e.logoUrl);
}

// Sets the address and its preview together so that they cannot drift apart.
void ControleurParametres::_appliquerLogo(const std::optional<QString> &logoUrl)
{
    m_logoUrl = logoUrl.value_or(QString());
    m_apercuLogo = parametres::urlLogoAffichable(logoUrl, m_apiBase).value_or(QString());
}

void ControleurParametres::_apresModification()
{
    if (!m_apresModification)
        return;
    // Not awaited: the save is done whatever happens to the session's re-read; one that fails is
    // read again at the next start.
    velaro::lancerSansAttendre([](ApresModification suite) -> QCoro::Task<> {
        // The callback is a parameter, not a capture: the coroutine frame keeps its own copy,
        // whereas the closure is gone once the launching expression ends. Nothing here touches the
        // controller, which may be destroyed meanwhile.
        try {
            co_await suite();
        } catch (...) { }
    }(m_apresModification));
}

void ControleurParametres::charger()
{
    velaro::lancerSansAttendre(chargerTache());
}

QCoro::Task<> ControleurParametres::chargerTache()
{
    // Numbers each load so that only the latest counts: if loads 1 and 2 overlap and the answer to
    // 1 comes last, 1 no longer equals m_generation and is dropped.
    const quint64 generation = ++m_generation;
    m_chargement = true;
    m_chargementEchoue = false;
    m_erreur.clear();
    emit changed();

    // From the wait on, only self and locals are used; the error text also stays in a local until
    // self has been checked.
    QPointer<ControleurParametres> self(this);
    EtablissementRepository &repository = m_repository;
    std::optional<Etablissement> lu;
    QString erreur;
    try {
        lu = co_await repository.lire();
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = ApiError::erreurInattendue().message();
    }
    // self is tested first because the second test reads through it. An outdated load leaves
    // m_chargement raised, as the newer load will lower it.
    if (!self || generation != self->m_generation)
        co_return;
    if (lu) {
        self->_appliquerEtablissement(*lu);
        self->m_charge = true;
    } else {
        // What an earlier load showed is not kept as if it were current.
        self->_appliquerEtablissement(Etablissement {});
        // Cleared after the blank record is applied, so ligneDevise is empty whatever currency a
        // default Etablissement holds.
        self->m_devise.clear();
        // Closes modifiable(), so the blanked form cannot be saved.
        self->m_charge = false;
        self->m_chargementEchoue = true;
        self->m_erreur = erreur;
    }
    self->m_chargement = false;
    emit self->changed();
}

void ControleurParametres::enregistrer()
{
    velaro::lancerSansAttendre(enregistrerTache());
}

QCoro::Task<> ControleurParametres::enregistrerTache()
{
    // Also stops a second click: m_enregistrement is raised below before the first wait, so a
    // repeated call returns here.
    if (!modifiable())
        co_return;
    if (m_nom.trimmed().isEmpty()) {
        m_erreur = u"Le nom de l’établissement est requis."_s;
        emit changed();
        co_return;
    }
    m_enregistrement = true;
    m_erreur.clear();
    emit changed();

    // The body is fixed before the wait. Edits made while the request runs are not in it, and on
    // success the record received replaces them.
    const QJsonObject corps = corpsModification();
    QPointer<ControleurParametres> self(this);
    EtablissementRepository &repository = m_repository;
    std::optional<Etablissement> recu;
    QString erreur;
    try {
        recu = co_await repository.modifier(corps);
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = ApiError::erreurInattendue().message();
    }
    if (!self)
        co_return;
    self->m_enregistrement = false;
    if (recu) {
        self->_appliquerEtablissement(*recu);
        emit self->changed();
        self->_apresModification();
        emit self->succes(u"Paramètres enregistrés. Les prochains reçus utiliseront ces informations."_s);
        co_return;
    }
    // The fields are left as typed, so the user can correct them or try again.
    self->m_erreur = erreur;
    emit self->changed();
}

void ControleurParametres::choisirLogo(const QUrl &fichier)
{
    // toLocalFile gives an empty string for an address that is not a file, such as Android's
    // "content:" ones, so the whole address is passed on as text.
    velaro::lancerSansAttendre(choisirLogoTache(fichier.isLocalFile() ? fichier.toLocalFile() : fichier.toString()));
}

QCoro::Task<> ControleurParametres::choisirLogoTache(QString fichier)
{
    if (!modifiable() || fichier.isEmpty())
        co_return;
    const QUrl url(fichier);
    const QString chemin = url.isLocalFile() ? url.toLocalFile() : fichier;
    // Read synchronously, so nothing can start between the modifiable() check and the raising of
    // m_televersement.
    const Lu lu = lireFichier(chemin);
    if (!lu.ok) {
        m_erreur = kIllisible;
        emit changed();
        co_return;
    }
    // The verdict is either the accepted logo with its content type or the refusal text, which is
    // shown as the error; a refused file is not sent.
    const std::variant<parametres::LogoAccepte, QString> verdict = parametres::verifierLogo(lu.contenu, lu.taille);
    if (const QString *refus = std::get_if<QString>(&verdict)) {
        m_erreur = *refus;
        emit changed();
        co_return;
    }
    const parametres::LogoAccepte logo = std::get<parametres::LogoAccepte>(verdict);
    m_televersement = true;
    m_erreur.clear();
    emit changed();

    QPointer<ControleurParametres> self(this);
    EtablissementRepository &repository = m_repository;
    std::optional<Etablissement> recu;
    QString erreur;
    try {
        // Only the file name goes with the contents, not the folder it came from.
        recu = co_await repository.telechargerLogo(logo.contenu, logo.typeContenu, QFileInfo(chemin).fileName());
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = ApiError::erreurInattendue().message();
    }
    if (!self)
        co_return;
    self->m_televersement = false;
    if (recu) {
        // Only the logo: what the user is typing in the other fields stays.
        self->_appliquerLogo(recu->logoUrl);
        emit self->changed();
        self->_apresModification();
        emit self->succes(u"Logo mis à jour. Il apparaîtra sur les prochains reçus."_s);
        co_return;
    }
    // The previous logo and its preview stay in place after a failed upload.
    self->m_erreur = erreur;
    emit self->changed();
}
