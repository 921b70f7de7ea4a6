/*
 * Keeps the fields of the new-account form, checks them and creates the account through the
 * repository. The role list and the default role come from reinitialiser(), which the constructor
 * also runs. creerTache() goes from check to request to result, with m_enCours blocking a second
 * creation and a reset until the request ends. On success the account waits in m_cree until the
 * receiver of cree() collects it with prendreCree().
 */
#include "features/utilisateurs/application/formulaire_utilisateur.h"

#include "core/network/api_error.h"
#include "core/utils/run_detached.h"
#include "features/utilisateurs/data/utilisateurs_repository.h"
#include "features/utilisateurs/domain/regles_utilisateurs.h"

#include <QPointer>

using namespace Qt::StringLiterals;

FormulaireUtilisateur::FormulaireUtilisateur(
    UtilisateursRepository &repository, RoleConnecte roleConnecte, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_roleConnecte(std::move(roleConnecte))
{
    reinitialiser();
}

void FormulaireUtilisateur::setNomComplet(const QString &v)
{
    if (v == m_nomComplet)
        return;
    m_nomComplet = v;
    emit changed();
}

void FormulaireUtilisateur::setEmail(const QString &v)
{
    if (v == m_email)
        return;
    m_email = v;
    emit changed();
}

void FormulaireUtilisateur::setRoleIndex(int v)
{
    // No choice (or one out of the list) falls back to the first role offered.
    const int index = v >= 0 && v < m_roles.size() ? v : 0;
    // Compared after the fallback: with three roles and the first one selected, -1 or 3 becomes 0
    // and nothing is emitted.
    if (index == m_roleIndex)
        return;
    m_roleIndex = index;
    emit changed();
}

QStringList FormulaireUtilisateur::roles() const
{
    QStringList libelles;
    for (UserRole r : m_roles)
        libelles << userRoleLabel(r);
    return libelles;
}

UserRole FormulaireUtilisateur::role() const
{
    // The default applies when m_roles is empty, because index 0 is then out of range.
    return m_roles.value(m_roleIndex, UserRole::secretaire);
}

QString FormulaireUtilisateur::libelleEmail() const
{
    return role() == UserRole::admin ? u"Email *"_s : u"Email (optionnel)"_s;
}

QString FormulaireUtilisateur::erreurNom() const
{
    return m_tente && m_nomComplet.trimmed().isEmpty() ? u"Requis"_s : QString();
}

QString FormulaireUtilisateur::erreurEmail() const
{
    return m_tente && role() == UserRole::admin && m_email.trimmed().isEmpty() ? u"Email requis pour un Admin"_s
                                                                               : QString();
}

bool FormulaireUtilisateur::_valide() const
{
    // The same two rules as in erreurNom() and erreurEmail(), without the m_tente condition. A
    // rule changed here needs the same change there, or a creation is refused with no field
    // message to explain it.
    return !m_nomComplet.trimmed().isEmpty() && !(role() == UserRole::admin && m_email.trimmed().isEmpty());
}

void FormulaireUtilisateur::reinitialiser()
{
    if (m_enCours)
        return;
    m_roles = utilisateurs::_rolesCreables(m_roleConnecte ? m_roleConnecte() : std::nullopt);
    m_nomComplet.clear();
    m_email.clear();
    // Secrétaire first, whoever is signed in.
    m_roleIndex = qMax(0, int(m_roles.indexOf(UserRole::secretaire)));
    m_tente = false;
    m_erreur.clear();
    emit changed();
}

void FormulaireUtilisateur::creer()
{
    velaro::lancerSansAttendre(creerTache());
}

QCoro::Task<> FormulaireUtilisateur::creerTache()
{
    if (m_enCours)
        co_return;
    // Set before the check, so that a refused try makes the field messages appear.
    m_tente = true;
    if (!_valide()) {
        emit changed();
        co_return;
    }
    m_enCours = true;
    m_erreur.clear();
    emit changed();

    const QString email = m_email.trimmed();
    const std::optional<QString> emailEnvoye = email.isEmpty() ? std::nullopt : std::optional<QString>(email);
    QPointer<FormulaireUtilisateur> self(this);
    UtilisateursRepository &repository = m_repository;
    std::optional<UtilisateurCree> cree;
    QString erreur;
    bool sansReponse = false;
    try {
        cree = co_await repository.creer(emailEnvoye, m_nomComplet.trimmed(), role());
    } catch (const ApiError &e) {
        erreur = e.message();
        // Without a status code no HTTP answer is known and the account may exist. An error that
        // carries one, such as 409, counts as an answer and does not lead to issueInconnue.
        sansReponse = !e.statusCode().has_value();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = ApiError::erreurInattendue().message();
        sansReponse = true;
    }
    if (!self)
        co_return;
    // Busy ends on every path, whether the dialog is still open or not.
    self->m_enCours = false;
    if (cree) {
        // Stored before cree() is emitted, since the controller's slot calls prendreCree() while
        // handling that signal.
        self->m_cree = std::move(cree);
        emit self->changed();
        emit self->cree();
        co_return;
    }
    self->m_erreur = erreur;
    emit self->changed();
    if (sansReponse)
        emit self->issueInconnue();
}

std::optional<UtilisateurCree> FormulaireUtilisateur::prendreCree()
{
    std::optional<UtilisateurCree> cree = std::move(m_cree);
    // Moving from an optional leaves it engaged, so without the reset a second call would return a
    // moved-from account instead of nothing.
    m_cree.reset();
    return cree;
}
