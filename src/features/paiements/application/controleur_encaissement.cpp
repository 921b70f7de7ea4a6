/*
 * Connects QML to payment collection. creer unpacks the student's situation and gives the dialog
 * model two functions that call the repository, so the model never handles the repository itself.
 * lireDetail reads a situation from text, and ouvrirRecu runs a coroutine whose outcome goes to a
 * JavaScript callback.
 */
#include "features/paiements/application/controleur_encaissement.h"

#include "core/network/json_reader.h"
#include "core/utils/rappel_qml.h"
#include "features/eleves/domain/eleve_detail.h"
#include "features/paiements/application/modele_encaissement.h"
#include "features/paiements/application/ouvrir_recu.h"
#include "features/paiements/data/paiements_repository.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QPointer>

ControleurEncaissement::ControleurEncaissement(
    PaiementsRepository &paiements, PdfDownloadIo &documents, QObject *parent)
    : QObject(parent)
    , m_paiements(paiements)
    , m_documents(documents)
{ }

ModeleEncaissement *ControleurEncaissement::creer(const QVariant &detail, const QString &devise)
{
    if (!detail.canConvert<EleveDetail>())
        return nullptr;
    // The functions below capture this pointer and not the controller, so the repository has to
    // outlive every model made here.
    PaiementsRepository *paiements = &m_paiements;
    auto *modele = new ModeleEncaissement(
        detail.value<EleveDetail>(), devise,
        [paiements](QString inscriptionId, std::optional<QString> ligne, qint64 montant) {
            return paiements->preview(std::move(inscriptionId), std::move(ligne), montant);
        },
        [paiements](QString inscriptionId, std::optional<QString> ligne, ModePaiement mode, qint64 montant,
            std::optional<qint64> remis, std::optional<QString> reference, QString id) {
            return paiements->encaisser(std::move(inscriptionId), std::move(ligne), mode, montant, remis,
                std::move(reference), std::move(id));
        });
    // The model has no parent, which is what allows the JavaScript collector to delete it.
    QJSEngine::setObjectOwnership(modele, QJSEngine::JavaScriptOwnership);
    return modele;
}

QVariant ControleurEncaissement::lireDetail(const QString &json) const
{
    try {
        // Text that is not JSON gives an empty object here, so a syntax error shows up as missing
        // keys.
        return QVariant::fromValue(EleveDetail::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()));
    } catch (const JsonReadError &erreur) {
        // Without an engine no error is raised, and the caller only gets an invalid QVariant.
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(erreur.message());
        return {};
    }
}

void ControleurEncaissement::ouvrirRecu(
    const QString &paiementId, const QString &numeroRecu, const QJSValue &rappel, bool apresEncaissement)
{
    // The lambda captures nothing: it is gone once this statement ends, while its parameters live
    // on in the coroutine's frame.
    velaro::lancerPourQml(
        this,
        [](QPointer<ControleurEncaissement> self, QString id, QString numero, bool apres) -> QCoro::Task<QVariant> {
            co_return QVariant(co_await ::ouvrirRecu(self->m_paiements, self->m_documents, std::move(id),
                std::move(numero), apres));
        }(this, paiementId, numeroRecu, apresEncaissement),
        rappel);
}
