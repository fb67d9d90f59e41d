/*
 * Checks DataCounter's windowed data rate, totals, reset, and DataSample time stamping. A
 * ManualClock fixes the time each call sees: rateOverWindow sets the clock before every addFrame,
 * so each block carries a known stamp, then sets it once more before reading the rate. The rate is
 * the sum of counts within the window, divided by the time since the oldest block still in it.
 */
#include "KrTest.h"
#include "devices/DataCounter.h"
#include "devices/MonotonicClock.h"

#include <cmath>

using Blocks = QList<QPair<int, int>>;

class TestDataCounter : public QObject
{
    Q_OBJECT
private slots:
    // Blocks are (time offset ms, count); the rate is read at `readAt`.
    void rateOverWindow_data()
    {
        QTest::addColumn<Blocks>("blocks");
        QTest::addColumn<int>("readAt");
        QTest::addColumn<double>("rate");
        const Blocks three{{0, 10}, {1000, 10}, {2000, 10}};
        // All 30 samples over 2500 ms since the block at 0 give 12 per second.
        QTest::newRow("all in window") << three << 2500 << 12.0;
        // At 3500 the window starts at 500, so 20 samples over 2500 ms since the block at 1000
        // give 8.
        QTest::newRow("first block left the window") << three << 3500 << 8.0;
        // At 3000 the block at 0 is exactly 3000 ms old and still counts: 30 over 3000 ms gives
        // 10.
        QTest::newRow("window edge is inclusive") << three << 3000 << 10.0;
        QTest::newRow("nothing counted") << Blocks{} << 500 << 0.0;
        // The newest block is 3001 ms old, so the window is empty.
        QTest::newRow("all blocks expired") << three << 5001 << 0.0;
        // Only the 5 at 200 counts: 5 samples over 500 ms gives 10.
        QTest::newRow("non-positive counts ignored") << Blocks{{0, 0}, {100, -3}, {200, 5}} << 700
                                                     << 10.0;
        // The oldest block in the window arrived this very millisecond: no
        // interval to measure over, so the rate is 0, not infinity.
        QTest::newRow("same millisecond gives 0") << Blocks{{0, 25}} << 0 << 0.0;
    }
    void rateOverWindow()
    {
        QFETCH(Blocks, blocks);
        QFETCH(int, readAt);
        QFETCH(double, rate);
        ManualClock clock;
        const qint64 t0 = clock.now();
        DataCounter c;
        for (const auto &b : blocks) {
            clock.set(t0 + b.first);
            c.addFrame(b.second);
        }
        clock.set(t0 + readAt);
        const double r = c.dataRate();
        // Guards the same-millisecond row, where the interval is zero.
        QVERIFY(std::isfinite(r));
        QCOMPARE(r, rate);
    }

    void addFrameKeepsTotalsAndLastData()
    {
        ManualClock clock;
        DataCounter c;
        // reset(-1) keeps the window and stamps the last data time with now.
        c.reset(-1);
        const qint64 resetAt = clock.now();
        clock.advance(40);
        c.addFrame(0);
        QCOMPARE(c.lastDataTimestamp(), resetAt); // ignored block does not touch it
        c.addFrame(7);
        c.addFrame(6);
        QCOMPARE(c.packets(), 13);
        QCOMPARE(c.lastDataTimestamp(), clock.now());
        clock.advance(100);
        // updateTime returns now and also moves the last-data stamp to it.
        QCOMPARE(c.updateTime(), clock.now());
        QCOMPARE(c.lastDataTimestamp(), clock.now());
    }

    void resetWindow_data()
    {
        QTest::addColumn<int>("arg");
        QTest::addColumn<int>("window");
        // A non-positive argument keeps the default 3000 ms window; a positive one replaces it.
        QTest::newRow("-1 keeps") << -1 << 3000;
        QTest::newRow("0 keeps") << 0 << 3000;
        QTest::newRow("5000 sets") << 5000 << 5000;
    }
    void resetWindow()
    {
        QFETCH(int, arg);
        QFETCH(int, window);
        ManualClock clock;
        // start and reset must behave alike: both clear the count and the rate and stamp now.
        for (bool viaStart : {false, true}) {
            DataCounter c;
            c.addFrame(10);
            clock.advance(500);
            viaStart ? c.start(arg) : c.reset(arg);
            QCOMPARE(c.intervalMS(), window);
            QCOMPARE(c.packets(), 0);
            QCOMPARE(c.lastDataTimestamp(), clock.now());
            QCOMPARE(c.dataRate(), 0.0);
        }
    }

    void dataSampleStampsMissingTime()
    {
        ManualClock clock(5000);
        // A zero or negative timestamp is replaced by the clock's time; a positive one is kept as
        // given.
        QCOMPARE(DataCounter::DataSample(3, 0).timestamp, qint64(5000));
        QCOMPARE(DataCounter::DataSample(3, -7).timestamp, qint64(5000));
        QCOMPARE(DataCounter::DataSample(3, 1).timestamp, qint64(1));
        QCOMPARE(DataCounter::DataSample(3, 1).count, 3);
    }

    // A steady 250 Hz stream in blocks of 10 reads as about 250/s.
    void steadyStreamReadsItsRate()
    {
        ManualClock clock;
        DataCounter c;
        // 1000 blocks of 10 at 40 ms steps, with the last one stamped at 40000.
        for (int i = 0; i < 1000; ++i) {
            clock.advance(40);
            c.addFrame(10);
        }
        // Window holds 76 blocks from now-3000 (inclusive) to now: 760 samples over 3000 ms.
        QCOMPARE(c.dataRate(), 760 * 1000.0 / 3000.0);
    }
};

KR_TEST_MAIN(TestDataCounter)
#include "tst_datacounter.moc"
