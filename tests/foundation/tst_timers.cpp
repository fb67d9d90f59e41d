/*
 * Qt Test cases for two timers. NTimer is checked through the debug lines it logs on stop and
 * destruction. UpdateTimer is checked for coalescing bursts of start() requests into one update
 * signal. A message handler installed in init() and removed in cleanup() collects debug messages
 * into g_debugLines, so each slot starts with an empty capture. The UpdateTimer checks count
 * emissions with QSignalSpy and follow the request counter and timer state through requestCount()
 * and isPending().
 */
#include "KrTest.h"
#include "foundation/NTimer.h"
#include "foundation/UpdateTimer.h"

#include <QSignalSpy>

namespace {
QStringList g_debugLines;
QtMessageHandler g_previous = nullptr;
// Only debug messages are captured. Other message types are handed to the handler that was active
// before, so they are not lost.
void capture(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type == QtDebugMsg)
        g_debugLines.append(msg);
    else if (g_previous)
        g_previous(type, ctx, msg);
}
} // namespace

// Timing checks use generous margins: the long timeouts (up to 255 ms) leave room for a
// loaded machine, and no check depends on a wait being short.
class TestTimers : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_debugLines.clear();
        // qInstallMessageHandler returns the handler it replaces, and cleanup() puts that one
        // back.
        g_previous = qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(g_previous); }

    void ntimerTraces()
    {
        {
            // Both timers live in an inner scope so they are destroyed before the last check,
            // putting their destructor lines into the capture.
            NTimer named;
            named.setObjectName("watchdog");
            named.start(1000);
            QCOMPARE(named.interval(), 1000);
            QVERIFY(named.isActive());
            named.stop();
            QVERIFY(!named.isActive());
            // Only a named timer logs on stop, with its name quoted; the unnamed one below adds
            // nothing, hence size 1.
            QCOMPARE(g_debugLines, QStringList{"\"watchdog\" stopped"});

            NTimer anonymous;
            anonymous.start(50);
            anonymous.stop();
            QCOMPARE(g_debugLines.size(), 1);
        }
        // Each destroyed NTimer logs one line, named or not.
        QCOMPARE(g_debugLines, QStringList({"\"watchdog\" stopped", "Destroy ntimer", "Destroy ntimer"}));
    }

    void ntimerStopSlotReachedThroughMetaObject()
    {
        NTimer t;
        t.setObjectName("meta");
        t.start(1000);
        // invokeMethod by name succeeds only if stop is registered with the meta-object, as a slot
        // or invokable.
        QVERIFY(QMetaObject::invokeMethod(&t, "stop"));
        QVERIFY(!t.isActive());
        QVERIFY(g_debugLines.contains("\"meta\" stopped"));
    }

    void singleRequestGivesOneUpdate()
    {
        // The constructor takes the timeout in ms and the maximum request count, an unsigned char
        // as the casts below show.
        UpdateTimer t(25, 8);
        QSignalSpy spy(&t, &UpdateTimer::update);
        QVERIFY(!t.isPending());
        t.start();
        QVERIFY(t.isPending());
        QVERIFY(spy.wait(2000));
        // The extra wait confirms no second update follows. After firing, the request count is
        // back to 0 and nothing is pending.
        QTest::qWait(60);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(t.requestCount(), 0);
        QVERIFY(!t.isPending());
    }

    void burstIsCoalesced_data()
    {
        QTest::addColumn<int>("maxUpdates");
        QTest::addColumn<int>("requests");
        QTest::newRow("below max") << 8 << 5;
        QTest::newRow("above max") << 8 << 50;
        // 300 requests carry the 8-bit counter past 255, yet still only one update is emitted.
        QTest::newRow("past the 8-bit wrap") << 8 << 300;
    }
    void burstIsCoalesced()
    {
        QFETCH(int, maxUpdates);
        QFETCH(int, requests);
        UpdateTimer t(20, static_cast<unsigned char>(maxUpdates));
        QSignalSpy spy(&t, &UpdateTimer::update);
        for (int i = 0; i < requests; ++i)
            t.start();
        QVERIFY(spy.wait(2000));
        QTest::qWait(60);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(t.requestCount(), 0);
    }

    void requestAtMaximumDoesNotPostpone()
    {
        // With maximum 3, the first two requests start and then restart the 200 ms timer, but the
        // third leaves it running. The update therefore arrives on the existing deadline, about
        // 140 ms after the third request, well under 195.
        UpdateTimer t(200, 3);
        QSignalSpy spy(&t, &UpdateTimer::update);
        t.start();
        t.start(); // second request restarts
        QTest::qWait(60);
        // If the update has already fired, the timing premise is gone, so the test skips rather
        // than fails.
        if (spy.count() > 0)
            QSKIP("machine too slow for this timing check");
        t.start(); // third request reaches the maximum: the running timer keeps its deadline
        QCOMPARE(t.requestCount(), 3);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(spy.wait(2000));
        QVERIFY2(clock.elapsed() < 195, qPrintable(QString::number(clock.elapsed())));
    }

    void requestBelowMaximumPostpones()
    {
        // Below the maximum, each request restarts the full 200 ms timeout. A second request after
        // 100 ms moves the deadline, so at least 150 ms pass before the single update, with margin
        // for timer slack.
        UpdateTimer t(200, 8);
        QSignalSpy spy(&t, &UpdateTimer::update);
        t.start();
        QTest::qWait(100);
        if (spy.count() > 0)
            QSKIP("machine too slow for this timing check");
        QElapsedTimer clock;
        clock.start();
        t.start(); // restarts: a full timeout from now
        QVERIFY(spy.wait(2000));
        QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(spy.count(), 1);
    }

    void maximumZeroOrOneNeverStarts_data()
    {
        QTest::addColumn<int>("maxUpdates");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
    }
    // With maximum 0 or 1, the count already reaches the maximum on the first start(), so the
    // timer never starts. Invoking restartTimer through the meta-object still starts it and yields
    // an update.
    void maximumZeroOrOneNeverStarts()
    {
        QFETCH(int, maxUpdates);
        UpdateTimer t(5, static_cast<unsigned char>(maxUpdates));
        QSignalSpy spy(&t, &UpdateTimer::update);
        t.start();
        t.start();
        QVERIFY(!t.isPending());
        QTest::qWait(30);
        QCOMPARE(spy.count(), 0);
        QVERIFY(QMetaObject::invokeMethod(&t, "restartTimer"));
        QVERIFY(spy.wait(2000));
    }

    void cancelKeepsCountUntilWrap()
    {
        // cancel stops the timer but keeps the count. With maximum 2, further starts only raise
        // the count until it wraps from 255 to 0. The next start is then below the maximum again
        // and schedules one update.
        UpdateTimer t(5, 2);
        QSignalSpy spy(&t, &UpdateTimer::update);
        t.start();
        t.start(); // count 2, timer still running from the first request
        QVERIFY(t.isPending());
        t.cancel();
        QVERIFY(!t.isPending());
        QCOMPARE(t.requestCount(), 2);
        for (int i = 0; i < 253; ++i)
            t.start();
        QCOMPARE(t.requestCount(), 255);
        QVERIFY(!t.isPending());
        t.start(); // wraps to 0, below the maximum again
        QCOMPARE(t.requestCount(), 0);
        QVERIFY(t.isPending());
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.count(), 1);
    }

    void setTimeoutDropsPendingUpdate()
    {
        // setTimeout stops the pending timer without emitting and keeps the count at 1. The later
        // start counts 2, which with the maximum lowered to 1 does not start the timer.
        UpdateTimer t(30, 8);
        QSignalSpy spy(&t, &UpdateTimer::update);
        t.start();
        t.setTimeout(40);
        QVERIFY(!t.isPending());
        QCOMPARE(t.requestCount(), 1);
        QCOMPARE(t.timeout(), 40);
        QTest::qWait(100);
        QCOMPARE(spy.count(), 0);
        t.setMaxUpdates(1);
        t.start(); // count 2 >= 1
        QVERIFY(!t.isPending());
    }

    void infoValues()
    {
        // The info value and object default to 0 and null and read back exactly as set.
        UpdateTimer t(10, 4);
        QCOMPARE(t.getInfoValue(), 0);
        QCOMPARE(t.getInfoObject(), nullptr);
        t.setInfoValue(7);
        t.setInfoObject(&t);
        QCOMPARE(t.getInfoValue(), 7);
        QCOMPARE(t.getInfoObject(), &t);
    }
};

KR_TEST_MAIN(TestTimers)
#include "tst_timers.moc"
