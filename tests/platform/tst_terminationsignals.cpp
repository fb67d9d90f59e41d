// SIGTERM, SIGINT and SIGHUP arrive on the main thread as a Qt signal, once
// per signal, and stay caught: signals that come together with the first
// change nothing; one after the grace runs the last call on the main thread
// and the process dies of it, also when the main thread is busy. A write to
// a pipe whose reader is gone fails instead of ending the process.

#include "KrTest.h"

#include "platform/TerminationSignals.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool isCaught(int number)
{
    struct sigaction current = {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_DFL &&
           current.sa_handler != SIG_IGN;
}

// The second run of this program: catches the signals, raises `first`,
// and `second` (0: none) `delayMs` later; with `busy` the main thread then
// sleeps instead of running its event loop. Prints what reached the main
// thread; exits with 7 when still alive 2.5 s after the last signal.
int child(int first, int second, int delayMs, bool busy, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QObject::connect(TerminationSignals::instance(), &TerminationSignals::received, [](int number, bool isFirst) {
        std::printf("received %d %s\n", number, isFirst ? "first" : "again");
        std::fflush(stdout);
    });
    TerminationSignals::setLastCall([] {
        std::printf("last call\n");
        std::fflush(stdout);
    });
    if (!TerminationSignals::install())
        return 2;
    ::raise(first);
    if (second) {
        QTimer::singleShot(delayMs, [second, busy] {
            ::raise(second);
            if (busy)
                QThread::sleep(3);
        });
    }
    QTimer::singleShot(delayMs + 2500, [] { QCoreApplication::exit(7); });
    return app.exec();
}

} // namespace

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TerminationSignals::uninstall(); }

    void signalsCaught()
    {
        QCOMPARE(TerminationSignals::handledSignals(), (QList<int>{SIGTERM, SIGINT, SIGHUP}));
    }

    // Each signal arrives as the first; the handlers stay in place.
    void arrivesOnTheMainThread_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void arrivesOnTheMainThread()
    {
        QFETCH(int, number);
        TerminationSignals *termination = TerminationSignals::instance();
        QVERIFY(termination);
        QSignalSpy received(termination, &TerminationSignals::received);
        QVERIFY(TerminationSignals::install());
        QCOMPARE(::raise(number), 0); // the process goes on
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), number);
        QCOMPARE(received.at(0).at(1).toBool(), true);
        for (int s : TerminationSignals::handledSignals())
            QVERIFY2(isCaught(s), qPrintable(QString::number(s)));
        // Another one at once arrives as well, not as the first.
        QCOMPARE(::raise(SIGHUP), 0);
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received.at(1).at(1).toBool(), false);
    }

    // In this program run again: which signals reach the main thread, and
    // whether the process lives on or dies of the late one.
    void graceAndLateSignal_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("expected"); // lines printed, ";"-separated
        QTest::addColumn<int>("diedOf");      // 0: lived on
        const int late = TerminationSignals::graceMs + 500;
        QTest::newRow("SIGTERM only") << int(SIGTERM) << 0 << 0 << false << "received 15 first" << 0;
        QTest::newRow("SIGTERM, SIGHUP at once (logout)")
            << int(SIGTERM) << int(SIGHUP) << 0 << false << "received 15 first;received 1 again" << 0;
        QTest::newRow("SIGINT twice at once") << int(SIGINT) << int(SIGINT) << 0 << false
                                              << "received 2 first;received 2 again" << 0;
        QTest::newRow("SIGTERM, SIGTERM within the grace")
            << int(SIGTERM) << int(SIGTERM) << 1500 << false << "received 15 first;received 15 again" << 0;
        QTest::newRow("SIGTERM, SIGTERM after the grace")
            << int(SIGTERM) << int(SIGTERM) << late << false << "received 15 first;last call" << int(SIGTERM);
        QTest::newRow("SIGTERM, SIGHUP after the grace")
            << int(SIGTERM) << int(SIGHUP) << late << false << "received 15 first;last call" << int(SIGHUP);
        QTest::newRow("after the grace, main thread busy")
            << int(SIGINT) << int(SIGINT) << late << true << "received 2 first" << int(SIGINT);
    }
    void graceAndLateSignal()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, delayMs);
        QFETCH(bool, busy);
        QFETCH(QString, expected);
        QFETCH(int, diedOf);
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
                      {"--child", QString::number(first), QString::number(second), QString::number(delayMs),
                       busy ? "busy" : "idle"});
        QVERIFY(process.waitForStarted(5000));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(process.waitForFinished(30000));
        const qint64 took = clock.elapsed();
        const QString said = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        QCOMPARE(said.split('\n', Qt::SkipEmptyParts), expected.split(';'));
        if (diedOf) {
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
            QCOMPARE(process.exitCode(), diedOf);
            // At once: the last call gets at most its second.
            QVERIFY2(took < delayMs + TerminationSignals::lastCallMs + 1500, qPrintable(QString::number(took)));
        } else {
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 7);
        }
    }

    // Written to a pipe whose reader is gone (as to the connection of an X
    // server that went), in a process of its own: the write fails with
    // EPIPE and the process lives on.
    void brokenPipeFailsTheWrite()
    {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Only what is safe in the child of a process with threads.
            if (!TerminationSignals::surviveBrokenPipes())
                ::_exit(2);
            int fds[2];
            if (::pipe(fds) != 0)
                ::_exit(3);
            ::close(fds[0]);
            const char byte = 'x';
            const bool failed = ::write(fds[1], &byte, 1) < 0 && errno == EPIPE;
            ::_exit(failed ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(!WIFSIGNALED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 6 && qstrcmp(argv[1], "--child") == 0)
        return child(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), qstrcmp(argv[5], "busy") == 0, 1, argv);
    QCoreApplication app(argc, argv);
    TestTerminationSignals tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_terminationsignals.moc"
