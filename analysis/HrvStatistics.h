#pragma once

#include "app/SpectrumBand.h"

#include <QList>
#include <QMap>
#include <QString>

class SpectrumAnalyzer;

// The heart-rate-variability formulas of the record analysis, on windows of
// accepted RR intervals in whole milliseconds.
namespace HrvStatistics {

// Accepted intervals from a segment's first interval that the time-domain
// statistics and the histogram indices use, and that the spectrum uses.
constexpr int kTimeDomainWindow = 300;
constexpr int kSpectrumWindow = 258;

struct TimeDomain
{
    int n = 0;
    double mean = 0.0;      // ms; 0.0001 in place of 0
    double variance = 0.0;  // denominator n - 1: not a number for one interval
    double sdnn = 0.0;      // ms
    double rmssd = 0.0;     // ms, over the n - 1 successive differences
    double heartRate = 0.0; // beats per minute, 60000 / mean
    int pnn3 = 0;
    int pnn5 = 0;
    int pnn10 = 0;
    double cv = 0.0; // SDNN in percent of the mean
};
TimeDomain timeDomain(const QList<int> &window);

// Successive differences larger than x ms (strictly), times 100, divided by
// the number of intervals with integer division (a whole percent); 0 for an
// empty window.
int pNNx(const QList<int> &window, int x);

// The indices of a trimmed RR histogram in ms (value -> count). All 0 when
// it has fewer than 2 bins.
struct HistogramIndices
{
    int mode = 0;      // Mo: the lowest value with the largest count
    int amplitude = 0; // AMo: that count (a number of intervals)
    int min = 0;
    int max = 0;
    int range = 0;              // VR = max - min
    double tension = 0.0;       // 1000000 AMo / (2 VR Mo)
    double tensionRodent = 0.0; // AMo / (2 VR Mo) x 50 / 7.8 x 1000
    double balance = 0.0;       // VBI = AMo / VR
    double rhythm = 0.0;        // VRI = 1 / (VR Mo)
    double adaptation = 0.0;    // ARPI = AMo / Mo
};
HistogramIndices histogramIndices(const QMap<int, int> &bins);

// The RR spectrum of a window of intervals: the (optionally smoothed)
// intervals squared, with the beat index as time: the window's duration T is
// its sum of intervals, its rate the number of values over T. Band sums add
// the squared amplitudes of the bins whose frequency lies in the band, both
// ends included.
struct RRSpectrum
{
    bool computed = false; // more than 2 intervals: amplitudes, frequencies and sums are set
    float step = 0.0f;     // Hz between bins
    QList<float> amplitudes;
    QList<float> frequencies;
    QMap<QString, double> sums; // band name -> sum of squared amplitudes
    // The power of a band: its sum times the step (0 for a band without a sum).
    double power(const QString &band) const { return sums.value(band) * double(step); }
};
RRSpectrum rrSpectrum(SpectrumAnalyzer &analyzer, QList<int> window, bool smoothing, const QList<SpectrumBand> &bands);

} // namespace HrvStatistics
