#pragma once

#include "app/AmbrelCommon.h"

#include <QList>
#include <QMap>

// The RR series of a record, computed from its R-peak times. Intervals are
// whole milliseconds; a rejected interval stays in the filtered series at its
// place, marked by a sign that is not positive.
namespace RRSeries {

// Histogram of a window of accepted intervals in one RR unit: one bin per
// distinct value (the key) with its number of occurrences, and the smallest
// and largest count before trimming.
struct Histogram
{
    QMap<int, int> bins;
    float minCount = 0.0f;
    float maxCount = 0.0f;
};

// Number of accepted intervals a histogram window holds.
constexpr int kHistogramWindow = 300;

// The differences of successive peak times, truncated toward zero to whole
// milliseconds. The difference is taken in whole microseconds, so a stored
// time (three decimals) gives the same interval however the double rounds.
// Differences past the int range end at its limits.
QList<int> rawIntervals(const QList<double> &peaksMs);

// The raw intervals with each one outside 0.6 .. 1.4 times their median
// negated. An interval of 0 or below is never accepted: it stays as it is
// (not positive, so rejected) instead of being negated into a positive one.
QList<int> filteredIntervals(const QList<int> &raw);

// The accepted (positive) values of a filtered series, in order.
QList<int> acceptedIntervals(const QList<int> &filtered);

// Each value converted from milliseconds to the unit and truncated toward zero.
QList<int> inDimension(const QList<int> &ms, AmbrelCommon::DimensionRR d);

// The histogram of the up to kHistogramWindow converted intervals starting at
// offset (a negative offset shortens the window by its amount). Values from
// the lowest to the highest bin whose count exceeds ceil(maxCount / 100) are
// kept, with the bins between them. An empty window gives an empty histogram
// with both counts 0.
Histogram buildHistogram(const QList<int> &intervalsMs, int offset, AmbrelCommon::DimensionRR d);

} // namespace RRSeries
