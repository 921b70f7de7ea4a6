/*
 * Turns the open conflicts held by a SyncSnapshotController into cards for QML and sends the
 * user's decision on them. charger() copies the conflicts into m_conflits, and conflits() builds
 * the cards from that copy plus m_enCours, the ids whose decision is being sent. A change to
 * either is announced by conflitsChanged. The two coroutines suspend while the source works, so
 * they hold QPointers and test them again before going on.
 */
#include "features/sync/application/conflits_sync.h"

#include "core/network/api_error.h"
#include "core/offline/sync_snapshot_controller.h"
#include "core/utils/logging.h"
#include "core/utils/run_detached.h"

#include <QJsonDocument>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// Any JSON value as text: texts as they are, numbers and booleans written out, objects and arrays
// as compact JSON. Nothing for a missing or null value.
QString enTexte(const QJsonValue &valeur)
{
    switch (valeur.type()) {
    case QJsonValue::String:
        return valeur.toString();
    case QJsonValue::Bool:
        return valeur.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        return valeur.toVariant().toString();
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QVariantMap carte(const QJsonObject &conflit, bool enCours)
{
    return QVariantMap {
        { u"id"_s, enTexte(conflit.value("id"_L1)) },
        { u"titre"_s, ConflitsSync::titre(conflit) },
        { u"texte"_s, ConflitsSync::texte(conflit) },
        { u"enCours"_s, enCours },
    };
}

} // namespace

ConflitsSync::ConflitsSync(QObject *parent)
    : QObject(parent)
{ }

ConflitsSync::~ConflitsSync() = default;

void ConflitsSync::setSource(SyncSnapshotController *source)
{
    if (source == m_source)
        return;
    // charger() runs for a null source too, which empties the list instead of leaving the former
    // source's cards.
    m_source = source;
    emit sourceChanged();
    charger();
}

QString ConflitsSync::titre(const QJsonObject &conflit)
{
    const QJsonValue entite = conflit.value("entity"_L1);
    // Only a missing or null "entity" takes the default; an empty text stays empty. With "eleve"
    // and "m-1" the title is "eleve · m-1", with neither it is "entité · ".
    const QString nom = entite.isNull() || entite.isUndefined() ? u"entité"_s : enTexte(entite);
    return nom + u" · "_s + enTexte(conflit.value("client_mutation_id"_L1));
}

QString ConflitsSync::texte(const QJsonObject &conflit)
{
    const QJsonValue raison = conflit.value("reason"_L1);
    return raison.isNull() || raison.isUndefined() ? u"Conflit"_s : enTexte(raison);
}

QVariantList ConflitsSync::conflits() const
{
    QVariantList liste;
    liste.reserve(m_conflits.size());
    // The id goes through enTexte() here as it does in carte(): resoudre() is given the card's
    // text id and m_enCours is keyed by it, so a numeric 12 has to be looked up as "12".
    for (const QJsonObject &conflit : m_conflits)
        liste.append(carte(conflit, m_enCours.contains(enTexte(conflit.value("id"_L1)))));
    return liste;
}

void ConflitsSync::charger()
{
    // Filled aside and moved in at the end, so m_conflits is replaced even when the read throws
    // and cards of a former read do not linger.
    QList<QJsonObject> liste;
    try {
        if (m_source) {
            for (const QVariant &conflit : m_source->conflitsOuverts())
                liste.append(QJsonObject::fromVariantMap(conflit.toMap()));
        }
    } catch (const std::exception &e) {
        // A store closed or unreadable meanwhile: the screen shows what it can, which is nothing.
        qCWarning(lcDb) << "conflicts unreadable:" << e.what();
    }
    m_conflits = std::move(liste);
    emit conflitsChanged();
}

void ConflitsSync::actualiser()
{
    velaro::lancerSansAttendre(actualiserTache());
}

QCoro::Task<void> ConflitsSync::actualiserTache()
{
    QPointer<ConflitsSync> self(this);
    if (QPointer<SyncSnapshotController> source = m_source)
        co_await source->syncNow();
    if (self)
        charger();
}

void ConflitsSync::resoudre(const QString &conflictId, const QString &resolution)
{
    velaro::lancerSansAttendre(resoudreTache(conflictId, resolution));
}

// Both texts are taken by value: the coroutine can outlive the call to resoudre(), whose
// references may be gone after the first suspension.
QCoro::Task<void> ConflitsSync::resoudreTache(QString conflictId, QString resolution)
{
    QPointer<SyncSnapshotController> source = m_source;
    if (!source || m_enCours.contains(conflictId))
        co_return;
    QPointer<ConflitsSync> self(this);
    _marquer(conflictId, true);

    // The handlers only note the failure; it is emitted once the mark is removed, so the card can
    // be decided again when echec arrives. An empty message still counts as a failure, since the
    // optional is tested and not its text.
    std::optional<QString> message;
    try {
        co_await source->resoudreConflit(conflictId, resolution);
    } catch (const ApiError &erreur) {
        message = erreur.message();
    } catch (const std::exception &e) {
        // A fault: its text may say anything, the user gets the generic message.
        qCWarning(lcSync) << "conflict resolution failed:" << e.what();
        message = ApiError::erreurInattendue().message();
    }
    if (!self)
        co_return;
    _marquer(conflictId, false);
    if (message) {
        emit echec(*message);
        co_return;
    }
    // This first read shows the local outcome without waiting for the network; the one after the
    // sync picks up what the sync changed.
    charger();
    if (!source)
        co_return;
    co_await source->syncNow();
    if (self)
        charger();
}

void ConflitsSync::_marquer(const QString &conflictId, bool enCours)
{
    if (enCours)
        m_enCours.insert(conflictId);
    else
        m_enCours.remove(conflictId);
    emit conflitsChanged();
}
