/*
 * Tests CSVWriter by writing through it and reading the file's bytes back. The table-driven rows
 * test runs each lambda against a fresh writer and compares the file while that writer is still
 * open. Separate tests cover decimal points under a comma locale, appending versus truncating,
 * creating missing folders, and writes that are quietly dropped when the path cannot be opened. In
 * every expected output each value is followed by a semicolon, and a row ends with a newline.
 */
#include "KrTest.h"
#include "extras/csv/CSVWriter.h"

#include <QTemporaryDir>

#include <functional>

using Writes = std::function<void(CSVWriter &)>;
// Registering the std::function type lets QTest data columns hold it and QFETCH return it.
Q_DECLARE_METATYPE(Writes)

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A marker instead of an empty array makes a file that was never created fail the comparison
    // visibly, rather than equal an expected empty output.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestCSVWriter : public QObject
{
    Q_OBJECT
private slots:
    void rows_data()
    {
        QTest::addColumn<Writes>("write");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("float then int, each ending the row") << Writes([](CSVWriter &w) {
            // The float is rounded to 2 decimals, giving "3.14", and the true argument ends the
            // row after its semicolon.
            w.write(3.14159f, 2, true);
            w.write(7, true);
        }) << QByteArray("3.14;\n7;\n");
        QTest::newRow("negative keeps its sign") << Writes([](CSVWriter &w) {
            w.write(-1.5f, 2);
        }) << QByteArray("-1.50;");
        QTest::newRow("empty list is a bare line end") << Writes([](CSVWriter &w) {
            // A list always closes its row, so an empty one still produces the newline.
            w.write(QList<int>());
        }) << QByteArray("\n");
        QTest::newRow("int rows") << Writes([](CSVWriter &w) {
            w.write(QList<int>{1, 2, 3});
            w.write(std::vector<int>{-4, 0});
        }) << QByteArray("1;2;3;\n-4;0;\n");
        QTest::newRow("float rows") << Writes([](CSVWriter &w) {
            w.write(QList<float>{0.5f, 2.0f}, 1);
            w.write(std::vector<float>{1.0f / 3.0f}, 3);
            // With an empty vector the precision has no effect and only the newline is written.
            w.write(std::vector<float>{}, 3);
        }) << QByteArray("0.5;2.0;\n0.333;\n\n");
        QTest::newRow("text as UTF-8, then line end") << Writes([](CSVWriter &w) {
            // The semicolon inside the text is written as is, not quoted or escaped, and the
            // expected bytes are the UTF-8 form of the text.
            w.write(QString::fromUtf8("ЭКГ;x"));
            w.writeLineEnd();
        }) << QByteArray("\xd0\xad\xd0\x9a\xd0\x93;x\n");
        QTest::newRow("writeInts takes the first count numbers")
            << Writes([](CSVWriter &w) {
                   w.writeInts(3, 10, 20, 30);
                   w.writeInts(2, 1, 2, 3);
                   // A count of zero reads none of the following arguments but still ends the row.
                   w.writeInts(0);
               })
            << QByteArray("10;20;30;\n1;2;\n\n");
    }
    void rows()
    {
        // The writer is not closed before the comparison, so every expected byte must already be
        // flushed to disk.
        QFETCH(Writes, write);
        QTemporaryDir dir;
        const QString path = dir.filePath("rows.csv");
        CSVWriter writer(path);
        write(writer);
        // Each piece reaches the file at once, before the writer closes.
        QTEST(contents(path), "bytes");
    }

    // Russian users get a decimal comma from the C library; the writer must not.
    void pointWhateverTheLocale()
    {
        const QByteArray previous = std::setlocale(LC_NUMERIC, nullptr);
        if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"))
            QSKIP("the ru_RU.UTF-8 locale is not installed");
        // The Qt default locale is switched too, so neither C nor Qt formatting may supply a
        // comma.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QTemporaryDir dir;
        const QString path = dir.filePath("ru.csv");
        {
            CSVWriter writer(path);
            writer.write(QList<float>{1.25f, -0.5f}, 2);
        }
        // Both locales are restored before the comparison so that a failing QCOMPARE cannot leave
        // them changed for later tests.
        std::setlocale(LC_NUMERIC, previous.constData());
        QLocale::setDefault(QLocale::c());
        QCOMPARE(contents(path), QByteArray("1.25;-0.50;\n"));
    }

    void appendOrStartAfresh()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.csv");
        {
            CSVWriter first(path);
            first.write(1, true);
        }
        {
            // Passing false behaves like the default: the second writer appends after the first
            // row.
            CSVWriter second(path, false);
            second.write(2, true);
        }
        QCOMPARE(contents(path), QByteArray("1;\n2;\n"));
        {
            // Passing true truncates, so only the third row remains.
            CSVWriter fresh(path, true);
            fresh.write(3, true);
        }
        QCOMPARE(contents(path), QByteArray("3;\n"));
    }

    void missingFolderIsCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("deep/er/rows.csv");
        {
            // The writer must create both missing folder levels before it opens the file.
            CSVWriter writer(path);
            writer.write(QList<int>{5});
        }
        QCOMPARE(contents(path), QByteArray("5;\n"));
    }

    void unopenableFileMakesWritesSilent()
    {
        QTemporaryDir dir;
        // A folder stands where the file should be.
        const QString path = dir.filePath("taken");
        QVERIFY(QDir().mkpath(path + "/inside"));
        // Opening fails because the path is a directory, and the writes that follow must neither
        // crash nor change anything.
        CSVWriter writer(path);
        writer.write(1, true);
        writer.write(QList<float>{1.0f}, 1);
        writer.writeInts(1, 2);
        QVERIFY(QFileInfo(path).isDir());
        // The folder still holds only the entry made above, so no write put anything into it.
        QCOMPARE(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"inside"});
    }
};

KR_TEST_MAIN(TestCSVWriter)
#include "tst_csvwriter.moc"
