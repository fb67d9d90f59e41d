// EcgAnnotation: the zero-run QRS detector on hand-made filtered signals, the
// pre-filter's filter choice and level limit, ectopic beats, the morphology
// step and the annotation table, the heart-rate series on hand-built tables
// and the text dump.

#include "KrTest.h"
#include "tst_ecgsynth.h"

#include "signal/wavelet/EcgAnnotation.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <limits>

#include <random>

#include <vector>

// Lets std::vector<int> be used as a QTest data column.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {
using Runs = std::vector<int>; // pairs: first non-zero sample, run length

// Zero everywhere except within the (start, length) runs, where samples alternate -0.7 on even and
// 0.5 on odd indices, so a run is non-zero throughout and changes sign every sample. An unpaired
// last value is ignored, and runs must fit within n.
std::vector<double> zeroRuns(int n, const Runs &runs)
{
    std::vector<double> x(std::size_t(n), 0.0);
    for (std::size_t k = 0; k + 1 < runs.size(); k += 2)
        for (int i = runs[k]; i < runs[k] + runs[k + 1]; ++i)
            x[std::size_t(i)] = (i % 2) ? 0.5 : -0.7;
    return x;
}

// A null table gives an empty list; count is the number of entries, not of complexes.
std::vector<int> positions(const AnnotationEntry *table, int count)
{
    std::vector<int> out;
    for (int i = 0; table && i < count; ++i)
        out.push_back(table[i].sample);
    return out;
}

std::vector<int> codes(const AnnotationEntry *table, int count)
{
    std::vector<int> out;
    for (int i = 0; table && i < count; ++i)
        out.push_back(table[i].code);
    return out;
}

// Qt resource folder holding the .flt files the pre-filter reads.
const QString folder = QStringLiteral(":/ECG/filters");
} // namespace

class TestAnnotation : public QObject
{
    Q_OBJECT

private slots:
    // Default parameters, and no tables before any detection.
    void defaults()
    {
        EcgAnnotation a;
        const EcgAnnotationParams &p = a.params();
        QCOMPARE(p.minHeartRate, 40);
        QCOMPARE(p.maxHeartRate, 200);
        QCOMPARE(p.minQrsWidth, 0.04);
        QCOMPARE(p.maxQrsWidth, 0.2);
        QCOMPARE(p.qrsFilterFrequency, 13.0);
        QCOMPARE(p.squaredQrsFilter, 0);
        QCOMPARE(p.minQrsWaveAmplitude, 0.2);
        QCOMPARE(p.minPq, 0.07);
        QCOMPARE(p.maxPq, 0.2);
        QCOMPARE(p.minQt, 0.21);
        QCOMPARE(p.maxQt, 0.48);
        QCOMPARE(p.pFilterFrequency, 9.0);
        QCOMPARE(p.tFilterFrequency, 3.0);
        QCOMPARE(p.gaussianTWave, 0);
        QCOMPARE(a.qrsCount(), 0);
        QVERIFY(!a.qrsTable());
        QCOMPARE(a.annotationCount(), 0);
    }

    // At 100 Hz: H = 50, W = 20, minimum width 4 samples; the gap
    // G = int((60 / 200 - 0.2) x 100) is 9 in double arithmetic (0.0999.. s).
    void detector_data()
    {
        // Each row gives the length, the non-zero runs, the expected onset and end positions and
        // the expected noise onsets.
        QTest::addColumn<int>("n");
        QTest::addColumn<std::vector<int>>("runs");
        QTest::addColumn<std::vector<int>>("table");
        QTest::addColumn<std::vector<int>>("noise");
        QTest::newRow("all zero") << 500 << Runs{} << std::vector<int>{} << std::vector<int>{};
        // A run at 100 to 109 is reported from 99, the sample before it, to 111.
        QTest::newRow("two complexes") << 500 << Runs{100, 10, 300, 10} << std::vector<int>{99, 111, 299, 311}
                                       << std::vector<int>{};
        // A run that starts at sample 0 gives no entry.
        QTest::newRow("complex at sample 0 skipped") << 500 << Runs{0, 10, 200, 10} << std::vector<int>{199, 211}
                                                     << std::vector<int>{};
        // Three samples are below the minimum width of 0.04 x 100 = 4, so that run is dropped;
        // four samples are kept, ending at 105.
        QTest::newRow("too short") << 500 << Runs{100, 3, 300, 10} << std::vector<int>{299, 311}
                                   << std::vector<int>{};
        QTest::newRow("shortest kept") << 500 << Runs{100, 4, 300, 10} << std::vector<int>{99, 105, 299, 311}
                                       << std::vector<int>{};
        // The 60-sample run is longer than W = 0.2 x 100 = 20; it is no complex and its onset, 99,
        // is recorded as noise.
        QTest::newRow("noise stretch") << 500 << Runs{50, 10, 100, 60, 300, 10} << std::vector<int>{49, 61, 299, 311}
                                       << std::vector<int>{99};
        // A noise run before any accepted complex leaves no noise onset.
        QTest::newRow("noise in the first slot not recorded")
            << 500 << Runs{100, 60, 300, 10} << std::vector<int>{299, 311} << std::vector<int>{};
        // With the run starting at 100, 100 + 20 + 9 = 129 is not below n = 129, so the run is not
        // taken; at n = 130 it is n - 1 and is taken.
        QTest::newRow("end margin: p + W + G >= n") << 129 << Runs{100, 10} << std::vector<int>{}
                                                    << std::vector<int>{};
        QTest::newRow("end margin: p + W + G = n - 1") << 130 << Runs{100, 10} << std::vector<int>{99, 111}
                                                       << std::vector<int>{};
        // 400 - 360 = 40 is less than H = 50, so the second run is never searched.
        QTest::newRow("no start within H of the end") << 400 << Runs{100, 10, 360, 10} << std::vector<int>{99, 111}
                                                      << std::vector<int>{};
        // A run that lasts to the end of the signal never ends and gives no complex.
        QTest::newRow("never ending") << 500 << Runs{100, 400} << std::vector<int>{} << std::vector<int>{};
    }
    void detector()
    {
        QFETCH(int, n);
        QFETCH(std::vector<int>, runs);
        QFETCH(std::vector<int>, table);
        QFETCH(std::vector<int>, noise);
        const std::vector<double> x = zeroRuns(n, runs);
        const std::vector<double> copy = x;
        EcgAnnotation a;
        // An empty folder runs the detector without the pre-filter, on the signal as given.
        AnnotationEntry *qrs = a.detectQrs(x.data(), n, QString(), 100.0);
        // The input signal must be left as it was.
        QCOMPARE(x, copy);
        QCOMPARE(a.qrsCount() * 2, int(table.size()));
        QCOMPARE(qrs == nullptr, table.empty());
        QCOMPARE(positions(qrs, 2 * a.qrsCount()), table);
        for (int i = 0; i < 2 * a.qrsCount(); ++i) {
            // Onsets have code 1 and ends code 40, all with aux -1.
            QCOMPARE(qrs[i].code, i % 2 ? 40 : 1);
            QCOMPARE(qrs[i].aux, -1);
        }
        QCOMPARE(a.noiseOnsets(), noise);
    }

    // With maxQrsWidth 0.3 the gap 60 / 200 - 0.3 would be 0; the detector lowers maxHeartRate to
    // 150, where 60 / 150 - 0.3 is 0.1 s.
    void gapFromMaxQrsWidth()
    {
        EcgAnnotationParams p;
        p.maxQrsWidth = 0.3;
        EcgAnnotation a(&p);
        const std::vector<double> x = zeroRuns(500, {100, 10});
        a.detectQrs(x.data(), 500, QString(), 100.0);
        QCOMPARE(a.params().maxHeartRate, 150);
    }

    // The pre-filter reads "inter1.flt", or "bior13.flt" for the squared filter.
    void filterFileChoice_data()
    {
        QTest::addColumn<int>("squared");
        QTest::addColumn<QString>("file");
        QTest::newRow("0: inter1") << 0 << "inter1.flt";
        QTest::newRow("1: bior13") << 1 << "bior13.flt";
        QTest::newRow("2: inter1") << 2 << "inter1.flt";
    }
    // Only the expected file is placed in the folder, and the pre-filter succeeds; with only the
    // other file present a new object fails, which shows which file was read. Any value but 1
    // chooses inter1.
    void filterFileChoice()
    {
        QFETCH(int, squared);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(folder + QLatin1Char('/') + file, dir.filePath(file)));
        const QString other = file == QLatin1String("inter1.flt") ? "bior13.flt" : "inter1.flt";
        ecgsynth::Train t = ecgsynth::make(250, 5, {1.0});
        std::vector<double> x(t.samples.begin(), t.samples.end());
        EcgAnnotationParams p;
        p.squaredQrsFilter = squared;
        {
            // This object is destroyed before its filter file is removed.
            EcgAnnotation a(&p);
            QVERIFY(a.prefilterQrs(x.data(), int(x.size()), dir.path(), 250.0));
        }
        QVERIFY(QFile::remove(dir.filePath(file)));
        QVERIFY(QFile::copy(folder + QLatin1Char('/') + other, dir.filePath(other)));
        EcgAnnotation b(&p);
        QVERIFY(!b.prefilterQrs(x.data(), int(x.size()), dir.path(), 250.0));
    }

    // Levels J = ceil(log2(fs / 23)) - 2: none below 0 (46 Hz and less).
    void lowRateFails()
    {
        // 46 / 23 = 2 gives J = ceil(1) - 2 = -1, below 0.
        ecgsynth::Train t = ecgsynth::make(46, 20, {1.0});
        std::vector<double> x(t.samples.begin(), t.samples.end());
        EcgAnnotation a;
        QVERIFY(!a.detectQrs(x.data(), int(x.size()), folder, 46.0));
        QCOMPARE(a.qrsCount(), 0);
    }

    // Rates the detector cannot work at fail at once, with and without the
    // pre-filter: not finite, not positive, windows or two-second blocks past
    // an int, more levels than 300 samples hold.
    void absurdRates_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("1e12 Hz") << 1e12;
        QTest::newRow("2e11 Hz") << 2e11;
        QTest::newRow("5e9 Hz") << 5e9;
        QTest::newRow("1e300 Hz") << 1e300;
        // A two-second block at 1e5 Hz is 2e5 samples, far more than 300.
        QTest::newRow("1e5 Hz: 300 samples are less than a block") << 1e5;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("0") << 0.0;
        QTest::newRow("-250") << -250.0;
    }
    void absurdRates()
    {
        QFETCH(double, rate);
        const std::vector<double> x = zeroRuns(300, {100, 10});
        EcgAnnotation a;
        // Every rate must fail both without and with the pre-filter and leave no table.
        QVERIFY(!a.detectQrs(x.data(), 300, QString(), rate));
        QVERIFY(!a.detectQrs(x.data(), 300, folder, rate));
        QCOMPARE(a.qrsCount(), 0);
        // A writable copy, since prefilterQrs takes a non-const pointer.
        std::vector<double> y = x;
        QVERIFY(!a.prefilterQrs(y.data(), 300, folder, rate));
    }

    // The same rate read from a data file: 300 float samples at 1e12 Hz.
    void absurdRateFromDataFile()
    {
        QTemporaryDir dir;
        DataHeader h;
        h.setDataMagic();
        h.samples = 300;
        h.samplingRate = 1e12f;
        h.bits = 32;
        QByteArray bytes = h.toBytes();
        const std::vector<double> x = zeroRuns(300, {100, 10});
        for (double v : x) {
            char le[4];
            qToLittleEndian(float(v), le);
            bytes.append(le, 4);
        }
        bytes.append('\n');
        // 300 floats take 1200 bytes and the newline 1 byte, so the header is 40 bytes.
        QCOMPARE(bytes.size(), 1241);
        QFile file(dir.filePath("rate.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        EcgAnnotation a;
        const double *samples = a.loadFile(file.fileName());
        QVERIFY(samples);
        QCOMPARE(a.length(), 300);
        // The rate is stored as a float, so it is compared with 1e12 rounded to float.
        QCOMPARE(a.samplingRate(), double(1e12f));
        QVERIFY(!a.detectQrs(samples, a.length(), QString(), a.samplingRate()));
        QVERIFY(!a.detectQrs(samples, a.length(), folder, a.samplingRate()));
    }

    void ectopic_data()
    {
        // Code 1 is an ordinary beat and 46 a marked one; onsets are in ms, so 1000 Hz makes them
        // sample numbers.
        QTest::addColumn<std::vector<int>>("onsets"); // ms at 1000 Hz
        QTest::addColumn<std::vector<int>>("expected");
        // Intervals of 800, 800, 500 and 1100 ms: the beat at 2100 is marked.
        QTest::newRow("early beat") << std::vector<int>{0, 800, 1600, 2100, 3200} << std::vector<int>{1, 1, 1, 46, 1};
        QTest::newRow("complex 1") << std::vector<int>{0, 500, 1100} << std::vector<int>{1, 46, 1};
        // Two complexes leave nothing to compare, so neither is marked.
        QTest::newRow("two complexes") << std::vector<int>{0, 400} << std::vector<int>{1, 1};
        QTest::newRow("regular") << std::vector<int>{0, 800, 1600, 2400, 3200} << std::vector<int>{1, 1, 1, 1, 1};
        // a pause of more than 2.4 times two short regular intervals (a = b = 0.3 s, c = 1.5 s)
        QTest::newRow("pause") << std::vector<int>{0, 300, 600, 2100, 2400} << std::vector<int>{1, 1, 46, 1, 1};
    }
    // Each complex is an onset (code 1) and an end 80 samples later (code 40); the count given is
    // of complexes. Only onset codes may change, and ends must stay 40.
    void ectopic()
    {
        QFETCH(std::vector<int>, onsets);
        QFETCH(std::vector<int>, expected);
        std::vector<AnnotationEntry> table;
        for (int o : onsets) {
            table.push_back({o, 1, -1});
            table.push_back({o + 80, 40, -1});
        }
        EcgAnnotation a;
        a.markEctopicBeats(table.data(), int(onsets.size()), 1000.0);
        for (std::size_t k = 0; k < onsets.size(); ++k) {
            QCOMPARE(table[2 * k].code, expected[k]);
            QCOMPARE(table[2 * k + 1].code, 40);
        }
    }

    // The T search runs up to maxHeartRate - 20 (180 bpm) inclusive. At 300 Hz
    // an RR of 100 samples is exactly 180 bpm, 99 samples 181.8 bpm. Hand-given
    // QRS table; a T-like bump 50 samples after the first onset.
    void rateGate_data()
    {
        QTest::addColumn<int>("rr");
        QTest::addColumn<std::vector<int>>("t");
        QTest::newRow("178 bpm searched") << 101 << std::vector<int>{135, 150, 168};
        QTest::newRow("180 bpm searched") << 100 << std::vector<int>{135, 150, 168};
        QTest::newRow("181.8 bpm not searched") << 99 << std::vector<int>{0, 0, 0};
    }
    void rateGate()
    {
        QFETCH(int, rr);
        QFETCH(std::vector<int>, t);
        const double fs = 300.0;
        const int n = 600, o0 = 100, e0 = 120, o1 = o0 + rr;
        auto bump = [](int i, double at, double width) { return std::exp(-0.5 * std::pow((i - at) / width, 2)); };
        std::vector<double> x(std::size_t(n), 0.0);
        for (int i = 0; i < n; ++i)
            x[std::size_t(i)] = 0.4 * bump(i, 150, 8) + bump(i, 110, 2) + bump(i, o1 + 10, 2);
        std::vector<AnnotationEntry> q{{o0, 1, -1}, {e0, 40, -1}, {o1, 1, -1}, {o1 + 20, 40, -1}};
        EcgAnnotation a;
        // no baseline filter here: the morphology step is skipped, the wave search is not
        a.annotateWaves(x.data(), n, QStringLiteral("/nonexistent"), q.data(), 2, fs);
        QCOMPARE(a.tWaves(), t);
    }

    // Morphology on a hand-given QRS table: R then s for 1.2 followed by -0.3;
    // a small one-signed complex becomes "ARFCT"; entry order per complex.
    void morphology()
    {
        const double fs = 250.0;
        const int n = 2500;
        QList<float> x(n, 0.0f);
        const int centres[3] = {500, 750, 1000};
        ecgsynth::addWave(x, fs, centres[0] / fs, 1.2, 0.008);
        ecgsynth::addWave(x, fs, centres[0] / fs + 0.03, -0.3, 0.008);
        ecgsynth::addWave(x, fs, centres[1] / fs, 0.1, 0.01);
        ecgsynth::addWave(x, fs, centres[2] / fs, 1.2, 0.008);
        ecgsynth::addWave(x, fs, centres[2] / fs + 0.03, -0.3, 0.008);
        std::vector<double> s(x.begin(), x.end());
        std::vector<AnnotationEntry> qrs;
        for (int c : centres) {
            qrs.push_back({c - 10, 1, -1});
            qrs.push_back({c + 18, 40, -1});
        }
        EcgAnnotation a;
        const AnnotationEntry *table = a.annotateWaves(s.data(), n, folder, qrs.data(), 3, fs);
        QVERIFY(table);
        const std::vector<int> c = codes(table, a.annotationCount());
        // complex 0: onset, R, s, end; complex 1: artefact; complex 2 likewise R, s
        QVERIFY2(c.size() >= 10, qPrintable(QString::number(c.size())));
        QCOMPARE(c[0], 1);
        QCOMPARE(c[1], 48);
        QCOMPARE(c[2], 49);
        QCOMPARE(c[3], 40);
        // The R entry sits at the centre of complex 0.
        QCOMPARE(table[1].sample, centres[0]);
        // annotateWaves rewrites the onset code of complex 1 in the given QRS table as well.
        QCOMPARE(qrs[2].code, 16);
        int arfct = -1;
        for (std::size_t i = 0; i < c.size(); ++i)
            if (c[i] == 16)
                arfct = int(i);
        QVERIFY(arfct > 3);
        QCOMPARE(c[std::size_t(arfct) + 1], 40); // no slots
        // The table ends with complex 2's four entries, so no wave entry follows the last complex.
        QCOMPARE(c[c.size() - 4], 1);
        QCOMPARE(c[c.size() - 3], 48);
        QCOMPARE(c[c.size() - 2], 49);
        QCOMPARE(c[c.size() - 1], 40);
    }

    // A clean synthetic train: the table keeps the order onset, Q, R, S, end,
    // "(t" "T" "t)", "(p" "P" "p)", "NOISE" per complex, and P and T waves are found.
    void tableOrderOnSyntheticTrain()
    {
        const double fs = 250.0;
        ecgsynth::Train t = ecgsynth::make(fs, 20, {0.9}, 0.7, 0.05, 0.005, -1.0);
        std::vector<double> x(t.samples.begin(), t.samples.end());
        EcgAnnotation a;
        AnnotationEntry *qrs = a.detectQrs(x.data(), int(x.size()), folder, fs);
        QVERIFY(qrs);
        const int K = a.qrsCount();
        QVERIFY(K >= 18);
        a.markEctopicBeats(qrs, K, fs);
        const AnnotationEntry *table = a.annotateWaves(x.data(), int(x.size()), folder, qrs, K, fs);
        QVERIFY(table);
        const std::vector<int> c = codes(table, a.annotationCount());
        // rank of each code within one complex and its interval
        auto rank = [](int code) {
            switch (code) {
            case 1: case 46: case 16: return 0;
            case 15: case 17: return 1;
            case 47: case 48: return 2;
            case 49: case 50: return 3;
            case 40: return 4;
            case 44: return 5; case 27: return 6; case 45: return 7;
            case 42: return 8; case 24: return 9; case 43: return 10;
            case 14: return 11;
            default: return -1;
            }
        };
        int complexes = 0, tWaves = 0, pWaves = 0, last = -1;
        for (int code : c) {
            const int r = rank(code);
            QVERIFY2(r >= 0, qPrintable(QString::number(code)));
            if (r == 0) {
                ++complexes;
                last = 0;
                continue;
            }
            QVERIFY2(r > last, qPrintable(QStringLiteral("code %1 after rank %2").arg(code).arg(last)));
            last = r;
            tWaves += code == 27;
            pWaves += code == 24;
        }
        QCOMPARE(complexes, K);
        // A few complexes, at most three, may lack a T or a P wave.
        QVERIFY2(tWaves >= K - 3, qPrintable(QString::number(tWaves)));
        QVERIFY2(pWaves >= K - 3, qPrintable(QString::number(pWaves)));
        // positions of the QRS entries increase
        for (int k = 1; k < 2 * K; ++k)
            QVERIFY(qrs[k].sample > qrs[k - 1].sample);
    }

    // A burst of noise between two beats: its onset is recorded, the interval
    // gets no P or T wave but a "NOISE" entry, and the pair across it yields
    // no rate while both beats stay beats.
    void noiseBetweenBeats()
    {
        const double fs = 250.0;
        ecgsynth::Train t = ecgsynth::make(fs, 20, {0.9}, 0.7, 0.05, 0.005, -1.0);
        // Fixed seed, so the noise burst is the same on every run.
        std::mt19937 gen(5);
        std::normal_distribution<double> white(0.0, 1.5);
        // Noise with standard deviation 1.5 from 10 s to 10.35 s, samples 2500 to 2587 at 250 Hz.
        for (int i = int(10.0 * fs); i < int(10.35 * fs); ++i)
            t.samples[i] += float(white(gen));
        std::vector<double> x(t.samples.begin(), t.samples.end());
        EcgAnnotation a;
        AnnotationEntry *qrs = a.detectQrs(x.data(), int(x.size()), folder, fs);
        QVERIFY(qrs);
        QVERIFY(!a.noiseOnsets().empty());
        const int K = a.qrsCount();
        const AnnotationEntry *table = a.annotateWaves(x.data(), int(x.size()), folder, qrs, K, fs);
        QVERIFY(table);
        const int count = a.annotationCount();
        int noise = -1;
        // The last entry with code 14 is kept.
        for (int i = 0; i < count; ++i)
            if (table[i].code == 14)
                noise = i;
        QVERIFY(noise > 0);
        QVERIFY(table[noise].sample > int(9.7 * fs) && table[noise].sample < int(10.6 * fs));
        // back to the end of the complex before it: no wave entries in between
        for (int i = noise - 1; i >= 0 && table[i].code != 40; --i)
            QVERIFY2(table[i].code < 42 || table[i].code > 45, qPrintable(QString::number(table[i].code)));
        QVERIFY(table[noise - 1].code == 40);
        std::vector<int> beats;
        std::vector<bool> pairs;
        a.beatSequence(table, count, beats, pairs, fs);
        int artefacts = 0;
        for (int k = 0; k < K; ++k)
            artefacts += qrs[2 * k].code == 16 ? 1 : 0;
        QCOMPARE(int(beats.size()), K - artefacts);
        int rejected = 0;
        for (bool ok : pairs)
            rejected += ok ? 0 : 1;
        // At least one beat pair, the one across the noise, is rejected.
        QVERIFY(rejected >= 1);
    }

    void shiftPositions()
    {
        const std::vector<double> x = zeroRuns(500, {100, 10, 300, 10});
        EcgAnnotation a;
        a.detectQrs(x.data(), 500, QString(), 100.0);
        // Every position in the table is shifted by the same 1000 samples.
        a.shiftPositions(1000);
        QCOMPARE(positions(a.qrsTable(), 2 * a.qrsCount()), (std::vector<int>{1099, 1111, 1299, 1311}));
    }

    // Interval series in seconds: QT from the beat to "t)", PQ from "(p" to
    // the beat, P durations from "(p" to "p)".
    void intervalFiles()
    {
        QTemporaryDir dir;
        const std::vector<AnnotationEntry> t{{100, 1, -1},  {120, 48, -1}, {140, 40, -1}, {200, 44, -1},
                                             {250, 27, -1}, {300, 45, -1}, {700, 42, -1}, {720, 24, -1},
                                             {750, 43, -1}, {800, 1, -1},  {820, 48, -1}, {840, 40, -1}};
        EcgAnnotation a;
        auto read = [](const QString &path) {
            Signal s;
            std::vector<double> out;
            const double *v = s.loadFile(path);
            for (int i = 0; v && i < s.length(); ++i)
                out.push_back(v[i]);
            return out;
        };
        const QString qt = dir.filePath(QStringLiteral("qt.dat"));
        // At 100 Hz the QT value is (300 - 100) / 100 = 2.0 s, measured from the onset entry at
        // 100.
        QVERIFY(a.saveQtIntervals(qt, t.data(), int(t.size()), 1000, 100.0));
        QCOMPARE(read(qt), (std::vector<double>{2.0}));
        const QString pq = dir.filePath(QStringLiteral("pq.dat"));
        QVERIFY(a.savePqIntervals(pq, t.data(), int(t.size()), 1000, 100.0));
        // (800 - 700) / 100 = 1.0 s, from "(p" at 700 to the next onset at 800.
        QCOMPARE(read(pq), (std::vector<double>{1.0}));
        const QString pd = dir.filePath(QStringLiteral("pd.dat"));
        QVERIFY(a.savePDurations(pd, t.data(), int(t.size()), 1000, 100.0));
        // (750 - 700) / 100 = 0.5 s.
        QCOMPARE(read(pd), (std::vector<double>{0.5}));
        // The first three entries contain no P wave, so nothing is written and the call fails.
        QVERIFY(!a.savePDurations(pd, t.data(), 3, 1000, 100.0));
    }

    // Hand-built tables at 1000 Hz: each beat is onset (code), optional R at
    // +20, optional S at +40, end at +80.
    void heartRateSequence_data()
    {
        // Each row gives the table as (sample, code) pairs, the expected rate positions, the beat
        // positions and one accepted flag per pair of consecutive beats.
        QTest::addColumn<std::vector<int>>("table"); // (sample, code) pairs
        QTest::addColumn<std::vector<int>>("positions");
        QTest::addColumn<std::vector<int>>("beats");
        QTest::addColumn<QList<bool>>("pairs");
        auto beat = [](std::vector<int> &t, int at, int code, bool r, bool s) {
            t.insert(t.end(), {at, code});
            if (r)
                t.insert(t.end(), {at + 20, 48});
            if (s)
                t.insert(t.end(), {at + 40, 50});
            t.insert(t.end(), {at + 80, 40});
        };
        {
            std::vector<int> t;
            for (int k = 0; k < 3; ++k)
                beat(t, 1000 * k, 1, false, false);
            // With neither R nor S, each beat sits at its onset; the positions are every beat but
            // the last.
            QTest::newRow("onsets only") << t << std::vector<int>{0, 1000} << std::vector<int>{0, 1000, 2000}
                                         << QList<bool>{true, true};
        }
        {
            // 10 beats with R and S, 2 with S only: 12 S is not more than int(1.2 x 10)
            std::vector<int> t;
            for (int k = 0; k < 12; ++k)
                beat(t, 1000 * k, 1, k < 10, true);
            std::vector<int> pos, beats;
            for (int k = 0; k < 12; ++k)
                beats.push_back(1000 * k + (k < 10 ? 20 : 0));
            pos.assign(beats.begin(), beats.end() - 1);
            // the S-only beats have no R: their reference is the onset
            QTest::newRow("10 R, 12 S: R-dominant") << t << pos << beats << QList<bool>(11, true);
        }
        {
            std::vector<int> t;
            // 13 S beats are more than 12, so every beat sits at its S, 40 samples after the
            // onset.
            for (int k = 0; k < 13; ++k)
                beat(t, 1000 * k, 1, k < 10, true);
            std::vector<int> beats;
            for (int k = 0; k < 13; ++k)
                beats.push_back(1000 * k + 40);
            QTest::newRow("10 R, 13 S: S-dominant") << t << std::vector<int>(beats.begin(), beats.end() - 1)
                                                    << beats << QList<bool>(12, true);
        }
        {
            std::vector<int> t;
            beat(t, 0, 1, true, false);
            beat(t, 1000, 1, true, false);
            // The noise entry at 1500 lies between the beats at 1020 and 2020, so that pair is
            // rejected and 1020 gives no rate.
            t.insert(t.end(), {1500, 14});
            beat(t, 2000, 1, true, false);
            beat(t, 3000, 46, true, false); // an ectopic beat counts like any other
            QTest::newRow("noise breaks a pair") << t << std::vector<int>{20, 2020}
                                                 << std::vector<int>{20, 1020, 2020, 3020}
                                                 << QList<bool>{true, false, true};
        }
        {
            std::vector<int> t;
            beat(t, 0, 1, true, false);
            // The pair across the artefact, 20 to 2020, is rejected; 2020 to 3020 is kept.
            beat(t, 1000, 16, true, false); // an artefact complex breaks and is no beat
            beat(t, 2000, 1, true, false);
            beat(t, 3000, 1, true, false);
            QTest::newRow("artefact") << t << std::vector<int>{2020} << std::vector<int>{20, 2020, 3020}
                                      << QList<bool>{false, true};
        }
        {
            std::vector<int> t;
            beat(t, 0, 1, false, false);
            beat(t, 1500, 1, false, false); // 40 bpm: accepted
            beat(t, 3001, 1, false, false); // 1501 ms: rejected
            beat(t, 3301, 1, false, false); // 300 ms, 200 bpm: accepted
            beat(t, 3600, 1, false, false); // 299 ms: rejected
            // 1500 ms is 40 bpm and 300 ms is 200 bpm, both accepted; 1501 and 299 ms fall
            // outside.
            QTest::newRow("rate limits inclusive") << t << std::vector<int>{0, 3001}
                                                   << std::vector<int>{0, 1500, 3001, 3301, 3600}
                                                   << QList<bool>{true, false, true, false};
        }
        QTest::newRow("empty") << std::vector<int>{} << std::vector<int>{} << std::vector<int>{} << QList<bool>{};
    }
    void heartRateSequence()
    {
        QFETCH(std::vector<int>, table);
        QFETCH(std::vector<int>, positions);
        QFETCH(std::vector<int>, beats);
        QFETCH(QList<bool>, pairs);
        std::vector<AnnotationEntry> entries;
        for (std::size_t i = 0; i + 1 < table.size(); i += 2)
            entries.push_back({table[i], table[i + 1], -1});
        EcgAnnotation a;
        // Both outputs start non-empty, to show the call replaces their contents.
        std::vector<double> rates{1.0};
        std::vector<int> pos{5};
        const bool ok = a.heartRateSequence(entries.data(), int(entries.size()), rates, pos, 1000.0);
        // Success exactly when at least one rate is produced, one position per rate.
        QCOMPARE(ok, !positions.empty());
        QCOMPARE(pos, positions);
        QCOMPARE(rates.size(), pos.size());
        std::vector<int> b;
        std::vector<bool> acc;
        a.beatSequence(entries.data(), int(entries.size()), b, acc, 1000.0);
        QCOMPARE(b, beats);
        QCOMPARE(QList<bool>(acc.begin(), acc.end()), pairs);
    }

    void annotationText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ann.txt"));
        const std::vector<AnnotationEntry> t{{100, 1, -1}, {1200, 40, -1}, {1210, 48, -1}};
        EcgAnnotation a;
        QVERIFY(a.writeAnnotationText(path, t.data(), 3));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // 40 x 1024 + 0 = 40960 (0xA000); 48 x 1024 + 10 = 49162 (0xC00A)
        QByteArray expected("Samples100\nAnnCode1024\n1100 [40960]\n");
        expected += QByteArray(1, '\0') + QByteArray("\xC2\xA0\n", 3);
        expected += QByteArray(" [49162]\n\n\xC3\x80\n");
        // The whole file is compared byte for byte, including the NUL byte.
        QCOMPARE(f.readAll(), expected);
        // A path inside a folder that does not exist cannot be written.
        QVERIFY(!a.writeAnnotationText(dir.filePath(QStringLiteral("missing/ann.txt")), t.data(), 3));
    }

    void heartRateFiles()
    {
        QTemporaryDir dir;
        std::vector<AnnotationEntry> t;
        // Four beats 1000 samples apart, each with onset, R and end.
        for (int k = 0; k < 4; ++k) {
            t.push_back({1000 * k, 1, -1});
            t.push_back({1000 * k + 20, 48, -1});
            t.push_back({1000 * k + 80, 40, -1});
        }
        EcgAnnotation a;
        QString path = dir.filePath(QStringLiteral("rec"));
        // The path argument is rewritten to the name of the file written.
        QVERIFY(a.saveHeartRates(path, t.data(), int(t.size()), 4000, 1000.0));
        QVERIFY(path.endsWith(QLatin1String("rec_RR.dat")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        DataHeader h;
        QVERIFY(DataHeader::fromBytes(f.readAll(), h));
        QVERIFY(h.isDataFile());
        QCOMPARE(h.samples, 3);
        // 0.75 matches 3 rates over the 4000 samples, which at 1000 Hz last 4 s.
        QCOMPARE(h.samplingRate, 0.75f);
        QString normal = dir.filePath(QStringLiteral("rec"));
        QVERIFY(a.saveNormalHeartRates(normal, t.data(), int(t.size()), 4000, 1000.0));
        QVERIFY(normal.endsWith(QLatin1String("rec_RRn.dat")));
        QString none = dir.filePath(QStringLiteral("none"));
        // With no entries there is nothing to write, and the call fails.
        QVERIFY(!a.saveHeartRates(none, t.data(), 0, 4000, 1000.0));
    }
};

KR_TEST_MAIN(TestAnnotation)
#include "tst_annotation.moc"
