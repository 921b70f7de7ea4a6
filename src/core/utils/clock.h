#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

// A periodic timer started by a Clock; destroying the handle stops it.
class PeriodicTimer {
public:
    virtual ~PeriodicTimer();
};

// Time and timers, so that tests can move time by hand.
class Clock {
public:
    virtual ~Clock();
    // The current local time.
    virtual QDateTime now() const = 0;
    // Calls tick every interval, from the event loop, until the handle is destroyed.
    virtual std::unique_ptr<PeriodicTimer> startPeriodic(
        std::chrono::milliseconds interval, std::function<void()> tick)
        = 0;
};

// The system's clock and QTimer.
class SystemClock : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<PeriodicTimer> startPeriodic(
        std::chrono::milliseconds interval, std::function<void()> tick) override;
};
