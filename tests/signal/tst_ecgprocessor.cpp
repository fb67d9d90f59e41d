// ECGProcessor: guards, the common heart-rate step, interval marking, both
// detection paths on synthetic P-QRS-T trains, and the wavelet-path notch.

#include "KrTest.h"
#include "tst_ecgsynth.h"

#include "foundation/NumericHelpers.h"
#include "signal/ecg/AnnotationCodes.h"
#include "signal/ecg/ECGProcessor.h"

#include <cmath>

Q_DECLARE_METATYPE(std::vector<int>)

namespace {
// Largest distance (s) from each expected R time in [from, to] to its nearest peak.
double worstMiss(const QList<float> &peaksMs, const std::vector<double> &rTimes, double from, double to)
{
    double worst = 0.0;
    for (double r : rTimes) {
        if (r < from || r > to)
            continue;
        double best = 1e9;
        for (float p : peaksMs)
            best = std::min(best, std::fabs(p / 1000.0 - r));
        worst = std::max(worst, best);
    }
    return worst;
}
} // namespace

class TestEcgProcessor : public QObject
{
    Q_OBJECT

private slots:
    void codeNames()
    {
        QCOMPARE(annotationCodeNames.size(), 51);
        QCOMPARE(annotationCodeNames.at(0), QStringLiteral("notQRS"));
        QCOMPARE(annotationCodeNames.at(1), QStringLiteral("N"));
        QCOMPARE(annotationCodeNames.at(14), QStringLiteral("NOISE"));
        QCOMPARE(annotationCodeNames.at(16), QStringLiteral("ARFCT"));
        QCOMPARE(annotationCodeNames.at(40), QStringLiteral(")"));
        QCOMPARE(annotationCodeNames.at(46), QStringLiteral("ECT"));
        QCOMPARE(annotationCodeNames.at(48), QStringLiteral("R"));
        QCOMPARE(annotationCodeNames.at(50), QStringLiteral("S"));
    }

    // Registered for construction through the meta-object system with a null parent.
    void metaTypeConstruction()
    {
        QObject *made = ECGProcessor::staticMetaObject.newInstance(Q_ARG(QObject *, nullptr));
        QVERIFY(qobject_cast<ECGProcessor *>(made));
        QVERIFY(!made->parent());
        delete made;
        QVERIFY(QMetaType::fromName("ECGProcessor*").isValid());
    }

    void rateAndLengthGuards_data()
    {
        QTest::addColumn<bool>("wavelet");
        QTest::addColumn<float>("fs");
        QTest::addColumn<int>("count");
        QTest::newRow("wavelet 249 samples at 250") << true << 250.0f << 249;
        QTest::newRow("threshold 249 samples at 250") << false << 250.0f << 249;
        QTest::newRow("wavelet fs 0.5") << true << 0.5f << 1000;
        QTest::newRow("threshold fs 0.5") << false << 0.5f << 1000;
        QTest::newRow("wavelet fs 0") << true << 0.0f << 1000;
    }
    void rateAndLengthGuards()
    {
        QFETCH(bool, wavelet);
        QFETCH(float, fs);
        QFETCH(int, count);
        QList<float> x(count, 0.0f);
        for (int i = 0; i < count; ++i)
            x[i] = float(std::sin(i * 0.3));
        const QList<float> original = x;
        ECGProcessor p;
        QCOMPARE(p.process(wavelet, x, fs, 1.0f, 1.0f), -1.0f);
        QVERIFY(p.rPeakTimes().isEmpty());
        QVERIFY(p.rrIntervals().isEmpty());
        QCOMPARE(x, original);
    }

    // 250 samples at 250 Hz is enough to run; a flat line has no rate.
    void exactlyOneSecondRuns()
    {
        QList<float> x(250, 0.0f);
        ECGProcessor p;
        QCOMPARE(p.process(true, x, 250.0f, 1.0f, 1.0f), -1.0f);
        QCOMPARE(p.process(false, x, 250.0f, 1.0f, 1.0f), -1.0f);
    }

    void heartRateStep_data()
    {
        QTest::addColumn<std::vector<int>>("peaks");
        QTest::addColumn<float>("fs");
        QTest::addColumn<QList<float>>("marked");
        QTest::addColumn<float>("rate");
        QTest::newRow("60 bpm at 250") << std::vector<int>{0, 250, 500, 750} << 250.0f
                                       << QList<float>{1000, 1000, 1000} << 60.0f;
        QTest::newRow("short interval marked") << std::vector<int>{0, 1000, 2000, 2400, 3400} << 1000.0f
                                               << QList<float>{1000, 1000, -400, 1000} << 60.0f;
        QTest::newRow("band edges 600 and 1400 accepted")
            << std::vector<int>{0, 1000, 2000, 3000, 3600, 5000} << 1000.0f
            << QList<float>{1000, 1000, 1000, 600, 1400} << 60.0f;
        QTest::newRow("599.9 ms rejected") << std::vector<int>{0, 10000, 20000, 30000, 35999} << 10000.0f
                                           << QList<float>{1000, 1000, 1000, -599.9f} << 60.0f;
        // median 812.7 is truncated to 812: the band ends at 1136.8, so 1137 is out
        QTest::newRow("median truncated") << std::vector<int>{0, 8127, 16254, 24381, 35751} << 10000.0f
                                          << QList<float>{812.7f, 812.7f, 812.7f, -1137.0f}
                                          << float(60000.0 / 812.7);
        // fewer than two peaks, or no accepted interval: no rate (never 60000 / 0.001)
        QTest::newRow("no peak") << std::vector<int>{} << 250.0f << QList<float>{} << -1.0f;
        QTest::newRow("one peak") << std::vector<int>{100} << 250.0f << QList<float>{} << -1.0f;
        QTest::newRow("no accepted interval") << std::vector<int>{0, 1, 2} << 2000.0f
                                              << QList<float>{-0.5f, -0.5f} << -1.0f;
    }
    void heartRateStep()
    {
        QFETCH(std::vector<int>, peaks);
        QFETCH(float, fs);
        QFETCH(QList<float>, marked);
        QFETCH(float, rate);
        ECGProcessor p;
        const float got = p.calculateHeartRate(peaks, fs);
        QVERIFY2(std::fabs(got - rate) < 0.01f, qPrintable(QString::number(got)));
        const QList<float> m = p.markedRRIntervals();
        QCOMPARE(m.size(), marked.size());
        for (int i = 0; i < m.size(); ++i)
            QVERIFY2(std::fabs(m[i] - marked[i]) < 0.01f, qPrintable(QStringLiteral("%1: %2").arg(i).arg(m[i])));
        QCOMPARE(p.rPeakTimes().size(), int(peaks.size()));
        QCOMPARE(p.rrIntervals().size(), marked.size());
        int accepted = 0;
        for (float v : marked)
            accepted += v > 0 ? 1 : 0;
        QCOMPARE(p.acceptedRRIntervals().size(), accepted);
    }

    // Intervals not flagged as pairs are no intervals (the wavelet path keeps
    // every beat as a peak, but not the interval across a noise mark).
    void heartRateStepWithPairs()
    {
        ECGProcessor p;
        const float rate = p.calculateHeartRate({0, 1000, 2000, 4500, 5500}, {true, true, false, true}, 1000.0f);
        QCOMPARE(rate, 60.0f);
        QCOMPARE(p.rPeakTimes(), (QList<float>{0, 1000, 2000, 4500, 5500}));
        QCOMPARE(p.rrIntervals(), (QList<float>{1000, 1000, 1000}));
    }

    void filterRRIntervals_data()
    {
        QTest::addColumn<QList<int>>("rr");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("band 483..1127") << QList<int>{800, 810, 1500, 300} << QList<int>{800, 810, -1500, -300};
        QTest::newRow("empty") << QList<int>{} << QList<int>{};
        QTest::newRow("edges kept") << QList<int>{600, 1000, 1000, 1400} << QList<int>{600, 1000, 1000, 1400};
        QTest::newRow("just outside") << QList<int>{599, 1000, 1000, 1401} << QList<int>{-599, 1000, 1000, -1401};
        // 1.4 times the median is past the int range: the band still holds.
        QTest::newRow("median 1.6e9 ms") << QList<int>{1600000000, 1600000000, 2147483647, 900000000}
                                         << QList<int>{1600000000, 1600000000, 2147483647, -900000000};
    }
    void filterRRIntervals()
    {
        QFETCH(QList<int>, rr);
        QFETCH(QList<int>, expected);
        QCOMPARE(ECGProcessor::filterRRIntervals(rr), expected);
    }

    void smoothingWindow()
    {
        ECGProcessor p;
        p.setSmoothingWindow(3);
        QVERIFY(p.acceptedRRIntervals().isEmpty());
        p.calculateHeartRate({0, 1000, 2000, 2400, 3400, 4400}, 1000.0f);
        p.setSmoothingWindow(3);
        const QList<float> rr = p.rrIntervals();
        QCOMPARE(p.acceptedRRIntervals(), smoothenVector(rr, 3));
        QList<float> copy = rr;
        QCOMPARE(ECGProcessor::smooth(copy, 3), smoothenVector(rr, 3));
    }

    // Wavelet path: rate of a synthetic train within 1 bpm, every beat away
    // from the edges found within 60 ms, and the input left unchanged.
    void syntheticTrain_data()
    {
        QTest::addColumn<double>("fs");
        QTest::addColumn<double>("rr");
        for (double fs : {125.0, 250.0, 360.0, 500.0, 1000.0})
            for (double rr : {0.6, 1.0, 1.2})
                QTest::addRow("%g Hz RR %g s", fs, rr) << fs << rr;
    }
    void syntheticTrain()
    {
        QFETCH(double, fs);
        QFETCH(double, rr);
        const double seconds = 20.0;
        ecgsynth::Train train = ecgsynth::make(fs, seconds, {rr});
        const QList<float> original = train.samples;
        ECGProcessor p;
        const float rate = p.process(true, train.samples, float(fs), 1.0f, 1.0f);
        QCOMPARE(train.samples, original);
        QVERIFY2(std::fabs(rate - 60.0 / rr) <= 1.0, qPrintable(QString::number(rate)));
        const double miss = worstMiss(p.rPeakTimes(), train.rTimes, 1.2, seconds - 1.2);
        QVERIFY2(miss <= 0.06, qPrintable(QString::number(miss)));
    }

    // Threshold path (no inversion, times in ms of the real rate): every beat
    // after the first is a peak and the rate is the train's, for R waves alone
    // and for whole P-QRS-T beats with wander and noise.
    void thresholdPathFindsEveryBeat_data()
    {
        QTest::addColumn<double>("fs");
        QTest::addColumn<double>("rr");
        QTest::addColumn<bool>("rOnly");
        QTest::newRow("250 Hz 60 bpm, R only") << 250.0 << 1.0 << true;
        QTest::newRow("250 Hz 50 bpm, R only") << 250.0 << 1.2 << true;
        QTest::newRow("500 Hz 60 bpm, R only") << 500.0 << 1.0 << true;
        QTest::newRow("1000 Hz 100 bpm, R only") << 1000.0 << 0.6 << true;
        QTest::newRow("250 Hz 60 bpm, P-QRS-T") << 250.0 << 1.0 << false;
        QTest::newRow("360 Hz 75 bpm, P-QRS-T") << 360.0 << 0.8 << false;
        QTest::newRow("500 Hz 100 bpm, P-QRS-T") << 500.0 << 0.6 << false;
    }
    void thresholdPathFindsEveryBeat()
    {
        QFETCH(double, fs);
        QFETCH(double, rr);
        QFETCH(bool, rOnly);
        const double seconds = 20.0;
        ecgsynth::Train train = ecgsynth::make(fs, seconds, {rr}, 0.7, rOnly ? 0.0 : 0.2, rOnly ? 0.0 : 0.02);
        if (rOnly) {
            for (int i = 0; i < train.samples.size(); ++i)
                train.samples[i] = 0.0f;
            for (double r : train.rTimes)
                ecgsynth::addWave(train.samples, fs, r, 1.0, 0.012);
        }
        ECGProcessor p;
        const float rate = p.process(false, train.samples, float(fs), 1.0f, 1.0f);
        QVERIFY2(std::fabs(rate - 60.0 / rr) <= 0.5, qPrintable(QString::number(rate)));
        QCOMPARE(p.rPeakTimes().size(), qsizetype(train.rTimes.size() - 1));
        const double miss = worstMiss(p.rPeakTimes(), train.rTimes, 1.0, seconds);
        QVERIFY2(miss <= 0.01, qPrintable(QString::number(miss)));
    }

    // Varying rhythm (600 .. 1200 ms) with wander and noise.
    void syntheticVaryingRhythm_data()
    {
        QTest::addColumn<double>("fs");
        QTest::newRow("250") << 250.0;
        QTest::newRow("500") << 500.0;
    }
    void syntheticVaryingRhythm()
    {
        QFETCH(double, fs);
        const std::vector<double> rr{0.8, 0.85, 0.9, 0.95, 1.0, 0.95, 0.9, 0.85};
        ecgsynth::Train train = ecgsynth::make(fs, 30.0, rr, 0.7, 0.3, 0.03);
        ECGProcessor p;
        const float rate = p.process(true, train.samples, float(fs), 1.0f, 1.0f);
        double sum = 0;
        for (double v : rr)
            sum += v;
        const double expected = 60.0 * rr.size() / sum;
        QVERIFY2(std::fabs(rate - expected) <= 1.0, qPrintable(QString::number(rate)));
    }

    // Every detected beat is an R peak: the last beat of the record and the
    // beats on both sides of a noise burst stay; no interval spans the burst.
    void everyBeatIsAPeak()
    {
        const double fs = 250.0, seconds = 30.0;
        ecgsynth::Train train = ecgsynth::make(fs, seconds, {1.0});
        // a burst of large fast noise from 14.4 s to 15.6 s (the beat at 14.7 is lost in it)
        std::mt19937 gen(3);
        std::normal_distribution<double> white(0.0, 2.0);
        for (int i = int(14.4 * fs); i < int(15.6 * fs); ++i)
            train.samples[i] += float(white(gen));
        ECGProcessor p;
        const float rate = p.process(true, train.samples, float(fs), 1.0f, 1.0f);
        QVERIFY2(std::fabs(rate - 60.0f) <= 1.0f, qPrintable(QString::number(rate)));
        std::vector<double> outside;
        for (double r : train.rTimes)
            if (r < 13.9 || r > 16.1)
                outside.push_back(r);
        const double miss = worstMiss(p.rPeakTimes(), outside, 1.2, seconds - 1.2);
        QVERIFY2(miss <= 0.06, qPrintable(QString::number(miss)));
        // the last beat that the detector can see (R at 28.7 s) is a peak
        QVERIFY(!p.rPeakTimes().isEmpty());
        QVERIFY2(p.rPeakTimes().last() > 28500.0f, qPrintable(QString::number(p.rPeakTimes().last())));
        for (float v : p.rrIntervals())
            QVERIFY2(v < 1500.0f, qPrintable(QString::number(v)));
    }

    // The 100 Hz notch of the wavelet path is left out where it would lie at
    // or above half the working rate.
    void waveletNotch_data()
    {
        QTest::addColumn<float>("divisor");
        QTest::addColumn<float>("fw");
        QTest::addColumn<float>("notch");
        QTest::newRow("250 Hz") << 1.0f << 250.0f << 100.0f;
        QTest::newRow("201 Hz") << 1.0f << 201.0f << 100.0f;
        QTest::newRow("200 Hz: at half the rate") << 1.0f << 200.0f << 0.0f;
        QTest::newRow("125 Hz") << 1.0f << 125.0f << 0.0f;
        QTest::newRow("rodent 1000 Hz") << 4.0f << 250.0f << 25.0f;
        QTest::newRow("rodent 200 Hz") << 4.0f << 50.0f << 0.0f;
    }
    void waveletNotch()
    {
        QFETCH(float, divisor);
        QFETCH(float, fw);
        QFETCH(float, notch);
        ECGProcessor p;
        QCOMPARE(p.waveletNotchFrequency(divisor, fw), notch);
    }

    // Rodent template: a 400 bpm rhythm at 1000 Hz is seen by the annotator as
    // 100 bpm at 250 Hz; peak times use the real rate.
    void rateDivisor()
    {
        const double fs = 1000.0;
        ecgsynth::Train train = ecgsynth::make(fs, 10.0, {0.15}, 0.5, 0.0, 0.005);
        // narrow the waves to a rodent's scale
        for (int i = 0; i < train.samples.size(); ++i)
            train.samples[i] = 0.0f;
        for (double r : train.rTimes) {
            ecgsynth::addWave(train.samples, fs, r, 1.0, 0.0035);
            ecgsynth::addWave(train.samples, fs, r + 0.008, -0.25, 0.003);
            ecgsynth::addWave(train.samples, fs, r + 0.05, 0.2, 0.012);
        }
        ECGProcessor p;
        const float rate = p.process(true, train.samples, float(fs), 4.0f, 1.0f);
        QVERIFY2(std::fabs(rate - 400.0f) <= 2.0f, qPrintable(QString::number(rate)));
        QVERIFY(!p.rrIntervals().isEmpty());
        QVERIFY(std::fabs(median(p.rrIntervals()) - 150.0f) < 5.0f);
    }
};

KR_TEST_MAIN(TestEcgProcessor)
#include "tst_ecgprocessor.moc"
