/*
 * Holds the choices of a subscription dialog and sends them through the repository. The
 * constructor turns API spellings into list positions, the setters move those positions, and
 * enregistrer turns them back into spellings for one request. A busy flag keeps a second request
 * from starting while one runs; a closed flag, set by annuler and not cleared here, disables the
 * setters and saving.
 */
#include "features/plateforme/application/modele_abonnement.h"

#include "common/etablissement_wire.h"
#include "core/network/api_error.h"
#include "core/utils/run_detached.h"
#include "features/plateforme/data/plateforme_repository.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using etablissementWire::Valeur;

namespace {

QStringList libelles(const QList<Valeur> &liste)
{
    QStringList out;
    for (const Valeur &v : liste)
        out << v.libelle;
    return out;
}

// Gives the index of the first match, 2 for the third entry, or -1 for an unknown spelling, which
// peutEnregistrer takes as nothing chosen.
int position(const QList<Valeur> &liste, const QString &wire)
{
    for (qsizetype i = 0; i < liste.size(); ++i) {
        if (liste[i].wire == wire)
            return int(i);
    }
    return -1;
}

} // namespace

// m_etablissement must stay declared before m_plan and m_statut, since both positions are read
// from the moved-in member.
ModeleAbonnement::ModeleAbonnement(
    PlateformeRepository &plateforme, EtablissementPlateforme etablissement, QObject *parent)
    : QObject(parent)
    , m_plateforme(plateforme)
    , m_etablissement(std::move(etablissement))
    , m_plan(position(etablissementWire::plans(), m_etablissement.plan))
    , m_statut(position(etablissementWire::statutsAbonnement(), m_etablissement.statutAbonnement))
{ }

QString ModeleAbonnement::titre() const
{
    return u"Abonnement — "_s + m_etablissement.nom;
}

QStringList ModeleAbonnement::libellesPlans() const
{
    return libelles(etablissementWire::plans());
}

QStringList ModeleAbonnement::libellesStatuts() const
{
    return libelles(etablissementWire::statutsAbonnement());
}

void ModeleAbonnement::setPlan(int index)
{
    // -1 is refused too, so a choice once made can be changed but not taken back.
    if (m_ferme || index < 0 || index >= etablissementWire::plans().size() || index == m_plan)
        return;
    m_plan = index;
    emit saisieChanged();
}

void ModeleAbonnement::setStatut(int index)
{
    if (m_ferme || index < 0 || index >= etablissementWire::statutsAbonnement().size() || index == m_statut)
        return;
    m_statut = index;
    emit saisieChanged();
}

void ModeleAbonnement::enregistrer()
{
    if (m_ferme || !peutEnregistrer())
        return;
    // A QCoro task runs at once up to its first suspension, so the busy flag is already set when
    // this call returns.
    velaro::lancerSansAttendre(_enregistrer());
}

void ModeleAbonnement::annuler()
{
    // A request under way is not stopped; if it fails, its error is dropped.
    m_ferme = true;
}

QCoro::Task<> ModeleAbonnement::_enregistrer()
{
    _setOccupe(true);
    if (!m_erreur.isEmpty()) {
        m_erreur.clear();
        emit erreurChanged();
    }
    const QString id = m_etablissement.id;
    const QString plan = etablissementWire::plans().at(m_plan).wire;
    const QString statut = etablissementWire::statutsAbonnement().at(m_statut).wire;
    // The model may be destroyed during the await, so afterwards it is reached through self alone.
    QPointer<ModeleAbonnement> self(this);
    PlateformeRepository &plateforme = m_plateforme;
    bool ok = false;
    QString erreur;
    try {
        co_await plateforme.modifierAbonnement(id, plan, statut);
        ok = true;
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = ApiError::erreurInattendue().message();
    }
    if (!self)
        co_return;
    self->_setOccupe(false);
    // The change is made even when the dialog was closed meanwhile: the list must show it.
    if (ok) {
        emit self->enregistre();
        co_return;
    }
    if (self->m_ferme)
        co_return;
    self->m_erreur = erreur;
    emit self->erreurChanged();
}

void ModeleAbonnement::_setOccupe(bool occupe)
{
    if (m_occupe == occupe)
        return;
    m_occupe = occupe;
    emit occupeChanged();
    // peutEnregistrer depends on the busy flag but notifies through saisieChanged; without this,
    // bindings on it would go stale.
    emit saisieChanged();
}
