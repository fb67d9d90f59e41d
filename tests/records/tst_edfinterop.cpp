// Files written by EDFWriter, read back by two independent tools: python3-mne
// and biosig's save2gdf (through tools/ref_edf_read.py).
#include "EdfTestUtil.h"
#include "KrTest.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

using namespace edftest;

namespace {
// Writes a filtered EDF file and a raw BDF file with EDFWriter, then has a Python script read them
// with mne and save2gdf and report the results as JSON. The test compares that report with what
// was written and with EDFReader: labels, rates, record counts, sample values, prefilter texts,
// digital range, start time and annotations. A second test checks a shared recording against mne
// in the same way. Both tests need python3 and save2gdf, and the whole case is skipped if either
// is missing.
constexpr int kRate = 250;
// 850 samples per channel. Only whole 250-sample records reach the file, so 3 records (750
// samples) remain, as the n_times and records checks expect.
constexpr int kSamples = 3 * kRate + 100; // 3 s and a remainder that is dropped
// How many samples per channel the script prints and the tests compare.
constexpr int kPrinted = 40;

// Channel 0 gives small signed fractions: k=0 gives -120, k=40 gives -105.2. Channel 1 gives large
// values: k=0 gives -25*1733.3 = -43332.5, which lies outside the EDF digital range.
float sampleValue(int c, int k)
{
    // Fractions, both signs, and for the raw file values far beyond +-32.8 mV.
    return c == 0 ? float(k) * 0.37f - 120.0f : float((k % 50) - 25) * 1733.3f;
}

QJsonObject readWithTools(const QString &path)
{
    // The script gets the file and the sample count. If its output is not valid JSON, fromJson
    // yields an empty object, which the caller rejects with isEmpty.
    const QByteArray out = krtest::runPython("tools/ref_edf_read.py", {path, QString::number(kPrinted)});
    return QJsonDocument::fromJson(out).object();
}
} // namespace

class TestEDFInterop : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        if (!krtest::havePython())
            QSKIP("python3 missing");
        // save2gdf is looked up on PATH; the script also needs mne, and that is only checked
        // through the script's output.
        if (QStandardPaths::findExecutable("save2gdf").isEmpty())
            QSKIP("save2gdf (biosig-tools) missing");
    }

    void writtenFilesReadAlike_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("filtered");
        // step is the tolerance between mne's value and the written sample: 1.0 for the 16-bit
        // EDF, 0.05 for the 24-bit BDF.
        QTest::addColumn<double>("step");
        QTest::newRow("filtered EDF") << "rec.edf" << true << 1.0;
        QTest::newRow("raw BDF") << "rec.raw.bdf" << false << 0.05;
    }
    void writtenFilesReadAlike()
    {
        QFETCH(QString, name);
        QFETCH(bool, filtered);
        QFETCH(double, step);
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        // The 42 ms fraction lets the test check save2gdf's sub-second start and the 0.042 s shift
        // of its event onsets.
        const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
        FakeClock clock{start.toMSecsSinceEpoch()};
        auto w = makeWriter(path, {"ECG", "Omega"}, kRate, &clock);
        if (filtered)
            w->setFilters({{"HP", 0.5f}, {"LP", 40.0f}, {"BS", 50.0f}});
        QVERIFY(w->open());
        // Onsets are 100 ms apart, matching i*0.1 s below. Only annotation 3 gets a duration (500,
        // read back as 0.5 s); -1 comes back as 0.0.
        for (int i = 0; i < 30; ++i)
            w->addAnnotation(QStringLiteral("Mark %1").arg(i), i * 100, i == 3 ? 500 : -1);
        int first = 0;
        // Uneven block sizes (97, 3, 250, 400, 100) make records span several writeData calls;
        // they add up to kSamples.
        for (int n : {97, 3, 250, 400, 100}) {
            QList<QList<float>> b(2);
            for (int c = 0; c < 2; ++c)
                for (int k = first; k < first + n; ++k)
                    b[c].append(sampleValue(c, k));
            w->writeData(b);
            first += n;
        }
        QCOMPARE(first, kSamples);
        QVERIFY(w->close());

        const QJsonObject all = readWithTools(path);
        QVERIFY(!all.isEmpty());
        // The reserved field must mark a continuous EDF+ or BDF+ file.
        QCOMPARE(all["reserved"].toString(), filtered ? QStringLiteral("EDF+C") : QStringLiteral("BDF+C"));
        const QJsonObject mne = all["mne"].toObject();
        const QJsonObject bio = all["biosig"].toObject();

        // Labels and rates.
        const QJsonArray mneLabels = mne["labels"].toArray();
        QCOMPARE(mneLabels.size(), 2);
        QCOMPARE(mneLabels[0].toString(), QStringLiteral("ECG"));
        QCOMPARE(mneLabels[1].toString(), QStringLiteral("Omega"));
        QCOMPARE(bio["labels"].toArray(), mneLabels);
        QCOMPARE(mne["sfreq"].toDouble(), double(kRate));
        QCOMPARE(bio["rates"].toArray()[1].toDouble(), double(kRate));
        QCOMPARE(mne["n_times"].toInt(), 3 * kRate);
        QCOMPARE(bio["records"].toInt(), 3);
        QCOMPARE(bio["units"].toArray()[0].toString(), QStringLiteral("uV"));

        // Physical values: the file holds the negated samples.
        EDFReader reader(path);
        QVERIFY(reader.open());
        const QJsonArray data = mne["data"].toArray();
        for (int c = 0; c < 2; ++c) {
            const QList<double> ours = reader.getChannelData(unsigned(c), 0, kPrinted);
            const QJsonArray theirs = data[c].toArray();
            QCOMPARE(theirs.size(), kPrinted);
            for (int k = 0; k < kPrinted; ++k) {
                const double v = theirs[k].toDouble();
                // EDFReader's value must be the negation of mne's, within 1e-3 relative, or 1e-3
                // absolute for values below 1.
                QVERIFY2(std::abs(v + ours[k]) < 1e-3 * std::max(1.0, std::abs(v)),
                         qPrintable(QStringLiteral("ch %1 sample %2: mne %3, ours %4").arg(c).arg(k).arg(v).arg(ours[k])));
                const double expected = -double(sampleValue(c, k));
                // In the filtered EDF, samples beyond 32767 are clipped, so the 1e9 limit switches
                // the check off. For example, channel 1 at k=0 expects 43332.5.
                const double limit = std::abs(expected) > 32767 && filtered ? 1e9 : step; // EDF clips
                QVERIFY2(std::abs(v - expected) <= limit,
                         qPrintable(QStringLiteral("ch %1 sample %2: mne %3, written %4").arg(c).arg(k).arg(v).arg(-expected)));
            }
        }

        // Prefilter texts.
        if (filtered) {
            QCOMPARE(mne["highpass"].toDouble(), 0.5);
            QCOMPARE(mne["lowpass"].toDouble(), 40.0);
            const QJsonObject f = bio["filters"].toArray()[0].toObject();
            QCOMPARE(f["Highpass"].toDouble(), 0.5);
            QCOMPARE(f["Lowpass"].toDouble(), 40.0);
        } else {
            QCOMPARE(bio["filters"].toArray()[0].toObject().value("Highpass").toDouble(), 0.0);
        }
        const QJsonArray digital = bio["digital"].toArray()[0].toArray();
        // Channel 0's digital range is 16-bit for EDF and 24-bit for BDF.
        QCOMPARE(digital[0].toDouble(), filtered ? -32768.0 : -8388608.0);
        QCOMPARE(digital[1].toDouble(), filtered ? 32767.0 : 8388607.0);

        // Start time: mne keeps whole seconds, save2gdf the sub-second part as well.
        QCOMPARE(mne["meas_date"].toString().left(19), start.toString("yyyy-MM-dd hh:mm:ss"));
        const QDateTime bioStart =
            QDateTime::fromString(bio["start"].toString().left(23), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        // The start parsed from save2gdf must match the written start, 42 ms included, within 1
        // ms.
        QVERIFY2(std::abs(bioStart.msecsTo(start)) <= 1, qPrintable(bio["start"].toString()));

        // All 30 annotations, at their onsets from the first sample. save2gdf
        // counts onsets from the header's whole second and rounds them to samples.
        const QJsonArray mneAnn = mne["annotations"].toArray();
        const QJsonArray events = bio["events"].toArray();
        QCOMPARE(mneAnn.size(), 30);
        QCOMPARE(events.size(), 30);
        for (int i = 0; i < 30; ++i) {
            const QJsonArray a = mneAnn[i].toArray();
            QVERIFY(std::abs(a[0].toDouble() - i * 0.1) < 1e-6);
            QCOMPARE(a[1].toDouble(), i == 3 ? 0.5 : 0.0);
            QCOMPARE(a[2].toString(), QStringLiteral("Mark %1").arg(i));
            const QJsonArray e = events[i].toArray();
            // save2gdf's onset is the mne onset plus 0.042 s, rounded to samples, so the tolerance
            // is one sample period (4 ms) plus slack.
            QVERIFY2(std::abs(e[0].toDouble() - 0.042 - i * 0.1) <= 1.0 / kRate + 1e-6,
                     qPrintable(QString::number(e[0].toDouble())));
            QCOMPARE(e[2].toString(), QStringLiteral("Mark %1").arg(i));
        }
    }

    // Checks a shared recording, if present: rate, length, labels and the first kPrinted samples
    // of each channel must match mne, again negated, within 1e-6.
    void sharedRecordMatchesMne()
    {
        const QString path = krtest::sharedDataPath("mitdb-100/100.edf");
        if (!QFile::exists(path))
            QSKIP("shared recording missing");
        const QJsonObject mne = readWithTools(path)["mne"].toObject();
        EDFReader reader(path);
        QVERIFY(reader.open());
        QCOMPARE(mne["sfreq"].toDouble(), double(reader.samplingRate()));
        QCOMPARE(mne["n_times"].toInt(), reader.samplesInFile());
        const QJsonArray data = mne["data"].toArray();
        for (int c = 0; c < reader.channelCount(); ++c) {
            QCOMPARE(mne["labels"].toArray()[c].toString(), reader.getChannelName(c));
            const QList<double> ours = reader.getChannelData(unsigned(c), 0, kPrinted);
            for (int k = 0; k < kPrinted; ++k)
                QVERIFY(std::abs(data[c].toArray()[k].toDouble() + ours[k]) < 1e-6);
        }
    }
};

KR_TEST_MAIN(TestEDFInterop)
#include "tst_edfinterop.moc"
