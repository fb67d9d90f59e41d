#include "analysis/RRSeries.h"

#include "signal/ecg/ECGProcessor.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// A unit value truncated toward zero; values beyond int (intervals of weeks)
// end at its limits instead of overflowing.
int truncated(float value)
{
    if (!(value > -2147483520.0f))
        return value < 0.0f ? INT_MIN : 0;
    if (value >= 2147483520.0f)
        return INT_MAX;
    return int(value);
}

// A time in whole microseconds. Past +-2^61 us (73 000 years, far beyond any
// time a sidecar keeps) it ends at that limit, so the difference of two
// times always fits a long long; a time that is not a number counts as 0.
long long microseconds(double ms)
{
    constexpr double limit = 2305843009213693952.0; // 2^61
    const double us = std::round(ms * 1000.0);
    if (std::isnan(us))
        return 0;
    return static_cast<long long>(std::clamp(us, -limit, limit));
}
} // namespace

namespace RRSeries {

QList<int> rawIntervals(const QList<double> &peaksMs)
{
    QList<int> raw;
    if (peaksMs.size() < 2)
        return raw;
    raw.reserve(peaksMs.size() - 1);
    long long previous = microseconds(peaksMs.first());
    for (qsizetype i = 1; i < peaksMs.size(); ++i) {
        const long long current = microseconds(peaksMs.at(i));
        const long long interval = (current - previous) / 1000; // truncates toward zero
        raw.append(int(std::clamp<long long>(interval, INT_MIN, INT_MAX)));
        previous = current;
    }
    return raw;
}

QList<int> filteredIntervals(const QList<int> &raw)
{
    QList<int> filtered = ECGProcessor::filterRRIntervals(raw);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) <= 0)
            filtered[i] = raw.at(i);
    }
    return filtered;
}

QList<int> acceptedIntervals(const QList<int> &filtered)
{
    QList<int> accepted;
    accepted.reserve(filtered.size());
    for (int v : filtered) {
        if (v > 0)
            accepted.append(v);
    }
    return accepted;
}

QList<int> inDimension(const QList<int> &ms, AmbrelCommon::DimensionRR d)
{
    QList<int> out;
    out.reserve(ms.size());
    for (int v : ms)
        out.append(truncated(AmbrelCommon::fromMs(d, float(v))));
    return out;
}

Histogram buildHistogram(const QList<int> &intervalsMs, int offset, AmbrelCommon::DimensionRR d)
{
    Histogram h;
    const qint64 size = intervalsMs.size();
    const qint64 begin = std::max<qint64>(offset, 0);
    const qint64 end = std::min<qint64>(size, qint64(offset) + kHistogramWindow);
    if (begin >= end)
        return h;
    for (qint64 i = begin; i < end; ++i)
        ++h.bins[truncated(AmbrelCommon::fromMs(d, float(intervalsMs.at(i))))];

    int minCount = INT_MAX, maxCount = 0;
    for (int count : std::as_const(h.bins)) {
        minCount = std::min(minCount, count);
        maxCount = std::max(maxCount, count);
    }
    h.minCount = float(minCount);
    h.maxCount = float(maxCount);

    // Trim the sparse edges: bins of at most q counts, from each end inward up
    // to the first bin above q.
    const int q = int(std::ceil(float(maxCount) / 100.0f));
    while (!h.bins.isEmpty() && h.bins.first() <= q)
        h.bins.erase(h.bins.begin());
    while (!h.bins.isEmpty() && h.bins.last() <= q)
        h.bins.erase(std::prev(h.bins.end()));
    return h;
}

} // namespace RRSeries
