/*
 * Keeps a sliding window of frame time stamps from a replaceable clock. Each nextFrame turns the
 * window's span into a rate and reports it through setFrameRate.
 */
#include "extras/controls/FrameRateCounter.h"

FrameRateCounter::FrameRateCounter(QObject *parent)
    : QObject(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_startTime = QDateTime::fromMSecsSinceEpoch(m_now());
    emit frameRateChanged(0);
}

void FrameRateCounter::setFrameRate(double rate)
{
    m_frameRate = rate;
    emit frameRateChanged(rate);
}

void FrameRateCounter::restart()
{
    m_frameCount = 0;
    m_startTime = QDateTime::fromMSecsSinceEpoch(m_now());
    m_frameRate = 0;
    emit frameRateChanged(0);
}

void FrameRateCounter::nextFrame()
{
    ++m_frameCount;
    const qint64 now = m_now();
    // The window tops out at 11 stamps. With 11 stamps 500 ms apart end to end, the rate is 10 *
    // 1000 / 500 = 20.
    if (m_timestamps.size() > m_capacity)
        m_timestamps.removeFirst();
    m_timestamps.append(now);
    qint64 span = m_timestamps.last() - m_timestamps.first();
    // A single stamp, or equal stamps, would divide by zero; one stamp gives a rate of 0.
    if (span == 0)
        span = 1;
    setFrameRate(double(m_timestamps.size() - 1) * 1000.0 / double(span));
}
