// RPeakDetector: the accepted candidate spacing (30 to 240 beats per minute at
// any sampling rate), the search on synthetic trains, gain -1 and short input.

#include "KrTest.h"
#include "tst_ecgsynth.h"

#include "signal/ecg/RPeakDetector.h"

#include <cmath>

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
        // every R after the first is a peak (the median threshold also passes
        // the high-pass filter's after-swing, which is not checked here)
        for (std::size_t k = 1; k < t.rTimes.size(); ++k) {
            double best = 1e9;
            for (int p : peaks)
                best = std::min(best, std::fabs(p / fs - t.rTimes[k]));
            QVERIFY2(best < 0.02, qPrintable(QStringLiteral("beat %1: %2 s").arg(k).arg(best)));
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
