#pragma once

#include "core/session/async_holder.h"
#include "features/dashboard/domain/synthese_dashboard.h"

#include <QtQml/qqmlregistration.h>
#include <optional>

class DashboardRepository;

// The dashboard synthesis (`data` holds a SyntheseDashboard gadget), fetched each time it is computed.
class DashboardProvider : public AsyncHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    explicit DashboardProvider(DashboardRepository &repository, QObject *parent = nullptr);

    // The value as a record; nothing while there is none.
    std::optional<SyntheseDashboard> synthese() const;

protected:
    QCoro::Task<QVariant> load() override;

private:
    DashboardRepository &m_repository;
};
