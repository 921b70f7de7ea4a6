/*
 * Simulates time for tests: timers are entries in a list, and advance jumps from one due time to
 * the next, running ticks synchronously. Destroying a timer's handle only marks its entry
 * inactive, and advance drops such entries before choosing the next one.
 */
#include "support/fake_clock.h"

struct FakeClock::Entry {
    qint64 interval = 0;
    qint64 next = 0;
    std::function<void()> tick;
    bool active = true;
};

class FakeClock::Handle : public PeriodicTimer {
public:
    explicit Handle(std::shared_ptr<Entry> entry)
        : m_entry(std::move(entry))
    { }
    ~Handle() override { m_entry->active = false; }

private:
    std::shared_ptr<Entry> m_entry;
};

FakeClock::FakeClock(QDateTime start)
    : m_now(std::move(start))
{ }

FakeClock::~FakeClock() = default;

std::unique_ptr<PeriodicTimer> FakeClock::startPeriodic(
    std::chrono::milliseconds interval, std::function<void()> tick)
{
    auto entry = std::make_shared<Entry>();
    // At least 1 ms, since with a zero interval the entry would stay due and advance would never
    // end.
    entry->interval = qMax<qint64>(1, interval.count());
    entry->next = m_elapsed + entry->interval;
    entry->tick = std::move(tick);
    m_entries.append(entry);
    return std::make_unique<Handle>(entry);
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    const qint64 end = m_elapsed + duration.count();
    while (true) {
        m_entries.removeIf([](const std::shared_ptr<Entry> &e) { return !e->active; });
        std::shared_ptr<Entry> due;
        for (const auto &entry : m_entries) {
            // With timers of 300 and 500 ms started at 0, advancing by 1000 fires at 300, 500,
            // 600, 900 and 1000. On a tie the timer started first wins.
            if (entry->next <= end && (!due || entry->next < due->next))
                due = entry;
        }
        if (!due)
            break;
        // Time moves before the tick runs, so now() inside it gives the timer's due time.
        m_now = m_now.addMSecs(due->next - m_elapsed);
        m_elapsed = due->next;
        due->next += due->interval;
        // The tick may stop or start timers.
        const auto tick = due->tick;
        tick();
    }
    m_now = m_now.addMSecs(end - m_elapsed);
    m_elapsed = end;
}

int FakeClock::activeTimers() const
{
    int count = 0;
    for (const auto &entry : m_entries)
        count += entry->active ? 1 : 0;
    return count;
}
