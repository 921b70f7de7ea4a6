/*
 * Serves the dashboard screen from the session, the clock and the payments repository, all held by
 * reference, so they must outlive this object. A synthesis comes in as a QVariant, is reduced by
 * the accueil functions to what the given role may see, and leaves as a view whose closing fits
 * the hour. Reopening a receipt runs as a coroutine whose outcome goes to a QML callback.
 */
#include "features/dashboard/application/accueil_controller.h"

#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "core/utils/clock.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/rappel_qml.h"
#include "features/auth/application/auth_controller.h"
#include "features/paiements/application/ouvrir_recu.h"
#include "features/paiements/data/paiements_repository.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QPointer>

using namespace Qt::StringLiterals;

AccueilController::AccueilController(const Clock &clock, const AuthController &session,
    PaiementsRepository &paiements, PdfDownloadIo &documents, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_session(session)
    , m_paiements(paiements)
    , m_documents(documents)
{
    QString dernier = role();
    // The last role announced lives in the lambda's own mutable copy, so a session change that
    // leaves the role as it was emits nothing.
    connect(&session, &AuthController::stateChanged, this, [this, dernier]() mutable {
        if (role() == dernier)
            return;
        dernier = role();
        emit roleChanged();
    });
}

QString AccueilController::role() const
{
    const std::optional<User> &user = m_session.state().user();
    return user ? userRoleWire(user->role()) : QString();
}

QString AccueilController::ligneSalutation() const
{
    return accueil::ligneSalutation(m_clock.now().time(), m_session.state().user());
}

VueAccueil AccueilController::vue(const QVariant &synthese, const QString &role, const QString &devise) const
{
    if (!synthese.canConvert<SyntheseDashboard>())
        return {};
    std::optional<UserRole> r;
    try {
        if (!role.isEmpty())
            r = userRoleFromWire(role);
    } catch (const JsonReadError &) {
        // An unknown role sees what nobody signed in sees.
    }
    VueAccueil v = accueil::vue(synthese.value<SyntheseDashboard>(), r, devise, QTimeZone::systemTimeZone());
    // Done here because accueil::vue is given no hour: at 18:30 a closing "Bonne journée !" turns
    // into the evening one.
    v.message = accueil::accorderFormule(v.message, m_clock.now().time());
    return v;
}

QVariant AccueilController::lireSynthese(const QString &json) const
{
    try {
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
        // Unparsable text gives a null document and a JSON array is no object, so both reach
        // asObject as a null value.
        const QJsonValue racine = document.isObject() ? QJsonValue(document.object()) : QJsonValue();
        return QVariant::fromValue(SyntheseDashboard::fromJson(JsonReader::asObject(racine, u"Synthèse"_s)));
    } catch (const JsonReadError &erreur) {
        // No engine is attached when plain C++ made the call; the caller then gets only the
        // invalid QVariant.
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(erreur.message());
        return {};
    }
}

QCoro::Task<QString> AccueilController::rouvrirRecuTache(QString paiementId, QString numeroRecu)
{
    return ouvrirRecu(m_paiements, m_documents, std::move(paiementId), std::move(numeroRecu));
}

void AccueilController::rouvrirRecu(
    const QString &paiementId, const QString &numeroRecu, const QJSValue &rappel)
{
    // The ids are copied into the coroutine's parameters, since the references may die before the
    // download ends. The lambda captures nothing because its closure is gone after this statement,
    // while the coroutine may still be suspended.
    velaro::lancerPourQml(
        this,
        [](QPointer<AccueilController> self, QString id, QString numero) -> QCoro::Task<QVariant> {
            co_return QVariant(co_await self->rouvrirRecuTache(std::move(id), std::move(numero)));
        }(this, paiementId, numeroRecu),
        rappel);
}
