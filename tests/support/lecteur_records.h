#pragma once

#include <QObject>
#include <QVariant>

// Records built from JSON text for QML tests (VelaroTests' LecteurRecords): a student's detail, a
// payment history, an enrolment's subscription states.
class LecteurRecords : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QVariant detail(const QString &json) const;
    Q_INVOKABLE QVariant paiements(const QString &json) const;
    Q_INVOKABLE QVariant souscriptions(const QString &json) const;
};
