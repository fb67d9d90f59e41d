#pragma once
// Helpers of the statistics, pulse-range and export tests: analysis models
// on records whose sidecars hold given R peaks, and MIT-BIH record 100 with
// its reference beats as the peaks.

#include "analysis/Experiment.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace hrvtest {

// Peak times (ms) whose successive differences are the intervals.
QList<double> peaksOf(const QList<int> &intervalsMs, double firstPeakMs = 1000.0);

// A reloaded analysis model of the record whose sidecar holds the peaks (so
// nothing is detected), of the template, with the current segment at
// `offset`, recalculated in the unit.
std::unique_ptr<Experiment> openWithPeaks(const QString &record, const QList<double> &peaksMs,
                                          AmbrelCommon::ECGProcessingTemplate tmpl = AmbrelCommon::Human,
                                          int offset = 0, AmbrelCommon::DimensionRR unit = AmbrelCommon::MS);

// The reference beats of MIT-BIH record 100 in ms: sample / 360 x 1000.
QList<double> beats100Ms();
QString beats100Csv();

// A copy of record 100 in the folder under the name, whose sidecar holds the
// reference beats as its R peaks and one segment "Segment 1" at `offset`.
// Empty when it cannot be made.
QString record100WithBeats(const QString &folder, const QString &name, int offset = 0);

// tools/ref_hrv.py "stats" on the accepted intervals (see the script).
QJsonObject referenceStatistics(const QString &folder, const QList<int> &validMs, int offset,
                                AmbrelCommon::ECGProcessingTemplate tmpl, bool smoothing,
                                const QList<SpectrumBand> &bands);

} // namespace hrvtest
