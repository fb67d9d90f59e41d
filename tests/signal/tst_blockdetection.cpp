// The wavelet detection over a long ECG read in pieces: the same QRS table,
// the same annotation table (every position and code, the noise marks) and
// the same R peaks as the detection over the whole signal at once, on the
// MIT-BIH record 100 and on long synthetic records at several rates, with
// blocks far smaller than the record; every read stays within a few blocks.

#include "KrTest.h"
#include "tst_ecgsynth.h"

#include "signal/ecg/ECGProcessor.h"
#include "signal/wavelet/EcgAnnotation.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

const QString folder = QStringLiteral(":/ECG/filters");

// One lead of a 16-bit EDF file as physical values, sign inverted as the
// program's reader gives them.
QList<float> edfLead(const QString &path, int lead)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const int headerBytes = bytes.mid(184, 8).trimmed().toInt();
    const int records = bytes.mid(236, 8).trimmed().toInt();
    const int signalCount = bytes.mid(252, 4).trimmed().toInt();
    auto field = [&](int offset, int width, int signal) {
        return bytes.mid(256 + signalCount * offset + signal * width, width).trimmed();
    };
    std::vector<int> perRecord(static_cast<std::size_t>(signalCount));
    for (int s = 0; s < signalCount; ++s)
        perRecord[std::size_t(s)] = field(216, 8, s).toInt();
    const double pmin = field(104, 8, lead).toDouble(), pmax = field(112, 8, lead).toDouble();
    const double dmin = field(120, 8, lead).toDouble(), dmax = field(128, 8, lead).toDouble();
    int recordSamples = 0, before = 0;
    for (int s = 0; s < signalCount; ++s) {
        if (s == lead)
            before = recordSamples;
        recordSamples += perRecord[std::size_t(s)];
    }
    QList<float> out;
    for (int r = 0; r < records; ++r) {
        const char *p = bytes.constData() + headerBytes + qsizetype(r) * recordSamples * 2 + before * 2;
        for (int k = 0; k < perRecord[std::size_t(lead)]; ++k) {
            const auto d = qint16(quint8(p[2 * k]) | (quint8(p[2 * k + 1]) << 8));
            out.append(-float(pmin + (d - dmin) * (pmax - pmin) / (dmax - dmin)));
        }
    }
    return out;
}

// A long synthetic lead: the rhythm drifts, bursts of noise and a lead that
// falls off (a flat stretch) now and then. The heart beats `pace` times as
// fast as a human one.
QList<float> longLead(double fs, double minutes, unsigned seed, double pace)
{
    std::vector<double> rr{0.8, 0.82, 0.9, 0.6, 1.1, 0.95, 0.85, 0.78, 0.8, 1.3, 0.7};
    for (double &interval : rr)
        interval /= pace;
    ecgsynth::Train train = ecgsynth::make(fs, minutes * 60.0, rr, 0.7, 0.2, 0.02, 1.0, seed);
    QList<float> &x = train.samples;
    std::mt19937 gen(seed);
    std::normal_distribution<double> burst(0.0, 0.8);
    const int n = int(x.size());
    for (int start = int(97 * fs); start < n; start += int(331 * fs)) {
        for (int i = start; i < std::min(n, start + int(6 * fs)); ++i)
            x[i] += float(burst(gen));
    }
    for (int start = int(523 * fs); start < n; start += int(1201 * fs)) {
        for (int i = start; i < std::min(n, start + int(4 * fs)); ++i)
            x[i] = 0.0f;
    }
    return x;
}

// The signal as a source that notes its largest read.
class CountingSource : public SignalSource
{
public:
    explicit CountingSource(const std::vector<double> &x) : m_x(x) {}
    int length() const override { return int(m_x.size()); }
    void read(int from, int count, double *out) const override
    {
        m_largest = std::max(m_largest, count);
        std::copy_n(m_x.data() + from, count, out);
    }
    int largestRead() const { return m_largest; }

private:
    const std::vector<double> &m_x;
    mutable int m_largest = 0;
};

std::vector<std::pair<int, int>> entries(const AnnotationEntry *table, int count)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; table && i < count; ++i)
        out.emplace_back(table[i].sample, table[i].code);
    return out;
}

} // namespace

class TestBlockDetection : public QObject
{
    Q_OBJECT

private:
    // The lead of the current row.
    static QList<float> rowLead()
    {
        QFETCH(QString, source);
        QFETCH(double, fs);
        QFETCH(double, minutes);
        QFETCH(int, seed);
        QFETCH(float, divisor);
        if (source == QLatin1String("mitdb"))
            return edfLead(krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf")), seed);
        return longLead(fs, minutes, unsigned(seed), divisor);
    }

    static void rows()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("fs");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<int>("seed"); // the lead of the record
        QTest::addColumn<int>("block");
        QTest::addColumn<float>("divisor");
        QTest::newRow("MIT-BIH 100 MLII, blocks of 2^15") << "mitdb" << 360.0 << 0.0 << 0 << 32768 << 1.0f;
        QTest::newRow("MIT-BIH 100 V5, blocks of 3000") << "mitdb" << 360.0 << 0.0 << 1 << 3000 << 1.0f;
        QTest::newRow("360 Hz for 55 min, default blocks") << "synthetic" << 360.0 << 55.0 << 3 << 0 << 1.0f;
        QTest::newRow("250 Hz for 40 min, blocks of 2^16") << "synthetic" << 250.0 << 40.0 << 5 << 65536 << 1.0f;
        QTest::newRow("500 Hz for 20 min, blocks of 2^16") << "synthetic" << 500.0 << 20.0 << 7 << 65536 << 1.0f;
        QTest::newRow("1000 Hz for 12 min, blocks of 2^17") << "synthetic" << 1000.0 << 12.0 << 11 << 131072 << 1.0f;
        QTest::newRow("333.3 Hz for 20 min, blocks of 2^16") << "synthetic" << 333.3 << 20.0 << 13 << 65536 << 1.0f;
        QTest::newRow("rodent, 2000 Hz at a quarter, blocks of 2^16")
            << "synthetic" << 2000.0 << 8.0 << 17 << 65536 << 4.0f;
    }

private slots:
    // The annotator's tables, piece by piece and whole, on the same samples.
    void annotatorTables_data() { rows(); }
    void annotatorTables()
    {
        QFETCH(double, fs);
        QFETCH(int, block);
        QFETCH(float, divisor);
        const QList<float> samples = rowLead();
        QVERIFY(samples.size() > 100000);
        if (block <= 0)
            block = ECGProcessor().blockSamples();
        const double fw = fs / double(divisor);
        const std::vector<double> x(samples.begin(), samples.end());
        const int n = int(x.size());

        EcgAnnotation whole;
        AnnotationEntry *qrs = whole.detectQrs(x.data(), n, folder, fw);
        QVERIFY(qrs);
        const auto wholeQrs = entries(qrs, 2 * whole.qrsCount());
        whole.markEctopicBeats(qrs, whole.qrsCount(), fw);
        const AnnotationEntry *table = whole.annotateWaves(x.data(), n, folder, qrs, whole.qrsCount(), fw);
        QVERIFY(table);

        CountingSource signal(x);
        EcgAnnotation pieces;
        AnnotationEntry *blockQrs = pieces.detectQrs(signal, folder, fw, block);
        QVERIFY(blockQrs);
        QCOMPARE(entries(blockQrs, 2 * pieces.qrsCount()), wholeQrs);
        QCOMPARE(pieces.noiseOnsets(), whole.noiseOnsets());
        pieces.markEctopicBeats(blockQrs, pieces.qrsCount(), fw);
        const AnnotationEntry *blockTable =
            pieces.annotateWaves(signal, folder, blockQrs, pieces.qrsCount(), fw, block);
        QCOMPARE(entries(blockTable, pieces.annotationCount()), entries(table, whole.annotationCount()));
        QCOMPARE(pieces.tWaves(), whole.tWaves());
        QCOMPARE(pieces.pWaves(), whole.pWaves());
        // The signal never lies in memory whole when it spans many blocks.
        if (n > 8 * block)
            QVERIFY2(signal.largestRead() < n / 4, qPrintable(QString::number(signal.largestRead())));
    }

    // The processor's R peaks and intervals over samples read in pieces.
    void processorPeaks_data() { rows(); }
    void processorPeaks()
    {
        QFETCH(double, fs);
        QFETCH(int, block);
        QFETCH(float, divisor);
        QList<float> samples = rowLead();
        ECGProcessor whole;
        const float rate = whole.process(true, samples, float(fs), divisor, 1.0f);
        QVERIFY(whole.rPeakPositions().size() > 100);

        ECGProcessor pieces;
        if (block > 0)
            pieces.setBlockSamples(block);
        qint64 next = 0;
        bool inOrder = true;
        const auto read = [&](qint64 from, int count, float *out) {
            inOrder = inOrder && from == next;
            next = from + count;
            std::copy_n(samples.constData() + from, count, out);
        };
        QCOMPARE(pieces.process(true, samples.size(), read, float(fs), divisor, 1.0f), rate);
        QVERIFY(inOrder);
        QCOMPARE(next, qint64(samples.size()));
        QCOMPARE(pieces.rPeakPositions(), whole.rPeakPositions());
        QCOMPARE(pieces.rrIntervals(), whole.rrIntervals());
        QCOMPARE(pieces.markedRRIntervals(), whole.markedRRIntervals());

        // The threshold detector reads the whole signal and finds the same.
        ECGProcessor thresholdWhole, thresholdRead;
        thresholdWhole.process(false, samples, float(fs), divisor, 1.0f);
        next = 0;
        thresholdRead.process(false, samples.size(), read, float(fs), divisor, 1.0f);
        QCOMPARE(thresholdRead.rPeakPositions(), thresholdWhole.rPeakPositions());
    }
};

KR_TEST_MAIN(TestBlockDetection)
#include "tst_blockdetection.moc"
