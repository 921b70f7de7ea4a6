/*
 * Loads the dashboard synthesis from the repository, hands it to the AsyncHolder base as a
 * QVariant, and unpacks it again for C++ callers.
 */
#include "features/dashboard/application/dashboard_provider.h"

#include "features/dashboard/data/dashboard_repository.h"

DashboardProvider::DashboardProvider(DashboardRepository &repository, QObject *parent)
    : AsyncHolder(parent)
    , m_repository(repository)
{ }

std::optional<SyntheseDashboard> DashboardProvider::synthese() const
{
    if (!hasData())
        return std::nullopt;
    return data().value<SyntheseDashboard>();
}

QCoro::Task<QVariant> DashboardProvider::load()
{
    co_return QVariant::fromValue(co_await m_repository.synthese());
}
