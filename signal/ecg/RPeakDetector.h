#pragma once

#include <QList>

// Threshold R-peak detector: a 0.5 Hz high-pass, the median of the filtered
// samples as threshold, the first falling sample after a rise above it as a
// candidate, a hold of `refractory` samples after each candidate, and a window
// of accepted distances between consecutive candidates.
class RPeakDetector
{
public:
    // Accepted candidate spacing, as heart rates: 30 to 240 beats per minute
    // (0.25 to 2 s) at any sampling rate.
    static constexpr double minSpacingSeconds = 0.25;
    static constexpr double maxSpacingSeconds = 2.0;

    RPeakDetector() = default;

    // Sample indexes of the R peaks in ascending order. `gain` multiplies every
    // filtered sample before the search (the threshold is taken without it).
    QList<int> detect(QList<float> samples, int refractory, float fs, float gain);

    // Candidates (ascending) that lie within the accepted spacing after their
    // predecessor; the first candidate is never accepted.
    static QList<int> acceptBySpacing(const QList<int> &candidates, float fs);
};
