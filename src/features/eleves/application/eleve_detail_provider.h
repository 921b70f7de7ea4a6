#pragma once

#include "core/session/async_holder.h"
#include "features/eleves/domain/eleve_detail.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ElevesRepository;

// One student's detail (an EleveDetail in `data`), read with ElevesRepository::obtenir.
class EleveDetailProvider : public AsyncHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by EleveDetailProviders")
    Q_PROPERTY(QString eleveId READ eleveId CONSTANT)

public:
    EleveDetailProvider(ElevesRepository &repository, QString eleveId, QObject *parent = nullptr);

    const QString &eleveId() const { return m_eleveId; }
    // The value as a record, when there is one.
    std::optional<EleveDetail> detail() const;

protected:
    QCoro::Task<QVariant> load() override;

private:
    ElevesRepository &m_repository;
    QString m_eleveId;
};

// The family of detail holders, one per student id. A screen takes its holder with watch(id) and gives
// it back with unwatch(id); the holder is made on the first watch and dropped (deleted later) when its
// last watcher goes.
class EleveDetailProviders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    explicit EleveDetailProviders(ElevesRepository &repository, QObject *parent = nullptr);

    // Starts watching the student's detail (loading it when nobody watched it) and returns its holder,
    // which stays valid until the matching unwatch.
    Q_INVOKABLE EleveDetailProvider *watch(const QString &eleveId);
    Q_INVOKABLE void unwatch(const QString &eleveId);
    // The holder of a watched student, or null.
    Q_INVOKABLE EleveDetailProvider *holder(const QString &eleveId) const;
    // Reloads one student's detail, or every watched one (after a payment or a change of students).
    Q_INVOKABLE void invalidate(const QString &eleveId);
    Q_INVOKABLE void invalidateAll();

    qsizetype count() const { return m_holders.size(); }

private:
    ElevesRepository &m_repository;
    QHash<QString, EleveDetailProvider *> m_holders;
};
