/*
 * Parses JSON text into record values wrapped in QVariant, using each record's own fromJson, so
 * QML tests work with the types the application uses. Text that is not a JSON array gives an empty
 * list.
 */
#include "support/lecteur_records.h"

#include "features/eleves/domain/eleve_detail.h"
#include "features/paiements/domain/paiement.h"
#include "features/souscriptions/domain/souscription.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

template<typename T> QVariant liste(const QString &json)
{
    // An element that is not an object reaches fromJson as an empty object.
    QVariantList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array())
        out.append(QVariant::fromValue(T::fromJson(v.toObject())));
    return out;
}

} // namespace

QVariant LecteurRecords::detail(const QString &json) const
{
    return QVariant::fromValue(EleveDetail::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()));
}

QVariant LecteurRecords::paiements(const QString &json) const
{
    return liste<Paiement>(json);
}

QVariant LecteurRecords::souscriptions(const QString &json) const
{
    return liste<SouscriptionEtat>(json);
}
