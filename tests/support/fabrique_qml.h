#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Records built from JSON for QML tests (VelaroTests' FabriqueQml).
class FabriqueQml : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A JSON array of classes → Classe values.
    Q_INVOKABLE QVariantList classes(const QString &json) const;
    // A JSON page of students → an EleveListResult.
    Q_INVOKABLE QVariant resultatEleves(const QString &json) const;
    // A JSON array of billing lines → LigneFacturation values.
    Q_INVOKABLE QVariantList lignesFacturation(const QString &json) const;
};
