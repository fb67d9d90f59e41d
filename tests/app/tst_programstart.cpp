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
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString kProgram = programrun::program();

// Run as that user (0: as this process) in that group alone, offscreen or
// on the X display given, with the driver that closes every message box as
// a user would (tests/app/driver).
void startIn(QProcess &process, const QString &home, uid_t user = 0, const QString &display = QString())
{
    const programrun::Files &files = programrun::filesFor(user);
    programrun::runAs(process, user);
    QProcessEnvironment env = programrun::environment(home, files);
    if (display.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_PLUGIN_PATH", files.plugins);
        env.insert("QT_QPA_GENERIC_PLUGINS", "ambreldriver");
    }
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(files.program, {});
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

// Whether the process holds the lock of the system on the folder (its
// flock, as /proc/locks lists it: "1: FLOCK ADVISORY WRITE <pid> <dev>:<inode> ...").
bool holdsFolder(qint64 pid, const QString &folder)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields.at(1) == "FLOCK" && fields.at(3) == "WRITE" &&
            fields.at(4) == QByteArray::number(pid) && fields.at(5).endsWith(inode))
            return true;
    }
    return false;
}

// Whether a copy of the program that holds the folder has its window open
// (its shared lock on the folder's byte 1).
bool windowOpenOn(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 1;
    probe.l_len = 1;
    const bool open = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return open;
}

// Whether the process is stopped (its state in /proc/<pid>/stat is "T").
bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
}

// Starts the program on the data folder and stops it (SIGSTOP) as soon as
// it holds the folder, before its window opens: a copy that hangs on its
// way up. Tried again when the window was quicker.
bool startStoppedBeforeWindow(QProcess &process, const QString &home, const QString &data)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        startIn(process, home);
        if (!process.waitForStarted(5000))
            return false;
        const qint64 pid = process.processId();
        QElapsedTimer clock;
        clock.start();
        bool held = false;
        while (!(held = holdsFolder(pid, data)) && clock.elapsed() < 30000 && ::kill(pid_t(pid), 0) == 0)
            ::usleep(200);
        if (held && ::kill(pid_t(pid), SIGSTOP) == 0) {
            while (!isStopped(pid) && clock.elapsed() < 35000)
                ::usleep(200);
            if (isStopped(pid) && !windowOpenOn(data))
                return true;
        }
        process.kill();
        process.waitForFinished(5000);
    }
    return false;
}

// Reads the process's output until it holds the text (or the process ended).
bool waitForOutput(QProcess &process, QByteArray &output, const QByteArray &text, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!output.contains(text) && clock.elapsed() < ms && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        output += process.readAll();
    }
    output += process.readAll();
    return output.contains(text);
}

// The most memory the process has held so far (VmHWM of its status), in
// KiB; -1 when it cannot be read.
qint64 peakMemory(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts the program in the home as that user (on the X display given, else
// offscreen) and waits until its window is up: the output it wrote, and whether the
// window came within `ms`. `peak` gets the most memory it held then (KiB).
// With `mostKiB`, the wait ends once the program holds more than that.
bool windowWithin(QProcess &process, const QString &home, uid_t user, const QString &display, int ms, QByteArray *said,
                  qint64 *peak, qint64 mostKiB = 0)
{
    startIn(process, home, user, display);
    if (!process.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    const QList<int> handled{SIGTERM, SIGINT, SIGHUP};
    while (!catches(process.processId(), handled) && clock.elapsed() < ms && process.state() == QProcess::Running &&
           (mostKiB <= 0 || peakMemory(process.processId()) <= mostKiB)) {
        process.waitForReadyRead(100);
        *said += process.readAll();
    }
    const bool up = catches(process.processId(), handled);
    *peak = peakMemory(process.processId());
    *said += process.readAll();
    return up;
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
        for (const uid_t account : {user, secondUser}) {
            if (const QString why = programrun::filesFor(account).unreachable; !why.isEmpty())
                QSKIP(qPrintable(why));
        }
        QTemporaryDir base;
        const QString home = programrun::homeBelow(base.path());
        QVERIFY(!home.isEmpty());
        const QString data = home + "/Documents/Tarvix/Ambrel/";
        const QByteArray lock = QFile::encodeName(data + ".ambrel.lock");
        if (setup == "readonly") {
            QVERIFY(QDir().mkpath(home));
            QVERIFY(programrun::chownTree(home, user));
            QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0555), 0);
        } else {
            QVERIFY(QDir().mkpath(data));
            if (setup == "folder")
                QVERIFY(QDir().mkpath(data + ".ambrel.lock"));
            if (setup == "root" || setup == "0444") {
                QFile file(data + ".ambrel.lock");
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
            QVERIFY(programrun::chownTree(home, user));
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

    // A second start while the first copy hangs on its way up (stopped as
    // it holds the data folder, before its window opens): within a few
    // seconds a box says that it waits for the other copy to start or to
    // end, that this copy has no window open and may not answer, and offers
    // to stop waiting. Stopping (the box closed as a user at the screen
    // closes it) ends the start; the first copy going on to its window ends
    // it with the message that points to that window; the first copy's
    // death lets it start.
    void secondStartWaitsForAHangingCopy_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the user stops waiting") << "stop";
        QTest::newRow("the first copy opens its window") << "window";
        QTest::newRow("the first copy dies") << "dies";
    }
    void secondStartWaitsForAHangingCopy()
    {
        QFETCH(QString, then);
        std::unique_ptr<programrun::XServer> x;
        if (then == "stop") {
            if (programrun::driverPlugins().isEmpty())
                QSKIP("the driver plugin is not built (no xcb development files)");
            x = std::make_unique<programrun::XServer>();
            QVERIFY2(!x->display().isEmpty(), "the virtual X server did not start");
        }
        QTemporaryDir home;
        const QString data = home.path() + "/Documents/Tarvix/Ambrel/";
        QVERIFY(QDir().mkpath(data));
        QProcess first;
        const auto endFirst = qScopeGuard([&first] {
            first.kill();
            first.waitForFinished(5000);
        });
        QVERIFY2(startStoppedBeforeWindow(first, home.path(), data), first.readAll().constData());

        QProcess second;
        const auto endSecond = qScopeGuard([&second] { stop(second); });
        QElapsedTimer clock;
        clock.start();
        startIn(second, home.path(), 0, x ? x->display() : QString());
        QVERIFY(second.waitForStarted(5000));
        QByteArray said;
        QVERIFY2(waitForOutput(second, said, "Waiting for the other copy of the program:", 20000), said.constData());
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        const QByteArray box = said.mid(said.indexOf("Waiting for the other copy of the program:"));
        QVERIFY2(box.contains("to start or to end") && box.contains(QFile::encodeName(data)) &&
                     box.contains("no window open") && box.contains("does not answer"),
                 said.constData());
        QCOMPARE(second.state(), QProcess::Running);

        if (then == "stop") {
            QVERIFY2(
                waitForOutput(second, said, "driver: box Waiting for the other copy of the program | splash 0", 5000),
                said.constData());
            QVERIFY2(second.waitForFinished(10000), said.constData());
            said += second.readAll();
            QVERIFY2(said.contains("Stopped waiting for the other copy of the program"), said.constData());
            QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 1, said.constData());
            QVERIFY(isStopped(first.processId()));
        } else if (then == "window") {
            QCOMPARE(::kill(pid_t(first.processId()), SIGCONT), 0);
            const bool ended = second.waitForFinished(30000);
            said += second.readAll();
            QVERIFY2(ended, said.constData());
            QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 1, said.constData());
            QVERIFY2(said.contains("Message box closed unanswered: \"The program is already running\"") &&
                         said.contains("use the window that is open"),
                     said.constData());
            QCOMPARE(first.state(), QProcess::Running);
        } else {
            first.kill();
            QVERIFY(first.waitForFinished(5000));
            clock.restart();
            while (!catches(second.processId(), {SIGTERM, SIGINT, SIGHUP}) && clock.elapsed() < 30000 &&
                   second.state() == QProcess::Running)
                QTest::qWait(100);
            said += second.readAll();
            QVERIFY2(catches(second.processId(), {SIGTERM, SIGINT, SIGHUP}), said.constData());
            QVERIFY2(!said.contains("Another copy of the program works on"), said.constData());
        }
    }

    // Whatever stands at Settings.xml (another program's pipe, the user's
    // link to a zero device, as /dev/zero is, a device, a colleague's link,
    // a folder), the window comes as it comes without it, and the program
    // holds no more memory than then: the language is read from the file as
    // the settings are, and what they refuse is not read (the debug output
    // says why). One box over the window says that the settings could not
    // be read; what stands at the name is left as it is: nothing is written
    // into the pipe or the device, nor over the link or the folder. The
    // program runs as a user of its own, and the device is one of the
    // test's, made for it: nothing the program writes can replace a file of
    // the system.
    void plantedSettingsFile_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a link to a zero device") << "zero";
        QTest::newRow("a device") << "device";
        QTest::newRow("another user's link") << "colleague";
        QTest::newRow("a folder") << "folder";
    }
    void plantedSettingsFile()
    {
        QFETCH(QString, planted);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to make a device and to run the program as another user");
        constexpr uid_t user = 1000;
        constexpr uid_t colleague = 1002;
        if (const QString why = programrun::filesFor(user).unreachable; !why.isEmpty())
            QSKIP(qPrintable(why));
        std::unique_ptr<programrun::XServer> x;
        if (!programrun::driverPlugins().isEmpty()) {
            x = std::make_unique<programrun::XServer>();
            QVERIFY2(!x->display().isEmpty(), "the virtual X server did not start");
        }
        const QString display = x ? x->display() : QString();
        QTemporaryDir base;
        const QString zero = base.path() + "/dev/zero";
        QVERIFY(QDir().mkpath(base.path() + "/dev"));
        if (::mknod(QFile::encodeName(zero).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            QSKIP(qPrintable("no device can be made here: " + QString::fromLocal8Bit(std::strerror(errno))));
        // A home of the user's: the same start without the planted file
        // first, for the memory it takes.
        const auto homeOfTheUser = [&base](const QString &name) {
            const QString home = programrun::homeBelow(base.path()) + "-" + name;
            const bool made = QDir().mkpath(home + "/Documents/Tarvix/Ambrel") && programrun::chownTree(home, user);
            return made ? home : QString();
        };
        qint64 usual = -1;
        {
            const QString home = homeOfTheUser("usual");
            QVERIFY(!home.isEmpty());
            QProcess process;
            const auto end = qScopeGuard([&process] { stop(process); });
            QByteArray said;
            QVERIFY2(windowWithin(process, home, user, display, 20000, &said, &usual), said.constData());
        }
        const QString home = homeOfTheUser(planted);
        QVERIFY(!home.isEmpty());
        const QString settings = home + "/Documents/Tarvix/Ambrel/Settings.xml";
        const QByteArray name = QFile::encodeName(settings);
        // The colleague's own settings, which their link leads to.
        const QString theirs = base.path() + "/colleague/Settings.xml";
        const QByteArray theirBytes = "<CorvaneSettings><ColorTheme>Light</ColorTheme></CorvaneSettings>\n";
        if (planted == "pipe") {
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        } else if (planted == "zero") {
            QVERIFY(QFile::link(zero, settings));
        } else if (planted == "device") {
            QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)), 0);
        } else if (planted == "colleague") {
            QVERIFY(QDir().mkpath(QFileInfo(theirs).path()));
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(theirBytes), qint64(theirBytes.size()));
            file.close();
            QVERIFY(programrun::chownTree(QFileInfo(theirs).path(), colleague));
            QVERIFY(QFile::link(theirs, settings));
        } else {
            QCOMPARE(::mkdir(name.constData(), 0755), 0);
        }
        QCOMPARE(::lchown(name.constData(), planted == "colleague" ? colleague : user,
                          planted == "colleague" ? colleague : user),
                 0);
        struct stat before {};
        QCOMPARE(::lstat(name.constData(), &before), 0);
        struct stat zeroBefore {};
        QCOMPARE(::stat(QFile::encodeName(zero).constData(), &zeroBefore), 0);
        // A reader on the pipe: whatever the program wrote into it would wait there.
        const int reader = planted == "pipe" ? ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        const auto closeReader = qScopeGuard([reader] {
            if (reader >= 0)
                ::close(reader);
        });

        QProcess process;
        const auto end = qScopeGuard([&process] { stop(process); });
        QByteArray said;
        qint64 peak = -1;
        // A program that reads the device on and on is not waited for.
        QVERIFY2(windowWithin(process, home, user, display, 20000, &said, &peak, 2 * usual), said.constData());
        QVERIFY2(usual > 0 && peak > 0 && peak < usual + usual / 2,
                 qPrintable(QStringLiteral("%1 KiB against %2 KiB without the planted file").arg(peak).arg(usual)));
        QVERIFY2(said.contains("The settings file is not read for the language:"), said.constData());
        // The box over the window (answered by the driver, or closed
        // unanswered offscreen), once; no other box about the file.
        const auto boxLine = [&display](const char *title) {
            return display.isEmpty() ? QByteArray("Message box closed unanswered: \"") + title + '"'
                                     : QByteArray("driver: box ") + title + " |";
        };
        QVERIFY2(waitForOutput(process, said, boxLine("Settings not read"), 20000), said.constData());
        stop(process);
        said += process.readAll();
        QVERIFY2(said.count(boxLine("Settings not read")) == 1, said.constData());
        QVERIFY2(!said.contains(boxLine("File not saved")), said.constData());
        // A save of the start (the language she uses) was refused, not
        // written over what stands there.
        QVERIFY2(!said.contains("File not saved:") || said.contains("so it is not written over"), said.constData());

        struct stat after {};
        QCOMPARE(::lstat(name.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        if (reader >= 0) {
            char byte = 0;
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0)); // nothing was written into the pipe
        }
        struct stat zeroAfter {};
        QCOMPARE(::stat(QFile::encodeName(zero).constData(), &zeroAfter), 0);
        QCOMPARE(zeroAfter.st_ino, zeroBefore.st_ino);
        QVERIFY(S_ISCHR(zeroAfter.st_mode));
        if (planted == "colleague") {
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), theirBytes);
        }
    }

    // Where the data folder cannot be locked at all (a folder its user may
    // enter but not read), the program starts and says once that a second
    // copy would not be noticed.
    void noLockSaysSoOnce()
    {
        if (::geteuid() != 0)
            QSKIP("needs the superuser to run the program as another user");
        constexpr uid_t user = 1000;
        if (const QString why = programrun::filesFor(user).unreachable; !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir base;
        const QString home = programrun::homeBelow(base.path());
        QVERIFY(!home.isEmpty());
        const QString data = home + "/Documents/Tarvix/Ambrel/";
        QVERIFY(QDir().mkpath(data));
        QVERIFY(programrun::chownTree(home, user));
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
