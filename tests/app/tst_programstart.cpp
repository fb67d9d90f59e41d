// The built program starts: offscreen and in an empty home it makes its data
// folder with "Records/" and "Montages/" and keeps running with its window.
// A second copy on the same data folder ends at once, saying why.

#include "KrTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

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

    // A second copy started on the same data folder ends at once and says
    // why; the first one runs on. Once the first has died (killed, as a
    // crash ends it), the program starts again: no lock is left behind.
    void secondCopyEnds()
    {
        const QString program = QStringLiteral(KR_BINARY_DIR) + "/program/ambrel";
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
        env.remove("XDG_DOCUMENTS_DIR");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString data = home.path() + "/Documents/Tarvix/Ambrel/";
        auto startFirst = [&](QProcess &process) {
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program, {});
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
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(program, {});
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
