#pragma once

#include <QtGlobal>

#include <functional>

// The time base of the device layer: data-rate windows, watchdogs and the
// virtual devices' sample clocks all read it.
//
// nowMs() is milliseconds since the epoch as read once at first use and
// advanced from then on by the monotonic system clock. It is comparable with
// QDateTime stamps, but a change of the wall clock (NTP step, user, time zone)
// never moves it, so elapsed times computed from it are never negative and
// never jump.
//
// Tests replace the source (see ManualClock) so that ticks can be driven
// without sleeping. Main thread only, like the rest of the device layer.
class MonotonicClock
{
public:
    using Source = std::function<qint64()>;

    static qint64 nowMs();

    // Replaces the time source; an empty source restores the system clock.
    // Returns the source that was installed before.
    static Source setSource(Source source);

private:
    static qint64 systemNowMs();
};

// A hand-driven clock for tests: installed while it lives, restoring the
// previous source when destroyed. Time moves only through advance() and set().
// Times must stay above 0 (0 means "clock not started" to the generator).
class ManualClock
{
public:
    explicit ManualClock(qint64 startMs = 1700000000000LL);
    ~ManualClock();
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    void advance(qint64 ms) { m_now += ms; }
    void set(qint64 ms) { m_now = ms; }
    qint64 now() const { return m_now; }

private:
    qint64 m_now;
    MonotonicClock::Source m_previous;
};
