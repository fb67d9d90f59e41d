/*
 * Tests KRThread and NBackgroundThread through small subclasses and signal hooks. Their counters
 * and semaphores are written on the worker thread and read on the test thread. Worker counts
 * thread starts, passes entered and passes completed. It can also block inside process() on two
 * semaphores, so the test controls exactly where a pass stands. Times stamps signal arrivals under
 * a mutex so that gaps between passes can be measured afterwards, and waitFor polls while running
 * the test thread's event loop. The last test checks that ThreadList only records threads and logs
 * its count when cleared.
 */
#include "KrTest.h"
#include "extras/threads/KRThread.h"
#include "extras/threads/NBackgroundThread.h"
#include "extras/threads/ThreadList.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>

#include <atomic>

namespace {

// A worker whose passes the test can hold and release.
class Worker : public KRThread
{
public:
    using KRThread::KRThread;
    // Finishes and joins here, before the semaphores and counters below are destroyed, because the
    // worker thread may still be inside process() using them.
    ~Worker() override
    {
        finish();
        wait();
    }

    // Sets the inherited pause fields; pausesBetweenProcessingPasses varies both of them through
    // its data rows.
    void setPause(bool after, int ms)
    {
        pauseAfterProcessing = after;
        processingPause = ms;
    }

    // Atomic because the worker thread writes these while the test thread reads them. passes
    // counts entries into process() and completed counts exits, so a held pass shows passes one
    // ahead of completed.
    std::atomic<int> passes{0};
    std::atomic<int> completed{0};
    std::atomic<int> starts{0};
    // When set, each pass releases entered and then blocks on release. The test can see the thread
    // mid-pass and let it go with one release() per pass.
    std::atomic<bool> holdPasses{false};
    QSemaphore entered;
    QSemaphore release;
    // Thread on which onFinish ran; stays null until onFinish is called.
    QThread *finishThread = nullptr;

protected:
    void onThreadStarted() override { ++starts; }
    void process() override
    {
        ++passes;
        if (holdPasses) {
            entered.release();
            release.acquire();
        }
        ++completed;
    }
    void onFinish() override { finishThread = QThread::currentThread(); }
};

// Milliseconds since the start at which a signal arrived, noted on the emitting thread.
class Times
{
public:
    // The clock starts at construction, so every noted value is milliseconds since this object was
    // made.
    Times() { m_clock.start(); }
    void note()
    {
        // note() runs on the emitting thread while list() runs on the test thread, so both take
        // the mutex.
        QMutexLocker lock(&m_mutex);
        m_times.push_back(m_clock.elapsed());
    }
    // A copy of its own (no data shared with the noting thread).
    std::vector<qint64> list()
    {
        QMutexLocker lock(&m_mutex);
        return m_times;
    }

private:
    QElapsedTimer m_clock;
    QMutex m_mutex;
    std::vector<qint64> m_times;
};

// Waits for up to five seconds until the condition holds.
template <typename Condition>
bool waitFor(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    // Returns false once more than 5000 ms have passed with the condition still false.
    while (!condition()) {
        if (clock.elapsed() > 5000)
            return false;
        // qWait processes events while it sleeps, so queued calls and deleteLater on the test
        // thread keep being handled during the wait.
        QTest::qWait(5);
    }
    return true;
}

} // namespace

class TestThreads : public QObject
{
    Q_OBJECT
private slots:
    // init() alone keeps the thread working but idle. The test expects idle signals, no process()
    // passes and exactly one onThreadStarted call.
    void idlesWithoutProcessing()
    {
        Worker worker;
        Times idles;
        // DirectConnection runs the lambda on the worker thread at emit time, so the stamp is when
        // the signal fired rather than when a queued event was delivered.
        connect(&worker, &KRThread::idle, &worker, [&idles] { idles.note(); }, Qt::DirectConnection);
        worker.init();
        QVERIFY(worker.isWorking());
        QVERIFY(waitFor([&] { return idles.list().size() >= 5; }));
        worker.finish();
        QVERIFY(worker.wait(5000));
        QCOMPARE(worker.passes.load(), 0);
        QCOMPARE(worker.starts.load(), 1);
        // The bound below is 99 rather than 100 because elapsed() truncates to whole milliseconds
        // on both stamps.
        const std::vector<qint64> times = idles.list();
        // Every idle pass sleeps 100 ms before it reports.
        for (size_t i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) >= 99, qPrintable(QString::number(times.at(i) - times.at(i - 1))));
    }

    // Pacing is expected only when the pause is switched on and positive; a switched-off pause or
    // a pause of 0 ms lets passes run back to back.
    void pausesBetweenProcessingPasses_data()
    {
        QTest::addColumn<bool>("pauseAfter");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<bool>("paced");
        QTest::newRow("default pause") << true << 10 << true;
        QTest::newRow("pause switched off") << false << 10 << false;
        QTest::newRow("pause of 0") << true << 0 << false;
    }
    void pausesBetweenProcessingPasses()
    {
        QFETCH(bool, pauseAfter);
        QFETCH(int, pauseMs);
        QFETCH(bool, paced);
        Worker worker;
        worker.setPause(pauseAfter, pauseMs);
        worker.initAndStart();
        QVERIFY(worker.isProcessing());
        QTest::qWait(300);
        worker.finish();
        QVERIFY(worker.wait(5000));
        // Read after the join, so no pass is still counting.
        const int passes = worker.passes;
        // A paced pass sleeps 10 ms: at most 31 of them fit into 300 ms.
        if (paced)
            QVERIFY2(passes >= 1 && passes <= 31, qPrintable(QString::number(passes)));
        else
            QVERIFY2(passes > 100, qPrintable(QString::number(passes)));
    }

    // stopProcessing() during a held pass must not cut it short. The pass completes once released
    // and isCurrentlyProcessing drops. Later turns of the loop idle without new passes while the
    // thread stays working.
    void stopProcessingLetsTheRunningPassFinish()
    {
        Worker worker;
        worker.holdPasses = true;
        worker.initAndStart();
        // A token on entered proves process() is running; the 5 s timeout keeps a broken worker
        // from hanging the test.
        QVERIFY(worker.entered.tryAcquire(1, 5000));
        QVERIFY(worker.isCurrentlyProcessing());
        worker.stopProcessing();
        // The pass is released only after stopProcessing() has returned, which shows the stop
        // request did not wait for the running pass.
        worker.release.release();
        QVERIFY(waitFor([&] { return worker.completed == 1; }));
        QVERIFY(waitFor([&] { return !worker.isCurrentlyProcessing(); }));
        // The next passes idle.
        QTest::qWait(250);
        QCOMPARE(worker.passes.load(), 1);
        QVERIFY(worker.isWorking());
        worker.finish();
        QVERIFY(worker.wait(5000));
    }

    // finish() on a thread that was never initialised runs onFinish synchronously on the caller
    // and leaves nothing working or running.
    void finishCallsOnFinishAtOnceOnTheCaller()
    {
        Worker idle;
        idle.finish();
        QCOMPARE(idle.finishThread, QThread::currentThread());
        QVERIFY(!idle.isWorking());
        QVERIFY(!idle.isRunning());
    }

    // Objects moved to the worker must have their queued calls and deleteLater handled on the
    // worker thread itself.
    void handlesTheEventsOfItsThread()
    {
        std::atomic<QThread *> ranOn{nullptr};
        std::atomic<bool> destroyed{false};
        Worker worker;
        worker.init();
        auto *resident = new QObject();
        resident->moveToThread(&worker);
        // A queued functor runs in the thread of its context object, resident, so ranOn records
        // which thread delivered it.
        QMetaObject::invokeMethod(resident, [&ranOn] { ranOn = QThread::currentThread(); }, Qt::QueuedConnection);
        QVERIFY(waitFor([&] { return ranOn.load() != nullptr; }));
        QCOMPARE(ranOn.load(), static_cast<QThread *>(&worker));

        // DirectConnection sets the flag from within the deletion on the worker thread, with no
        // event needed on the test thread.
        connect(resident, &QObject::destroyed, resident, [&destroyed] { destroyed = true; }, Qt::DirectConnection);
        resident->deleteLater();
        QVERIFY(waitFor([&] { return destroyed.load(); }));
    }

    // init() after a finish and a join must start the thread again, shown by onThreadStarted
    // running a second time.
    void startsAgainAfterFinishing()
    {
        Worker worker;
        worker.init();
        worker.finish();
        QVERIFY(worker.wait(5000));
        worker.init();
        QVERIFY(waitFor([&] { return worker.starts == 2; }));
        QVERIFY(worker.isWorking());
    }

    void backgroundThreadWithoutPause()
    {
        std::atomic<int> calls{0};
        // A 0 ms pause with true as the second argument: the test expects isWorking at once and
        // the thread running shortly after.
        NBackgroundThread thread(0, true);
        connect(&thread, &NBackgroundThread::doWork, &thread, [&calls] { ++calls; }, Qt::DirectConnection);
        QVERIFY(thread.isWorking());
        // isWorking is already true, but isRunning only turns true once the thread has actually
        // started, hence the wait.
        QVERIFY(waitFor([&] { return thread.isRunning(); }));
        QTest::qWait(200);
        thread.stopWorking();
        QVERIFY(thread.wait(5000));
        QVERIFY(!thread.isRunning());
        QVERIFY(!thread.isCurrentlyProcessing());
        // Without a pause the passes follow each other.
        QVERIFY2(calls > 200, qPrintable(QString::number(calls)));
        // Snapshot taken after the join; an unchanged count 50 ms later shows that no doWork came
        // after stopWorking.
        const int stopped = calls;
        QTest::qWait(50);
        QCOMPARE(calls.load(), stopped);
    }

    void backgroundThreadPauses()
    {
        // With false as the second argument nothing starts until startWorking().
        NBackgroundThread thread(50, false);
        QVERIFY(!thread.isWorking());
        QVERIFY(!thread.isRunning());
        Times passes;
        connect(&thread, &NBackgroundThread::doWork, &thread, [&passes] { passes.note(); }, Qt::DirectConnection);
        thread.startWorking();
        QVERIFY(waitFor([&] { return passes.list().size() >= 4; }));
        thread.stopWorking();
        QVERIFY(thread.wait(5000));
        const std::vector<qint64> times = passes.list();
        for (size_t i = 1; i < times.size(); ++i)
            QVERIFY(times.at(i) - times.at(i - 1) >= 49);
    }

    // stopWorking() and at once startWorking(), before the loop tests the
    // flag again: the same loop goes on.
    void stopAndStartBeforeTheLoopNotices()
    {
        NBackgroundThread thread(5, false);
        QSemaphore inside;
        QSemaphore goOn;
        // hold blocks only the first doWork; after goOn is released, later passes run freely.
        std::atomic<bool> hold{true};
        std::atomic<int> calls{0};
        connect(
            &thread, &NBackgroundThread::doWork, &thread,
            [&] {
                ++calls;
                if (hold) {
                    inside.release();
                    goOn.acquire();
                }
            },
            Qt::DirectConnection);
        thread.startWorking();
        QVERIFY(inside.tryAcquire(1, 5000));
        QVERIFY(thread.isCurrentlyProcessing());
        thread.stopWorking();
        thread.startWorking(); // the loop still runs: no second start
        hold = false;
        goOn.release();
        // Five calls show that the same loop kept going through the stop and restart.
        QVERIFY(waitFor([&] { return calls >= 5; }));
        QVERIFY(thread.isRunning());
        thread.stopWorking();
        QVERIFY(thread.wait(5000));
        QVERIFY(!thread.isRunning());
    }

    void threadListOnlyCounts()
    {
        // ignoreMessage both suppresses the message and requires it, so a missing or differently
        // counted message fails the test.
        QTest::ignoreMessage(QtDebugMsg, "CLEARING THREADS 0");
        ThreadList::ClearInstance();

        NBackgroundThread a(0, false);
        NBackgroundThread b(0, false);
        Worker c;
        ThreadList::Instance()->add(&a);
        *ThreadList::Instance() << &b << &c;
        QTest::ignoreMessage(QtDebugMsg, "CLEARING THREADS 3");
        ThreadList::Instance()->clear();
        // The entries stay, and no thread was started or stopped.
        QTest::ignoreMessage(QtDebugMsg, "CLEARING THREADS 3");
        ThreadList::ClearInstance();
        QVERIFY(!a.isRunning() && !b.isRunning() && !c.isRunning());

        // The local list below is expected to log its single entry when it is destroyed at the end
        // of the block.
        QTest::ignoreMessage(QtDebugMsg, "CLEARING THREADS 1");
        {
            ThreadList own;
            own.add(&a);
        }
    }
};

KR_TEST_MAIN(TestThreads)
#include "tst_threads.moc"
