#pragma once
// The MIT-BIH Arrhythmia Database record 100 (../shared/data/mitdb-100) as an
// opened record of the program: a writable copy of 100.edf whose sidecar holds
// the database's reference beats (100-beats.csv) as its R peaks, stored
// through Experiment::setRPeaks. Opening the copy reads those peaks, so no
// detection runs and pictures show the reference beats.
//
//   const QString record = analysistest::mitBih100Record(dir.path());
//   Experiment experiment(record);
//   experiment.reload();                       // 2272 peaks, no detection
//
// 2 channels ("MLII", "V5"), 360 Hz, 1805 s (649 800 samples per channel).

#include <QList>
#include <QString>

namespace analysistest {

// Copies the record into the folder ("100.edf") and stores the reference beats
// in its sidecar ("100.edf.settings"); returns the copy's path, or an empty
// text (with a failed check) when the shared data are missing or cannot be copied.
QString mitBih100Record(const QString &folder);

// The reference beat times in ms from the record start.
QList<double> mitBih100BeatsMs();

} // namespace analysistest
