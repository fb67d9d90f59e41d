#include "signal/ecg/RPeakDetector.h"

#include "foundation/NumericHelpers.h"
#include "signal/filters/DataFilterTool.h"

#include <algorithm>
#include <cmath>

namespace {

// Halfway (thresholdFraction) between the median of x and the median of the
// maxima of its consecutive windows of maxSpacingSeconds; a shorter tail joins
// the last window.
float rWaveThreshold(const QList<float> &x, float fs)
{
    const float baseline = median(x);
    const qsizetype n = x.size();
    const qsizetype width = std::max<qsizetype>(1, qsizetype(std::lround(RPeakDetector::maxSpacingSeconds * fs)));
    const qsizetype windows = std::max<qsizetype>(1, n / width);
    QList<float> maxima;
    maxima.reserve(windows);
    for (qsizetype k = 0; k < windows; ++k) {
        const auto from = x.cbegin() + k * width;
        const auto to = k + 1 == windows ? x.cend() : from + width;
        maxima.append(*std::max_element(from, to));
    }
    const float top = median(maxima);
    return baseline + RPeakDetector::thresholdFraction * (top - baseline);
}

} // namespace

QList<int> RPeakDetector::detect(QList<float> samples, int refractory, float fs, float gain)
{
    if (!(fs > 0.0f))
        return {};
    // The high-pass starts at rest; taking the first sample as its zero spares
    // the search the filter's start-up swing from a baseline offset.
    if (!samples.isEmpty()) {
        const float first = samples.first();
        for (float &v : samples)
            v -= first;
    }
    QList<float> x = DataFilterTool::process(samples, fs, 0.0f, 0.5f, 0.0f);
    const int n = int(x.size());
    QList<int> candidates;
    if (n >= 2) {
        for (float &v : x)
            v *= gain;
        const float threshold = rWaveThreshold(x, fs);
        const int hold = std::max(refractory, int(std::lround(holdSeconds * double(fs))));
        int kept = -1; // the highest candidate of the open hold window
        bool rising = x[1] > x[0];
        for (int i = 1; i < n; ++i) {
            const float prev = x[i - 1];
            const bool r = x[i] >= prev; // a flat top keeps rising
            if (rising && !r && prev > threshold) {
                const int peak = i - 1; // the last sample before the fall
                if (kept >= 0 && peak - kept > hold) {
                    candidates.append(kept);
                    kept = -1;
                }
                // the hold runs on from the highest candidate
                if (kept < 0 || prev > x[kept])
                    kept = peak;
            }
            rising = r;
        }
        if (kept >= 0)
            candidates.append(kept);
    }
    return acceptBySpacing(candidates, fs);
}

QList<int> RPeakDetector::acceptBySpacing(const QList<int> &candidates, float fs)
{
    QList<int> peaks;
    const double lo = minSpacingSeconds * double(fs);
    const double hi = maxSpacingSeconds * double(fs);
    for (int j = 1; j < candidates.size(); ++j) {
        const double d = double(candidates[j] - candidates[j - 1]);
        if (d >= lo && d <= hi && (peaks.isEmpty() || peaks.last() < candidates[j]))
            peaks.append(candidates[j]);
    }
    return peaks;
}
