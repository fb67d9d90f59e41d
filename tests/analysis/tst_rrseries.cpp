// The RR series of a record: raw, filtered and accepted intervals, their unit
// conversions, the histogram with its trim rule and the rhythmogram, against
// a numpy reference (tools/ref_rr.py) and the worked examples.

#include "AnalysisTestUtil.h"
#include "KrTest.h"

#include "analysis/Experiment.h"
#include "analysis/RRSeries.h"
#include "app/SidecarText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <climits>

using analysistest::writeAll;
using Bins = QMap<int, int>;

namespace {

// Checks the RR interval pipeline of Experiment and RRSeries against a Python reference and
// hand-worked cases: peak times become raw intervals, a filter marks rejected ones, the accepted
// ones are converted to the chosen unit, and a trimmed histogram and a rhythmogram are built from
// them. The helpers in the anonymous namespace turn the JSON printed by tools/ref_rr.py into the
// Qt containers the model returns, so each QCOMPARE sets a model getter beside the reference field
// of the same meaning. Each data-driven slot pairs a _data method that adds columns and rows with
// a test that fetches them by the same names and types. initTestCase must run first, because
// workedExamples and emptiedSeriesClearsEverything open the synthetic record it writes.
QList<int> ints(const QJsonValue &value)
{
    QList<int> out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toInt());
    return out;
}

// Each JSON number is narrowed to float so the list has the element type that rhythmogram()
// returns.
QList<float> floats(const QJsonValue &value)
{
    QList<float> out;
    for (const QJsonValue &v : value.toArray())
        out.append(float(v.toDouble()));
    return out;
}

// Expects an array of [value, count] pairs; a value given twice keeps the later count, since
// QMap::insert replaces.
QMap<int, int> bins(const QJsonValue &value)
{
    QMap<int, int> out;
    for (const QJsonValue &pair : value.toArray())
        out.insert(pair.toArray().at(0).toInt(), pair.toArray().at(1).toInt());
    return out;
}

// Any unit other than MS maps to "BPM".
QString unitName(AmbrelCommon::DimensionRR d)
{
    return d == AmbrelCommon::MS ? QStringLiteral("MS") : QStringLiteral("BPM");
}

// Runs the script with the command, the input file, the unit name and the offset as arguments and
// parses what it prints; output that is not a JSON object yields an empty object, whose fields
// then read as undefined.
QJsonObject reference(const QString &command, const QString &file, AmbrelCommon::DimensionRR d, int offset)
{
    return QJsonDocument::fromJson(
               krtest::runPython("tools/ref_rr.py", {command, file, unitName(d), QString::number(offset)}))
        .object();
}

} // namespace

// Each slot builds its own Experiment; only the temporary directory and the synthetic record path
// are shared between slots.
class TestRRSeries : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString record; // 5 minutes: long enough for every worked example

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The record is written once here and reused by later slots; a failed write stops the
        // whole test case.
        record = dir.filePath("record.edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 300));
    }

    // The reference beats of MIT-BIH record 100 given as the sidecar's
    // peaks: every series of the model equals numpy's.
    void referenceBeats_data()
    {
        QTest::addColumn<AmbrelCommon::DimensionRR>("unit");
        QTest::addColumn<int>("segmentOffset");
        QTest::newRow("BPM, offset 0") << AmbrelCommon::BPM << 0;
        QTest::newRow("MS, offset 0") << AmbrelCommon::MS << 0;
        QTest::newRow("BPM, offset 1000") << AmbrelCommon::BPM << 1000;
        QTest::newRow("MS, offset 2100") << AmbrelCommon::MS << 2100;
        // An offset far beyond the 2272 beats checks that the model and the script agree on a
        // window that starts past the last interval.
        QTest::newRow("MS, offset past the end") << AmbrelCommon::MS << 1000000;
    }
    void referenceBeats()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        QFETCH(AmbrelCommon::DimensionRR, unit);
        QFETCH(int, segmentOffset);
        const QString path = analysistest::copyFile(krtest::sharedDataPath("mitdb-100/100.edf"),
                                                    dir.filePath("100.edf"));
        QVERIFY(!path.isEmpty());
        const QList<double> beats = analysistest::readBeatTimesMs(krtest::sharedDataPath("mitdb-100/100-beats.csv"));
        // Every reference value depends on this file, so a changed or truncated beats file is
        // caught here first.
        QCOMPARE(beats.size(), 2272);
        const QString peaksFile = dir.filePath("beats.txt");
        // The script reads the same text the model receives, so both sides see identical peak
        // times after text formatting.
        QVERIFY(writeAll(peaksFile, SidecarText::rrDataText(beats).toLatin1()));

        Experiment e(path);
        e.setRRData(SidecarText::rrDataText(beats)); // the beats stand in the sidecar: nothing is detected
        QVERIFY(e.reload());
        // The offset goes into the first segment after reload and before recalculate, so the
        // recalculation uses it.
        e.segments().first().offset = segmentOffset;
        e.recalculate(unit);
        const QJsonObject ref = reference("series", peaksFile, unit, segmentOffset);

        QCOMPARE(e.rPeaks().size(), beats.size());
        QCOMPARE(e.rawRR(), ints(ref["raw"]));
        QCOMPARE(e.filteredRR(), ints(ref["filtered"]));
        QCOMPARE(e.validRR(), ints(ref["valid"]));
        QCOMPARE(e.filteredRRInDimension(), ints(ref["filtered_dim"]));
        QCOMPARE(e.validRRInDimension(), ints(ref["valid_dim"]));
        QCOMPARE(e.minRR(), float(ref["min"].toDouble()));
        QCOMPARE(e.maxRR(), float(ref["max"].toDouble()));
        QCOMPARE(e.minRRInDimension(), float(ref["min_dim"].toDouble()));
        QCOMPARE(e.maxRRInDimension(), float(ref["max_dim"].toDouble()));
        QCOMPARE(e.spectrumOffset(), ref["offset"].toInt());
        QCOMPARE(e.histogram(), bins(ref["histogram"]));
        QCOMPARE(e.histogramMinCount(), float(ref["min_count"].toDouble()));
        QCOMPARE(e.histogramMaxCount(), float(ref["max_count"].toDouble()));
        QCOMPARE(e.rhythmogram(), floats(ref["rhythmogram"]));
        // The record has rejected intervals, so the check covers both signs.
        QVERIFY(e.validRR().size() < e.filteredRR().size());
    }

    // The worked examples, through the model (peaks set as an edit).
    void workedExamples_data()
    {
        QTest::addColumn<QList<double>>("peaks");
        QTest::addColumn<QList<int>>("raw");
        QTest::addColumn<QList<int>>("filtered");
        QTest::addColumn<QList<int>>("validBpm");
        // Peaks 0, 800, 1600, 2500, 2600 give 800, 800, 900, 100; the filter negates the rejected
        // 100 to -100, and the accepted three convert to 60000/800 = 75 and 60000/900 = 66.67,
        // truncated to 66.
        QTest::newRow("one rejected") << QList<double>{0, 800, 1600, 2500, 2600} << QList<int>{800, 800, 900, 100}
                                      << QList<int>{800, 800, 900, -100} << QList<int>{75, 75, 66};
        // 1801.2 - 1000.7 = 800.5 ms, truncated to 800.
        QTest::newRow("truncated to whole ms")
            << QList<double>{1000.7, 1801.2} << QList<int>{800} << QList<int>{800} << QList<int>{75};
        // The times are sorted and the repeated 800 and 1600 dropped, leaving 0, 800, 1600, 2400
        // and three intervals of 800.
        QTest::newRow("duplicates and disorder") << QList<double>{1600, 0, 800, 800, 2400, 1600}
                                                 << QList<int>{800, 800, 800} << QList<int>{800, 800, 800}
                                                 << QList<int>{75, 75, 75};
        // Distinct times are kept however close: 800.4 - 800 = 0.4 truncates to 0 and 1600 - 800.4
        // = 799.6 to 799; the 0 stays unnegated and unaccepted, and 60000/799 = 75.09 gives 75.
        QTest::newRow("less than 1 ms apart")
            << QList<double>{0, 800, 800.4, 1600} << QList<int>{800, 0, 799} << QList<int>{800, 0, 799}
            << QList<int>{75, 75};
        QTest::newRow("one peak") << QList<double>{500} << QList<int>{} << QList<int>{} << QList<int>{};
        QTest::newRow("no peak") << QList<double>{} << QList<int>{} << QList<int>{} << QList<int>{};
    }
    void workedExamples()
    {
        QFETCH(QList<double>, peaks);
        QFETCH(QList<int>, raw);
        QFETCH(QList<int>, filtered);
        QFETCH(QList<int>, validBpm);
        Experiment e(record);
        if (peaks.isEmpty()) {
            e.setRRData(QStringLiteral("\n")); // an empty RRData would detect anew
            // With a single-newline sidecar text the detection yields no peaks, which is the
            // no-peak case the row expects.
            e.calculateRPeaks();
        } else {
            e.setRPeaks(peaks);
        }
        e.recalculate(AmbrelCommon::BPM);
        QCOMPARE(e.rawRR(), raw);
        QCOMPARE(e.filteredRR(), filtered);
        QCOMPARE(e.validRRInDimension(), validBpm);
        // Every accepted interval is positive, whatever the filtered list holds.
        for (int v : e.validRR())
            QVERIFY(v > 0);
        // One rhythmogram point per filtered interval when any interval is accepted, none
        // otherwise: the first row gives 4 points.
        QCOMPARE(e.rhythmogram().size(), validBpm.isEmpty() ? 0 : filtered.size());
    }

    // Times far apart give intervals at the int limits, also when their
    // difference in microseconds would pass a long long.
    void rawIntervalsAtTheLimits_data()
    {
        QTest::addColumn<QList<double>>("peaks");
        QTest::addColumn<QList<int>>("raw");
        // Intervals saturate at the int limits rather than wrapping.
        QTest::newRow("past 2^63 us") << QList<double>{1000, 9.3e15} << QList<int>{INT_MAX};
        QTest::newRow("a difference past a long long") << QList<double>{-5e15, 5e15} << QList<int>{INT_MAX};
        // rawIntervals keeps the given order, so a descending pair gives a negative interval,
        // saturated at INT_MIN; the sorting seen in workedExamples happens before it in the model.
        QTest::newRow("and back") << QList<double>{5e15, -5e15} << QList<int>{INT_MIN};
        // 2678400000 ms exceeds INT_MAX (2147483647) and saturates; the following 800 ms interval
        // is unaffected.
        QTest::newRow("a month: past an int")
            << QList<double>{0, 2678400000.0, 2678400800.0} << QList<int>{INT_MAX, 800};
    }
    void rawIntervalsAtTheLimits()
    {
        QFETCH(QList<double>, peaks);
        QFETCH(QList<int>, raw);
        QCOMPARE(RRSeries::rawIntervals(peaks), raw);
    }

    // Intervals of 0 or below are never accepted, and the filter's negation
    // never turns them positive.
    void nonPositiveIntervalsRejected()
    {
        const QList<int> raw{800, 0, -100, 820, 790};
        const QList<int> filtered = RRSeries::filteredIntervals(raw);
        // The filter leaves this series as it is: 0 and -100 are not negated into positive values.
        QCOMPARE(filtered, (QList<int>{800, 0, -100, 820, 790}));
        QCOMPARE(RRSeries::acceptedIntervals(filtered), (QList<int>{800, 820, 790}));
    }

    // A series that loses every accepted interval leaves nothing of the
    // previous one behind.
    void emptiedSeriesClearsEverything()
    {
        Experiment e(record);
        // Five peaks 800 ms apart give four accepted intervals and a non-empty histogram, the
        // state that must be cleared next.
        e.setRPeaks({0, 800, 1600, 2400, 3200});
        e.recalculate(AmbrelCommon::BPM);
        QCOMPARE(e.validRRInDimension().size(), 4);
        QVERIFY(!e.histogram().isEmpty());

        // One peak gives no interval; three peaks 0.4 ms apart give two intervals of 0, both
        // rejected.
        for (const QList<double> &peaks : {QList<double>{1000}, QList<double>{0, 0.4, 0.8}}) {
            e.setRPeaks(peaks);
            if (peaks.size() > 1) // intervals, every one rejected
                QTest::ignoreMessage(QtDebugMsg, "Filtered values is empty!");
            e.recalculate(AmbrelCommon::BPM);
            QVERIFY(e.validRR().isEmpty());
            QVERIFY(e.validRRInDimension().isEmpty());
            QVERIFY(e.filteredRRInDimension().isEmpty());
            // Each derived value falls back to zero instead of keeping the five-peak series'
            // values.
            QCOMPARE(e.minRR(), 0.0f);
            QCOMPARE(e.maxRR(), 0.0f);
            QCOMPARE(e.minRRInDimension(), 0.0f);
            QCOMPARE(e.maxRRInDimension(), 0.0f);
            QVERIFY(e.histogram().isEmpty());
            QCOMPARE(e.histogramMaxCount(), 0.0f);
            QVERIFY(e.rhythmogram().isEmpty());
        }
    }

    // The histogram against numpy.unique with the trim rule.
    void histogram_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<AmbrelCommon::DimensionRR>("unit");
        QTest::addColumn<int>("offset");
        QTest::addColumn<Bins>("expected"); // checked when not empty
        QTest::addColumn<float>("minCount");
        QTest::addColumn<float>("maxCount");
        QList<int> example;
        // Counts before trimming are 800:3, 801:1, 802:5, 850:1; the expected bins drop 850 but
        // keep 801, and minCount 1, maxCount 5 are the least and most counts among the kept bins.
        example << 800 << 800 << 800 << 801 << 802 << 802 << 802 << 802 << 802 << 850;
        QTest::newRow("worked example") << example << AmbrelCommon::MS << 0
                                        << QMap<int, int>{{800, 3}, {801, 1}, {802, 5}} << 1.0f << 5.0f;
        QList<int> four;
        // 37 and 200 share no factor, so over 400 indices each value from 700 to 899 occurs
        // exactly twice.
        for (int i = 0; i < 400; ++i)
            four << 700 + (i * 37) % 200;
        // An empty expected map and counts of -1 leave only the window total and the Python
        // reference to check these rows.
        QTest::newRow("offset -5 of 400, MS") << four << AmbrelCommon::MS << -5 << QMap<int, int>() << -1.0f << -1.0f;
        QTest::newRow("offset -5 of 400, BPM") << four << AmbrelCommon::BPM << -5 << QMap<int, int>() << -1.0f
                                               << -1.0f;
        QTest::newRow("offset 200 of 400, BPM") << four << AmbrelCommon::BPM << 200 << QMap<int, int>() << -1.0f
                                                << -1.0f;
        // An offset equal to the series size leaves an empty window, so both counts are 0.
        QTest::newRow("offset at the end") << four << AmbrelCommon::BPM << 400 << QMap<int, int>() << 0.0f << 0.0f;
        QTest::newRow("offset far past the end")
            << four << AmbrelCommon::BPM << 2000000000 << QMap<int, int>() << 0.0f << 0.0f;
        QTest::newRow("empty") << QList<int>() << AmbrelCommon::BPM << 0 << QMap<int, int>() << 0.0f << 0.0f;
        QTest::newRow("all counts 1: everything trimmed")
            << QList<int>{800, 810, 820} << AmbrelCommon::MS << 0 << QMap<int, int>() << 1.0f << 1.0f;
    }
    void histogram()
    {
        QFETCH(QList<int>, values);
        QFETCH(AmbrelCommon::DimensionRR, unit);
        QFETCH(int, offset);
        QFETCH(Bins, expected);
        QFETCH(float, minCount);
        QFETCH(float, maxCount);
        const RRSeries::Histogram h = Experiment::buildHistogram(values, offset, unit);
        // An empty map skips the bin check and a negative minCount the count checks; the rows use
        // these to defer to the reference.
        if (!expected.isEmpty())
            QCOMPARE(h.bins, expected);
        if (minCount >= 0) {
            QCOMPARE(h.minCount, minCount);
            QCOMPARE(h.maxCount, maxCount);
        }
        int total = 0;
        for (int c : h.bins)
            total += c;
        // The kept counts never add up to more than kHistogramWindow, whatever the offset.
        QVERIFY(total <= RRSeries::kHistogramWindow);
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        QStringList lines;
        // The values are written one per line for the script.
        for (int v : values)
            lines << QString::number(v);
        const QString file = dir.filePath("values.txt");
        QVERIFY(writeAll(file, lines.join('\n').toLatin1()));
        const QJsonObject ref = reference("histogram", file, unit, offset);
        QCOMPARE(h.bins, bins(ref["histogram"]));
        QCOMPARE(h.minCount, float(ref["min_count"].toDouble()));
        QCOMPARE(h.maxCount, float(ref["max_count"].toDouble()));
    }

    // A negative offset shortens the window by its amount.
    void negativeOffsetWindow()
    {
        QList<int> values;
        // 7919 shares no factor with 400, so the 400 values are the distinct numbers 600 to 999.
        for (int i = 0; i < 400; ++i)
            values << 600 + (i * 7919) % 400;
        const RRSeries::Histogram shifted = Experiment::buildHistogram(values, -5, AmbrelCommon::BPM);
        const RRSeries::Histogram first295 = Experiment::buildHistogram(values.mid(0, 295), 0, AmbrelCommon::BPM);
        const RRSeries::Histogram first300 = Experiment::buildHistogram(values, 0, AmbrelCommon::BPM);
        // Offset -5 gives the same bins as the first 295 values at offset 0: the window still
        // starts at the first value and loses 5 values at its end.
        QCOMPARE(shifted.bins, first295.bins);
        QCOMPARE(shifted.maxCount, first295.maxCount);
        QVERIFY(shifted.bins != first300.bins);
    }
};

KR_TEST_MAIN(TestRRSeries)
#include "tst_rrseries.moc"
