/*
 * Gives QML the operations on students: it builds the form to create or edit one, and runs the
 * fetch, the deletion and the exit from the year as coroutines that report to a callback. The form
 * gets its access to the repositories as a set of functions, so it never handles them directly.
 * Both repositories are held by reference and must outlive the controller and its forms.
 */
#include "features/eleves/application/controleur_eleves.h"

#include "core/utils/rappel_qml.h"
#include "features/classes/data/classes_repository.h"
#include "features/eleves/data/eleves_repository.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

namespace {

// The form needs no answer from an edit but its success.
QCoro::Task<> modifierEleve(ElevesRepository &depot, QString id, ElevesRepository::ModificationEleve m)
{
    co_await depot.modifier(std::move(id), std::move(m));
}

} // namespace

ControleurEleves::ControleurEleves(ElevesRepository &repository, ClassesRepository &classes, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_classes(classes)
{ }

FormulaireEleve *ControleurEleves::formulaire(const QVariant &eleve, QObject *parent)
{
    std::optional<Eleve> aModifier;
    // The type must match exactly: null, undefined or any other value leaves aModifier empty, and
    // the form starts without a student to edit.
    if (eleve.metaType() == QMetaType::fromType<Eleve>())
        aModifier = eleve.value<Eleve>();
    FormulaireEleve::Operations operations;
    // The captures bind to the repositories themselves and not to this controller, so the form's
    // operations do not depend on its lifetime.
    operations.listerClasses = [&classes = m_classes]() { return classes.lister(); };
    operations.creer = [&depot = m_repository](
                           ElevesRepository::NouvelEleve nouvel) { return depot.creer(std::move(nouvel)); };
    operations.modifier = [&depot = m_repository](QString id, ElevesRepository::ModificationEleve m) {
        return modifierEleve(depot, std::move(id), std::move(m));
    };
    auto *modele = new FormulaireEleve(std::move(aModifier), std::move(operations), parent);
    // Without this, a form returned to QML with no parent could be claimed and collected by the
    // JavaScript engine; its lifetime stays with C++ and the parent.
    QJSEngine::setObjectOwnership(modele, QJSEngine::CppOwnership);
    modele->demarrer();
    return modele;
}

void ControleurEleves::obtenir(const QString &id, const QJSValue &rappel)
{
    // Repository and id go in as parameters, not captures: the lambda object dies with this
    // statement, while the coroutine keeps its parameters until it ends.
    velaro::lancerPourQml(
        this,
        [](ElevesRepository &depot, QString id) -> QCoro::Task<QVariant> {
            co_return QVariant::fromValue(co_await depot.obtenir(std::move(id)));
        }(m_repository, id),
        rappel);
}

void ControleurEleves::supprimer(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](ElevesRepository &depot, QString id) -> QCoro::Task<QVariant> {
            co_await depot.supprimer(std::move(id));
            // There is no value to hand over, so success is told by completion alone; a failure
            // leaves as an exception from the line above.
            co_return QVariant();
        }(m_repository, id),
        rappel);
}

void ControleurEleves::sortirAnnee(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](ElevesRepository &depot, QString id) -> QCoro::Task<QVariant> {
            co_await depot.sortirAnnee(std::move(id));
            co_return QVariant();
        }(m_repository, id),
        rappel);
}
