/*
 * Checks NLogger against one log file shared by the whole run. The first test writes a line and
 * records the dated file it created in m_file. Every later test reads that file back through
 * fileLines to check the line format. It also checks that other paths and logger objects still
 * land in that file, what the default path looks like, and that lines from two threads never
 * interleave. The tests only pass in order, because m_file is set only in the first one.
 */
#include "KrTest.h"
#include "foundation/NLogger.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

// The first file written in a process receives every later line, so the test
// functions below run in order against one file chosen by the first of them.
class TestNLogger : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the dated log file, set by firstWriteChoosesDailyFile; every later test reads it.
    QString m_file;

    // Reads the whole log as UTF-8 and splits on CRLF; the final terminator leaves an empty last
    // piece, which is dropped so the count equals the lines written. A file that cannot be opened
    // gives an empty list.
    QStringList fileLines() const
    {
        QFile f(m_file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString all = QString::fromUtf8(f.readAll());
        QStringList lines = all.split("\r\n");
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void firstWriteChoosesDailyFile()
    {
        // A folder without a trailing slash glues the date to its last component.
        const QString folder = m_dir.filePath("logs");
        NLogger::LogTo("first", folder);
        // The C locale keeps the date digits ASCII whatever the system locale is, giving for
        // example logsYYYY.MM.dd.log inside the temporary folder.
        m_file = folder + QLocale::c().toString(QDate::currentDate(), "yyyy.MM.dd") + ".log";
        QVERIFY2(QFile::exists(m_file), qPrintable(m_file));
        // The file is new, so it holds exactly the one line just written.
        QCOMPARE(fileLines().size(), 1);
    }

    void lineFormat_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tail");
        // Each tail is what follows the millisecond timestamp: a tab, then the type and another
        // tab only when the type is non-empty, then the message.
        QTest::newRow("untyped") << ""
                                 << "hello"
                                 << "\thello";
        QTest::newRow("typed") << "core"
                               << "hello"
                               << "\tcore\thello";
        QTest::newRow("utf8") << "" << QString::fromUtf8("Пульс 72") << QString::fromUtf8("\tПульс 72");
    }
    void lineFormat()
    {
        QFETCH(QString, type);
        QFETCH(QString, message);
        QFETCH(QString, tail);
        // Another path is ignored: the first file of the run gets the line.
        const QString other = m_dir.filePath("other.log");
        NLogger::LogToFile(type, message, other, true);
        QVERIFY(!QFile::exists(other));
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Lines end in CRLF, which fileLines relies on to split them.
        QVERIFY(bytes.endsWith("\r\n"));
        const QString last = fileLines().last();
        // Time is hh:mm:ss.zzz with no date; the tail is escaped so tabs and non-ASCII text match
        // literally.
        const QRegularExpression re("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d" + QRegularExpression::escape(tail) + "$");
        QVERIFY2(re.match(last).hasMatch(), qPrintable(last));
    }

    void loggerObjectAndStaticForms()
    {
        NLogger logger(m_dir.filePath("own.log"));
        // The message comes first and the type second, yet the line still shows the type before
        // the message.
        logger.log("from slot", "sig");
        QVERIFY(fileLines().last().endsWith("\tsig\tfrom slot"));
        // Setting a new logger path does not move output either; the next lines still land in
        // m_file.
        NLogger::setLoggerPath(m_dir.path() + "/");
        NLogger::Log("type", "msg", false);
        QVERIFY(fileLines().last().endsWith("\ttype\tmsg"));
        NLogger::Log("only message");
        QVERIFY(fileLines().last().endsWith("\tonly message"));
    }

    void standardPath()
    {
        const QString p = NLogger::standardLogFilePath();
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QRegularExpression re("^" + QRegularExpression::escape(docs + "/" + QCoreApplication::applicationName()) +
                                    "_\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}\\.log$");
        QVERIFY2(re.match(p).hasMatch(), qPrintable(p));
        NLogger defaulted;
        // A default-constructed NLogger gets a path of the same timestamped shape.
        QVERIFY(re.match(defaulted.filePath()).hasMatch());
    }

    void concurrentLinesNeverTear()
    {
        const int before = fileLines().size();
        const int perThread = 2000;
        // Each thread writes 2000 lines of more than 200 characters with an empty path, so all go
        // to the shared file; any two writes that interleave show up as a line failing the pattern
        // below.
        auto writer = [](const QString &tag) {
            return QThread::create([tag] {
                for (int i = 0; i < perThread; ++i)
                    NLogger::LogToFile(tag, QString("line %1 ").arg(i) + QString(200, 'x'), QString(), false);
            });
        };
        QThread *a = writer("A");
        QThread *b = writer("B");
        a->start();
        b->start();
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        delete a;
        delete b;
        // Only lines added by this test are checked, skipping what earlier tests wrote.
        const QStringList lines = fileLines().mid(before);
        // Exactly 4000 lines: none lost and none split in two.
        QCOMPARE(lines.size(), 2 * perThread);
        const QRegularExpression re("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\t[AB]\tline \\d+ x{200}$");
        for (const QString &l : lines)
            QVERIFY2(re.match(l).hasMatch(), qPrintable(l));
    }
};

KR_TEST_MAIN(TestNLogger)
#include "tst_nlogger.moc"
