#pragma once

#include <QList>

// Threshold R-peak detector. The ECG, taken relative to its first sample, is
// high-passed at 0.5 Hz and multiplied by the gain; a local maximum above the
// threshold is a candidate, the highest candidate within a hold window wins,
// and a window of accepted distances between consecutive candidates keeps the
// beats.
//
// The threshold lies halfway between the baseline (the median of the filtered
// signal) and the typical R height (the median of the maxima of consecutive
// 2 s windows, each of which holds at least one beat at 30 beats per minute or
// more), so P and T waves of a normal ECG stay below it. A stretch without
// beats longer than 2 s lies outside the detector's range: where such
// stretches make up most of the record, noise crests may pass the threshold.
class RPeakDetector
{
public:
    // Accepted candidate spacing, as heart rates: 30 to 240 beats per minute
    // (0.25 to 2 s) at any sampling rate.
    static constexpr double minSpacingSeconds = 0.25;
    static constexpr double maxSpacingSeconds = 2.0;
    // Position of the threshold between the baseline (0) and the typical R height (1).
    static constexpr float thresholdFraction = 0.5f;
    // Shortest hold after a candidate: longer than a wide QRS complex, shorter
    // than the shortest accepted spacing.
    static constexpr double holdSeconds = 0.2;

    RPeakDetector() = default;

    // Sample indexes of the R peaks in ascending order. `gain` multiplies every
    // filtered sample before the search and the threshold statistics (-1
    // searches the inverted signal). The hold after a candidate is the larger
    // of `refractory` samples and holdSeconds.
    QList<int> detect(QList<float> samples, int refractory, float fs, float gain);

    // Candidates (ascending) that lie within the accepted spacing after their
    // predecessor; the first candidate is never accepted.
    static QList<int> acceptBySpacing(const QList<int> &candidates, float fs);
};
