// Viewing a record whose files cannot be written to: the record being
// recorded, and a record in a folder that cannot be written. Opened on the
// record page, it costs no disk space (nothing of it is copied), so a
// recording on a nearly full disk ends as whole as without the viewing; and
// its pulse ranges, whose file it cannot write, are computed once per change
// of its RR series, not again and again on the page's own request.

#include "GeneratorRecording.h"
#include "KrFileFaults.h"
#include "KrSmallFileSystem.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ScriptedDialogs.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "app/CorvaneModel.h"
#include "core/RizevuCore.h"
#include "records/edf/EDFReader.h"
#include "records/providers/EDFDataProvider.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

namespace {

const QString kRecordName = QStringLiteral("2024.05.06-10.11.12.345");
const QString kSubject = QStringLiteral("Petrov");

// Every file and folder below the folder, relative.
QStringList entries(const QString &folder)
{
    QStringList result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        result << it.next().mid(folder.size());
    result.sort();
    return result;
}

// Events for that long, as the program's loop runs them.
void runEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class Recording : public analysistest::GeneratorRecording
{
public:
    // Starts a recording of the subject into the folder.
    bool start(const QString &folder)
    {
        QDir().mkpath(folder);
        rig.model->setLastPatientName(kSubject);
        if (!core()->startRecord(folder + QLatin1Char('/') + kRecordName, true))
            return false;
        startMs = clock.now();
        edf = core()->lastRecordFileName() + QStringLiteral(".edf");
        return true;
    }
    void runTo(double seconds)
    {
        while (double(clock.now() - startMs) < seconds * 1000.0 && core()->isRecording())
            tick();
    }
    double recordedSeconds() const { return double(clock.now() - startMs) / 1000.0; }

    QString edf;
    qint64 startMs = 0;
};

} // namespace

class TestViewDuringRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { analysistest::installEnglishLook(); }
    void cleanup() { analysistest::forgetDialogAnswers(); }

    // Opened before its pulse-range file holds a line (the recording made
    // it empty at its start; a record in a folder that cannot be written
    // has none), a record whose file cannot be written computes its pulse
    // ranges once at most; the page's handler of that computation does not
    // start another, and nothing is written into the file. A change of its
    // peaks computes them once more.
    void pulseRangesComputedOnce_data()
    {
        QTest::addColumn<bool>("beingRecorded");
        QTest::newRow("the record being recorded, before its first pulse-range line") << true;
        QTest::newRow("a record in a folder that cannot be written") << false;
    }
    void pulseRangesComputedOnce()
    {
        QFETCH(bool, beingRecorded);
        Recording live;
        QVERIFY(live.startGenerator());
        QVERIFY(live.showPage());
        ScriptedDialogs dialogs;
        const QString folder = live.records() + QStringLiteral("Study");
        QString record;
        std::unique_ptr<krtest::WriteFault> locked;
        if (beingRecorded) {
            QVERIFY(live.start(folder));
            live.runTo(2.0);
            record = live.edf;
        } else {
            record = live.rig.record100(QStringLiteral("100.edf"), folder);
            QVERIFY(!record.isEmpty());
            locked = std::make_unique<krtest::WriteFault>(krtest::WriteFault::UnwritableFolder, folder);
            QVERIFY(locked->isActive());
        }
        const QString pulseFile = QFileInfo(record).path() + QLatin1Char('/') +
                                  QFileInfo(record).completeBaseName() + QStringLiteral("-bp.csv");
        // Whether the pulse-range file is as it was before the record was opened.
        const auto pulseFileAsBefore = [&] {
            return beingRecorded ? QFileInfo(pulseFile).isFile() && QFileInfo(pulseFile).size() == 0
                                 : !QFileInfo::exists(pulseFile);
        };
        QVERIFY(pulseFileAsBefore());

        live.page()->openFile(record);
        Experiment *open = live.page()->openExperiment();
        QVERIFY(open);
        QCOMPARE(open->isReadOnly(), beingRecorded);
        QSignalSpy computed(open, &Experiment::pulseRangeCalculated);
        runEvents(300);
        QCOMPARE(computed.size(), 0); // computed once at most, while the record opened
        QVERIFY(pulseFileAsBefore());

        if (!beingRecorded) {
            // New peaks: the ranges of the new series, once.
            QList<double> peaks = open->rPeaks();
            QVERIFY(peaks.size() > 100);
            peaks.removeAt(50);
            open->setRPeaks(peaks);
            open->recalculate(AmbrelCommon::MS);
            open->pulseRanges();
            QCOMPARE(computed.size(), 1);
            runEvents(300);
            QCOMPARE(computed.size(), 1);
            // Unchanged, the series is not computed again.
            open->pulseRanges();
            runEvents(100);
            QCOMPARE(computed.size(), 1);
            locked.reset();
        } else {
            live.core()->stopRecord();
            QCoreApplication::processEvents();
        }
    }

    // A generator recording on a file system with little room left, which
    // holds the temporary folder too (as one disk does): opened on the record
    // page while it runs, the record takes no byte of it, and the recording
    // ends as whole as without the viewing: every second recorded, both
    // labels in the EDF file, the subject in the sidecar.
    void recordingOnANearlyFullDisk()
    {
        QTemporaryDir dir;
        krtest::SmallFileSystem disk(dir.filePath(QStringLiteral("disk")), 4 << 20);
        if (!disk.isMounted())
            QSKIP("a file system of its own needs the superuser");
        const QString folder = disk.folder() + QStringLiteral("/Study");
        const QString temp = disk.folder() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(temp));
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        auto restoreTemp = qScopeGuard([savedTemp] {
            if (savedTemp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", savedTemp);
        });
        QCOMPARE(QDir::tempPath(), temp);
        constexpr double kSeconds = 60.0;
        constexpr double kOpenAt = 45.0;

        // What the recording alone takes on this disk.
        qint64 needed = 0;
        {
            Recording reference;
            QVERIFY(reference.startGenerator());
            const qint64 before = disk.freeBytes();
            QVERIFY(reference.start(folder));
            reference.runTo(1.0);
            reference.core()->addAnnotation(QStringLiteral("before"), -1, -1);
            reference.runTo(kSeconds - 5.0);
            reference.core()->addAnnotation(QStringLiteral("after"), -1, -1);
            reference.runTo(kSeconds);
            QVERIFY(reference.core()->isRecording());
            reference.core()->stopRecord();
            QCoreApplication::processEvents();
            needed = before - disk.freeBytes();
        }
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(needed > 100000);

        Recording live;
        QVERIFY(live.startGenerator());
        QVERIFY(live.showPage());
        ScriptedDialogs dialogs;
        // Two pages of the file system to spare; the record's EDF file alone
        // is larger when it is opened.
        QVERIFY(disk.leaveFree(needed + 8192));
        QVERIFY(live.start(folder));
        live.runTo(1.0);
        live.core()->addAnnotation(QStringLiteral("before"), -1, -1);
        live.runTo(kOpenAt);
        QVERIFY(QFileInfo(live.edf).size() > 16384);

        const QStringList before = entries(disk.folder());
        const qint64 freeBefore = disk.freeBytes();
        live.page()->openFile(live.edf);
        Experiment *open = live.page()->openExperiment();
        QVERIFY(open);
        QVERIFY(open->isReadOnly());
        QVERIFY(open->dataProvider()->getDurationSamples() >= int(kOpenAt - 1) * 250);
        QCOMPARE(entries(disk.folder()), before);
        QCOMPARE(disk.freeBytes(), freeBefore);

        live.runTo(kSeconds - 5.0);
        live.core()->addAnnotation(QStringLiteral("after"), -1, -1);
        live.runTo(kSeconds);
        QVERIFY2(live.core()->isRecording(), qPrintable(QString::number(live.recordedSeconds())));
        QVERIFY(live.page()->openExperiment());
        const double recorded = live.recordedSeconds();
        live.core()->stopRecord();
        QCoreApplication::processEvents();
        for (const ScriptedDialogs::Box &box : std::as_const(dialogs.boxes))
            QVERIFY2(!box.text.contains(QStringLiteral("disk full")), qPrintable(box.text));

        EDFReader reader(live.edf);
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        QVERIFY2(reader.durationSeconds() >= recorded - 1.0, qPrintable(QString::number(reader.durationSeconds())));
        const QStringList labels = reader.getAnnotations().values();
        QVERIFY2(labels.contains(QStringLiteral("before")) && labels.contains(QStringLiteral("after")),
                 qPrintable(labels.join(' ')));
        reader.close();
        Experiment sidecar(live.edf, Experiment::Access::ReadOnly);
        QVERIFY(sidecar.reload());
        QCOMPARE(sidecar.getPatientName(), kSubject);
        // Nothing is left in the temporary folder but the test's own data folder.
        QStringList left = entries(temp);
        const QString own = QLatin1Char('/') + QFileInfo(live.rig.dir.path()).fileName();
        left.removeIf([&own](const QString &entry) { return entry == own || entry.startsWith(own + '/'); });
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }
};

KR_TEST_MAIN(TestViewDuringRecording)
#include "tst_viewduringrecording.moc"
