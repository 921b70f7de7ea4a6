/*
 * Turns JSON text into the record values QML tests hand to components, and builds a collection
 * model whose outcome the test controls. A collection sent to that model raises a counter, then
 * suspends until repondreEncaissement stores a reply and emits encaissementRepondu, which resumes
 * it to parse that reply.
 */
#include "support/fabrique_qml.h"

#include "features/classes/domain/classe.h"
#include "features/eleves/domain/eleve_detail.h"
#include "features/classes/domain/echeance.h"
#include "features/eleves/domain/eleve_list.h"
#include "features/paiements/application/modele_encaissement.h"

#include <QCoro/QCoroSignal>
#include <QJSEngine>
#include "features/frais/domain/ligne_facturation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

using namespace Qt::StringLiterals;

QVariantList FabriqueQml::classes(const QString &json) const
{
    // Text that is not a JSON array gives an empty list, because the parsed document then yields
    // an empty array; the other list builders behave alike.
    QVariantList liste;
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array())
        liste.append(QVariant::fromValue(Classe::fromJson(v.toObject())));
    return liste;
}

QVariantList FabriqueQml::echeances(const QString &json) const
{
    QVariantList liste;
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array())
        liste.append(QVariant::fromValue(Echeance::fromJson(v.toObject())));
    return liste;
}

QVariant FabriqueQml::resultatEleves(const QString &json) const
{
    return QVariant::fromValue(EleveListResult::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()));
}

namespace {

// Free coroutines taking everything by value: the model's lambdas hold no frame state.
QCoro::Task<PaiementPreview> apercuVide()
{
    co_return PaiementPreview({}, 0, 0);
}

QCoro::Task<PaiementResult> encaissementRetenu(QPointer<FabriqueQml> fabrique)
{
    // The factory may be destroyed during the wait, so the pointer is checked again before the
    // reply is read.
    co_await qCoro(fabrique.data(), &FabriqueQml::encaissementRepondu);
    if (!fabrique)
        throw std::runtime_error("fabrique détruite");
    co_return PaiementResult::fromJson(
        QJsonDocument::fromJson(fabrique->reponseEncaissement().toUtf8()).object());
}

} // namespace

ModeleEncaissement *FabriqueQml::modeleEncaissementRetenu(const QVariant &detail)
{
    QPointer<FabriqueQml> self(this);
    // A variant that holds no EleveDetail gives a default-constructed one here, not an error.
    auto *modele = new ModeleEncaissement(
        detail.value<EleveDetail>(), u"XOF"_s,
        [](QString, std::optional<QString>, qint64) { return apercuVide(); },
        [self](QString, std::optional<QString>, ModePaiement, qint64, std::optional<qint64>,
            std::optional<QString>, QString) {
            ++self->m_encaissementsRecus;
            emit self->encaissementsRecusChanged();
            return encaissementRetenu(self);
        });
    modele->setDelaiApercu(std::chrono::milliseconds(10));
    // No parent is passed to the model, so the garbage collector may free it once JavaScript drops
    // its last reference; a test has to keep one.
    QJSEngine::setObjectOwnership(modele, QJSEngine::JavaScriptOwnership);
    return modele;
}

void FabriqueQml::repondreEncaissement(const QString &json)
{
    // The reply is stored before the signal because the resumed collection reads it from there.
    // Only collections already waiting are released: one sent later waits for the next call, even
    // though m_reponse still holds this text.
    m_reponse = json;
    emit encaissementRepondu();
}

QVariantList FabriqueQml::lignesFacturation(const QString &json) const
{
    QVariantList liste;
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array())
        liste.append(QVariant::fromValue(LigneFacturation::fromJson(v.toObject())));
    return liste;
}
