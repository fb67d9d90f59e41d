/*
 * Tests GlobalConsole's static API: timestamped lines kept per type, newest first and bounded in
 * number, disabled types, running averages, statuses, the FullOptimization switch, krDebug
 * streaming, mirroring into a log file, and freeData. Each test starts from freed data with
 * FullOptimization off. While a test runs, debug messages are captured into a list so that the
 * copy each entry sends to the debug output can be checked. Signals are watched with QSignalSpy on
 * Instance().
 */
#include "KrTest.h"
#include "foundation/GlobalConsole.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>

namespace {
// Debug messages seen since init, in the order they arrived.
QStringList g_debugLines;
// Handler that was installed before init; messages of other types go on to it, and cleanup
// reinstalls it.
QtMessageHandler g_previousHandler = nullptr;
// Keeps only QtDebugMsg messages, so warnings and failures still reach the usual output.
void captureHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type == QtDebugMsg)
        g_debugLines.append(msg);
    else if (g_previousHandler)
        g_previousHandler(type, ctx, msg);
}
} // namespace

class TestGlobalConsole : public QObject
{
    Q_OBJECT
private slots:
    // FullOptimization is reset here because one test turns it on, and a failed check there
    // returns before it is turned off again.
    void init()
    {
        GlobalConsole::freeData();
        GlobalConsole::FullOptimization = false;
        g_debugLines.clear();
        g_previousHandler = qInstallMessageHandler(captureHandler);
    }
    // Removes the capture before freeing, so later output does not pile up in the list.
    void cleanup()
    {
        qInstallMessageHandler(g_previousHandler);
        GlobalConsole::freeData();
    }

    // A row's type of "" means writeLine is used. The entry is the time as hh:mm:ss.zzz, a space,
    // then the type and a space if there is one, then the message. For example, 9:05:03 and 120 ms
    // with an empty message gives "09:05:03.120 ".
    void consoleLine_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("entry");
        QTest::newRow("untyped") << "START DEVICE SEARCH"
                                 << ""
                                 << "09:05:03.120 START DEVICE SEARCH";
        QTest::newRow("typed") << "restart"
                               << "CORE"
                               << "09:05:03.120 CORE restart";
        QTest::newRow("empty message") << ""
                                       << ""
                                       << "09:05:03.120 ";
        // Message text is stored as given, without escaping.
        QTest::newRow("quotes and html kept") << "<b>\"x\"</b>"
                                              << "BLE"
                                              << "09:05:03.120 BLE <b>\"x\"</b>";
    }
    void consoleLine()
    {
        QFETCH(QString, message);
        QFETCH(QString, type);
        QFETCH(QString, entry);
        QSignalSpy spy(GlobalConsole::Instance(), &GlobalConsole::newEntry);
        // A fixed moment makes the stamp predictable; only the time of day shows in the entry.
        const QDateTime date(QDate(2026, 12, 11), QTime(9, 5, 3, 120));
        if (type.isEmpty())
            GlobalConsole::writeLine(message, date);
        else
            GlobalConsole::writeItem(message, type, date);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), entry);
        // A stored line ends with "\r\n", while the signal carries the entry without it.
        QCOMPARE(GlobalConsole::Instance()->linesOfType(type), QStringList{entry + "\r\n"});
        // Mirrored on the debug output as a quoted text.
        QCOMPARE(g_debugLines.size(), 1);
        // The debug copy is the entry in double quotes with inner quotes backslash-escaped:
        // 09:05:03.120 BLE <b>"x"</b> becomes "09:05:03.120 BLE <b>\"x\"</b>".
        QCOMPARE(g_debugLines.first(), QString(entry).replace("\"", "\\\"").prepend('"').append('"'));
    }

    void newestFirstAndCurrentText()
    {
        // Stamps 1 ms apart show the order of lines in the output.
        const QDateTime d(QDate(2026, 1, 1), QTime(10, 0, 0, 1));
        GlobalConsole::writeLine("one", d);
        GlobalConsole::writeLine("two", d.addMSecs(1));
        QCOMPARE(GlobalConsole::Instance()->linesOfType(""),
                 QStringList({"10:00:00.002 two\r\n", "10:00:00.001 one\r\n"}));
        // Lines of one type are joined by "\n", and each keeps its own "\r\n".
        QCOMPARE(GlobalConsole::currentText(), QString("10:00:00.002 two\r\n\n10:00:00.001 one\r\n"));
        GlobalConsole::writeItem("t", "T", d);
        const QString all = GlobalConsole::currentText();
        QVERIFY(all.contains("10:00:00.001 one\r\n"));
        QVERIFY(all.contains("10:00:00.001 T t\r\n"));
        // The test does not fix the order of type blocks, so it checks the pieces and the total
        // length; that length shows the blocks are joined with no separator of their own.
        QCOMPARE(all.size(), QString("10:00:00.002 two\r\n\n10:00:00.001 one\r\n10:00:00.001 T t\r\n").size());
    }

    // Writes MaxLinesPerType + 5 items of one type, so the 5 oldest must be dropped.
    void linesPerTypeAreBounded()
    {
        const int extra = 5;
        for (int i = 0; i < GlobalConsole::MaxLinesPerType + extra; ++i)
            GlobalConsole::writeItem(QString::number(i), "BULK");
        GlobalConsole::writeLine("other");
        const QStringList lines = GlobalConsole::Instance()->linesOfType("BULK");
        QCOMPARE(lines.size(), GlobalConsole::MaxLinesPerType);
        // Items run from 0 to N+4 for N = MaxLinesPerType. The newest, N+4, comes first and the
        // oldest kept, 5, comes last; with N = 100 that is " BULK 104" and " BULK 5".
        QVERIFY(lines.first().endsWith(QString(" BULK %1\r\n").arg(GlobalConsole::MaxLinesPerType + extra - 1)));
        QVERIFY(lines.last().endsWith(QString(" BULK %1\r\n").arg(extra)));
        // The bound applies per type: the single untyped line is kept apart.
        QCOMPARE(GlobalConsole::Instance()->linesOfType("").size(), 1);
    }

    void disabledTypes()
    {
        QSignalSpy spy(GlobalConsole::Instance(), &GlobalConsole::newEntry);
        GlobalConsole::disableType("Core");
        // Disabling the same name twice stores it only once.
        GlobalConsole::disableType("Core");
        QCOMPARE(GlobalConsole::Instance()->disabledTypes(), QStringList{"Core"});
        // An item of type "CORE" is dropped although "Core" was disabled, so disabling matches
        // regardless of case. A dropped item sends no signal, stores no line and writes no debug
        // copy.
        GlobalConsole::writeItem("dropped", "CORE");
        QCOMPARE(spy.count(), 0);
        QVERIFY(GlobalConsole::Instance()->linesOfType("CORE").isEmpty());
        QVERIFY(g_debugLines.isEmpty());
        // Untyped lines are not affected by disabled types.
        GlobalConsole::writeLine("kept");
        QCOMPARE(spy.count(), 1);
        // Enabling compares exactly: "core" does not remove "Core".
        GlobalConsole::disableType("core", false);
        QCOMPARE(GlobalConsole::Instance()->disabledTypes(), QStringList{"Core"});
        GlobalConsole::disableType("Core", false);
        QVERIFY(GlobalConsole::Instance()->disabledTypes().isEmpty());
        GlobalConsole::writeItem("back", "CORE");
        QCOMPARE(spy.count(), 2);
    }

    void countAverage_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("expected");
        // Each result is the previous average plus (value - average) / n, where n counts calls but
        // never exceeds the window. For window 4: 10, 15, 20, 25, then 25 + (50 - 25) / 4 = 31.25.
        // Window 2: 0, 2, 2 + 6 / 2 = 5. Windows 1 and 0 both return each value unchanged.
        QTest::newRow("window 4") << 4 << QList<double>{10, 20, 30, 40, 50} << QList<double>{10, 15, 20, 25, 31.25};
        QTest::newRow("window 1") << 1 << QList<double>{10, 20, 30} << QList<double>{10, 20, 30};
        QTest::newRow("window 0") << 0 << QList<double>{10, 20, 30} << QList<double>{10, 20, 30};
        QTest::newRow("window 2") << 2 << QList<double>{0, 4, 8} << QList<double>{0, 2, 5};
    }
    void countAverage()
    {
        QFETCH(int, window);
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, expected);
        // newAverageName fires once for a new name, while updatedAverage fires on every call with
        // the name and the new value.
        QSignalSpy names(GlobalConsole::Instance(), &GlobalConsole::newAverageName);
        QSignalSpy updates(GlobalConsole::Instance(), &GlobalConsole::updatedAverage);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(GlobalConsole::countAverage("rate", values[i], window), expected[i]);
        QCOMPARE(GlobalConsole::getAverage("rate"), expected.last());
        QCOMPARE(names.count(), 1);
        QCOMPARE(updates.count(), values.size());
        QCOMPARE(updates.last().at(1).toDouble(), expected.last());
    }

    void averageAndStatusLookups()
    {
        // An unknown name gives 0.0 and a null string.
        QCOMPARE(GlobalConsole::getAverage("nope"), 0.0);
        QCOMPARE(GlobalConsole::getStatus("nope"), QString());
        GlobalConsole::countAverage("b", 1, 1);
        GlobalConsole::countAverage("B", 1, 1);
        GlobalConsole::countAverage("a", 1, 1);
        // Names differ by case and come out sorted by code point, so "B" comes before "a".
        QCOMPARE(GlobalConsole::getAverageNames(), QStringList({"B", "a", "b"}));
    }

    void statuses()
    {
        GlobalConsole *c = GlobalConsole::Instance();
        QSignalSpy newNames(c, &GlobalConsole::newStatusName);
        QSignalSpy updated(c, &GlobalConsole::updatedStatus);
        QSignalSpy cleared(c, &GlobalConsole::statusCleared);
        GlobalConsole::setStatus("link", "up");
        GlobalConsole::setStatus("link", "down");
        GlobalConsole::setStatus("battery", "80");
        // newStatusName fires only the first time a name is set; updatedStatus fires on every set.
        QCOMPARE(newNames.count(), 2);
        QCOMPARE(updated.count(), 3);
        QCOMPARE(GlobalConsole::getStatus("link"), QString("down"));
        QCOMPARE(GlobalConsole::getStatusNames(), QStringList({"battery", "link"}));

        // statusCleared fires even for a name that was never set.
        GlobalConsole::clearStatus("unknown");
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(cleared.last().at(0).toString(), QString("unknown"));
        // An empty name clears every status, and the signal carries an empty string.
        GlobalConsole::clearStatus("");
        QCOMPARE(cleared.count(), 2);
        QCOMPARE(cleared.last().at(0).toString(), QString());
        QVERIFY(GlobalConsole::getStatusNames().isEmpty());
    }

    void fullOptimizationSilencesEverything()
    {
        GlobalConsole *c = GlobalConsole::Instance();
        QSignalSpy entries(c, &GlobalConsole::newEntry);
        QSignalSpy statuses(c, &GlobalConsole::updatedStatus);
        // While this flag is on, writes, averages and statuses have no effect, and countAverage
        // returns 0.
        GlobalConsole::FullOptimization = true;
        GlobalConsole::writeLine("x");
        QCOMPARE(GlobalConsole::countAverage("a", 5, 1), 0.0);
        GlobalConsole::setStatus("s", "v");
        GlobalConsole::FullOptimization = false;
        QCOMPARE(entries.count(), 0);
        QCOMPARE(statuses.count(), 0);
        QVERIFY(GlobalConsole::currentText().isEmpty());
        QVERIFY(GlobalConsole::getAverageNames().isEmpty());
    }

    // Each value streamed into krDebug becomes its own entry, so one statement with two values
    // sends two signals.
    void krDebugWriter()
    {
        QSignalSpy spy(GlobalConsole::Instance(), &GlobalConsole::newEntry);
        const char *nullText = nullptr;
        krDebug() << 2.5f;
        krDebug() << nullText;
        krDebug() << 'A';
        krDebug() << "текст" << 42;
        krDebug() << 0.0000001 << short(-3) << QString("q");
        QStringList messages;
        for (const QList<QVariant> &args : spy)
            messages << args.at(0).toString().mid(13); // after "hh:mm:ss.zzz "
        // A float 2.5 gives "2.5", a null char pointer gives an empty text, 'A' gives its code 65,
        // UTF-8 text is decoded, 1e-7 is written in exponent form and a short keeps its sign.
        QCOMPARE(messages, QStringList({"2.5", "", "65", QString::fromUtf8("текст"), "42", "1e-07", "-3", "q"}));
        const QRegularExpression stamp("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d $");
        // The null pointer's entry is only the stamp followed by a space.
        QVERIFY(stamp.match(spy.at(1).at(0).toString()).hasMatch());
    }

    void enableLoggingMirrorsIntoFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("console.log");
        GlobalConsole::enableLogging(true, path);
        QVERIFY(GlobalConsole::Instance()->isLogging());
        GlobalConsole::writeItem("hello", "core", QDateTime(QDate(2026, 1, 1), QTime(1, 2, 3, 4)));
        GlobalConsole::writeLine("plain", QDateTime(QDate(2026, 1, 1), QTime(1, 2, 3, 5)));
        GlobalConsole::enableLogging(false, path);
        GlobalConsole::writeLine("not logged");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // Each file line is the wall-clock time of writing, a tab, then the type and a tab only
        // for typed items, then the entry with its "\r\n". The final $ shows nothing was added
        // after logging was turned off.
        const QRegularExpression re("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\tcore\t01:02:03.004 core hello\r\n"
                                    "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\t01:02:03.005 plain\r\n$");
        QVERIFY2(re.match(QString::fromUtf8(content)).hasMatch(), content.constData());

        // An empty path names a file in the documents folder after the moment of the call.
        GlobalConsole::enableLogging(false, QString());
        QVERIFY(GlobalConsole::Instance()->logPath().endsWith(".log"));
        QVERIFY(GlobalConsole::Instance()->logPath().startsWith(QDir::homePath()));
    }

    void freeDataStartsEmpty()
    {
        GlobalConsole::writeLine("x");
        GlobalConsole::setStatus("a", "b");
        GlobalConsole::freeData();
        // After freeData the singleton pointer is null, and later static calls see no earlier
        // lines or statuses.
        QVERIFY(GlobalConsole::m_pInstance == nullptr);
        QVERIFY(GlobalConsole::currentText().isEmpty());
        QVERIFY(GlobalConsole::getStatusNames().isEmpty());
    }
};

KR_TEST_MAIN(TestGlobalConsole)
#include "tst_globalconsole.moc"
