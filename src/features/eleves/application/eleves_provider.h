#pragma once

#include "core/session/async_holder.h"
#include "features/eleves/domain/eleve_list.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ElevesQueryProvider;
class ElevesRepository;

// The page of students of the current query (an EleveListResult in `data`), recomputed whenever the
// query changes. In the hub view it answers at once with an empty page, without any call.
class ElevesProvider : public AsyncHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    ElevesProvider(ElevesRepository &repository, ElevesQueryProvider &query, QObject *parent = nullptr);

    // The value as a record; empty while there is none.
    EleveListResult resultat() const;

protected:
    QCoro::Task<QVariant> load() override;

private:
    ElevesRepository &m_repository;
    ElevesQueryProvider &m_query;
};
