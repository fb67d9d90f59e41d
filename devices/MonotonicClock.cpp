/*
 * Keeps one replaceable time source behind nowMs(). With none installed, it falls back to a
 * wall-clock anchor advanced by an elapsed timer. ManualClock installs a lambda over its own
 * counter for as long as it lives.
 */
#include "devices/MonotonicClock.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {
MonotonicClock::Source &currentSource()
{
    // Never destroyed (see app/ProgramEnding.h).
    static MonotonicClock::Source &source = *new MonotonicClock::Source;
    return source;
}
} // namespace

qint64 MonotonicClock::nowMs()
{
    const Source &source = currentSource();
    return source ? source() : systemNowMs();
}

MonotonicClock::Source MonotonicClock::setSource(Source source)
{
    Source previous = std::move(currentSource());
    currentSource() = std::move(source);
    return previous;
}

qint64 MonotonicClock::systemNowMs()
{
    // Anchor once to the wall clock, then advance only by the monotonic timer.
    static const qint64 anchor = QDateTime::currentMSecsSinceEpoch();
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Both statics are set on the first call, so the anchor is the wall clock at the first system
    // read, not at program start.
    return anchor + timer.elapsed();
}

ManualClock::ManualClock(qint64 startMs)
    : m_now(startMs)
{
    // The source captures this, which is why copying is deleted. Nested clocks must end in reverse
    // order, since each one restores the clock it replaced.
    m_previous = MonotonicClock::setSource([this] { return m_now; });
}

ManualClock::~ManualClock()
{
    MonotonicClock::setSource(std::move(m_previous));
}
