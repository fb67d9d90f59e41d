// The built program starts: offscreen and in an empty home it makes its data
// folder with "Records/" and "Montages/" and keeps running with its window.
// A termination signal ends it as closing its window does. A second copy on
// the same data folder ends at once, saying why.

#include "KrTest.h"

#include "app/settings/CorvaneSettings.h"
#include "devices/virtual/GeneratorVirtualDevice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {

const QString kProgram = QStringLiteral(KR_BINARY_DIR) + "/program/ambrel";

void startIn(QProcess &process, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.remove("XDG_DOCUMENTS_DIR");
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
};

KR_TEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
