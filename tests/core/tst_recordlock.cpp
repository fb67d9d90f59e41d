// A recording and the other programs on the machine. While it records, the
// core holds the recording's lock of the system on its EDF file, so that
// every process (another copy of the program) sees the record as being
// recorded; the lock goes at the stop, once the stop has been told, and with
// the process when it dies. A start into a file that another process records
// leaves that file alone. The locks other programs take on a finished record
// (shared or not, fcntl, lockf or flock, on a byte or the whole file) are no
// recording. A record file that another program removes, moves away or
// replaces during the recording ends it with that cause, and its other
// files are kept.

#include "CoreTestSupport.h"
#include "KrFileBytes.h"
#include "KrFileSetups.h"
#include "KrForeignLocks.h"
#include "KrLockHolder.h"
#include "KrTest.h"

#include "core/FileLock.h"
#include "core/RizevuCore.h"
#include "records/edf/EDFReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace coretest;

namespace {

void ticks(Rig &rig, int count)
{
    for (int i = 0; i < count; ++i)
        rig.tick(50);
}

// Starts the generator ("A", "B" at 250 Hz), its raw BDF file recorded
// too, and lets it deliver its first data.
bool startTwoChannels(Rig &rig)
{
    if (!rig.startGenerator({"A", "B"}, 250))
        return false;
    rig.core->enableRecordRawEDF(true);
    rig.tick(50);
    return true;
}

// Whether another process (a child of this one, which takes no lock of
// its own) sees the recording's lock on the file.
bool lockedForAnotherProcess(const QString &path)
{
    const pid_t child = krtest::forkAlone();
    if (child == 0)
        ::_exit(FileLock::hasRecordingLock(path) ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString removedOrMovedText(const QString &path)
{
    return QStringLiteral("The recording was stopped: the record file was removed or moved by another program: ") +
           QDir::toNativeSeparators(path);
}

enum Takeaway
{
    RemoveEdf,
    MoveEdf,
    ReplaceEdf,
    RemoveRaw,
    RemoveEdfWhilePaused
};

} // namespace

class TestRecordLock : public QObject
{
    Q_OBJECT

private slots:
    // Locked from the start to the stop, paused too, and still while the
    // stop is told (the application writes the sidecar then); not before,
    // not after. This process's own lock does not count as another's.
    void lockedWhileRecording()
    {
        Rig rig;
        QVERIFY(startTwoChannels(rig));
        const QString base = QDir(rig.dir.path()).filePath("records/rec");
        const QString edf = base + ".edf";
        QVERIFY(!lockedForAnotherProcess(edf));
        QVERIFY(rig.core->startRecord(base, true));
        QVERIFY(lockedForAnotherProcess(edf));
        QVERIFY(FileLock::hasRecordingLock(edf));
        QVERIFY(!FileLock::hasRecordingLockElsewhere(edf));
        ticks(rig, 30);
        QVERIFY(lockedForAnotherProcess(edf));
        QVERIFY(rig.core->pauseRecord());
        ticks(rig, 10);
        QVERIFY(lockedForAnotherProcess(edf));
        QVERIFY(rig.core->continueRecord(QString()));
        ticks(rig, 10);

        bool lockedAtTheStop = false;
        connect(rig.core.get(), &RizevuCore::recordStopped, this,
                [&] { lockedAtTheStop = lockedForAnotherProcess(edf); });
        rig.core->stopRecord();
        QVERIFY(lockedAtTheStop);
        QVERIFY(!lockedForAnotherProcess(edf));
        QVERIFY(!FileLock::hasRecordingLock(edf));

        // The record is whole.
        EDFReader reader(edf);
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        QVERIFY(reader.durationSeconds() >= 2);
    }

    // Asked through a link, the recording's lock is found through the
    // user's own link as ever; another user's link leads to no record of
    // the user's and is not followed.
    void recordingLockThroughLinks_data()
    {
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<bool>("found");
        QTest::newRow("the user's own link") << uint(::geteuid()) << true;
        QTest::newRow("a colleague's link") << uint(krtest::kOtherColleague) << false;
    }
    void recordingLockThroughLinks()
    {
        QFETCH(uint, linkOwner);
        QFETCH(bool, found);
        if (linkOwner != ::geteuid() && ::geteuid() != 0)
            QSKIP("a colleague's link needs the superuser");
        Rig rig;
        QVERIFY(startTwoChannels(rig));
        const QString base = QDir(rig.dir.path()).filePath("records/rec");
        QVERIFY(rig.core->startRecord(base, true));
        const QString link = QDir(rig.dir.path()).filePath("records/link.edf");
        QVERIFY(QFile::link(base + ".edf", link));
        QVERIFY(::lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner) == 0);
        QVERIFY(FileLock::hasRecordingLock(base + ".edf"));
        QCOMPARE(FileLock::hasRecordingLock(link), found);
        rig.core->stopRecord();
    }

    // A program that dies while it records (killed here) leaves no lock: the
    // kernel lets go of it with the process.
    void lockGoesWithADeadProgram()
    {
        if (qEnvironmentVariableIsSet("KR_CORE_LOCK_RECORD")) {
            Rig rig;
            QVERIFY(rig.startGenerator({"A"}, 250));
            rig.tick(50);
            QVERIFY(rig.core->startRecord(qEnvironmentVariable("KR_CORE_LOCK_RECORD"), true));
            ticks(rig, 25);
            std::fputs("READY\n", stdout);
            std::fflush(stdout);
            tickUntilKilled(rig);
        }
        RecordingChild child;
        child.start("lockGoesWithADeadProgram", "KR_CORE_LOCK_RECORD");
        if (QTest::currentTestFailed())
            return;
        const QString base = child.base;
        QVERIFY(FileLock::hasRecordingLockElsewhere(base + ".edf"));
        QVERIFY(FileLock::hasRecordingLock(base + ".edf"));
        child.process.kill();
        QVERIFY(child.process.waitForFinished());
        QVERIFY(!FileLock::hasRecordingLock(base + ".edf"));
        EDFReader reader(base + ".edf");
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
    }

    // A lock that another program holds on a finished record, of any shape
    // but the recording's, is no recording: neither here nor for another
    // process. Where it leaves the recording's range free, a recording is
    // still found beside it, in another process and here.
    void otherProgramsLocksAreNoRecording_data()
    {
        using krtest::ForeignLock;
        krtest::addForeignLockRows({ForeignLock::FcntlSharedByte, ForeignLock::FcntlSharedWhole,
                                    ForeignLock::FcntlExclusiveWhole, ForeignLock::OfdSharedWhole,
                                    ForeignLock::LockfByte, ForeignLock::LockfWhole, ForeignLock::FlockShared,
                                    ForeignLock::FlockExclusive, ForeignLock::WriteFromRecordingRange,
                                    ForeignLock::WriteLongerRange, ForeignLock::ReadRecordingRange});
    }
    void otherProgramsLocksAreNoRecording()
    {
        QFETCH(int, kind);
        const auto lock = krtest::ForeignLock(kind);
        Rig rig;
        QVERIFY(startTwoChannels(rig));
        const QString base = QDir(rig.dir.path()).filePath("records/rec");
        const QString edf = base + ".edf";
        QVERIFY(rig.core->startRecord(base, true));
        ticks(rig, 25);
        rig.core->stopRecord();

        krtest::LockHolder other(krtest::foreignLock(lock, edf));
        QVERIFY(other.isHeld());
        QVERIFY(!FileLock::hasRecordingLock(edf));
        QVERIFY(!FileLock::hasRecordingLockElsewhere(edf));
        QVERIFY(!lockedForAnotherProcess(edf));
        if (!krtest::leavesRecordingRangeFree(lock))
            return;
        {
            krtest::LockHolder recording(krtest::LockHolder::recordingLock(edf));
            QVERIFY(recording.isHeld());
            QVERIFY(FileLock::hasRecordingLockElsewhere(edf));
        }
        QVERIFY(!FileLock::hasRecordingLock(edf));
        // The first record keeps its name: the next takes the next free one.
        QVERIFY(rig.core->startRecord(base, true));
        const QString next = base + "(2).edf";
        QCOMPARE(rig.core->lastRecordFileName() + ".edf", next);
        ticks(rig, 25);
        QVERIFY(lockedForAnotherProcess(next));
        QVERIFY(FileLock::hasRecordingLock(next));
        QVERIFY(!FileLock::hasRecordingLockElsewhere(next));
        rig.core->stopRecord();
        QVERIFY(!lockedForAnotherProcess(next));
    }

    // Another process records into the file at the record's name (the
    // same base path): its files stay as they are, and the recording takes
    // the next free name for all its files.
    void startBesideAFileRecordedElsewhere()
    {
        Rig rig;
        QVERIFY(startTwoChannels(rig));
        const QString base = QDir(rig.dir.path()).filePath("rec");
        QVERIFY(krtest::putBytes(base + ".edf", "recorded elsewhere"));
        QVERIFY(krtest::putBytes(base + ".log", "its log\r\n"));
        krtest::LockHolder other(krtest::LockHolder::recordingLock(base + ".edf"));
        QVERIFY(other.isHeld());

        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        QSignalSpy started(rig.core.get(), &RizevuCore::recordStarted);
        QVERIFY(rig.core->startRecord(base, true));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toString(), base + "(2).edf");
        QVERIFY(lockedForAnotherProcess(base + "(2).edf"));
        ticks(rig, 30);
        const QStringList paths = rig.core->stopRecord();
        QCOMPARE(failed.size(), 0);
        QCOMPARE(paths.first(), base + "(2).edf");
        QVERIFY(paths.contains(base + "(2).raw.bdf") && paths.contains(base + "(2).log"));
        QCOMPARE(krtest::bytesOf(base + ".edf"), QByteArray("recorded elsewhere"));
        QCOMPARE(krtest::bytesOf(base + ".log"), QByteArray("its log\r\n"));
        QVERIFY(!QFileInfo::exists(base + ".raw.bdf"));
        QVERIFY(other.isHeld());
        EDFReader reader(base + "(2).edf");
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
    }

    // Another program removes, moves away or replaces a record file during
    // the recording: the recording stops with that cause (not "is the disk
    // full?"), once, and the files that are still there are kept whole, the
    // log with its label; a file put at the path is left as it is.
    void recordFileTakenAway_data()
    {
        QTest::addColumn<int>("takeaway");
        QTest::newRow("EDF removed") << int(RemoveEdf);
        QTest::newRow("EDF moved to another name") << int(MoveEdf);
        QTest::newRow("EDF replaced by another file") << int(ReplaceEdf);
        QTest::newRow("raw BDF removed") << int(RemoveRaw);
        QTest::newRow("EDF removed during a pause, then the stop") << int(RemoveEdfWhilePaused);
    }
    void recordFileTakenAway()
    {
        QFETCH(int, takeaway);
        Rig rig;
        QVERIFY(startTwoChannels(rig));
        const QString base = QDir(rig.dir.path()).filePath("records/rec");
        const QString edf = base + ".edf";
        const QString raw = base + ".raw.bdf";
        QVERIFY(rig.core->startRecord(base, true));
        ticks(rig, 50);
        rig.core->addAnnotation(QStringLiteral("Label"), -1, -1);
        ticks(rig, 10);
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        QSignalSpy stopped(rig.core.get(), &RizevuCore::recordStopped);

        QString gone = edf;
        switch (Takeaway(takeaway)) {
        case RemoveEdf:
            QVERIFY(QFile::remove(edf));
            break;
        case MoveEdf:
            QVERIFY(QFile::rename(edf, base + "-moved.edf"));
            break;
        case ReplaceEdf:
            QVERIFY(QFile::remove(edf));
            QVERIFY(krtest::putBytes(edf, "another file"));
            break;
        case RemoveRaw:
            gone = raw;
            QVERIFY(QFile::remove(raw));
            break;
        case RemoveEdfWhilePaused:
            QVERIFY(rig.core->pauseRecord());
            QVERIFY(QFile::remove(edf));
            ticks(rig, 40);
            QVERIFY(rig.core->isRecording());
            rig.core->stopRecord();
            break;
        }
        for (int i = 0; i < 60 && rig.core->isRecording(); ++i)
            rig.tick(50);
        QVERIFY2(!rig.core->isRecording(), "the recording went on without its file");
        ticks(rig, 10);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), gone);
        QCOMPARE(failed.at(0).at(1).toString(), removedOrMovedText(gone));

        // What is still there is whole.
        const QString log = QString::fromUtf8(krtest::bytesOf(base + ".log"));
        QVERIFY2(log.contains("\tAnnotation\tLabel\r\n") && log.contains("\tStopRecord\t"), qPrintable(log));
        if (gone != raw) {
            EDFReader reader(raw);
            QVERIFY2(reader.open(), qPrintable(reader.errorString()));
            QVERIFY(reader.durationSeconds() >= 2);
        } else {
            EDFReader reader(edf);
            QVERIFY2(reader.open(), qPrintable(reader.errorString()));
            QVERIFY(reader.durationSeconds() >= 2);
            QVERIFY(reader.getAnnotations().values().contains(QStringLiteral("Label")));
        }
        if (takeaway == MoveEdf) {
            EDFReader reader(base + "-moved.edf");
            QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        }
        if (takeaway == ReplaceEdf)
            QCOMPARE(krtest::bytesOf(edf), QByteArray("another file"));
        if (takeaway == RemoveEdf || takeaway == RemoveEdfWhilePaused)
            QVERIFY(!QFileInfo::exists(edf));
        QVERIFY(!lockedForAnotherProcess(edf));
    }
};

KR_TEST_MAIN(TestRecordLock)
#include "tst_recordlock.moc"
