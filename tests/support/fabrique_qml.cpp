#include "support/fabrique_qml.h"

#include "features/classes/domain/classe.h"
#include "features/eleves/domain/eleve_list.h"
#include "features/frais/domain/ligne_facturation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QVariantList FabriqueQml::classes(const QString &json) const
{
    QVariantList liste;
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array())
        liste.append(QVariant::fromValue(Classe::fromJson(v.toObject())));
    return liste;
}

QVariant FabriqueQml::resultatEleves(const QString &json) const
{
    return QVariant::fromValue(EleveListResult::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()));
}

QVariantList FabriqueQml::lignesFacturation(const QString &json) const
{
    QVariantList liste;
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array())
        liste.append(QVariant::fromValue(LigneFacturation::fromJson(v.toObject())));
    return liste;
}
