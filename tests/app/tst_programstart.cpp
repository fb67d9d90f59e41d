// The built program starts: offscreen and in an empty home it makes its data
// folder with "Records/" and "Montages/" and keeps running with its window.
// A termination signal ends it as closing its window does.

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
        const QString program = QStringLiteral(KR_BINARY_DIR) + "/program/ambrel";
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
        env.remove("XDG_DOCUMENTS_DIR");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {});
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
};

KR_TEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
