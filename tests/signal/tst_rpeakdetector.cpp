// RPeakDetector: the accepted candidate spacing (30 to 240 beats per minute at
// any sampling rate), the search on synthetic trains, the R peaks of whole
// P-QRS-T trains (tall T waves, slow and fast rhythms, wander, hum, an
// inverted lead) or none (flat line, single beat), gain -1 and short input.

#include "KrTest.h"
#include "tst_ecgsynth.h"

#include "signal/ecg/RPeakDetector.h"

#include <cmath>

namespace {
// Adds a 50 Hz hum of the given amplitude.
void addHum(QList<float> &x, double fs, double amplitude)
{
    for (int i = 0; i < x.size(); ++i)
        x[i] += float(amplitude * std::sin(2 * M_PI * 50.0 * i / fs));
}

// R peak times (s) a train should yield: every R after the first (the first
// candidate is never accepted).
QList<double> afterFirst(const std::vector<double> &rTimes)
{
    QList<double> times;
    for (std::size_t k = 1; k < rTimes.size(); ++k)
        times.append(rTimes[k]);
    return times;
}
} // namespace

class TestRPeakDetector : public QObject
{
    Q_OBJECT

private slots:
    void spacing_data()
    {
        QTest::addColumn<float>("fs");
        QTest::addColumn<QList<int>>("candidates");
        QTest::addColumn<QList<int>>("peaks");
        QTest::newRow("400 Hz: 90 and 210 ms apart") << 400.0f << QList<int>{100, 190, 400, 500}
                                                     << QList<int>{400, 500};
        QTest::newRow("first never accepted") << 400.0f << QList<int>{100, 200, 300} << QList<int>{200, 300};
        // resting 60 bpm at 250 Hz: 250 samples apart
        QTest::newRow("250 Hz: 60 bpm") << 250.0f << QList<int>{0, 250, 500, 750} << QList<int>{250, 500, 750};
        QTest::newRow("250 Hz: 30 bpm") << 250.0f << QList<int>{0, 500, 1000} << QList<int>{500, 1000};
        QTest::newRow("250 Hz: below 30 bpm") << 250.0f << QList<int>{0, 501, 1002} << QList<int>{};
        QTest::newRow("250 Hz: 240 bpm is 62.5 samples") << 250.0f << QList<int>{0, 62, 125, 188}
                                                         << QList<int>{125, 188};
        QTest::newRow("1000 Hz: 250 .. 2000 ms") << 1000.0f << QList<int>{0, 249, 499, 2499, 4500}
                                                 << QList<int>{499, 2499};
        QTest::newRow("one candidate") << 250.0f << QList<int>{100} << QList<int>{};
        QTest::newRow("none") << 250.0f << QList<int>{} << QList<int>{};
    }
    void spacing()
    {
        QFETCH(float, fs);
        QFETCH(QList<int>, candidates);
        QFETCH(QList<int>, peaks);
        QCOMPARE(RPeakDetector::acceptBySpacing(candidates, fs), peaks);
    }

    // Every R of a train after the first is found, at rates where the fixed
    // window of 91 .. 209 samples found nothing (60 bpm at 250 Hz, 50 bpm at
    // 500 Hz) or only part of the range.
    void trains_data()
    {
        QTest::addColumn<float>("fs");
        QTest::addColumn<double>("rr");
        QTest::addColumn<float>("gain");
        QTest::newRow("250 Hz 60 bpm") << 250.0f << 1.0 << 1.0f;
        QTest::newRow("250 Hz 40 bpm") << 250.0f << 1.5 << 1.0f;
        QTest::newRow("360 Hz 100 bpm") << 360.0f << 0.6 << 1.0f;
        QTest::newRow("500 Hz 50 bpm") << 500.0f << 1.2 << 1.0f;
        QTest::newRow("250 Hz inverted lead, gain -1") << 250.0f << 1.0 << -1.0f;
    }
    void trains()
    {
        QFETCH(float, fs);
        QFETCH(double, rr);
        QFETCH(float, gain);
        // small P and T waves: the threshold search is meant for a dominant R
        ecgsynth::Train t = ecgsynth::make(fs, 30, {rr}, 0.7, 0.0, 0.0, gain);
        for (int i = 0; i < t.samples.size(); ++i)
            t.samples[i] = 0.0f;
        for (double r : t.rTimes)
            ecgsynth::addWave(t.samples, fs, r, 1.0 * gain, 0.012);
        const QList<float> original = t.samples;
        RPeakDetector d;
        const QList<int> peaks = d.detect(t.samples, 30, fs, gain);
        QCOMPARE(t.samples, original);
        // every R after the first is a peak, and nothing else
        QCOMPARE(peaks.size(), qsizetype(t.rTimes.size() - 1));
        for (std::size_t k = 1; k < t.rTimes.size(); ++k) {
            double best = 1e9;
            for (int p : peaks)
                best = std::min(best, std::fabs(p / fs - t.rTimes[k]));
            QVERIFY2(best < 0.02, qPrintable(QStringLiteral("beat %1: %2 s").arg(k).arg(best)));
        }
    }

    // Whole P-QRS-T trains: exactly one peak per R after the first, at the
    // sample nearest the R top (within `tolerance` ms: noise and neighbouring
    // waves move the top of the sum), and no P or T wave.
    void pqrstTrains_data()
    {
        QTest::addColumn<float>("fs");
        QTest::addColumn<float>("gain");
        QTest::addColumn<QList<float>>("samples");
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<double>("tolerance");

        // T waves twice the usual height (0.6 mV beside an R of 1.1 mV)
        ecgsynth::Train t = ecgsynth::make(250, 30, {1.0}, 0.7, 0.0, 0.0);
        for (double r : t.rTimes)
            ecgsynth::addWave(t.samples, 250, r + 0.27, 0.3, 0.045);
        QTest::newRow("tall T waves, 250 Hz") << 250.0f << 1.0f << t.samples << afterFirst(t.rTimes) << 1.0;

        // R heights swinging by 35 % with breathing (0.25 Hz)
        t = ecgsynth::make(250, 30, {0.9}, 0.7, 0.0, 0.01);
        for (double r : t.rTimes)
            ecgsynth::addWave(t.samples, 250, r, 1.1 * 0.35 * std::sin(2 * M_PI * 0.25 * r), 0.010);
        QTest::newRow("R height swinging, 250 Hz") << 250.0f << 1.0f << t.samples << afterFirst(t.rTimes) << 3.0;

        t = ecgsynth::make(250, 30, {1.5}, 0.7, 0.0, 0.0);
        QTest::newRow("bradycardia 40 bpm, 250 Hz") << 250.0f << 1.0f << t.samples << afterFirst(t.rTimes) << 1.0;
        t = ecgsynth::make(250, 30, {60.0 / 170.0}, 0.7, 0.0, 0.01);
        QTest::newRow("tachycardia 170 bpm, 250 Hz") << 250.0f << 1.0f << t.samples << afterFirst(t.rTimes)
                                                     << 3.0;
        t = ecgsynth::make(500, 30, {60.0 / 170.0}, 0.7, 0.0, 0.01);
        QTest::newRow("tachycardia 170 bpm, 500 Hz") << 500.0f << 1.0f << t.samples << afterFirst(t.rTimes)
                                                     << 3.0;
        // respiratory wander of 1 mV at 0.3 Hz
        t = ecgsynth::make(360, 30, {0.8}, 0.7, 1.0, 0.02);
        QTest::newRow("baseline wander, 360 Hz") << 360.0f << 1.0f << t.samples << afterFirst(t.rTimes) << 3.0;
        // a hum crest near the R top may be its highest sample
        t = ecgsynth::make(500, 30, {0.8}, 0.7, 0.0, 0.01);
        addHum(t.samples, 500, 0.2);
        QTest::newRow("50 Hz hum, 500 Hz") << 500.0f << 1.0f << t.samples << afterFirst(t.rTimes) << 8.0;
        t = ecgsynth::make(250, 30, {0.8}, 0.7, 0.0, 0.01);
        addHum(t.samples, 250, 0.2);
        QTest::newRow("50 Hz hum, 250 Hz") << 250.0f << 1.0f << t.samples << afterFirst(t.rTimes) << 8.0;
        t = ecgsynth::make(250, 30, {0.9}, 0.7, 0.1, 0.01, -1.0);
        QTest::newRow("inverted lead, gain -1") << 250.0f << -1.0f << t.samples << afterFirst(t.rTimes) << 3.0;
        // a wide notched QRS (R' 110 ms after R) at 170 bpm: the hold keeps
        // R' from becoming a candidate that would hide the next R
        t = ecgsynth::make(1000, 20, {60.0 / 170.0}, 0.7, 0.0, 0.005);
        for (double r : t.rTimes)
            ecgsynth::addWave(t.samples, 1000, r + 0.11, 0.9, 0.012);
        QTest::newRow("notched QRS at 170 bpm, 1000 Hz") << 1000.0f << 1.0f << t.samples << afterFirst(t.rTimes)
                                                         << 3.0;

        QTest::newRow("flat line") << 250.0f << 1.0f << QList<float>(2500, 0.0f) << QList<double>{} << 0.0;
        QTest::newRow("flat line off zero") << 250.0f << 1.0f << QList<float>(2500, -0.3f) << QList<double>{}
                                            << 0.0;
        t = ecgsynth::make(250, 3, {10.0}, 1.5, 0.0, 0.01);
        QTest::newRow("single beat") << 250.0f << 1.0f << t.samples << QList<double>{} << 0.0;
    }
    void pqrstTrains()
    {
        QFETCH(float, fs);
        QFETCH(float, gain);
        QFETCH(QList<float>, samples);
        QFETCH(QList<double>, expected);
        QFETCH(double, tolerance);
        RPeakDetector d;
        const QList<int> peaks = d.detect(samples, 30, fs, gain);
        QStringList got;
        for (int p : peaks)
            got << QString::number(p / double(fs), 'f', 3);
        QVERIFY2(peaks.size() == expected.size(),
                 qPrintable(QStringLiteral("%1 peaks, %2 expected: %3")
                                .arg(peaks.size())
                                .arg(expected.size())
                                .arg(got.join(QLatin1Char(' ')))));
        // half a sample of rounding, plus the case's tolerance
        const double allowed = 0.5 / fs + tolerance / 1000.0;
        for (int k = 0; k < peaks.size(); ++k) {
            const double error = std::fabs(peaks[k] / double(fs) - expected[k]);
            QVERIFY2(error <= allowed,
                     qPrintable(QStringLiteral("peak %1 at %2 s, R at %3 s").arg(k).arg(got[k]).arg(expected[k])));
        }
    }

    void shortInput()
    {
        RPeakDetector d;
        QVERIFY(d.detect({}, 30, 250.0f, 1.0f).isEmpty());
        QVERIFY(d.detect({1.0f}, 30, 250.0f, 1.0f).isEmpty());
        QVERIFY(d.detect({0.0f, 1.0f, 0.0f}, 30, 250.0f, 1.0f).isEmpty());
    }
};

KR_TEST_MAIN(TestRPeakDetector)
#include "tst_rpeakdetector.moc"
