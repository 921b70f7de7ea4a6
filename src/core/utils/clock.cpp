/*
 * Supplies the system time and event-loop timers, tying each timer's life to the handle its caller
 * owns.
 */
#include "core/utils/clock.h"

#include <QTimer>

PeriodicTimer::~PeriodicTimer() = default;
Clock::~Clock() = default;

namespace {

class QtPeriodicTimer : public PeriodicTimer {
public:
    QtPeriodicTimer(std::chrono::milliseconds interval, std::function<void()> tick)
    {
        m_timer.setInterval(interval);
        // The timer is also the connection's context, so destroying the handle ends the ticks with
        // it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<PeriodicTimer> SystemClock::startPeriodic(
    std::chrono::milliseconds interval, std::function<void()> tick)
{
    return std::make_unique<QtPeriodicTimer>(interval, std::move(tick));
}
