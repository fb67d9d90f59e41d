#include "signal/ecg/RPeakDetector.h"

#include "foundation/NumericHelpers.h"
#include "signal/filters/DataFilterTool.h"

QList<int> RPeakDetector::detect(QList<float> samples, int refractory, float fs, float gain)
{
    const QList<float> filtered = DataFilterTool::process(samples, fs, 0.0f, 0.5f, 0.0f);
    const float threshold = median(filtered);
    const int n = int(filtered.size());
    QList<int> candidates;
    if (n >= 2) {
        float cur = filtered[0] * gain;
        bool rising = filtered[1] * gain > filtered[0] * gain;
        int hold = 0;
        for (int i = 1; i < n; ++i) {
            const float prev = cur;
            cur = filtered[i] * gain;
            if (hold > 0) {
                --hold;
            } else if (cur > threshold) {
                const bool r = cur >= prev;
                if (rising && !r) {
                    candidates.append(i);
                    hold = refractory;
                }
                rising = r;
            }
        }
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
