#pragma once

#include "core/session/async_holder.h"
#include "features/classes/domain/classe.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

class ClassesRepository;

// The class list of the current establishment: `data` is a QVariantList of Classe gadgets, in the
// repository's order. Recomputed on invalidation (after a change of establishment or a payment).
class ClassesProvider : public AsyncHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    explicit ClassesProvider(ClassesRepository &repository, QObject *parent = nullptr);

    // The value as records; empty while there is none.
    QList<Classe> classes() const;

protected:
    QCoro::Task<QVariant> load() override;

private:
    ClassesRepository &m_repository;
};
