// The built program starts: offscreen and in an empty home it makes its data
// folder with "Records/" and "Montages/" and keeps running with its window.
// A termination signal ends it as closing its window does. A second copy on
// the same data folder ends at once, saying why, however the folder is set
// up; where no lock can be had, the program starts and says so once.

#include "KrTest.h"
#include "ProgramRun.h"

#include "app/settings/CorvaneSettings.h"
#include "devices/virtual/GeneratorVirtualDevice.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString kProgram = programrun::program();

// Run as that user (0: as this process) in that group alone.
void startIn(QProcess &process, const QString &home, uid_t user = 0)
{
    programrun::runAs(process, user);
    QProcessEnvironment env = programrun::environment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(kProgram, {});
}

// Whether the process has handlers for all of these signals (the "SigCgt"
// mask of its status), so that it is past the point where main() installs them.
bool catches(qint64 pid, const QList<int> &numbers)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        for (int n : numbers)
            ok = ok && (mask & (quint64(1) << (n - 1)));
        return ok;
    }
    return false;
}

// Starts the program and waits until its window is up (its termination
// signals are caught once the window exists).
bool startWithWindow(QProcess &process, const QString &home, uid_t user = 0)
{
    startIn(process, home, user);
    if (!process.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!catches(process.processId(), {SIGTERM, SIGINT, SIGHUP}) && clock.elapsed() < 20000 &&
           process.state() == QProcess::Running)
        QTest::qWait(100);
    QTest::qWait(300);
    return process.state() == QProcess::Running;
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool chownTree(const QString &path, uid_t user)
{
    bool ok = ::chown(QFile::encodeName(path).constData(), user, user) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), user, user) == 0 && ok;
    return ok;
}

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void startsAndRuns()
    {
        QVERIFY2(QFileInfo(kProgram).isExecutable(), qPrintable(kProgram));
        QTemporaryDir home;
        QProcess process;
        startIn(process, home.path());
        QVERIFY(process.waitForStarted(5000));

        const QString data = home.path() + "/Documents/Tarvix/Ambrel/";
        auto ready = [&]() {
            return QDir(data).exists() && QDir(data + "Records").exists() && QDir(data + "Montages").exists();
        };
        QElapsedTimer clock;
        clock.start();
        while (!ready() && clock.elapsed() < 10000 && process.state() == QProcess::Running)
            QTest::qWait(100);
        QVERIFY2(ready(), process.readAll().constData());
        // Still running a moment later: the window is up and the loop runs.
        QTest::qWait(500);
        QCOMPARE(process.state(), QProcess::Running);

        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Logout, shutdown, `kill`, Ctrl+C and a closed terminal end the program
    // through its window: the window closes, the loop ends and main()
    // returns 0 (the program does not die of the signal). With the generator
    // running (it starts as the favourite device) the same.
    void terminationSignalClosesTheWindow_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("generator");
        QTest::newRow("SIGTERM, generator running") << int(SIGTERM) << true;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    }
    void terminationSignalClosesTheWindow()
    {
        QFETCH(int, number);
        QFETCH(bool, generator);
        QVERIFY2(QFileInfo(kProgram).isExecutable(), qPrintable(kProgram));
        QTemporaryDir home;
        const QString data = home.path() + "/Documents/Tarvix/Ambrel/";
        if (generator) {
            QVERIFY(QDir().mkpath(data));
            const QString previous = BaseCorvaneSettings::settingsFilePath;
            BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
            {
                CorvaneSettings settings;
                settings.setDeviceDebug(true);
                settings.setFavoriteDevice(GeneratorVirtualDevice::deviceName);
            }
            BaseCorvaneSettings::settingsFilePath = previous;
        }
        QProcess process;
        startIn(process, home.path());
        QVERIFY(process.waitForStarted(5000));
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        const QList<int> handled{SIGTERM, SIGINT, SIGHUP};
        auto ready = [&] {
            output += process.readAll();
            return catches(process.processId(), handled) &&
                   (!generator || output.contains("START DEVICE \"GeneratorDevice\""));
        };
        while (!ready() && clock.elapsed() < 20000 && process.state() == QProcess::Running)
            QTest::qWait(100);
        const bool wasReady = ready();
        if (!wasReady)
            process.kill();
        QVERIFY2(wasReady, output.constData());
        QTest::qWait(500);

        QCOMPARE(::kill(pid_t(process.processId()), number), 0);
        const bool finished = process.waitForFinished(15000);
        output += process.readAll();
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        QVERIFY2(finished, output.constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("Signal %1 received").arg(number).toUtf8()), output.constData());
    }

    // A second copy started on the same data folder ends at once and says
    // why; the first one runs on. Once the first has died (killed, as a
    // crash ends it), the program starts again: no lock is left behind.
    void secondCopyEnds()
    {
        QTemporaryDir home;
        const QString data = home.path() + "/Documents/Tarvix/Ambrel/";
        auto startFirst = [&](QProcess &process) {
            startIn(process, home.path());
            if (!process.waitForStarted(5000))
                return false;
            QElapsedTimer clock;
            clock.start();
            while (!QDir(data + "Montages").exists() && clock.elapsed() < 10000 &&
                   process.state() == QProcess::Running)
                QTest::qWait(100);
            QTest::qWait(300);
            return process.state() == QProcess::Running;
        };
        QProcess first;
        QVERIFY2(startFirst(first), first.readAll().constData());

        QProcess second;
        startIn(second, home.path());
        QVERIFY(second.waitForStarted(5000));
        QVERIFY2(second.waitForFinished(15000), "the second copy kept running");
        const QByteArray said = second.readAll();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        // The message box (closed unanswered offscreen) and the debug line.
        QVERIFY2(said.contains("Message box closed unanswered") &&
                     said.contains("Another copy of the program works on"),
                 said.constData());
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        QVERIFY(first.waitForFinished(5000));
        QProcess third;
        QVERIFY2(startFirst(third), third.readAll().constData());
        third.terminate();
        if (!third.waitForFinished(5000)) {
            third.kill();
            third.waitForFinished(5000);
        }
    }

    // However the data folder is set up, a second copy started on it while
    // the first one runs ends at once and says why: a lock file left by an
    // earlier version that cannot be written (owned by the superuser after a
    // start with sudo, read-only, a folder of that name) or that is deleted
    // while the first copy runs, a home that cannot be written, a documents
    // folder shared by two accounts.
    void secondCopyRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("lock file owned by root") << "root";
        QTest::newRow("lock file read-only") << "0444";
        QTest::newRow("lock file is a folder") << "folder";
        QTest::newRow("read-only home") << "readonly";
        QTest::newRow("documents shared by two accounts") << "shared";
        QTest::newRow("lock file deleted while running") << "deleted";
    }
    void secondCopyRefused()
    {
        QFETCH(QString, setup);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to run the program as other users");
        constexpr uid_t user = 1000;
        const uid_t secondUser = setup == "shared" ? 1001 : user;
        QTemporaryDir base;
        const QString home = programrun::homeBelow(base.path());
        QVERIFY(!home.isEmpty());
        const QString data = home + "/Documents/Tarvix/Ambrel/";
        const QByteArray lock = QFile::encodeName(data + ".ambrel.lock");
        if (setup == "readonly") {
            QVERIFY(QDir().mkpath(home));
            QVERIFY(chownTree(home, user));
            QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0555), 0);
        } else {
            QVERIFY(QDir().mkpath(data));
            if (setup == "folder")
                QVERIFY(QDir().mkpath(data + ".ambrel.lock"));
            if (setup == "root" || setup == "0444") {
                QFile file(data + ".ambrel.lock");
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
            QVERIFY(chownTree(home, user));
            if (setup == "root")
                QCOMPARE(::chown(lock.constData(), 0, 0), 0);
            if (setup == "0444")
                QCOMPARE(::chmod(lock.constData(), 0444), 0);
            if (setup == "shared") {
                for (const QString &folder : {home, home + "/Documents", home + "/Documents/Tarvix", data})
                    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
            }
        }

        QProcess first;
        QVERIFY2(startWithWindow(first, home, user), first.readAll().constData());
        if (setup == "deleted")
            QFile::remove(data + ".ambrel.lock");
        QProcess second;
        startIn(second, home, secondUser);
        QVERIFY(second.waitForStarted(5000));
        const bool ended = second.waitForFinished(15000);
        const QByteArray said = second.readAll();
        if (!ended)
            stop(second);
        QVERIFY2(ended, "the second copy kept running");
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 1, said.constData());
        QVERIFY2(said.contains("Another copy of the program works on"), said.constData());
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }

    // Where the data folder cannot be locked at all (a folder its user may
    // enter but not read), the program starts and says once that a second
    // copy would not be noticed.
    void noLockSaysSoOnce()
    {
        if (::geteuid() != 0)
            QSKIP("needs the superuser to run the program as another user");
        constexpr uid_t user = 1000;
        QTemporaryDir base;
        const QString home = programrun::homeBelow(base.path());
        QVERIFY(!home.isEmpty());
        const QString data = home + "/Documents/Tarvix/Ambrel/";
        QVERIFY(QDir().mkpath(data));
        QVERIFY(chownTree(home, user));
        QCOMPARE(::chmod(QFile::encodeName(data).constData(), 0333), 0);
        QProcess process;
        QVERIFY(startWithWindow(process, home, user));
        QTest::qWait(500);
        stop(process);
        const QByteArray said = process.readAll();
        QVERIFY2(said.count("Message box closed unanswered: \"The data folder cannot be locked\"") == 1, said.constData());
        QVERIFY2(said.contains("The data folder cannot be locked:"), said.constData());
    }
};

KR_TEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
