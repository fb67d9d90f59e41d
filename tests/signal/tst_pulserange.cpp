// PulseRangeCalculator: the range rule (always beats per minute), the
// blood-pressure offsets, the timer step and its history.

#include "KrTest.h"

#include "foundation/AppFlags.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QSignalSpy>
#include <QTimer>

#include <limits>

class TestPulseRange : public QObject
{
    Q_OBJECT

private slots:
    // CalcBloodPressure is a global flag; resetting it after each row keeps a pressure row from
    // changing the next one.
    void cleanup() { CalcBloodPressure = false; }

    // Registered for construction through the meta-object system with a null parent.
    void metaTypeConstruction()
    {
        // newInstance needs an invokable constructor taking a QObject pointer and returns null
        // without one, which the cast check catches.
        QObject *made = PulseRangeCalculator::staticMetaObject.newInstance(Q_ARG(QObject *, nullptr));
        QVERIFY(qobject_cast<PulseRangeCalculator *>(made));
        QVERIFY(!made->parent());
        delete made;
        QVERIFY(QMetaType::fromName("PulseRangeCalculator*").isValid());
    }

    void range_data()
    {
        QTest::addColumn<QList<float>>("rr");
        QTest::addColumn<bool>("bp");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        // 60000 / 1000 = 60 and 60000 / 600 = 100 beats per minute; with pressure the minimum
        // gains 1 and the maximum 50, giving 61 and 150.
        QTest::newRow("800 1000 600") << QList<float>{800, 1000, 600} << false << 60 << 100;
        QTest::newRow("800 1000 600, pressure") << QList<float>{800, 1000, 600} << true << 61 << 150;
        // 60000 / 900 = 66.7 and 60000 / 700 = 85.7, cut to 66 and 85, not rounded.
        QTest::newRow("700 900 truncated") << QList<float>{700, 900} << false << 66 << 85;
        QTest::newRow("none") << QList<float>{} << false << 0 << 0;
        QTest::newRow("none, pressure") << QList<float>{} << true << 0 << 0;
        // one interval, or all equal: still beats per minute
        QTest::newRow("single 800") << QList<float>{800} << false << 75 << 75;
        // 75 becomes 76 and 125 under the same offsets.
        QTest::newRow("single 800, pressure") << QList<float>{800} << true << 76 << 125;
        QTest::newRow("equal") << QList<float>{1000, 1000, 1000} << false << 60 << 60;
        // intervals that are not positive are no pulses
        QTest::newRow("negative among positive") << QList<float>{-300, 800, 1000} << false << 60 << 75;
        QTest::newRow("only negative and zero") << QList<float>{-300, 0} << false << 0 << 0;
    }
    void range()
    {
        QFETCH(QList<float>, rr);
        QFETCH(bool, bp);
        QFETCH(int, min);
        QFETCH(int, max);
        CalcBloodPressure = bp;
        PulseRangeCalculator c;
        for (float v : rr)
            c.addValue(v);
        const PulseRangeSample first = c.calculateRange();
        // A second call gives the same range, so calculateRange keeps its values; the time stays
        // null outside the timer step.
        const PulseRangeSample second = c.calculateRange();
        QCOMPARE(first.min, min);
        QCOMPARE(first.max, max);
        QVERIFY(first.time.isNull());
        QCOMPARE(second.min, min);
        QCOMPARE(second.max, max);
    }

    // The timer never spins: at least one second, and no interval past what
    // the timer can hold.
    void startInterval_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("0") << 0 << 1000;
        QTest::newRow("negative") << -5 << 1000;
        // Any value below one second becomes one second.
        QTest::newRow("INT_MIN") << std::numeric_limits<int>::min() << 1000;
        QTest::newRow("1") << 1 << 1000;
        QTest::newRow("1200") << 1200 << 1200000;
        // INT_MAX seconds is clamped to the most whole seconds whose milliseconds fit an int:
        // 2147483647 / 1000 = 2147483, times 1000.
        QTest::newRow("INT_MAX") << std::numeric_limits<int>::max() << 2147483000;
    }
    void startInterval()
    {
        QFETCH(int, seconds);
        PulseRangeCalculator c;
        c.start(seconds);
        QTimer *timer = c.findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QTEST(timer->interval(), "intervalMs");
    }

    void timerStep()
    {
        PulseRangeCalculator c;
        QVERIFY(!c.findChild<QTimer *>());
        c.start(60);
        // A second start reuses the one timer and takes the new interval.
        c.start(10);
        const QList<QTimer *> timers = c.findChildren<QTimer *>();
        QCOMPARE(timers.size(), 1);
        QTimer *timer = timers.first();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 10000);

        QSignalSpy spy(&c, &PulseRangeCalculator::pulseRangeCalculated);
        c.addValue(800);
        c.addValue(1000);
        c.addValue(600);
        // Invoking timeout through the meta-object runs one step at once, without waiting ten
        // seconds.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 60);
        QCOMPARE(spy.at(0).at(1).toInt(), 100);
        // the step emptied the values: the next step covers only new ones
        c.addValue(1200);
        c.addValue(1500);
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(spy.size(), 3);
        // 1500 and 1200 ms give 40 and 50 beats per minute.
        QCOMPARE(spy.at(1).at(0).toInt(), 40);
        QCOMPARE(spy.at(1).at(1).toInt(), 50);
        // The third step finds no values and emits 0 and 0, still adding a history entry.
        QCOMPARE(spy.at(2).at(0).toInt(), 0);
        QCOMPARE(spy.at(2).at(1).toInt(), 0);
        const QList<PulseRangeSample> h = c.history();
        QCOMPARE(h.size(), 3);
        // Entries made by the step carry a valid time, unlike the result of a direct
        // calculateRange.
        QVERIFY(h.at(0).time.isValid());
        QCOMPARE(h.at(0).max, 100);
        c.stop();
        QVERIFY(!timer->isActive());
        // clear empties the history as well as the values.
        c.clear();
        QVERIFY(c.history().isEmpty());
        QCOMPARE(c.calculateRange().max, 0);
    }
};

KR_TEST_MAIN(TestPulseRange)
#include "tst_pulserange.moc"
