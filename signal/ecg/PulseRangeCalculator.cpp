#include "signal/ecg/PulseRangeCalculator.h"

#include "foundation/AppFlags.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
const int registered = qRegisterMetaType<PulseRangeCalculator *>();
}

PulseRangeCalculator::PulseRangeCalculator(QObject *parent) : QObject(parent) {}

PulseRangeCalculator::~PulseRangeCalculator()
{
    stop();
}

void PulseRangeCalculator::start(int seconds)
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &PulseRangeCalculator::step);
    }
    // At least one second, so the timer never spins; at most what its
    // millisecond interval can hold.
    m_timer->start(std::clamp(seconds, 1, std::numeric_limits<int>::max() / 1000) * 1000);
}

void PulseRangeCalculator::stop()
{
    if (m_timer)
        m_timer->stop();
}

void PulseRangeCalculator::addValue(float rr)
{
    rrValues.append(rr);
}

PulseRangeSample PulseRangeCalculator::rangeOf(const QList<float> &rr, bool bloodPressure)
{
    // Only positive intervals are pulses; the range is always reported in
    // beats per minute, also when every interval of the period is equal.
    float mn = 0.0f, mx = 0.0f;
    bool any = false;
    for (float v : rr) {
        if (!(v > 0.0f))
            continue;
        if (!any || v < mn)
            mn = v;
        if (!any || v > mx)
            mx = v;
        any = true;
    }
    PulseRangeSample sample;
    if (!any)
        return sample;
    float low = 60000.0f / mx;
    float high = 60000.0f / mn;
    if (bloodPressure) {
        low = low + 1.0f;
        high = high + 50.0f;
    }
    sample.min = int(low);
    sample.max = int(high);
    return sample;
}

PulseRangeSample PulseRangeCalculator::calculateRange() const
{
    return rangeOf(rrValues, CalcBloodPressure);
}

void PulseRangeCalculator::clear()
{
    rrValues.clear();
    m_history.clear();
}

void PulseRangeCalculator::step()
{
    PulseRangeSample sample = calculateRange();
    sample.time = QDateTime::currentDateTime();
    rrValues.clear();
    m_history.append(sample);
    emit pulseRangeCalculated(sample.min, sample.max);
}
