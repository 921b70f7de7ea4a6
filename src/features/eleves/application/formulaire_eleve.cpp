/*
 * Holds the state behind one student form and runs its two asynchronous jobs: reading the classes
 * and sending the creation or the edit. Whether m_eleve is set decides the mode for the form's
 * whole life. Input goes through the setters, which all emit saisieChanged; soumettre() and
 * accepterExcedent() both pass through _envoyer(), which checks the input and launches
 * _soumettre(). m_soumission bars a second send while one is pending, and m_termine bars further
 * ones after a success. Each coroutine may outlive the form, so it checks a QPointer after its
 * await before touching a member.
 */
#include "features/eleves/application/formulaire_eleve.h"

#include "core/network/api_error.h"
#include "core/offline/offline_facade.h"
#include "core/utils/run_detached.h"
#include "features/eleves/application/regles_formulaire_eleve.h"

#include <QPointer>
#include <QVariantMap>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The "texte" and "valeur" keys are what the drop-downs read; optionsClasses() builds its entries
// with the same two.
QVariantList versQml(const QList<ReglesFormulaireEleve::Option> &options)
{
    QVariantList out;
    for (const auto &o : options)
        out.append(QVariantMap { { u"texte"_s, o.texte }, { u"valeur"_s, o.valeur } });
    return out;
}

// Empty once trimmed is none.
std::optional<QString> optionnel(const QString &valeur)
{
    const QString texte = valeur.trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional(texte);
}

// Outside the coroutine: GCC 12 rejects initializer lists inside them.
QVariant resultatInscription(const EleveDetail &detail, bool encaisserEnsuite)
{
    return QVariantMap { { u"detail"_s, QVariant::fromValue(detail) },
        { u"encaisserEnsuite"_s, encaisserEnsuite } };
}

} // namespace

// m_chargementClasses is computed from m_eleve because the parameter has already been moved from;
// this relies on m_eleve being declared first in the class. It starts true for an enrolment, so
// sansClasse() does not report a lack of classes before they have been read. modesAcces() must not
// be empty.
FormulaireEleve::FormulaireEleve(std::optional<Eleve> eleve, Operations operations, QObject *parent)
    : QObject(parent)
    , m_eleve(std::move(eleve))
    , m_operations(std::move(operations))
    , m_modeAcces(ReglesFormulaireEleve::modesAcces().constFirst().valeur)
    , m_chargementClasses(!m_eleve)
{
    if (m_eleve) {
        m_prenom = m_eleve->prenom();
        m_nom = m_eleve->nom();
        m_sexe = m_eleve->sexe().value_or(QString());
        m_parentNom = m_eleve->parentNom();
        m_parentTelephone = m_eleve->parentTelephone();
        m_parentLien = m_eleve->parentLien().value_or(QString());
    } else {
        m_idCreation = OfflineFacade::newId();
    }
}

FormulaireEleve::~FormulaireEleve() = default;

void FormulaireEleve::demarrer()
{
    // From the event loop: a QML binding that makes the form would otherwise take whatever the
    // reading touches for its own dependencies, and make a second form when one of them changes.
    if (!edition())
        QMetaObject::invokeMethod(
            this, [this] { velaro::lancerSansAttendre(_chargerClasses()); }, Qt::QueuedConnection);
}

// A failure is kept in a local and handled after the try block, so success and failure share one
// ending that always clears the loading flag while the form exists.
QCoro::Task<> FormulaireEleve::_chargerClasses()
{
    QPointer<FormulaireEleve> self(this);
    QList<Classe> classes;
    QString echec;
    std::exception_ptr autre;
    try {
        classes = co_await m_operations.listerClasses();
    } catch (const ApiError &e) {
        echec = e.message();
    } catch (...) {
        autre = std::current_exception();
    }
    // Comes before the check on the form, so the error is reported even if the form was closed
    // during the read.
    if (autre)
        velaro::signalerErreurNonCapturee(autre);
    if (!self)
        co_return;
    // After a failure this list is empty: sansClasse() then becomes true and submission stays
    // blocked.
    m_classes = std::move(classes);
    m_chargementClasses = false;
    if (!echec.isEmpty())
        _setTexteErreur(echec);
    // Two signals, because peutSoumettre is notified by etatChanged yet depends on the classes and
    // the loading flag.
    emit classesChanged();
    emit etatChanged();
}

QString FormulaireEleve::titre() const
{
    return edition() ? u"Modifier l’élève"_s : u"Nouvel élève"_s;
}

// ---- input ----

void FormulaireEleve::_changerSaisie(QString &champ, const QString &valeur)
{
    // Writing back an equal value emits nothing, which keeps two-way QML bindings from looping. A
    // real change uses the one signal shared by all inputs, so the check messages and the button
    // label are read again too.
    if (champ == valeur)
        return;
    champ = valeur;
    emit saisieChanged();
}

void FormulaireEleve::setPrenom(const QString &v)
{
    _changerSaisie(m_prenom, v);
}

void FormulaireEleve::setNom(const QString &v)
{
    _changerSaisie(m_nom, v);
}

void FormulaireEleve::setSexe(const QString &v)
{
    _changerSaisie(m_sexe, v);
}

void FormulaireEleve::setParentNom(const QString &v)
{
    _changerSaisie(m_parentNom, v);
}

void FormulaireEleve::setParentTelephone(const QString &v)
{
    _changerSaisie(m_parentTelephone, v);
}

void FormulaireEleve::setParentLien(const QString &v)
{
    _changerSaisie(m_parentLien, v);
}

void FormulaireEleve::setClasseId(const QString &v)
{
    _changerSaisie(m_classeId, v);
}

// The constructor also starts from the first mode, so m_modeAcces is always one of modesAcces().
// An unknown value received while the first mode is selected changes nothing and emits nothing.
void FormulaireEleve::setModeAcces(const QString &v)
{
    const QList<ReglesFormulaireEleve::Option> modes = ReglesFormulaireEleve::modesAcces();
    const bool connu = std::any_of(
        modes.begin(), modes.end(), [&v](const ReglesFormulaireEleve::Option &o) { return o.valeur == v; });
    _changerSaisie(m_modeAcces, connu ? v : modes.constFirst().valeur);
}

// Emits saisieChanged because libelleBouton depends on this choice.
void FormulaireEleve::setEncaisserEnsuite(bool v)
{
    if (v == m_encaisserEnsuite)
        return;
    m_encaisserEnsuite = v;
    emit saisieChanged();
}

QString FormulaireEleve::prenomTape(const QString &texte) const
{
    return ReglesFormulaireEleve::capitaliserMots(texte);
}

// Only returns the converted text; m_nom changes through setNom. The result can be longer than the
// input: "Groß" becomes "GROSS".
QString FormulaireEleve::nomTape(const QString &texte) const
{
    return texte.toUpper();
}

// ---- checks ----

QString FormulaireEleve::erreurPrenom() const
{
    return m_verifie ? ReglesFormulaireEleve::verifierRequis(m_prenom) : QString();
}

QString FormulaireEleve::erreurNom() const
{
    return m_verifie ? ReglesFormulaireEleve::verifierRequis(m_nom) : QString();
}

QString FormulaireEleve::erreurClasse() const
{
    // An edit does not send a class, so none is required there.
    return m_verifie && !edition() ? ReglesFormulaireEleve::verifierClasse(m_classeId) : QString();
}

QString FormulaireEleve::erreurParentNom() const
{
    return m_verifie ? ReglesFormulaireEleve::verifierRequis(m_parentNom) : QString();
}

QString FormulaireEleve::erreurParentTelephone() const
{
    return m_verifie ? ReglesFormulaireEleve::verifierRequis(m_parentTelephone) : QString();
}

// Applies the same rules as the erreur… getters but ignores m_verifie, since it decides whether to
// send rather than what to show. A rule added to one side must be added to the other, or the form
// would refuse without a message or send despite one.
bool FormulaireEleve::_valide() const
{
    return ReglesFormulaireEleve::verifierRequis(m_prenom).isEmpty()
        && ReglesFormulaireEleve::verifierRequis(m_nom).isEmpty()
        && (edition() || ReglesFormulaireEleve::verifierClasse(m_classeId).isEmpty())
        && ReglesFormulaireEleve::verifierRequis(m_parentNom).isEmpty()
        && ReglesFormulaireEleve::verifierRequis(m_parentTelephone).isEmpty();
}

QString FormulaireEleve::libelleBouton() const
{
    return ReglesFormulaireEleve::libelleSoumission(edition(), m_encaisserEnsuite);
}

// ---- classes ----

QVariantList FormulaireEleve::optionsClasses() const
{
    QVariantList out;
    for (const Classe &c : m_classes)
        out.append(
            QVariantMap { { u"texte"_s, ReglesFormulaireEleve::labelClasse(c) }, { u"valeur"_s, c.id() } });
    return out;
}

QString FormulaireEleve::conseil() const
{
    return edition() ? QString() : ReglesFormulaireEleve::conseil(m_classes);
}

// While the classes are still loading, an empty list does not count as having none.
bool FormulaireEleve::sansClasse() const
{
    return !edition() && !m_chargementClasses && m_classes.isEmpty();
}

// Every member read here must emit etatChanged when it changes, or the button keeps an old state.
// An edit does not wait for any classes.
bool FormulaireEleve::peutSoumettre() const
{
    return !m_soumission && !sansClasse() && (edition() || !m_chargementClasses);
}

QVariantList FormulaireEleve::sexesQml() const
{
    return versQml(ReglesFormulaireEleve::sexes());
}

QVariantList FormulaireEleve::modesAccesQml() const
{
    return versQml(ReglesFormulaireEleve::modesAcces());
}

// ---- what is sent ----

ElevesRepository::NouvelEleve FormulaireEleve::nouvelEleve(bool forcerCapacite) const
{
    // forcerCapacite is the only value that does not come from the form's state, so a forced retry
    // with unchanged input differs from the first request in that field alone.
    ElevesRepository::NouvelEleve n;
    n.id = m_idCreation;
    n.classeId = m_classeId;
    n.forcerCapacite = forcerCapacite;
    n.modeAcces = m_modeAcces;
    n.nom = m_nom.trimmed();
    n.prenom = m_prenom.trimmed();
    n.sexe = optionnel(m_sexe);
    n.parentNom = m_parentNom.trimmed();
    n.parentTelephone = m_parentTelephone.trimmed();
    n.parentLien = optionnel(m_parentLien);
    return n;
}

// Carries neither class nor access mode: an edit leaves both alone. The student's id is passed
// separately by _soumettre().
ElevesRepository::ModificationEleve FormulaireEleve::modification() const
{
    ElevesRepository::ModificationEleve m;
    m.nom = m_nom.trimmed();
    m.prenom = m_prenom.trimmed();
    m.sexe = optionnel(m_sexe);
    m.parentNom = m_parentNom.trimmed();
    m.parentTelephone = m_parentTelephone.trimmed();
    m.parentLien = optionnel(m_parentLien);
    return m;
}

// ---- submission ----

void FormulaireEleve::_setSoumission(bool v)
{
    // soumission and peutSoumettre have different notify signals, and both depend on this flag.
    if (v == m_soumission)
        return;
    m_soumission = v;
    emit soumissionChanged();
    emit etatChanged();
}

void FormulaireEleve::_setTexteErreur(const QString &v)
{
    if (v == m_texteErreur)
        return;
    m_texteErreur = v;
    emit texteErreurChanged();
}

void FormulaireEleve::soumettre()
{
    _envoyer(false);
}

// Takes the full path through _envoyer(), so input changed since the question was asked is checked
// again and sent with its new values.
void FormulaireEleve::accepterExcedent()
{
    _envoyer(true);
}

void FormulaireEleve::refuserExcedent()
{
    // A late "no" must not put a cancellation message over a submission that is pending or has
    // succeeded.
    if (!m_soumission && !m_termine)
        _setTexteErreur(u"Inscription annulée\u202F: classe pleine."_s);
}

void FormulaireEleve::_envoyer(bool forcerCapacite)
{
    if (m_soumission || m_termine || sansClasse())
        return;
    // Set before the checks so that a refused attempt shows its messages. It never goes back to
    // false: from then on the messages follow the input as it changes.
    if (!m_verifie) {
        m_verifie = true;
        emit saisieChanged();
    }
    if (!_valide())
        return;
    // Raised before the coroutine starts, so a second press of Enter stops at the guard above.
    _setSoumission(true);
    _setTexteErreur(QString());
    velaro::lancerSansAttendre(_soumettre(forcerCapacite));
}

// Ends in one of four ways: success emits reussi, a full class asks the question, another ApiError
// shows its message, and any other exception only frees the form for a new attempt.
QCoro::Task<> FormulaireEleve::_soumettre(bool forcerCapacite)
{
    QPointer<FormulaireEleve> self(this);
    // Built before the await: the values typed meanwhile belong to a next attempt.
    std::optional<QString> id;
    if (m_eleve)
        id = m_eleve->id();
    const ElevesRepository::NouvelEleve nouvel = nouvelEleve(forcerCapacite);
    const ElevesRepository::ModificationEleve modifie = modification();
    std::optional<EleveDetail> detail;
    bool fait = false;
    std::optional<ApiError> refus;
    std::exception_ptr autre;
    try {
        if (id) {
            co_await m_operations.modifier(*id, modifie);
        } else {
            detail = co_await m_operations.creer(nouvel);
        }
        fait = true;
    } catch (const ApiError &e) {
        refus = e;
    } catch (...) {
        autre = std::current_exception();
    }
    // Not an ApiError: reported as uncaught; it only ends the submission here.
    if (autre)
        velaro::signalerErreurNonCapturee(autre);
    // The request may have succeeded even though the form is gone; there is then nobody left to
    // tell.
    if (!self)
        co_return;
    _setSoumission(false);
    if (fait) {
        // Set before reussi is emitted, so a slot that submits again is turned away by _envoyer().
        m_termine = true;
        emit etatChanged();
        // Kept last because a slot may delete the form; no member is touched afterwards. An edit
        // has no detail, hence the plain true.
        emit reussi(detail ? resultatInscription(*detail, m_encaisserEnsuite) : QVariant(true));
        co_return;
    }
    if (!refus)
        co_return;
    // forcerCapacite is passed so that the rule can tell a first refusal from the refusal of a
    // request that was already forced.
    if (ReglesFormulaireEleve::demanderExcedent(edition(), refus->code(), forcerCapacite)) {
        // Stored before the signal, which is also the property's notify signal: QML reads the text
        // as soon as it is emitted.
        m_messageExcedent = ReglesFormulaireEleve::messageExcedent(refus->details(), refus->message());
        emit questionExcedent();
        co_return;
    }
    _setTexteErreur(refus->message());
}
