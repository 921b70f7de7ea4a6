/*
 * Loads the billing lines and classes for a screen and runs its actions: create, edit, archive a
 * line, or generate a monthly recurrence. Each action is a coroutine that may resume after the
 * screen or dialog has closed, so objects are held through QPointer and tested again after each
 * wait before use. Successful changes end by calling charger, which reloads both lists instead of
 * patching them. A generation counter shared by the loads lets only the latest one publish its
 * result.
 */
#include "features/frais/application/controleur_frais.h"

#include "core/network/api_error.h"
#include "core/utils/clock.h"
#include "core/utils/rappel_qml.h"
#include "core/utils/run_detached.h"
#include "features/classes/data/classes_repository.h"
#include "features/frais/application/formulaire_ligne.h"
#include "features/frais/application/modele_recurrence.h"
#include "features/frais/application/regles_frais.h"
#include "features/frais/data/frais_repository.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Outside the coroutines: GCC 12 rejects initializer lists inside them.
QVariant resultatCreation(const QString &libelle)
{
    return QVariantMap { { u"libelle"_s, libelle }, { u"message"_s, ReglesFrais::messageCreation(libelle) } };
}

} // namespace

ControleurFrais::ControleurFrais(
    FraisRepository &frais, ClassesRepository &classes, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_frais(frais)
    , m_classesRepository(classes)
    , m_clock(clock)
{ }

QString ControleurFrais::aujourdhui() const
{
    // Converted to local time before the date is taken: at 23:30 UTC in a UTC+1 zone, the result
    // is already the next day.
    return m_clock.now().toLocalTime().date().toString(Qt::ISODate);
}

QString ControleurFrais::dateLimiteInitiale() const
{
    return ReglesFrais::dateLimiteInitiale(m_clock.now().toLocalTime().date()).toString(Qt::ISODate);
}

void ControleurFrais::charger()
{
    velaro::lancerSansAttendre(chargerTache());
}

QCoro::Task<> ControleurFrais::chargerTache()
{
    // Each load takes a new number. If load 1 is waiting when load 2 starts, load 1 resumes with 1
    // against 2 and leaves without touching the lists or the loading flag, which load 2 will
    // clear.
    const int generation = ++m_generation;
    // Becomes null when the controller is destroyed. It is tested before m_generation in each
    // condition, because that member belongs to the controller.
    QPointer<ControleurFrais> soi(this);
    _setChargement(true);
    try {
        const QList<LigneFacturation> lignes = co_await m_frais.lister();
        // Closed screen or newer load: its repositories are not to be reached any more.
        if (!soi || generation != m_generation)
            co_return;
        const QList<Classe> classes = co_await m_classesRepository.lister();
        if (!soi || generation != m_generation)
            co_return;
        // Reached only once both requests have succeeded, so a failure leaves the previous lists
        // in place. The signal comes after both are filled.
        m_lignes.clear();
        for (const LigneFacturation &l : lignes)
            m_lignes.append(QVariant::fromValue(l));
        m_classes.clear();
        for (const Classe &c : classes)
            m_classes.append(QVariant::fromValue(c));
        emit lignesChanged();
        _setErreur({});
    } catch (const ApiError &e) {
        if (!soi || generation != m_generation)
            co_return;
        _setErreur(e.message());
    } catch (...) {
        // Other exceptions are passed on, but the loading flag is cleared first, and only if this
        // load is still the current one.
        if (soi && generation == m_generation)
            _setChargement(false);
        throw;
    }
    _setChargement(false);
}

void ControleurFrais::creerLigne(FormulaireLigne *formulaire, const QJSValue &rappel)
{
    // The lambda captures nothing: captures would die with the lambda object, whereas parameters
    // are kept in the coroutine's frame.
    velaro::lancerPourQml(
        formulaire ? static_cast<QObject *>(formulaire) : this,
        [](ControleurFrais *soi, FormulaireLigne *f) -> QCoro::Task<QVariant> {
            const QString libelle = co_await soi->creerLigneTache(f);
            co_return resultatCreation(libelle);
        }(this, formulaire),
        rappel);
}

QCoro::Task<QString> ControleurFrais::creerLigneTache(FormulaireLigne *formulaire)
{
    QPointer<ControleurFrais> soi(this);
    QPointer<FormulaireLigne> f(formulaire);
    // A missing form is refused with the same error as a busy one.
    if (!f || f->occupe())
        throw ApiError::validation(u"Création déjà en cours."_s);
    // What is sent is read now: the dialog may close while the requests run.
    QString ligneId = f->ligneCreeeId();
    QString libelle = ligneId.isEmpty() ? f->libelleNettoye() : f->ligneCreeeLibelle();
    const std::optional<qint64> montant = f->montantUniforme();
    const QDate date = ReglesFrais::lireDate(f->dateLimite());
    const PorteeFrais portee = f->classesCiblees() ? PorteeFrais::classes : PorteeFrais::etablissement;
    const QStringList classeIds = f->classesCiblees() ? f->classesCochees() : QStringList();
    const bool obligatoire = f->obligatoire();
    const qint64 ordre = f->ordreValeur();
    // Taken before the first wait, so the later requests do not go through a controller that may
    // be gone.
    FraisRepository &frais = m_frais;

    // Set before the first wait, so a second call on the same form is refused while this one runs.
    f->setOccupe(true);
    try {
        if (ligneId.isEmpty()) {
            const LigneFacturation ligne
                = co_await frais.creer(libelle, portee, classeIds, obligatoire, ordre, ordre);
            ligneId = ligne.id();
            libelle = ligne.libelle();
            // Recorded before the instalment is requested: if that request fails, the next attempt
            // finds the id and does not create the line twice.
            if (f)
                f->setLigneCreee(ligneId, libelle);
        }
        // Without an amount, the line is created with no instalment.
        if (montant) {
            try {
                co_await frais.definirEcheanceUniforme(ligneId, libelle, *montant, date);
            } catch (const ApiError &refus) {
                // The line exists even though its instalment was refused, so the list is reloaded.
                // The error is then rethrown with a message saying so, its code, details, request
                // id and status unchanged.
                if (soi)
                    soi->charger();
                throw ApiError(refus.code(), ReglesFrais::messageSansEcheance(libelle, refus.message()),
                    refus.details(), refus.requestId(), refus.statusCode());
            }
        }
    } catch (...) {
        if (f)
            f->setOccupe(false);
        throw;
    }
    if (f)
        f->setOccupe(false);
    // The form and the controller can disappear independently, hence the separate tests. The
    // reload is not awaited.
    if (soi)
        soi->charger();
    co_return libelle;
}

void ControleurFrais::modifierLigne(const QString &id, const QString &libelle, const QString &ordre,
    qint64 ordreActuel, const QJSValue &rappel, QObject *contexte)
{
    // When the typed order cannot be read, the current one is sent: with ordreActuel 3, an
    // unreadable text sends 3.
    const qint64 valeur = ReglesFrais::lireEntier(ordre).value_or(ordreActuel);
    velaro::lancerPourQml(
        contexte ? contexte : this,
        [](QPointer<ControleurFrais> soi, FraisRepository &frais, QString id, QString libelle,
            qint64 ordre) -> QCoro::Task<QVariant> {
            // id and libelle are copies held by the coroutine, as the caller's references may not
            // last through the wait.
            const LigneFacturation ligne = co_await frais.modifier(id, libelle, ordre, ordre);
            if (soi)
                soi->charger();
            co_return QVariant::fromValue(ligne);
        }(this, m_frais, id, libelle.trimmed(), valeur),
        rappel);
}

void ControleurFrais::archiverLigne(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](QPointer<ControleurFrais> soi, FraisRepository &frais, QString id) -> QCoro::Task<QVariant> {
            co_await frais.archiver(id);
            // Skipped when the request throws, so a failed archiving triggers no reload.
            if (soi)
                soi->charger();
            co_return QVariant();
        }(this, m_frais, id),
        rappel);
}

void ControleurFrais::genererRecurrence(ModeleRecurrence *modele)
{
    velaro::lancerSansAttendre(genererRecurrenceTache(modele));
}

QCoro::Task<> ControleurFrais::genererRecurrenceTache(ModeleRecurrence *modele)
{
    QPointer<ControleurFrais> soi(this);
    QPointer<ModeleRecurrence> m(modele);
    if (!m || m->occupe())
        co_return;
    LigneFacturation ligne = m->ligneFacturation();
    // An archived or per-class line is refused again here, whatever opened the dialog.
    if (!ReglesFrais::peutGenererRecurrence(ligne)) {
        m->setErreur(u"Cette ligne ne peut pas recevoir de récurrence mensuelle."_s);
        co_return;
    }
    // Must come before the reads below, which dereference the amount and the day without testing
    // them.
    if (!m->verifier())
        co_return;
    const qint64 montant = *ReglesFrais::lireMontant(m->montant());
    const int jour = int(*ReglesFrais::lireEntier(m->jour()));
    const QDate debut = ReglesFrais::lireDate(m->debut());
    const QDate fin = ReglesFrais::lireDate(m->fin());
    FraisRepository &frais = m_frais;

    m->setOccupe(true);
    m->setErreur({});
    // Stays empty when a request fails, which keeps failure distinct from a count of 0.
    std::optional<int> nombre;
    try {
        // A line already monthly on day 5 goes straight to generation when 5 is asked; with 10, or
        // with no day stored, the recurrence is defined first.
        if (!ligne.mensuelle() || ligne.recurrenceJour() != std::optional<qint64>(jour)) {
            ligne = co_await frais.definirRecurrence(ligne.id(), jour);
            // The model receives the updated line at once, so a retry after a failed generation
            // does not define the same day again.
            if (m)
                m->setLigneFacturation(ligne);
        }
        nombre = co_await frais.genererRecurrence(ligne.id(), montant, debut, fin);
    } catch (const ApiError &e) {
        if (m)
            m->setErreur(e.message());
    } catch (...) {
        if (m)
            m->setOccupe(false);
        throw;
    }
    // The dialog closes itself on success: its model may be gone by now.
    if (m)
        m->setOccupe(false);
    if (!nombre)
        co_return;
    if (soi)
        soi->charger();
    // Uses the local copy of the line, which carries the label returned by the server if the
    // recurrence was redefined.
    if (m)
        emit m->genere(*nombre, ReglesFrais::messageRecurrence(*nombre, ligne.libelle()));
}

void ControleurFrais::_setChargement(bool chargement)
{
    // No signal without a real change: a second load started during the first sets true again
    // silently. The member is assigned before the signal, so its receivers read the new value.
    if (chargement == m_chargement)
        return;
    m_chargement = chargement;
    emit chargementChanged();
}

void ControleurFrais::_setErreur(const QString &erreur)
{
    if (erreur == m_erreur)
        return;
    m_erreur = erreur;
    emit erreurChanged();
}
