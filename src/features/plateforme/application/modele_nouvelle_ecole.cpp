/*
 * Sends the school form to the repository and reports the outcome. The base class supplies the
 * form's state and request bodies; _creer raises the busy flag, awaits the answer, then either
 * emits cree with a finished sentence or stores an error text.
 */
#include "features/plateforme/application/modele_nouvelle_ecole.h"

#include "core/network/api_error.h"
#include "core/utils/run_detached.h"
#include "features/plateforme/data/plateforme_repository.h"

#include <QPointer>

#include <optional>

using namespace Qt::StringLiterals;

ModeleNouvelleEcole::ModeleNouvelleEcole(PlateformeRepository &plateforme, QDate aujourdhui, QObject *parent)
    : FormulaireNouvelleEcole(aujourdhui, u" · Admin "_s, parent)
    , m_plateforme(plateforme)
{ }

QCoro::Task<> ModeleNouvelleEcole::_creer()
{
    _setOccupe(true);
    _setErreur({});
    const Corps c = corps();
    // The model can be destroyed while the request runs, so its members are used after the await
    // only once self is checked.
    QPointer<ModeleNouvelleEcole> self(this);
    PlateformeRepository &plateforme = m_plateforme;
    std::optional<ProvisionResult> resultat;
    QString erreur;
    try {
        resultat = co_await plateforme.provisionner(c.etablissement, c.admin, c.annee);
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = ApiError::erreurInattendue().message();
    }
    // Once the form is closed, neither cree nor an error is reported, whatever the answer was.
    if (!self || self->estFerme())
        co_return;
    self->_setOccupe(false);
    if (resultat) {
        emit self->cree(resultat->etablissement.nom + u" créée. Admin "_s + resultat->email + u" · année "_s
            + resultat->libelle + u"."_s);
        co_return;
    }
    self->_setErreur(erreur);
}
