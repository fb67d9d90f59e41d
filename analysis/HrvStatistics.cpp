/*
 * Computes heart-rate-variability figures from integer RR windows. timeDomain gathers the mean,
 * spread, successive-difference and pNNx values; histogramIndices derives mode-based indices from
 * a value-to-count map. rrSpectrum sets up a SpectrumAnalyzer from the window's own duration
 * before summing squared amplitudes per band.
 */
#include "analysis/HrvStatistics.h"

#include "foundation/NumericHelpers.h"
#include "signal/spectrum/SpectrumAnalyzer.h"

#include <cmath>
#include <limits>

namespace HrvStatistics {

TimeDomain timeDomain(const QList<int> &window)
{
    TimeDomain t;
    t.n = int(window.size());
    const int n = t.n;
    if (n > 0) {
        double sum = 0.0;
        for (int v : window)
            sum += v;
        t.mean = sum / n;
        double squares = 0.0;
        for (int v : window)
            squares += (v - t.mean) * (v - t.mean);
        // Example: {800, 820, 790} has mean 803.33, squared deviations summing to 466.67, variance
        // 233.33 and SDNN 15.28; the differences 20 and -30 give RMSSD sqrt(1300 / 2) = 25.50.
        t.variance = n > 1 ? squares / (n - 1) : std::numeric_limits<double>::quiet_NaN();
        t.sdnn = std::sqrt(t.variance);
        double differences = 0.0;
        for (int i = 1; i < n; ++i) {
            const double d = double(window.at(i)) - double(window.at(i - 1));
            differences += d * d;
        }
        t.rmssd = n > 1 ? std::sqrt(differences / (n - 1)) : std::numeric_limits<double>::quiet_NaN();
    }
    // An empty window reaches here with mean 0; the replacement keeps the divisions for heart rate
    // and CV finite.
    if (t.mean == 0.0)
        t.mean = 0.0001;
    t.heartRate = 60000.0 / t.mean;
    t.pnn3 = pNNx(window, 3);
    t.pnn5 = pNNx(window, 5);
    t.pnn10 = pNNx(window, 10);
    t.cv = t.sdnn * 100.0 / t.mean;
    return t;
}

int pNNx(const QList<int> &window, int x)
{
    const qsizetype n = window.size();
    if (n == 0)
        return 0;
    qint64 count = 0;
    for (qsizetype i = 1; i < n; ++i) {
        // Subtracting in 64 bits keeps the difference of two extreme ints from overflowing.
        // Example: {800, 805, 812, 811} with x 5 counts only the 7, giving 100 / 4 = 25.
        if (std::llabs(qint64(window.at(i)) - qint64(window.at(i - 1))) > x)
            ++count;
    }
    return int(count * 100 / n);
}

HistogramIndices histogramIndices(const QMap<int, int> &bins)
{
    HistogramIndices h;
    if (bins.size() < 2)
        return h;
    for (auto it = bins.cbegin(); it != bins.cend(); ++it) {
        if (it.value() > h.amplitude) { // strictly larger: the lowest of equal bins stays
            h.amplitude = it.value();
            h.mode = it.key();
        }
    }
    h.min = bins.firstKey();
    h.max = bins.lastKey();
    // Map keys are distinct and sorted, so with two or more bins the range is at least 1. Example:
    // {800: 5, 810: 9, 820: 9} gives Mo 810, AMo 9, VR 20 and tension 9000000 / 32400 = 277.78.
    h.range = h.max - h.min;
    const double amo = h.amplitude, vr = h.range, mo = h.mode;
    h.tension = 1000000.0 * amo / (2.0 * vr * mo);
    h.tensionRodent = amo / (2.0 * vr * mo) * 6.4102564 * 1000.0;
    h.balance = amo / vr;
    h.rhythm = 1.0 / (vr * mo);
    h.adaptation = amo / mo;
    return h;
}

RRSpectrum rrSpectrum(SpectrumAnalyzer &analyzer, QList<int> window, bool smoothing, const QList<SpectrumBand> &bands)
{
    RRSpectrum s;
    if (window.isEmpty())
        return s;
    if (smoothing)
        window = smoothenVector(window, 5);
    double sum = 0.0;
    for (int v : std::as_const(window))
        sum += v;
    const double seconds = sum / 1000.0;
    QList<float> squares;
    squares.reserve(window.size());
    for (int v : std::as_const(window))
        squares.append(float(double(v) * double(v))); // ms^2
    // The rate and window length are set before the step is read. Example: 258 intervals summing
    // to 206400 ms give 206.4 s and 1.25 values per second.
    analyzer.setDataFrequency(float(double(window.size()) / seconds));
    analyzer.setWindowSize(float(seconds));
    s.step = analyzer.getFrequencyStep();
    if (window.size() <= 2)
        return s;
    s.amplitudes = analyzer.calculateSpectrum(squares);
    s.frequencies = analyzer.getFrequencies();
    s.computed = true;
    for (const SpectrumBand &band : bands)
        s.sums.insert(band.name, 0.0);
    for (qsizetype i = 0; i < s.amplitudes.size(); ++i) {
        // The bin frequency is taken as index times step rather than read from the frequency list.
        const float f = float(i) * s.step;
        const double a = double(s.amplitudes.at(i)) * double(s.amplitudes.at(i));
        for (const SpectrumBand &band : bands) {
            if (band.contains(f))
                s.sums[band.name] += a;
        }
    }
    return s;
}

} // namespace HrvStatistics
