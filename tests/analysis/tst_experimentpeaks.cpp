// R peaks of opened records: detection on synthetic fixtures with known beats
// and on MIT-BIH record 100, scored against the reference beats as the data
// README describes (150 ms window); the sidecar keeps them; channel and
// detector switches detect again; the dump tool prints what the model holds.

#include "AnalysisTestUtil.h"
#include "KrTest.h"

#include "analysis/Experiment.h"
#include "app/SidecarText.h"
#include "records/edf/EDFWriter.h"
#include "records/providers/EDFDataProvider.h"
#include "signal/ecg/ECGProcessor.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using analysistest::Score;

namespace {

QString record100()
{
    return krtest::sharedDataPath("mitdb-100/100.edf");
}

QString beats100()
{
    return krtest::sharedDataPath("mitdb-100/100-beats.csv");
}

// The peaks of the record's sidecar, read by a second model that only reads.
QList<double> sidecarPeaks(const QString &record)
{
    Experiment reader(record, Experiment::Access::ReadOnly);
    reader.reload();
    return reader.rPeaks();
}

// Peaks of the processor on one channel of the record, as times in ms with
// the sidecar's precision.
QList<double> processorPeaks(const QString &record, unsigned channel, bool wavelet)
{
    EDFDataProvider provider(record);
    QList<float> samples = provider.getSingleChannelDataSamples(channel, 0, -1);
    const float rate = provider.getSamplingRate();
    ECGProcessor processor;
    processor.process(wavelet, samples, rate, 1.0f, 1.0f);
    QList<double> times;
    for (int p : processor.rPeakPositions())
        times.append(p * 1000.0 / rate);
    return SidecarText::readRRData(SidecarText::rrDataText(times)).times;
}

void checkScore(const Score &s, const char *what)
{
    qInfo("%s: %s", what, qPrintable(s.text()));
    QVERIFY2(s.sensitivity() >= 99.0, qPrintable(s.text()));
    QVERIFY2(s.predictivity() >= 99.0, qPrintable(s.text()));
    QVERIFY2(s.meanErrorMs <= 10.0, qPrintable(s.text()));
}

} // namespace

class TestExperimentPeaks : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString fixtures;

    QString freshCopy(const QString &from, const QString &name)
    {
        const QString path = analysistest::copyFile(from, dir.filePath(name));
        if (path.isEmpty())
            qFatal("cannot copy %s", qPrintable(from));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QFile::exists(record100()));
        fixtures = dir.filePath("fixtures");
        if (krtest::havePython())
            QCOMPARE(analysistest::makeEcgFixtures(fixtures).size(), 4);
    }

    // The fixtures are real EDF+/BDF+ files: mne reads the same lead and
    // rate that the program's reader gives (the reader inverts the sign).
    void fixturesReadByMne_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("EDF 250 Hz") << "ecg250.edf";
        QTest::newRow("EDF 256 Hz") << "ecg256.edf";
        QTest::newRow("BDF 250 Hz") << "ecg250.bdf";
        QTest::newRow("BDF 256 Hz") << "ecg256.bdf";
    }
    void fixturesReadByMne()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        QFETCH(QString, name);
        const QString path = fixtures + "/" + name;
        const QJsonObject mne =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"edf", path})).object();
        EDFDataProvider provider(path);
        QVERIFY(provider.isValid());
        QCOMPARE(mne["sfreq"].toDouble(), double(provider.getSamplingRate()));
        QCOMPARE(mne["n_times"].toInt(), provider.getDurationSamples());
        QCOMPARE(mne["n_times"].toInt(), 300 * int(provider.getSamplingRate()));
        const QJsonArray data = mne["data"].toArray().at(0).toArray();
        const QList<float> samples = provider.getSingleChannelDataSamples(0, 0, -1);
        const double step = name.endsWith(".bdf") ? 0.01 : 0.25;
        for (qsizetype k = 0; k < samples.size(); k += 13)
            QVERIFY2(std::fabs(data.at(k).toDouble() + samples.at(k)) <= step,
                     qPrintable(QString("%1: %2 against %3").arg(k).arg(data.at(k).toDouble()).arg(samples.at(k))));
    }

    // Opening a record without peaks detects them once and writes them to
    // the sidecar; the sidecar's peaks score within the bounds.
    void detection_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("beats");
        QTest::newRow("fixture EDF 250 Hz") << "ecg250.edf" << QString();
        QTest::newRow("fixture EDF 256 Hz") << "ecg256.edf" << QString();
        QTest::newRow("fixture BDF 250 Hz") << "ecg250.bdf" << QString();
        QTest::newRow("fixture BDF 256 Hz") << "ecg256.bdf" << QString();
        QTest::newRow("MIT-BIH 100") << record100() << beats100();
    }
    void detection()
    {
        QFETCH(QString, record);
        QFETCH(QString, beats);
        if (beats.isEmpty()) {
            if (!krtest::havePython())
                QSKIP("python3 is missing");
            beats = fixtures + "/" + record + ".beats.csv";
            record = fixtures + "/" + record;
        }
        const QString path = freshCopy(record, "detect." + QFileInfo(record).suffix());
        {
            Experiment e(path);
            QSignalSpy rrData(&e, &Experiment::changedRRData);
            QVERIFY(e.reload());
            QCOMPARE(rrData.size(), 1); // detected once, while the reload reaction ran
            QVERIFY(!e.rPeaks().isEmpty());
        }
        const QList<double> peaks = sidecarPeaks(path);
        checkScore(analysistest::scoreBeats(analysistest::readBeatTimesMs(beats), peaks),
                   qPrintable(QTest::currentDataTag()));
    }

    // Record 100 copied through EDFWriter, stored as the program stores its
    // own recordings: the lead reaches the detector the other way up.
    void edfWriterCopyOfRecord100()
    {
        const QString copy = dir.filePath("written100.edf");
        {
            EDFDataProvider source(record100());
            QVERIFY(source.isValid());
            const int rate = int(source.getSamplingRate());
            EDFWriter writer(copy, source.getChannelNames(), rate);
            QVERIFY(writer.isFileOpen());
            const int total = source.getDurationSamples();
            for (int first = 0; first < total; first += rate) {
                // what a device delivers: the lead as recorded (the reader gives it inverted)
                QList<QList<float>> block = source.getDataSamples(unsigned(first), first + rate);
                for (QList<float> &channel : block) {
                    for (float &v : channel)
                        v = -v;
                }
                writer.writeData(block);
            }
            QVERIFY(writer.close());
        }
        {
            Experiment e(copy);
            QVERIFY(e.reload());
        }
        const Score s = analysistest::scoreBeats(analysistest::readBeatTimesMs(beats100()), sidecarPeaks(copy));
        qInfo("EDFWriter copy of record 100: %s", qPrintable(s.text()));
        QVERIFY2(s.sensitivity() >= 99.0, qPrintable(s.text()));
        QVERIFY2(s.predictivity() >= 99.0, qPrintable(s.text()));
    }

    // A reopen reads the sidecar and detects nothing: a time the user (here
    // the test) edited in the file stays.
    void reopenKeepsEditedTime()
    {
        const QString path = freshCopy(record100(), "edit.edf");
        {
            Experiment e(path);
            QVERIFY(e.reload());
        }
        QList<double> peaks = sidecarPeaks(path);
        QVERIFY(peaks.size() > 2000);
        const double moved = peaks.at(1000) + 37.125;
        QByteArray file = analysistest::readAll(path + ".settings");
        const QByteArray line = SidecarText::rrDataText({peaks.at(1000)}).toLatin1();
        QVERIFY(file.contains("\n" + line));
        file.replace("\n" + line, "\n" + SidecarText::rrDataText({moved}).toLatin1());
        QVERIFY(analysistest::writeAll(path + ".settings", file));

        Experiment e(path);
        QSignalSpy rrData(&e, &Experiment::changedRRData);
        QVERIFY(e.reload());
        QCOMPARE(rrData.size(), 1); // the file's text, read during the load; no detection after it
        QCOMPARE(e.rPeaks().at(1000), moved);
        QCOMPARE(e.rPeaks().size(), peaks.size());
    }

    // Open, reload, recalculate and release with no edit: the sidecar's bytes stay.
    void openReleaseKeepsSidecar()
    {
        const QString path = freshCopy(record100(), "sha.edf");
        {
            Experiment e(path);
            QVERIFY(e.reload());
        }
        const QByteArray before = analysistest::sha256(path + ".settings");
        QVERIFY(!before.isEmpty());
        for (int i = 0; i < 2; ++i) {
            Experiment e(path);
            QVERIFY(e.reload());
            e.recalculate(AmbrelCommon::BPM);
            e.setSpectrumOffset(0);
        }
        QCOMPARE(analysistest::sha256(path + ".settings"), before);
    }

    // ChannelIndex 1 -> 2 after the reload: channelChanged(1), then the
    // peaks of V5 stand in the model and in the sidecar.
    void channelSwitchDetectsOnSecondLead()
    {
        const QString path = freshCopy(record100(), "channel.edf");
        Experiment e(path);
        QVERIFY(e.reload());
        const QList<double> mlii = e.rPeaks();
        QSignalSpy channel(&e, &Experiment::channelChanged);
        QSignalSpy rrData(&e, &Experiment::changedRRData);
        e.setChannelIndex(2);
        QCOMPARE(channel.size(), 1);
        QCOMPARE(channel.at(0).at(0).toInt(), 1);
        const QList<double> v5 = processorPeaks(path, 1, true);
        QVERIFY(!v5.isEmpty());
        QCOMPARE(e.rPeaks(), v5);
        QVERIFY(e.rPeaks() != mlii);
        QCOMPARE(sidecarPeaks(path), v5);
        QVERIFY(rrData.size() >= 1);
        const Score s = analysistest::scoreBeats(analysistest::readBeatTimesMs(beats100()), v5);
        qInfo("record 100, V5: %s", qPrintable(s.text()));
    }

    // Switching the detector detects again with the threshold detector.
    void detectorSwitchDetectsAgain()
    {
        const QString path = freshCopy(record100(), "detector.edf");
        Experiment e(path);
        QVERIFY(e.reload());
        e.setRRDetector(Experiment::PeakDetector);
        QCOMPARE(e.rPeaks(), processorPeaks(path, 0, false));
        QCOMPARE(sidecarPeaks(path), e.rPeaks());
        e.setRRDetector(Experiment::ECG);
        QCOMPARE(e.rPeaks(), processorPeaks(path, 0, true));
    }

    // The dump tool prints the model's peaks and series.
    void dumpTool()
    {
#ifndef KR_ANALYSIS_DUMP
        QSKIP("the dump tool is not built");
#else
        const QString path = freshCopy(record100(), "dump.edf");
        QProcess tool;
        tool.start(QStringLiteral(KR_ANALYSIS_DUMP), {path, "--unit", "ms"});
        QVERIFY(tool.waitForFinished(300000));
        QCOMPARE(tool.exitCode(), 0);
        const QJsonObject out = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
        QCOMPARE(out["unit"].toString(), QStringLiteral("MS"));
        QCOMPARE(out["rate"].toDouble(), 360.0);

        Experiment e(path, Experiment::Access::ReadOnly); // reads what the tool stored
        QVERIFY(e.reload());
        e.recalculate(AmbrelCommon::MS);
        const QJsonArray peaks = out["peaks"].toArray();
        QCOMPARE(peaks.size(), e.rPeaks().size());
        for (qsizetype i = 0; i < peaks.size(); ++i)
            QCOMPARE(peaks.at(i).toDouble(), e.rPeaks().at(i));
        auto same = [](const QJsonValue &json, const auto &list) {
            const QJsonArray a = json.toArray();
            if (a.size() != list.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (a.at(i).toDouble() != double(list.at(i)))
                    return false;
            }
            return true;
        };
        QVERIFY(same(out["rawRR"], e.rawRR()));
        QVERIFY(same(out["filteredRR"], e.filteredRR()));
        QVERIFY(same(out["validRR"], e.validRR()));
        QVERIFY(same(out["validRRInDimension"], e.validRRInDimension()));
        QVERIFY(same(out["rhythmogram"], e.rhythmogram()));
        QCOMPARE(out["histogram"].toArray().size(), e.histogram().size());
        QCOMPARE(out["histogramMaxCount"].toDouble(), double(e.histogramMaxCount()));

        QProcess missing;
        missing.start(QStringLiteral(KR_ANALYSIS_DUMP), {dir.filePath("missing.edf")});
        QVERIFY(missing.waitForFinished(60000));
        QCOMPARE(missing.exitCode(), 2);
#endif
    }
};

KR_TEST_MAIN(TestExperimentPeaks)
#include "tst_experimentpeaks.moc"
