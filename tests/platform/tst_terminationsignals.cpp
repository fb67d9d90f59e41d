// SIGTERM, SIGINT and SIGHUP arrive on the main thread as a Qt signal, once
// per signal; the first one puts the default action back for all three, so a
// second signal ends the program at once.

#include "KrTest.h"

#include "platform/TerminationSignals.h"

#include <QSignalSpy>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool isDefault(int number)
{
    struct sigaction current = {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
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
        for (int s : TerminationSignals::handledSignals())
            QVERIFY(!isDefault(s));
        QCOMPARE(::raise(number), 0); // the process goes on
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), number);
        // All three are back at their default action: a second one ends the program.
        for (int s : TerminationSignals::handledSignals())
            QVERIFY2(isDefault(s), qPrintable(QString::number(s)));
        QTest::qWait(50);
        QCOMPARE(received.size(), 1);
    }

    // In a child process: the first signal is caught, a second one (of any
    // of the three) ends the process at once.
    void secondSignalEndsTheProcess_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second"); // 0: none
        QTest::newRow("SIGTERM only") << int(SIGTERM) << 0;
        QTest::newRow("SIGTERM, SIGTERM") << int(SIGTERM) << int(SIGTERM);
        QTest::newRow("SIGTERM, SIGINT") << int(SIGTERM) << int(SIGINT);
        QTest::newRow("SIGHUP, SIGTERM") << int(SIGHUP) << int(SIGTERM);
        QTest::newRow("SIGINT, SIGHUP") << int(SIGINT) << int(SIGHUP);
    }
    void secondSignalEndsTheProcess()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        TerminationSignals *termination = TerminationSignals::instance();
        QSignalSpy received(termination, &TerminationSignals::received);
        QVERIFY(TerminationSignals::install());
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Only calls that are safe in the child of a threaded process.
            ::raise(first);
            if (second)
                ::raise(second);
            _exit(7);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        if (second) {
            QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
            QCOMPARE(WTERMSIG(status), second);
        } else {
            QVERIFY2(WIFEXITED(status), qPrintable(QString::number(status)));
            QCOMPARE(WEXITSTATUS(status), 7);
        }
        // The child's handler wrote into the socket this process reads.
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), first);
        // The parent's own handlers are still in place.
        for (int s : TerminationSignals::handledSignals())
            QVERIFY(!isDefault(s));
    }
};

KR_TEST_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
