/*
 * Drives the staff list: loads the accounts into rows, runs the actions on a row, and takes a
 * freshly created account from the form to the credentials dialog. A successful change to an
 * account is followed by charger(), so the list is read from the repository again and not patched
 * in place. Loads may overlap; m_generation identifies the latest one, and only that one writes
 * its result and ends the loading state.
 */
#include "features/utilisateurs/application/controleur_utilisateurs.h"

#include "core/network/api_error.h"
#include "core/utils/rappel_qml.h"
#include "core/utils/run_detached.h"
#include "features/utilisateurs/application/controleur_identifiants.h"
#include "features/utilisateurs/application/formulaire_utilisateur.h"
#include "features/utilisateurs/data/utilisateurs_repository.h"
#include "features/utilisateurs/domain/regles_utilisateurs.h"

#include <QPointer>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

LigneUtilisateur ligne(const User &u, std::optional<UserRole> connecte)
{
    // The parts are joined at the end, so an account without a matricule gets two parts and one
    // separator, with no stray " · " in front.
    QStringList parties;
    if (u.matricule())
        parties << *u.matricule();
    parties << u.email() << userRoleLabel(u.role());
    LigneUtilisateur l;
    l.id = u.id();
    l.nomComplet = u.nomComplet();
    l.sousTitre = parties.join(u" · "_s);
    l.actif = u.actif();
    l.gerable = utilisateurs::_peutGerer(connecte, u.role());
    // Both values go in through one arg() call, which replaces the two markers in a single pass: a
    // name that contains "%2" is left as it is.
    l.texteSuppression = u"%1 (%2) sera définitivement supprimé."_s.arg(u.nomComplet(), userRoleLabel(u.role()));
    return l;
}

} // namespace

// The form is built from m_roleConnecte, not from the parameter, which has been moved from by
// then. This relies on m_roleConnecte being declared before m_formulaire in the class.
ControleurUtilisateurs::ControleurUtilisateurs(UtilisateursRepository &repository,
    ControleurIdentifiants &identifiants, RoleConnecte roleConnecte, NomEtablissement nomEtablissement,
    QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_identifiants(identifiants)
    , m_roleConnecte(std::move(roleConnecte))
    , m_nomEtablissement(std::move(nomEtablissement))
    , m_formulaire(new FormulaireUtilisateur(repository, m_roleConnecte, this))
{
    connect(m_formulaire, &FormulaireUtilisateur::cree, this, &ControleurUtilisateurs::_surCree);
    // The account may exist although no answer came: the list shows it before a second try.
    connect(m_formulaire, &FormulaireUtilisateur::issueInconnue, this, &ControleurUtilisateurs::charger);
}

ControleurUtilisateurs::~ControleurUtilisateurs() = default;

QVariantList ControleurUtilisateurs::lignes() const
{
    QVariantList out;
    out.reserve(m_lignes.size());
    for (const LigneUtilisateur &l : m_lignes)
        out.append(QVariant::fromValue(l));
    return out;
}

void ControleurUtilisateurs::charger()
{
    velaro::lancerSansAttendre(chargerTache());
}

QCoro::Task<> ControleurUtilisateurs::chargerTache()
{
    const quint64 generation = ++m_generation;
    m_chargement = true;
    m_erreur.clear();
    emit changed();

    QPointer<ControleurUtilisateurs> self(this);
    UtilisateursRepository &repository = m_repository;
    std::optional<QList<User>> liste;
    QString erreur;
    try {
        liste = co_await repository.lister();
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = ApiError::erreurInattendue().message();
    }
    // With two loads running, the first holds 1 while m_generation is 2, so its answer is dropped,
    // success or failure, and chargement stays true until the second ends.
    if (!self || generation != self->m_generation)
        co_return;
    if (liste) {
        // Asked after the answer, so gerable follows the role signed in now and not the one at the
        // start of the request.
        const std::optional<UserRole> connecte = self->m_roleConnecte ? self->m_roleConnecte() : std::nullopt;
        QList<LigneUtilisateur> lignes;
        lignes.reserve(liste->size());
        for (const User &u : std::as_const(*liste))
            lignes.append(ligne(u, connecte));
        self->m_lignes = std::move(lignes);
    } else {
        // A failed load leaves the former rows in place and only sets the message.
        self->m_erreur = erreur;
    }
    self->m_chargement = false;
    emit self->changed();
}

namespace {

// An action on one account, then a reload started without waiting for it.
QCoro::Task<QVariant> agir(QPointer<ControleurUtilisateurs> self, QCoro::Task<> action)
{
    // An exception from the action leaves the coroutine here, so a failed action starts no reload
    // and the error travels on to lancerPourQml.
    co_await std::move(action);
    if (self)
        self->charger();
    co_return QVariant();
}

} // namespace

void ControleurUtilisateurs::desactiver(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(this, agir(this, m_repository.desactiver(id)), rappel);
}

void ControleurUtilisateurs::reactiver(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(this, agir(this, m_repository.reactiver(id)), rappel);
}

void ControleurUtilisateurs::supprimer(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(this, agir(this, m_repository.supprimer(id)), rappel);
}

void ControleurUtilisateurs::_surCree()
{
    std::optional<UtilisateurCree> cree = m_formulaire->prendreCree();
    charger();
    if (!cree)
        return;
    // The credentials are in place before the signal is emitted, so the dialog it opens finds
    // them.
    m_identifiants.ouvrir(std::move(*cree), m_nomEtablissement ? m_nomEtablissement() : std::nullopt);
    emit identifiantsAOuvrir();
}
