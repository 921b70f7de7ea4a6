#include "features/eleves/application/controleur_eleves.h"

#include "core/utils/rappel_qml.h"
#include "features/classes/data/classes_repository.h"
#include "features/eleves/data/eleves_repository.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QString texte(const QVariantMap &valeurs, const QString &cle)
{
    return valeurs.value(cle).toString().trimmed();
}

// Empty or null is none.
std::optional<QString> optionnel(const QVariantMap &valeurs, const QString &cle)
{
    const QString valeur = texte(valeurs, cle);
    return valeur.isEmpty() ? std::nullopt : std::optional(valeur);
}

} // namespace

ControleurEleves::ControleurEleves(ElevesRepository &repository, ClassesRepository &classes, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_classes(classes)
{
}

void ControleurEleves::listerClasses(const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](ClassesRepository &depot) -> QCoro::Task<QVariant> {
            QVariantList out;
            for (const Classe &c : co_await depot.lister())
                out.append(QVariant::fromValue(c));
            co_return out;
        }(m_classes),
        rappel);
}

void ControleurEleves::obtenir(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](ElevesRepository &depot, QString id) -> QCoro::Task<QVariant> {
            co_return QVariant::fromValue(co_await depot.obtenir(std::move(id)));
        }(m_repository, id),
        rappel);
}

void ControleurEleves::creer(const QVariantMap &valeurs, const QJSValue &rappel)
{
    ElevesRepository::NouvelEleve nouvel;
    nouvel.id = texte(valeurs, u"id"_s);
    nouvel.classeId = texte(valeurs, u"classeId"_s);
    nouvel.forcerCapacite = valeurs.value(u"forcerCapacite"_s).toBool();
    nouvel.modeAcces = texte(valeurs, u"modeAcces"_s);
    if (nouvel.modeAcces.isEmpty())
        nouvel.modeAcces = u"NORMAL"_s;
    nouvel.nom = texte(valeurs, u"nom"_s);
    nouvel.prenom = texte(valeurs, u"prenom"_s);
    nouvel.sexe = optionnel(valeurs, u"sexe"_s);
    nouvel.parentNom = texte(valeurs, u"parentNom"_s);
    nouvel.parentTelephone = texte(valeurs, u"parentTelephone"_s);
    nouvel.parentLien = optionnel(valeurs, u"parentLien"_s);
    velaro::lancerPourQml(
        this,
        [](ElevesRepository &depot, ElevesRepository::NouvelEleve nouvel) -> QCoro::Task<QVariant> {
            co_return QVariant::fromValue(co_await depot.creer(std::move(nouvel)));
        }(m_repository, std::move(nouvel)),
        rappel);
}

void ControleurEleves::modifier(const QString &id, const QVariantMap &valeurs, const QJSValue &rappel)
{
    ElevesRepository::ModificationEleve modification;
    modification.nom = texte(valeurs, u"nom"_s);
    modification.prenom = texte(valeurs, u"prenom"_s);
    modification.sexe = optionnel(valeurs, u"sexe"_s);
    modification.parentNom = texte(valeurs, u"parentNom"_s);
    modification.parentTelephone = texte(valeurs, u"parentTelephone"_s);
    modification.parentLien = optionnel(valeurs, u"parentLien"_s);
    velaro::lancerPourQml(
        this,
        [](ElevesRepository &depot, QString id, ElevesRepository::ModificationEleve m) -> QCoro::Task<QVariant> {
            co_return QVariant::fromValue(co_await depot.modifier(std::move(id), std::move(m)));
        }(m_repository, id, std::move(modification)),
        rappel);
}

void ControleurEleves::supprimer(const QString &id, const QJSValue &rappel)
{
    velaro::lancerPourQml(
        this,
        [](ElevesRepository &depot, QString id) -> QCoro::Task<QVariant> {
            co_await depot.supprimer(std::move(id));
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
