/*
 * Holds the platform screen's list of establishments, suspends or reactivates them, and creates
 * the models for its dialogs. Loads run through chargerTache, where m_generation lets only the
 * newest one write the result. A toggle or a saved subscription starts a new load instead of
 * editing m_liste. The controller can be destroyed while a request is pending, so coroutines go
 * back to it through a QPointer.
 */
#include "features/plateforme/application/controleur_plateforme.h"

#include "core/network/api_error.h"
#include "core/utils/clock.h"
#include "core/utils/rappel_qml.h"
#include "core/utils/run_detached.h"
#include "features/plateforme/application/modele_abonnement.h"
#include "features/plateforme/application/modele_nouvelle_ecole.h"
#include "features/plateforme/data/plateforme_repository.h"

#include <QJSEngine>
#include <QPointer>

#include <optional>

using namespace Qt::StringLiterals;

CartePlateforme CartePlateforme::depuis(const EtablissementPlateforme &e)
{
    return CartePlateforme { e.id, e.nom, e.sousTitre(), e.actif, e.actif ? u"Suspendre"_s : u"Réactiver"_s,
        u"Suspendre "_s + e.nom + u"\u202F?"_s };
}

ControleurPlateforme::ControleurPlateforme(PlateformeRepository &plateforme, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_plateforme(plateforme)
    , m_clock(clock)
{ }

QVariantList ControleurPlateforme::cartes() const
{
    QVariantList out;
    out.reserve(m_liste.size());
    for (const EtablissementPlateforme &e : m_liste)
        out.append(QVariant::fromValue(CartePlateforme::depuis(e)));
    return out;
}

void ControleurPlateforme::charger()
{
    velaro::lancerSansAttendre(chargerTache());
}

QCoro::Task<> ControleurPlateforme::chargerTache()
{
    // Two overlapping calls take 1 and 2; when the answer to 1 arrives, 1 != 2 and it is dropped,
    // leaving the loading flag for call 2 to clear.
    const quint64 generation = ++m_generation;
    m_chargement = true;
    m_erreur.clear();
    emit changed();

    QPointer<ControleurPlateforme> self(this);
    PlateformeRepository &plateforme = m_plateforme;
    // The outcome waits in locals, so no member is touched until the check after the try block has
    // shown that the controller still exists.
    std::optional<QList<EtablissementPlateforme>> liste;
    QString erreur;
    try {
        liste = co_await plateforme.lister();
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        // Not the screen's to explain: reported as uncaught, and the screen still stops waiting.
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = ApiError::erreurInattendue().message();
    }
    if (!self || generation != self->m_generation)
        co_return;
    // A failed load leaves m_liste as it was, so cards loaded earlier remain available beside the
    // error.
    if (liste)
        self->m_liste = std::move(*liste);
    else
        self->m_erreur = erreur;
    self->m_chargement = false;
    emit self->changed();
}

void ControleurPlateforme::basculerActif(const QString &id, const QJSValue &rappel)
{
    // The inner lambda captures nothing: self and id are parameters, which are copied into the
    // coroutine frame, whereas captures would die with the temporary lambda at the first
    // suspension.
    velaro::lancerPourQml(
        this,
        [](ControleurPlateforme *self, QString id) -> QCoro::Task<QVariant> {
            co_await self->basculerActifTache(std::move(id));
            co_return QVariant();
        }(this, id),
        rappel);
}

QCoro::Task<> ControleurPlateforme::basculerActifTache(QString id)
{
    // The optional separates an unknown id, which ends quietly, from an inactive establishment.
    // The flag is copied out because a reload may replace m_liste during the request.
    std::optional<bool> actif;
    for (const EtablissementPlateforme &e : std::as_const(m_liste)) {
        if (e.id == id)
            actif = e.actif;
    }
    if (!actif)
        co_return;
    QPointer<ControleurPlateforme> self(this);
    PlateformeRepository &plateforme = m_plateforme;
    // An exception from either request skips the reload and passes to whoever awaits this task.
    if (*actif)
        co_await plateforme.suspendre(id);
    else
        co_await plateforme.reactiver(id);
    if (self)
        co_await self->chargerTache();
}

ModeleNouvelleEcole *ControleurPlateforme::creerAssistant(QObject *proprietaire)
{
    auto *modele = new ModeleNouvelleEcole(m_plateforme, m_clock.now().date(), proprietaire);
    // The engine collects such an object only while it has no parent, so a null proprietaire would
    // leave the model's life to garbage collection.
    QJSEngine::setObjectOwnership(modele, QJSEngine::JavaScriptOwnership);
    return modele;
}

ModeleAbonnement *ControleurPlateforme::creerAbonnement(const QString &id, QObject *proprietaire)
{
    for (const EtablissementPlateforme &e : std::as_const(m_liste)) {
        if (e.id != id)
            continue;
        auto *modele = new ModeleAbonnement(m_plateforme, e, proprietaire);
        // With this as the receiver, Qt drops the connection when the controller is destroyed,
        // even if the model outlives it.
        connect(modele, &ModeleAbonnement::enregistre, this, &ControleurPlateforme::charger);
        QJSEngine::setObjectOwnership(modele, QJSEngine::JavaScriptOwnership);
        return modele;
    }
    return nullptr;
}
