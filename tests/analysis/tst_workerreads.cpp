// The long work of opening a record happens off the window's thread: the
// window's thread neither reads the record's samples for its R peaks nor
// writes its filtered copy; both come from the worker while the window's
// thread waits in its event loop. The EDF library's reads and writes are
// counted by thread in this program.

#include "AnalysisTestUtil.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "analysis/BackgroundWork.h"
#include "analysis/Experiment.h"
#include "records/providers/EDFDataProvider.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> counting{false};
std::atomic<QThread *> windowThread{nullptr};
std::atomic<int> windowReads{0};
std::atomic<int> windowWrites{0};
std::atomic<int> workerReads{0};
std::atomic<int> workerWrites{0};

// A read or write of a file (the console's output does not count) by the
// thread that makes it.
void note(FILE *stream, std::atomic<int> &onWindow, std::atomic<int> &onWorker)
{
    if (!counting.load() || stream == stdout || stream == stderr)
        return;
    if (QThread::currentThread() == windowThread.load())
        ++onWindow;
    else
        ++onWorker;
}

} // namespace

extern "C" {

size_t fread(void *buffer, size_t size, size_t count, FILE *stream)
{
    static const auto system = krtest::systemCall<size_t (*)(void *, size_t, size_t, FILE *)>("fread");
    note(stream, windowReads, workerReads);
    return system(buffer, size, count, stream);
}

// The library reads samples byte by byte.
int fgetc(FILE *stream)
{
    static const auto system = krtest::systemCall<int (*)(FILE *)>("fgetc");
    note(stream, windowReads, workerReads);
    return system(stream);
}

size_t fwrite(const void *buffer, size_t size, size_t count, FILE *stream)
{
    static const auto system = krtest::systemCall<size_t (*)(const void *, size_t, size_t, FILE *)>("fwrite");
    note(stream, windowWrites, workerWrites);
    return system(buffer, size, count, stream);
}

} // extern "C"

class TestWorkerReads : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        windowThread = QThread::currentThread();
    }

    // A record without stored peaks, with and without a filter: what its
    // opening reads of the samples (none filtered) or writes of the copy
    // (filtered) happens on the worker, and the peaks are found.
    void openingWorksOffTheWindowThread_data()
    {
        QTest::addColumn<double>("hpf");
        QTest::newRow("R peaks of the record") << 0.0;
        QTest::newRow("filtered copy and its R peaks") << 0.5;
    }
    void openingWorksOffTheWindowThread()
    {
        QFETCH(double, hpf);
        const QString record = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 360, 1800, 2));
        if (hpf > 0) {
            Experiment choice(record);
            choice.setHPF(float(hpf));
            choice.setRRData(QString());
        }
        Experiment experiment(record);
        QVERIFY(experiment.dataProvider()->isValid());
        windowReads = windowWrites = workerReads = workerWrites = 0;
        counting = true;
        experiment.reload();
        counting = false;
        QVERIFY(experiment.rPeaks().size() > 1000);
        if (hpf > 0) {
            QVERIFY(!experiment.dataProvider()->copyPath().isEmpty());
            QVERIFY(workerWrites > 0);
            QCOMPARE(windowWrites.load(), 0);
        } else {
            QVERIFY(workerReads > 0);
            QCOMPARE(windowReads.load(), 0);
        }
    }
};

KR_TEST_MAIN(TestWorkerReads)
#include "tst_workerreads.moc"
