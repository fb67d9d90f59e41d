// The sidecar's text forms of R-peak times and segments, their precision on
// long records, and sidecars from outside that must not break the model.

#include "AnalysisTestUtil.h"
#include "KrTest.h"

#include "analysis/Experiment.h"
#include "app/SidecarText.h"
#include "foundation/LanguageContext.h"
#include "records/providers/EDFDataProvider.h"
#include "signal/ecg/ECGProcessor.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using analysistest::readAll;
using analysistest::writeAll;

namespace {

// An EDF file of one ECG signal with one sample in each of `records` data
// records of `seconds` seconds, every sample 0.
QByteArray edfOfLongRecords(int records, int seconds)
{
    // Pads each value with spaces or cuts it to exactly the field's width, so every header field
    // lands at its fixed EDF offset.
    auto field = [](const QByteArray &text, int width) { return text.leftJustified(width, ' ', true); };
    QByteArray h;
    h += field("0", 8) + field("X", 80) + field("X", 80) + field("01.01.24", 8) + field("00.00.00", 8);
    // 512 header bytes are 256 for the general header plus 256 for the one signal; the fields of
    // the next lines add up to exactly that.
    h += field("512", 8) + field("", 44) + field(QByteArray::number(records), 8);
    // The duration of one data record in seconds, then the signal count 1.
    h += field(QByteArray::number(seconds), 8) + field("1", 4);
    h += field("ECG", 16) + field("", 80) + field("uV", 8) + field("-3200", 8) + field("3200", 8);
    // One sample per data record, so the record's length is records × seconds: for 94000 records
    // of 99999999 s, about 9.4e12 s, or 9.4e15 ms.
    h += field("-32768", 8) + field("32767", 8) + field("", 80) + field("1", 8) + field("", 32);
    // Each data record holds one 16-bit sample, so the data is 2 bytes per record, all zero.
    return h + QByteArray(2 * records, '\0');
}

// Builds a minimal sidecar with an RRData element and, optionally, a SegmentsData element.
QByteArray sidecarXml(const QByteArray &rrData, const QByteArray &segments = QByteArray())
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n";
    xml += "<RRData>" + rrData + "</RRData>\n";
    // Tests null rather than empty: the default argument leaves out the element, while a non-null
    // empty array would still write an empty one.
    if (!segments.isNull())
        xml += "<SegmentsData>" + segments + "</SegmentsData>\n";
    return xml + "</Experiment>\n";
}

// Every invariant a view or a statistic relies on.
void checkSeries(const Experiment &e, double endMs)
{
    // Peaks must be finite, within [0, endMs] and strictly increasing, which also rules out
    // duplicates.
    const QList<double> &peaks = e.rPeaks();
    for (qsizetype i = 0; i < peaks.size(); ++i) {
        QVERIFY(std::isfinite(peaks.at(i)));
        QVERIFY(peaks.at(i) >= 0.0 && peaks.at(i) <= endMs);
        if (i > 0)
            QVERIFY(peaks.at(i) > peaks.at(i - 1));
    }
    // One raw interval per pair of neighbouring peaks, and none for zero or one peak.
    QCOMPARE(e.rawRR().size(), qMax<qsizetype>(peaks.size() - 1, 0));
    QCOMPARE(e.filteredRR().size(), e.rawRR().size());
    for (int v : e.validRR())
        QVERIFY(v > 0);
    QVERIFY(e.spectrumOffset() >= 0);
    // With no valid intervals the bound is 1, so the only allowed offset is 0.
    QVERIFY(e.spectrumOffset() < qMax<qsizetype>(e.validRR().size(), 1));
    int total = 0;
    for (int c : e.histogram())
        total += c;
    // The histogram counts at most one window of intervals.
    QVERIFY(total <= RRSeries::kHistogramWindow);
    // The rhythmogram is either not built or has one value per filtered interval.
    QVERIFY(e.rhythmogram().isEmpty() || e.rhythmogram().size() == e.filteredRR().size());
}

} // namespace

// One temporary directory holds every record and sidecar; the one-minute record is written once
// and copied for each hostile sidecar row.
class TestExperimentText : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString minute; // a one-minute record at 250 Hz

private slots:
    void initTestCase()
    {
        // Pins the language, because expected texts such as the default segment name are English.
        QCOMPARE(LanguageContext::setLanguage("en_US"), QStringLiteral("en_US"));
        minute = dir.filePath("minute.edf");
        // 250 Hz for 60 s, so the record ends at 60000 ms, the bound that hostileSidecars checks
        // against.
        QVERIFY(analysistest::writeSyntheticRecord(minute, 250, 60));
    }

    // Each row gives the sidecar text, the record's end in ms, the times expected back, the count
    // of dropped lines and whether sorting or duplicate removal took place.
    void readRRData_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("endMs");
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<bool>("reordered");
        // An infinite end means no time is dropped for lying past the record.
        const double any = std::numeric_limits<double>::infinity();
        // An empty line is skipped, not counted as dropped.
        QTest::newRow("an empty line") << "1000\n1800.5\n\n2600\n" << any << QList<double>{1000, 1800.5, 2600} << 0
                                       << false;
        QTest::newRow("no final line end") << "1000\n2000" << any << QList<double>{1000, 2000} << 0 << false;
        QTest::newRow("fixed form") << "1234567.812\n" << any << QList<double>{1234567.812} << 0 << false;
        // The exponent form that older sidecars hold still reads, with its lost digits:
        // 1.23457e+06 is 1234570.
        QTest::newRow("old general form") << "999.5\n1.23457e+06\n" << any << QList<double>{999.5, 1234570} << 0
                                          << false;
        // A comma is not a decimal separator, so "1,5" is dropped along with the two other lines
        // that are not numbers.
        QTest::newRow("not numbers") << "abc\n12x\n1,5\n700\n" << any << QList<double>{700} << 3 << false;
        QTest::newRow("nan and infinities") << "nan\ninf\n-inf\n1000\n" << any << QList<double>{1000} << 3 << false;
        QTest::newRow("negative") << "-5\n1000\n" << any << QList<double>{1000} << 1 << false;
        // -0 is kept as a time of 0; the check after the read requires it to carry no minus sign.
        QTest::newRow("minus zero") << "-0\n5\n" << any << QList<double>{0, 5} << 0 << false;
        // The end is inclusive: 5000 stays, while 5000.001 and 1e30 are dropped, 2 in all.
        QTest::newRow("past the end") << "1e30\n4999.999\n5000\n5000.001\n" << 5000.0
                                      << QList<double>{4999.999, 5000} << 2 << false;
        QTest::newRow("unsorted") << "3000\n1000\n2000\n" << any << QList<double>{1000, 2000, 3000} << 0 << true;
        // Duplicates collapse into one time and count as reordered, not as dropped.
        QTest::newRow("duplicates") << "1000\n1000\n2000\n2000\n" << any << QList<double>{1000, 2000} << 0 << true;
        QTest::newRow("empty") << "" << any << QList<double>{} << 0 << false;
        // Forms the program never writes but a hand-edited sidecar may hold.
        QTest::newRow("blanks and CR LF") << " 1000 \n2000\r\n\t3000\n" << any << QList<double>{1000, 2000, 3000} << 0
                                          << false;
        QTest::newRow("plus sign") << "+1000\n" << any << QList<double>{1000} << 0 << false;
        QTest::newRow("short forms") << ".5\n5.\n1.5e3\n" << any << QList<double>{0.5, 5, 1500} << 0 << false;
        QTest::newRow("hexadecimal") << "0x10\n700\n" << any << QList<double>{700} << 1 << false;
        // Arabic-Indic and fullwidth digits are not accepted as numbers, so 2 lines are dropped.
        QTest::newRow("digits beyond Latin-1") << QStringLiteral("\u0661\u0660\n\uff11\n700\n") << any
                                               << QList<double>{700} << 2 << false;
        QTest::newRow("many digits") << "1234.56789012345678901\n" << any << QList<double>{1234.56789012345678901}
                                     << 0 << false;
        // Past 2^53 us the series cannot hold a time to the microsecond,
        // whatever the record's end.
        QTest::newRow("past 2^53 us") << "1000\n9300000000000000\n" << any << QList<double>{1000} << 1 << false;
        // 2^53 µs is 9007199254740.992 ms, the last time kept; 9007199254741 is 0.008 ms past it
        // and is dropped even though the end of 1e16 ms would allow it.
        QTest::newRow("at 2^53 us and just past it") << "9007199254740.992\n9007199254741\n"
                                                     << 1e16 << QList<double>{9007199254740.992} << 1 << false;
    }
    void readRRData()
    {
        QFETCH(QString, text);
        QFETCH(double, endMs);
        QFETCH(QList<double>, times);
        QFETCH(int, dropped);
        QFETCH(bool, reordered);
        const SidecarText::RPeaksReading r = SidecarText::readRRData(text, endMs);
        QCOMPARE(r.times, times);
        QCOMPARE(r.dropped, dropped);
        QCOMPARE(r.reordered, reordered);
        // value(0, 1.0) takes the first time, or 1.0 when the list is empty, so an empty result
        // passes this sign check.
        QVERIFY(!std::signbit(r.times.value(0, 1.0)));
    }

    void writeRRData_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QString>("text");
        // Times are written with exactly three decimals, one per line.
        QTest::newRow("short record") << QList<double>{1000, 1800.5, 2600} << "1000.000\n1800.500\n2600.000\n";
        // 1234567.8125 lies exactly halfway between two thousandths and is written as .812.
        QTest::newRow("past 16 min 40 s") << QList<double>{1234567.8125} << "1234567.812\n";
        // At 24 h the three decimals still hold: 86400000.004 keeps its 0.004 ms.
        QTest::newRow("24 h") << QList<double>{86399996.0, 86400000.004} << "86399996.000\n86400000.004\n";
        // No times give an empty text with no line end.
        QTest::newRow("none") << QList<double>{} << "";
    }
    void writeRRData()
    {
        QFETCH(QList<double>, times);
        QFETCH(QString, text);
        QCOMPARE(SidecarText::rrDataText(times), text);
    }

    void readSegments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("two") << "Rest:0\nLoad:120\n" << QStringList{"Rest", "Load"} << QList<int>{0, 120};
        // Only the text before the first colon is the name; "b:7" is not read as an offset, so it
        // becomes 0.
        QTest::newRow("name cut at the first colon") << "A:b:7\n" << QStringList{"A"} << QList<int>{0};
        // A negative offset becomes 0, and so does an offset too large for int.
        QTest::newRow("negative offset") << "X:-4\n" << QStringList{"X"} << QList<int>{0};
        // Empty text still yields one default segment at offset 0.
        QTest::newRow("empty") << "" << QStringList{"Segment 1"} << QList<int>{0};
        QTest::newRow("bare name") << "Bare\nName:\n" << QStringList{"Bare", "Name"} << QList<int>{0, 0};
        // Lines with an empty name are not kept, which leaves only the default segment.
        QTest::newRow("only colons") << ":\n::\n" << QStringList{"Segment 1"} << QList<int>{0};
        QTest::newRow("offset 10^9") << "Big:1000000000\n" << QStringList{"Big"} << QList<int>{1000000000};
        QTest::newRow("offset beyond int") << "Huge:99999999999\n" << QStringList{"Huge"} << QList<int>{0};
    }
    void readSegments()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, offsets);
        const QList<Segment> segments = SidecarText::readSegmentsData(text);
        QCOMPARE(segments.size(), names.size());
        for (qsizetype i = 0; i < segments.size(); ++i) {
            QCOMPARE(segments.at(i).name, names.at(i));
            QCOMPARE(segments.at(i).offset, offsets.at(i));
        }
    }

    void writeSegments()
    {
        const QList<Segment> segments{{"Rest", 0}, {"Load", 120}};
        const QString text = SidecarText::segmentsDataText(segments);
        QCOMPARE(text, QStringLiteral("Rest:0\nLoad:120\n"));
        // The written text reads back into equal segments.
        QCOMPARE(SidecarText::readSegmentsData(text), segments);
    }

    // An old sidecar (general form) is read, and written back in the fixed form.
    void oldSidecarRewritten()
    {
        const QString record = dir.filePath("old.edf");
        // A 1300 s record at 50 Hz ends at 1.3e6 ms, so the stored times of about 1.2e6 ms fall
        // inside it.
        QVERIFY(analysistest::writeSyntheticRecord(record, 50, 1300));
        QVERIFY(writeAll(record + ".settings", sidecarXml("1.2e+06\n1.2008e+06\n1.2016e+06\n", "Rest:1\n")));
        {
            Experiment e(record);
            QVERIFY(e.reload());
            QCOMPARE(e.rPeaks(), (QList<double>{1200000, 1200800, 1201600}));
        }
        const QByteArray saved = readAll(record + ".settings");
        // After e goes out of scope, the sidecar holds the same times in the fixed three-decimal
        // form, and the segments are unchanged.
        QVERIFY2(saved.contains("<RRData>1200000.000\n1200800.000\n1201600.000\n</RRData>"), saved.constData());
        QVERIFY(saved.contains("<SegmentsData>Rest:1\n</SegmentsData>"));
    }

    // Peaks at sample times of 250 and 256 Hz keep their place through the
    // sidecar on records of 3 h and 24 h: an edit, a release and a reopen
    // move no peak.
    void longRecordRoundTrip_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("rate");
        QTest::newRow("3 h, 250 Hz") << 3 << 250;
        QTest::newRow("3 h, 256 Hz") << 3 << 256;
        QTest::newRow("24 h, 250 Hz") << 24 << 250;
        QTest::newRow("24 h, 256 Hz") << 24 << 256;
    }
    void longRecordRoundTrip()
    {
        QFETCH(int, hours);
        QFETCH(int, rate);
        // The record only bounds the times; a low rate keeps it small.
        const QString record = dir.filePath(QStringLiteral("long%1.edf").arg(hours));
        // The rows for one duration share the record, since only its length bounds the times; the
        // rate under test is used only for the peak times.
        if (!QFile::exists(record))
            QVERIFY(analysistest::writeSyntheticRecord(record, 10, hours * 3600 + 1));
        // Removing the sidecar keeps the peaks of an earlier row from being loaded.
        QFile::remove(record + ".settings");
        QList<double> times;
        const qint64 last = qint64(hours) * 3600 * rate;
        // The step varies between 0.75 s and 0.75 s plus 28 samples; at 250 Hz the first step is
        // 187 + 37 % 29 = 195 samples, from index 7 (28 ms) to 202 (808 ms).
        for (qint64 index = 7, k = 0; index < last; ++k, index += rate * 3 / 4 + (k * 37) % 29)
            times.append(double(index) * 1000.0 / rate);
        // The last peak lies within 2 s of the end, so the whole record is covered.
        QVERIFY(times.last() > hours * 3600000.0 - 2000.0);

        QList<double> edited;
        {
            Experiment e(record);
            e.setRPeaks(times);
            // The reopened model must give back exactly what this model held, not just times close
            // to it.
            edited = e.rPeaks();
        }
        Experiment reopened(record);
        QVERIFY(reopened.reload());
        QCOMPARE(reopened.rPeaks(), edited);
        QCOMPARE(reopened.rPeaks().size(), times.size());
        double worst = 0.0;
        for (qsizetype i = 0; i < times.size(); ++i)
            worst = std::max(worst, std::fabs(reopened.rPeaks().at(i) - times.at(i)));
        // Writing three decimals moves a time by at most 0.0005 ms, for example 27.34375 ms
        // (sample 7 at 256 Hz); 1e-6 absorbs double rounding.
        QVERIFY2(worst <= 0.0005 + 1e-6, qPrintable(QString::number(worst)));
        // and the intervals are those of the sample positions
        reopened.recalculate(AmbrelCommon::MS);
        for (qsizetype i = 1; i < times.size(); i += 997)
            QCOMPARE(reopened.rawRR().at(i - 1), int(std::trunc(times.at(i) - times.at(i - 1) + 1e-9)));
    }

    // Detected peaks are the detector's sample positions over the rate.
    void detectedPeaksAtSamplePositions()
    {
        const QString record = dir.filePath("detect256.edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 256, 120));
        Experiment e(record);
        QVERIFY(e.reload());
        // Uses the model's own provider, so the processor sees the samples the model detected on.
        QList<float> samples = e.dataProvider()->getSingleChannelDataSamples(0, 0, -1);
        ECGProcessor processor;
        processor.process(true, samples, 256.0f, 1.0f, 1.0f);
        const QList<int> positions = processor.rPeakPositions();
        // 120 s of the synthetic record must give more than 100 beats, so the comparison is not
        // trivially short.
        QVERIFY(positions.size() > 100);
        QCOMPARE(e.rPeaks().size(), positions.size());
        for (qsizetype i = 0; i < positions.size(); ++i)
            QVERIFY(std::fabs(e.rPeaks().at(i) - positions.at(i) * 1000.0 / 256.0) <= 0.0005 + 1e-6);
        // The model's text reads back to exactly its times, so the model holds times at the
        // sidecar's precision.
        QCOMPARE(SidecarText::readRRData(e.getRRData()).times, e.rPeaks());
    }

    // Sidecars from outside open without harm; the model's invariants hold,
    // and what is saved on release reads back the same.
    void hostileSidecars_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("peaks"); // -1: detected anew, not checked
        QTest::newRow("nan") << sidecarXml("1000\nnan\n2000\n") << 2;
        QTest::newRow("inf") << sidecarXml("inf\n-inf\n1000\n") << 1;
        // 1e30 lies far past the record's 60000 ms end and is dropped.
        QTest::newRow("1e30") << sidecarXml("1e30\n1000\n") << 1;
        QTest::newRow("-5") << sidecarXml("-5\n1000\n1800\n") << 2;
        // RRData whose lines all fail gives a model with 0 peaks; the row requires that nothing is
        // detected in their place.
        QTest::newRow("not numbers") << sidecarXml("abc\n12x\n") << 0;
        QTest::newRow("unsorted") << sidecarXml("3000\n1000\n2000\n2600\n") << 4;
        // Six lines collapse into the three distinct times 1000, 1800 and 2600.
        QTest::newRow("duplicates") << sidecarXml("1000\n1000\n1000\n1800\n1800\n2600\n") << 3;
        QByteArray million;
        million.reserve(12 * 1000000);
        for (int i = 0; i < 1000000; ++i)
            million += QByteArray::number(i * 0.05, 'f', 3) + '\n';
        QTest::newRow("a million lines") << sidecarXml(million) << 1000000;
        QTest::newRow("offset 10^9") << sidecarXml("1000\n1800\n2600\n3400\n", "S:1000000000\n") << 4;
        // A single peak gives no interval at all, even with a far-off segment offset.
        QTest::newRow("offset 10^9 of one") << sidecarXml("1000\n", "S:1000000000\n") << 1;
        QTest::newRow("truncated XML")
            << QByteArray("<?xml version=\"1.0\"?>\n<Experiment>\n<PatientName>P</PatientName>\n<RRData>1000.000\n20")
            << -1;
        QByteArray noise(4096, '\0');
        // A fixed seed gives the same noise on every run.
        QRandomGenerator gen(11);
        for (char &c : noise)
            c = char(gen.bounded(256));
        QTest::newRow("binary noise") << noise << -1;
    }
    // A header that claims data records of 99999999 s puts the record's end
    // near 9.4e15 ms: a peak time there is refused all the same, from the
    // sidecar and from an edit, and the series stays empty.
    void peakPastTheSeriesRange_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("from the sidecar") << false;
        QTest::newRow("an edit") << true;
    }
    void peakPastTheSeriesRange()
    {
        QFETCH(bool, edited);
        const QString record = dir.filePath("centuries.edf");
        // The end of about 9.4e15 ms lies past the time 9.3e15 ms, so only the 2^53 µs limit can
        // refuse that peak.
        QVERIFY(writeAll(record, edfOfLongRecords(94000, 99999999)));
        QVERIFY(writeAll(record + ".settings", sidecarXml(edited ? "1000\n" : "1000\n9300000000000000\n")));
        Experiment e(record);
        QVERIFY(e.reload());
        if (edited)
            e.setRPeaks({1000, 9300000000000000.0});
        for (AmbrelCommon::DimensionRR unit : {AmbrelCommon::BPM, AmbrelCommon::MS}) {
            e.recalculate(unit);
            QCOMPARE(e.rPeaks(), QList<double>{1000});
            // A single kept peak leaves no interval, in both units.
            QVERIFY(e.rawRR().isEmpty());
            checkSeries(e, 9.4e15);
        }
        if (edited)
            QCOMPARE(e.getRRData(), QStringLiteral("1000.000\n"));
    }

    void hostileSidecars()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, peaks);
        const QString record = analysistest::copyFile(minute, dir.filePath("hostile.edf"));
        QVERIFY(writeAll(record + ".settings", file));
        const double endMs = 60000.0;
        QList<double> kept;
        {
            Experiment e(record);
            // reload's result is not checked; for the truncated and noise rows only the invariants
            // must hold.
            e.reload();
            if (peaks >= 0)
                QCOMPARE(e.rPeaks().size(), peaks);
            for (AmbrelCommon::DimensionRR unit : {AmbrelCommon::BPM, AmbrelCommon::MS}) {
                e.recalculate(unit);
                checkSeries(e, endMs);
            }
            // An offset far beyond any series length must be brought back inside the valid
            // intervals.
            e.setSpectrumOffset(2000000000);
            checkSeries(e, endMs);
            kept = e.rPeaks();
        }
        // A read-only model reopens what release saved, and it must match the peaks held before.
        Experiment reopened(record, Experiment::Access::ReadOnly);
        QVERIFY(reopened.reload());
        QCOMPARE(reopened.rPeaks(), kept);
    }
};

KR_TEST_MAIN(TestExperimentText)
#include "tst_experimenttext.moc"
