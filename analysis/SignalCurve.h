#pragma once

#include <QPolygonF>

// The polyline of a run of samples: sample i at x = i * pxPerSample,
// y = value * yScale + base. Where several samples share a pixel column only
// the first, the lowest, the highest and the last of the column are kept (in
// their order), which covers the same pixels as the full line at a fraction
// of its points.
namespace SignalCurve {

QPolygonF build(const float *values, qsizetype count, double pxPerSample, double yScale, double base);
// Every sample a point: the reference the reduced line is checked against.
QPolygonF buildFull(const float *values, qsizetype count, double pxPerSample, double yScale, double base);

} // namespace SignalCurve
