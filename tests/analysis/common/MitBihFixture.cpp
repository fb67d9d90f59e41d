/*
 * Copies MIT-BIH record 100 from the shared test data into a folder and stores its reference beats
 * as the copy's R peaks through Experiment::setRPeaks. Each step that does not work fails the
 * running QTest check and returns empty text, so callers only need to test the path for emptiness.
 */
#include "MitBihFixture.h"

#include "AnalysisTestUtil.h"
#include "KrTest.h"

#include "analysis/Experiment.h"

#include <QDir>

namespace analysistest {

QList<double> mitBih100BeatsMs()
{
    return readBeatTimesMs(krtest::sharedDataPath(QStringLiteral("mitdb-100/100-beats.csv")));
}

QString mitBih100Record(const QString &folder)
{
    const QString source = krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf"));
    const QString record = copyFile(source, QDir(folder).filePath(QStringLiteral("100.edf")));
    if (record.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("cannot copy %1").arg(source)), __FILE__, __LINE__);
        return QString();
    }
    const QList<double> beats = mitBih100BeatsMs();
    // A missing or cut-short beats file would give fewer than the 2272 reference beats, so the
    // count is checked before anything is stored.
    if (beats.size() != 2272) {
        QTest::qFail("the reference beats of record 100 are missing", __FILE__, __LINE__);
        return QString();
    }
    Experiment experiment(record);
    experiment.setRPeaks(beats);
    // Reading the peaks back confirms that setRPeaks kept every beat and dropped none.
    if (experiment.rPeaks().size() != beats.size()) {
        QTest::qFail("the reference beats were not stored", __FILE__, __LINE__);
        return QString();
    }
    return record;
}

} // namespace analysistest
