/*
 * Turns sample values into polylines for the screen, with one point per sample or, when more than
 * two samples share a pixel column, a reduced line built in one pass over the samples.
 */
#include "analysis/SignalCurve.h"

#include <cmath>

namespace SignalCurve {

QPolygonF buildFull(const float *values, qsizetype count, double pxPerSample, double yScale, double base)
{
    QPolygonF points;
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        points.append(QPointF(pxPerSample * double(i), double(values[i]) * yScale + base));
    return points;
}

QPolygonF build(const float *values, qsizetype count, double pxPerSample, double yScale, double base)
{
    // Up to two samples per column every sample is a point anyway.
    if (!(pxPerSample < 0.5))
        return buildFull(values, count, pxPerSample, yScale, base);

    QPolygonF points;
    // Reserves at most four points per column, over count * pxPerSample columns plus two for
    // partial columns at the ends.
    points.reserve(qsizetype(4 * (double(count) * pxPerSample + 2.0)));
    const auto add = [&](qsizetype i) {
        points.append(QPointF(pxPerSample * double(i), double(values[i]) * yScale + base));
    };
    qsizetype i = 0;
    while (i < count) {
        const double column = std::floor(pxPerSample * double(i));
        const qsizetype first = i;
        qsizetype low = i;
        qsizetype high = i;
        qsizetype last = i;
        // Ties keep the earliest sample, since only a strictly lower or higher value moves low or
        // high.
        for (++i; i < count && std::floor(pxPerSample * double(i)) == column; ++i) {
            if (values[i] < values[low])
                low = i;
            if (values[i] > values[high])
                high = i;
            last = i;
        }
        // Adds the first sample, then low and high in sample order, then the last, each at most
        // once. Values 1, 3, 5, 2 in one column give samples 0, 2 and 3.
        add(first);
        const qsizetype a = low < high ? low : high;
        const qsizetype b = low < high ? high : low;
        if (a != first)
            add(a);
        if (b != a && b != first)
            add(b);
        if (last != b && last != first)
            add(last);
    }
    return points;
}

} // namespace SignalCurve
