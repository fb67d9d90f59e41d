#include "KrTest.h"
#include "signal/spectrum/SpectrumAnalyzer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <random>

namespace {

using Rhythms = QMap<QString, float>;

const QList<SpectrumRhythm> kEegBands = {
    {"alpha", 8, 14}, {"beta", 14, 35}, {"theta", 4, 8}, {"delta", 0.5f, 4}, {"gamma", 35, 50},
};

// Offset, a few tones and noise: a DC level to remove, peaks inside bands
// and energy in every bin.
QList<float> testSignal(int count, float rate, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    QList<float> x(count);
    for (int k = 0; k < count; ++k) {
        const double t = k / double(rate);
        x[k] = float(120.0 + 40.0 * std::sin(2 * M_PI * 10.3 * t) + 15.0 * std::sin(2 * M_PI * 21.7 * t + 0.4) +
                     25.0 * std::cos(2 * M_PI * 0.3 * t) + noise(gen));
    }
    return x;
}

void configure(SpectrumAnalyzer &a, float rate, float windowSeconds, float smoothing, const QList<SpectrumRhythm> &bands)
{
    for (const SpectrumRhythm &b : bands)
        a.addRhythm(b);
    a.setDataFrequency(rate);
    a.setSmoothingWindowPercent(smoothing);
    a.setWindowSize(windowSeconds);
    a.setWindowStep(1);
}

} // namespace

class TestSpectrum : public QObject
{
    Q_OBJECT
private slots:
    void transformLength_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("nfft");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("negative") << -5 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("three") << 3 << 4;
        QTest::newRow("1000") << 1000 << 1024;
        QTest::newRow("1024") << 1024 << 1024;
        QTest::newRow("1025") << 1025 << 2048;
        QTest::newRow("65536") << 65536 << 65536;
        QTest::newRow("beyond an int transform") << (1 << 30) + 1 << 0;
    }

    void transformLength()
    {
        QFETCH(int, samples);
        QFETCH(int, nfft);
        QCOMPARE(SpectrumAnalyzer::CalcSpectrumNFFT(250, samples), nfft);
        const QList<float> f = SpectrumAnalyzer::CalcSpectrumFrequencies(250, samples);
        QCOMPARE(f.size(), nfft > 0 ? nfft / 2 + 1 : 0);
        if (nfft > 1)
            QCOMPARE(SpectrumAnalyzer::CalcSpectrumFrequenciesStep(250, samples), 250.0f / nfft);
    }

    void parameters_data()
    {
        QTest::addColumn<float>("size");
        QTest::addColumn<float>("step");
        QTest::addColumn<float>("smoothing");
        QTest::addColumn<float>("expectedSize");
        QTest::addColumn<float>("expectedStep");
        QTest::addColumn<float>("expectedSmoothing");
        QTest::newRow("as given") << 4.0f << 1.0f << 20.0f << 4.0f << 1.0f << 20.0f;
        QTest::newRow("minimums") << 0.0f << 0.0f << -3.0f << 0.1f << 0.01f << 0.0f;
        QTest::newRow("negative") << -2.0f << -1.0f << 60.0f << 0.1f << 0.01f << 50.0f;
        QTest::newRow("not numbers") << float(NAN) << float(NAN) << float(NAN) << 0.1f << 0.01f << 0.0f;
    }

    void parameters()
    {
        QFETCH(float, size);
        QFETCH(float, step);
        QFETCH(float, smoothing);
        SpectrumAnalyzer a;
        a.setDataFrequency(-10); // negative rates become 0: no window, no bins of width
        a.setWindowSize(size);
        a.setWindowStep(step);
        a.setSmoothingWindowPercent(smoothing);
        QTEST(a.getWindowSize(), "expectedSize");
        QTEST(a.getWindowStep(), "expectedStep");
        QTEST(a.getSmoothingWindowPercent(), "expectedSmoothing");
        QCOMPARE(a.getFrequencyStep(), 0.0f);
        QVERIFY(a.calculateSpectrum({}).isEmpty());
        QVERIFY(a.addDataSample(QList<float>(100, 1.0f)).isEmpty());
    }

    // 250 Hz, 4 s window: 1000 samples, transform length 1024, 513 bins of
    // 0.244140625 Hz up to 125 Hz; alpha (8-14 Hz) covers bins 33 .. 57.
    void eegWindowAt250Hz()
    {
        SpectrumAnalyzer a;
        configure(a, 250, 4, 20, kEegBands);
        const QList<float> f = a.getFrequencies();
        QCOMPARE(f.size(), 513);
        QCOMPARE(a.getFrequencyStep(), 0.244140625f);
        QCOMPARE(f.last(), 125.0f);
        QCOMPARE(a.rhythmArrayIndexes(8, 14), qMakePair(33, 58));
        QCOMPARE(a.rhythmArrayIndexes(200, 300), qMakePair(0, 0)); // nothing that high

        // Only a window of exactly 1000 samples is analysed.
        QVERIFY(a.calculateSpectrum(testSignal(999, 250, 1)).isEmpty());
        QVERIFY(a.calculateSpectrum(testSignal(1001, 250, 1)).isEmpty());
        QVERIFY(a.getLastSpectrum().isEmpty());

        a.setOutputRhythmsValues(true);
        const QList<float> s = a.calculateSpectrum(testSignal(1000, 250, 1));
        QCOMPARE(s.size(), 513);
        const QMap<QString, QList<float>> values = a.getLastRhythmsValues();
        QCOMPARE(values.value("alpha"), s.mid(33, 25));
        QCOMPARE(values.value("sum"), s);
        QCOMPARE(a.getLastRhythms().keys(), (QStringList{"alpha", "beta", "delta", "gamma", "sum", "theta"}));
    }

    // Mean removal, cosine taper with its gain and 2|X|/N against numpy,
    // bin by bin, with the band percentages and band frequencies. The mean is
    // a float sum, which the reference reproduces: with 65536 samples around
    // 120 its rounding alone moves the lowest bins by about 0.3 %.
    void matchesNumpy()
    {
        if (!krtest::havePython())
            QSKIP("python3 with numpy is not available");
        struct Case
        {
            const char *name;
            float rate;
            float window;
            float smoothing;
        };
        const QList<Case> cases = {
            {"250 Hz, 4 s, no taper", 250, 4, 0},
            {"250 Hz, 4 s, 20 %", 250, 4, 20},
            {"250 Hz, 4 s, 60 % kept as 50", 250, 4, 60},
            {"333 Hz, 3 s, 25 % (odd window and taper)", 333, 3, 25},
            {"500 Hz, 2.048 s, 0.15 % (three-sample taper)", 500, 2.048f, 0.15f},
            {"R-R series, 258 values", 258 / 203.7f, 203.7f, 20},
            {"1000 Hz, 65.536 s, 20 %", 1000, 65.536f, 20},
        };
        const QList<SpectrumRhythm> bands = kEegBands + QList<SpectrumRhythm>{{"high", 100, 200}, {"vlf", 0, 0.04f}};

        QJsonArray input;
        QList<QList<float>> inputs;
        for (int i = 0; i < cases.size(); ++i) {
            SpectrumAnalyzer a;
            configure(a, cases[i].rate, cases[i].window, cases[i].smoothing, bands);
            const int n = qRound(cases[i].window * cases[i].rate);
            inputs << testSignal(n, cases[i].rate, 10u + i);
            QJsonArray samples, jb;
            for (float v : inputs.last())
                samples.append(double(v));
            for (const SpectrumRhythm &b : bands)
                jb.append(QJsonArray{b.name, double(b.from), double(b.to)});
            input.append(QJsonObject{{"rate", double(cases[i].rate)},
                                     {"smoothing", double(a.getSmoothingWindowPercent())},
                                     {"nfft", SpectrumAnalyzer::CalcSpectrumNFFT(cases[i].rate, n)},
                                     {"samples", samples},
                                     {"bands", jb}});
        }
        QTemporaryDir dir;
        QFile in(dir.filePath("in.json"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
        in.close();
        krtest::runPython("tools/ref_spectrum.py", {"spectrum", in.fileName(), dir.filePath("out.json")});
        QFile out(dir.filePath("out.json"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QJsonArray refs = QJsonDocument::fromJson(out.readAll()).array();
        QCOMPARE(refs.size(), cases.size());

        for (int i = 0; i < cases.size(); ++i) {
            const QString label = cases[i].name;
            const QJsonObject ref = refs[i].toObject();
            SpectrumAnalyzer a;
            configure(a, cases[i].rate, cases[i].window, cases[i].smoothing, bands);
            a.setOutputRhythmsValues(true);
            QSignalSpy rhythmsSpy(&a, &SpectrumAnalyzer::spectrumRhythmsCalculated);
            const QList<float> s = a.calculateSpectrum(inputs[i]);
            const QJsonArray refSpectrum = ref["spectrum"].toArray();
            const QJsonArray refFreq = ref["frequencies"].toArray();
            QVERIFY2(s.size() == refSpectrum.size(), qPrintable(label));
            QCOMPARE(a.getFrequencies().size(), refFreq.size());

            double peak = 0;
            for (const QJsonValue &v : refSpectrum)
                peak = std::max(peak, v.toDouble());
            for (int k = 0; k < s.size(); ++k) {
                const double r = refSpectrum[k].toDouble();
                // Relative per bin; bins more than a hundred times below the
                // peak (the removed mean, taper sidelobes) are held to 1e-6
                // of the peak instead, well above float rounding.
                const double tol = 1e-4 * std::max(std::abs(r), 1e-2 * peak);
                if (std::abs(s[k] - r) > tol || a.getFrequencies()[k] != float(refFreq[k].toDouble()))
                    QFAIL(qPrintable(QString("%1: bin %2 = %3, numpy %4").arg(label).arg(k).arg(s[k]).arg(r)));
            }

            QCOMPARE(rhythmsSpy.count(), 1);
            const QMap<QString, float> rhythms = rhythmsSpy.first().first().value<Rhythms>();
            QCOMPARE(rhythms, a.getLastRhythms());
            QVERIFY2(std::abs(rhythms.value("sum") - ref["total"].toDouble()) <= 1e-4 * ref["total"].toDouble(),
                     qPrintable(label));
            const QJsonObject refBands = ref["bands"].toObject();
            for (const SpectrumRhythm &b : bands) {
                const QJsonObject rb = refBands[b.name].toObject();
                const QPair<int, int> bins = a.rhythmArrayIndexes(b.from, b.to);
                QVERIFY2(bins.first == rb["first"].toInt() && bins.second == rb["end"].toInt(),
                         qPrintable(label + " " + b.name));
                QVERIFY2(rhythms.contains(b.name), qPrintable(label + " " + b.name));
                const double pct = rb["percent"].toDouble();
                QVERIFY2(std::abs(rhythms.value(b.name) - pct) <= 1e-4 * std::max(pct, 1.0),
                         qPrintable(QString("%1 %2: %3 %, numpy %4 %").arg(label, b.name).arg(rhythms.value(b.name)).arg(pct)));
                if (rb.contains("dominant")) {
                    QCOMPARE(a.calcMaximumDominantFrequency(b.name, 0), float(rb["dominant"].toDouble()));
                    const double w = rb["weighted"].toDouble();
                    QVERIFY2(std::abs(a.calcWeightedAverageFrequency(b.name) - w) <= 1e-4 * w,
                             qPrintable(label + " weighted " + b.name));
                } else {
                    QCOMPARE(a.calcMaximumDominantFrequency(b.name, 0), 0.0f);
                    QCOMPARE(a.calcWeightedAverageFrequency(b.name), 0.0f);
                }
            }
        }
    }

    // Taper length 2N x percent: 20 % of 1000 samples tapers the first and
    // last 200 and multiplies everything by 1000 / (600 + sum of the taper).
    void taperShapesTheWindowEdges()
    {
        SpectrumAnalyzer plain, tapered;
        configure(plain, 250, 4, 0, {});
        configure(tapered, 250, 4, 20, {});
        // An impulse in the flat middle only sees the gain; at the very
        // first sample the taper is 0, and at sample 100 it is 1/2.
        double sumTaper = 0;
        for (int k = 0; k < 400; ++k)
            sumTaper += float((1 - std::cos(2 * M_PI * k / 400)) / 2);
        const double gain = 1000.0 / (600.0 + sumTaper);
        QVERIFY(std::abs(gain - 1.25) < 0.01);
        struct Probe
        {
            int at;
            double factor;
        };
        for (const Probe &p : {Probe{500, gain}, Probe{100, 0.5 * gain}, Probe{0, 0.0}, Probe{900, 0.5 * gain}}) {
            QList<float> x(1000, 0.0f);
            x[p.at] = 1000.0f;
            // With the mean removed the impulse is 999 above a floor of -1;
            // bin 256 (a quarter of the rate) sees the impulse's phase only.
            const QList<float> a = plain.calculateSpectrum(x);
            const QList<float> b = tapered.calculateSpectrum(x);
            const float expectPlain = 2.0f * 1000.0f / 1000.0f;
            QVERIFY(std::abs(a[256] - expectPlain) < 1e-3f);
            QVERIFY2(std::abs(b[256] - expectPlain * p.factor) < 0.02, qPrintable(QString::number(p.at)));
        }
    }

    void bandEdgeCases()
    {
        // A band reaching above the highest frequency covers nothing.
        SpectrumAnalyzer a;
        configure(a, 100, 2.56f, 0, {{"alpha", 8, 14}, {"over", 40, 60}});
        a.setOutputRhythmsValues(true);
        a.calculateSpectrum(testSignal(256, 100, 3));
        QCOMPARE(a.getLastRhythms().value("over", -1), 0.0f);
        QVERIFY(a.getLastRhythmsValues().value("over").isEmpty());
        QVERIFY(a.getLastRhythms().value("alpha") > 0);

        // A flat signal has an all-zero spectrum: no band map, no "sum".
        QSignalSpy spy(&a, &SpectrumAnalyzer::spectrumRhythmsCalculated);
        const QList<float> zero = a.calculateSpectrum(QList<float>(256, 42.0f));
        QCOMPARE(zero.size(), 129);
        QVERIFY(std::all_of(zero.begin(), zero.end(), [](float v) { return v == 0.0f; }));
        QVERIFY(a.getLastRhythms().isEmpty());
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.first().first().value<Rhythms>().isEmpty());

        // No bands: a spectrum but no band map.
        SpectrumAnalyzer none;
        configure(none, 100, 2.56f, 0, {});
        QCOMPARE(none.calculateSpectrum(testSignal(256, 100, 3)).size(), 129);
        QVERIFY(none.getLastRhythms().isEmpty());

        // A later band of the same name replaces the earlier result.
        SpectrumAnalyzer twice;
        configure(twice, 100, 2.56f, 0, {{"x", 8, 14}, {"x", 0, 50}});
        twice.calculateSpectrum(testSignal(256, 100, 3));
        QVERIFY(twice.getLastRhythms().value("x") > 95.0f); // 0 .. 50 Hz: all but the Nyquist bin
    }

    void dominantFrequency()
    {
        SpectrumAnalyzer a;
        configure(a, 250, 4, 0, kEegBands);
        a.setOutputRhythmsValues(true);
        const float step = a.getFrequencyStep();
        QList<float> x(1000);
        for (int k = 0; k < 1000; ++k) // a tone exactly on bin 41 (10.0098 Hz)
            x[k] = float(std::sin(2 * M_PI * 41 * step * k / 250.0));
        a.calculateSpectrum(x);
        QCOMPARE(a.calcMaximumDominantFrequency("alpha", 0), 41 * step);
        QCOMPARE(a.calcMaximumDominantFrequency(8, 14, 0), 41 * step);
        QCOMPARE(a.calcMaximumDominantFrequency("alpha", 0.05), 33 * step); // width: the band's first bin
        QCOMPARE(a.calcMaximumDominantFrequency(8, 14, 0.05), 32 * step);   // (int)(8 / step) = 32
        const float weighted = a.calcWeightedAverageFrequency("alpha");
        QVERIFY(weighted > 9.5f && weighted < 10.5f);

        QCOMPARE(a.calcMaximumDominantFrequency("Alpha", 0), 0.0f); // names are case-sensitive
        QCOMPARE(a.calcWeightedAverageFrequency("kappa"), 0.0f);
        QCOMPARE(a.calcMaximumDominantFrequency(14, 8, 0), 0.0f);    // empty range
        QCOMPARE(a.calcMaximumDominantFrequency(8, 500, 0), 0.0f);   // beyond the spectrum
        QCOMPARE(a.calcMaximumDominantFrequency(-8, -1, 0), 0.0f);   // negative bins

        // A band whose bins are all exactly zero has no mean frequency (0, not 0/0).
        SpectrumAnalyzer nyquist;
        configure(nyquist, 8, 1, 0, {{"low", 1, 3}});
        nyquist.setOutputRhythmsValues(true);
        const QList<float> s = nyquist.calculateSpectrum({1, -1, 1, -1, 1, -1, 1, -1});
        QCOMPARE(s, (QList<float>{0, 0, 0, 0, 2}));
        QCOMPARE(nyquist.getLastRhythmsValues().value("low"), (QList<float>{0, 0}));
        QCOMPARE(nyquist.calcWeightedAverageFrequency("low"), 0.0f);
        QCOMPARE(nyquist.calcMaximumDominantFrequency("low", 0), 1.0f); // first bin on ties

        SpectrumAnalyzer quiet; // band values are kept only on request
        configure(quiet, 250, 4, 0, kEegBands);
        quiet.calculateSpectrum(x);
        QCOMPARE(quiet.calcMaximumDominantFrequency("alpha", 0), 0.0f);
        QCOMPARE(quiet.calcWeightedAverageFrequency("alpha"), 0.0f);
        QCOMPARE(quiet.calcMaximumDominantFrequency(8, 14, 0), 41 * step); // reads the spectrum itself
    }

    void customRhythm()
    {
        SpectrumAnalyzer a;
        configure(a, 250, 4, 20, kEegBands);
        QCOMPARE(a.calculateCustomRhythm(8, 14), 0.0f); // no spectrum yet
        a.calculateSpectrum(testSignal(1000, 250, 5));
        // With bands computed: the share of the whole spectrum.
        QVERIFY(std::abs(a.calculateCustomRhythm(8, 14) - a.getLastRhythms().value("alpha") / 100) < 1e-6f);

        // Without bands the total falls back to the truncated integer mean of the bins.
        SpectrumAnalyzer b;
        configure(b, 250, 4, 20, {});
        QList<float> x = testSignal(1000, 250, 5);
        for (float &v : x)
            v *= 1000;
        const QList<float> s = b.calculateSpectrum(x);
        int acc = 0;
        float band = 0;
        for (int k = 0; k < s.size(); ++k) {
            acc = int(acc + s[k]);
            if (k >= 33 && k < 58)
                band += s[k];
        }
        QVERIFY(acc / s.size() > 0);
        QCOMPARE(b.calculateCustomRhythm(8, 14), band / float(acc / s.size()));
    }

    // 2.5 windows in one call: one spectrum, then one step dropped; the
    // rest stays buffered for the next calls.
    void streamWindows()
    {
        SpectrumAnalyzer a;
        configure(a, 250, 4, 20, kEegBands); // window 1000, step 250
        SpectrumAnalyzer reference;
        configure(reference, 250, 4, 20, kEegBands);
        QSignalSpy spectra(&a, &SpectrumAnalyzer::spectrumCalculated);
        QSignalSpy rhythms(&a, &SpectrumAnalyzer::spectrumRhythmsCalculated);

        QVERIFY(a.addDataSample(testSignal(999, 250, 9)).isEmpty());
        QCOMPARE(spectra.count(), 0);

        a.setDataFrequency(250); // a parameter change empties the buffer
        const QList<float> x = testSignal(2500, 250, 9);
        const QList<float> first = a.addDataSample(x);
        QCOMPARE(spectra.count(), 1);
        QCOMPARE(rhythms.count(), 1);
        QCOMPARE(first, reference.calculateSpectrum(x.mid(0, 1000)));
        QCOMPARE(spectra.first().first().value<QList<float>>(), first);

        // 2250 samples are left: six more windows at steps of 250, then none.
        for (int i = 1; i <= 6; ++i) {
            const QList<float> s = a.addDataSample({});
            QCOMPARE(s, reference.calculateSpectrum(x.mid(250 * i, 1000)));
        }
        QVERIFY(a.addDataSample({}).isEmpty());
        QCOMPARE(spectra.count(), 7);
        QCOMPARE(a.getLastSpectrum(), reference.getLastSpectrum());
    }

    void tinyWindows()
    {
        // A one-sample window (rate 10 Hz, 0.1 s) transforms without recursion trouble.
        SpectrumAnalyzer one;
        configure(one, 10, 0.1f, 50, {});
        QCOMPARE(one.getFrequencies().size(), 1);
        QCOMPARE(one.calculateSpectrum({5.0f}), QList<float>{0.0f});
        // Windows of two samples or fewer are never computed from the stream;
        // the (empty) last spectrum is still announced.
        SpectrumAnalyzer two;
        configure(two, 20, 0.1f, 0, {});
        QSignalSpy spy(&two, &SpectrumAnalyzer::spectrumCalculated);
        QVERIFY(two.addDataSample({1.0f, 2.0f}).isEmpty());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(two.calculateSpectrum({1.0f, 3.0f}), (QList<float>{0.0f, 2.0f}));
    }
};

KR_TEST_MAIN(TestSpectrum)
#include "tst_spectrum.moc"
