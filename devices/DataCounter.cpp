/*
 * Sliding-window rate meter. addFrame() stamps each block with MonotonicClock time, drops blocks
 * older than the window and adds to a running total. dataRate() sums the blocks still inside the
 * window at the moment it is called and divides by the time since the oldest of them.
 */
#include "devices/DataCounter.h"

#include "devices/MonotonicClock.h"

DataCounter::DataSample::DataSample(int count_, qint64 timestamp_)
    : timestamp(timestamp_ < 1 ? MonotonicClock::nowMs() : timestamp_)
    , count(count_)
{
}

DataCounter::DataCounter(QObject *parent)
    : QObject(parent)
{
}

void DataCounter::addFrame(int count)
{
    if (count <= 0)
        return;
    const qint64 now = MonotonicClock::nowMs();
    lastData = now;
    total += count;
    // Pruning happens only when a block arrives, so dataRate() filters again against its own now.
    while (!samples.isEmpty() && samples.first().timestamp < now - windowMs)
        samples.removeFirst();
    samples.append(DataSample(count, lastData));
}

double DataCounter::dataRate() const
{
    const qint64 now = MonotonicClock::nowMs();
    const qint64 threshold = now - windowMs;
    qint64 sum = 0;
    qint64 first = 0;
    bool haveFirst = false;
    for (const DataSample &s : samples) {
        if (s.timestamp < threshold)
            continue;
        if (!haveFirst) {
            first = s.timestamp;
            haveFirst = true;
        }
        sum += s.count;
    }
    const qint64 span = now - first;
    // No block in the window, or all of it within the current millisecond:
    // there is no interval to measure over, so no rate (never a division by zero).
    if (!haveFirst || span <= 0)
        return 0.0;
    // Example with a 3000 ms window: blocks of 10 at 1000, 1500 and 2000 ms, read at 2500 ms, give
    // 30 samples over 1500 ms, which is 20 per second.
    return double(sum) * 1000.0 / double(span);
}

void DataCounter::reset(int newWindowMs)
{
    total = 0;
    samples.clear();
    lastData = MonotonicClock::nowMs();
    if (newWindowMs > 0)
        windowMs = newWindowMs;
}

void DataCounter::start(int newWindowMs)
{
    reset(newWindowMs);
}

// Marks the link alive without counting any samples.
qint64 DataCounter::updateTime()
{
    lastData = MonotonicClock::nowMs();
    return lastData;
}

qint64 DataCounter::lastDataTimestamp() const
{
    return lastData;
}

int DataCounter::packets() const
{
    return int(total);
}

int DataCounter::intervalMS() const
{
    return windowMs;
}

void DataCounter::setIntervalMs(int ms)
{
    windowMs = ms;
}
