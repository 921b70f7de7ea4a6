#pragma once

#include "core/utils/clock.h"

#include <QDateTime>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>

// Time that moves only through advance(); timers fire inside advance().
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    std::unique_ptr<PeriodicTimer> startPeriodic(
        std::chrono::milliseconds interval, std::function<void()> tick) override;

    // Moves time forward, firing every timer due on the way, in time order.
    void advance(std::chrono::milliseconds duration);
    // Timers currently running.
    int activeTimers() const;

private:
    struct Entry;
    class Handle;
    QDateTime m_now;
    qint64 m_elapsed = 0;
    QList<std::shared_ptr<Entry>> m_entries;
};
