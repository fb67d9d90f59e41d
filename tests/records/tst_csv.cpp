/*
 * Checks the numeric table in both of its saved forms and in continuous recording. The text form
 * joins cells with ';' and writes decimals in the locale's form. The binary form has a "[Binary]"
 * line, then lines of names, types and byte sizes, then packed rows. Tests fill cells with
 * setValue(row, column, value) and read them with valueAt(column, row). Other tests cover refused
 * loads, a link owned by another user and a write that hits a size limit at stop.
 */
#include "FileBytes.h"
#include "KrTest.h"
#include "foundation/TextHelper.h"
#include "records/csv/NumericTableCSV.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
using recordstest::readAll;
using recordstest::writeBytes;
// A number as the system locale writes it.
QByteArray local(const char *text)
{
    return QByteArray(text).replace('.', TextHelper::numDecimalSeparator().toUtf8());
}
} // namespace

class TestCsv : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Rows 0 to 3 differ by r in each column, so row 1 reads -99, -29999, 2000000001 and so on.
    // Column d gets no format and keeps the default one.
    void fill(NumericTableCSV &t)
    {
        t.setHeaders({"i8", "i16", "i32", "i64", "f2", "d3", "d"});
        t.setCellFormat(0, NumericTableCSV::CellNumberFormat_Int8);
        t.setCellFormat(1, NumericTableCSV::CellNumberFormat_Int16);
        t.setCellFormat("i32", NumericTableCSV::CellNumberFormat_Int32);
        t.setCellFormat("i64", NumericTableCSV::CellNumberFormat_Int64);
        t.setCellFormat("f2", NumericTableCSV::CellNumberFormat_Double_2precision);
        t.setCellFormat("d3", NumericTableCSV::CellNumberFormat_Double_3precision);
        for (int r = 0; r < 4; ++r) {
            t.setValue(r, 0, -100 + r);
            t.setValue(r, 1, -30000 + r);
            t.setValue(r, 2, 2000000000 + r);
            t.setValue(r, 3, Q_INT64_C(-9000000000000) - r);
            t.setValue(r, 4, 3.14159 + r);
            t.setValue(r, 5, 2.71828 * r);
            t.setValue(r, 6, 1234567.0 + r);
        }
    }

private slots:
    void textForm()
    {
        // The run under a Russian locale must really write decimal commas.
        if (QLocale::system().language() == QLocale::Russian)
            QCOMPARE(TextHelper::numDecimalSeparator(), QStringLiteral(","));
        NumericTableCSV t;
        fill(t);
        const QString path = dir.filePath("t.csv");
        QVERIFY(t.save(path, true));
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.at(0), QByteArray("i8;i16;i32;i64;f2;d3;d;"));
        // In row 0, f2 rounds 3.14159 to 3.14, d3 writes 2.71828 × 0 as 0.000, and d in the
        // default form keeps six significant digits, so 1234567 becomes 1.23457e+06.
        QCOMPARE(lines.at(1), "-100;-30000;2000000000;-9000000000000;" + local("3.14;0.000;1.23457e+06;"));
        QCOMPARE(lines.at(2), "-99;-29999;2000000001;-9000000000001;" + local("4.14;2.718;1.23457e+06;"));
        // The split gives the header, four rows, and the empty piece after the final line end.
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines.at(5).isEmpty());

        NumericTableCSV back;
        QVERIFY(back.load(path));
        QCOMPARE(back.currentFilePath(), path);
        QCOMPARE(back.headerCount(), 7);
        QCOMPARE(back.count(), 4);
        // A text load keeps each cell as its string; doubleValueAt converts it only when asked.
        QCOMPARE(back.valueAt(0, 0), QVariant(QString("-100")));
        QCOMPARE(back.doubleValueAt("f2", 0), 3.14); // a decimal comma reads as a point
        QCOMPARE(back.doubleValueAt("d3", 1), 2.718);
        QCOMPARE(back.valuesAt(6, 0, 1).value(0).typeId(), int(QMetaType::QString));
    }

    void binaryForm()
    {
        NumericTableCSV t;
        fill(t);
        t.setValue(4, 0, 7); // a fifth row, then cut to three cells below
        const QString path = dir.filePath("b.csv");
        QVERIFY(t.save(path, false));
        const QByteArray bytes = readAll(path);
        // Each binary row takes 1+2+4+8+4+8+8 = 35 bytes. f2 is stored as a 4-byte float, while d3
        // and d are stored as doubles.
        QVERIFY(bytes.startsWith("[Binary]\ni8;i16;i32;i64;f2;d3;d;\nint8;int16;int32;int64;float;double;double;\n"
                                 "1;2;4;8;4;8;8;\n"));

        // When Python is present, a separate reader parses the binary rows. The float keeps
        // 4.14159, not the text form's 4.14, and d keeps 1234568 without the text form's rounding.
        if (krtest::havePython()) {
            const QJsonObject parsed =
                QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"csvbin", path})).object();
            const QJsonArray rows = parsed.value("rows").toArray();
            QCOMPARE(rows.size(), 5);
            const QJsonArray r1 = rows.at(1).toArray();
            QCOMPARE(r1.at(0).toInt(), -99);
            QCOMPARE(r1.at(1).toInt(), -29999);
            QCOMPARE(r1.at(2).toDouble(), 2000000001.0);
            QCOMPARE(r1.at(3).toDouble(), -9000000000001.0);
            QCOMPARE(float(r1.at(4).toDouble()), 4.14159f);
            QCOMPARE(r1.at(5).toDouble(), 2.71828);
            QCOMPARE(r1.at(6).toDouble(), 1234568.0);
        }

        NumericTableCSV back;
        QVERIFY(back.load(path));
        QCOMPARE(back.count(), 5);
        QCOMPARE(back.valueAt(3, 2).toLongLong(), Q_INT64_C(-9000000000002));
        QCOMPARE(back.valueAt(4, 0).toFloat(), 3.14159f);
        // The float type loads back as the two-decimal format, but d3's double loads back as plain
        // Double, so the binary form does not keep the three-decimal choice.
        QCOMPARE(back.cellFormats().value(4), NumericTableCSV::CellNumberFormat_Double_2precision);
        QCOMPARE(back.cellFormats().value(5), NumericTableCSV::CellNumberFormat_Double);
        // Row 4 holds 7 in its first cell, and every cell that was never set reads zero.
        QCOMPARE(back.valueAt(0, 4).toInt(), 7);
        QCOMPARE(back.valueAt(6, 4).toDouble(), 0.0);

        // A last row cut short reads zeros for what is missing.
        QVERIFY(writeBytes(path, bytes.left(bytes.size() - 30)));
        QVERIFY(back.load(path));
        QCOMPARE(back.count(), 5);
        QCOMPARE(back.valueAt(0, 4).toInt(), 7);
        QCOMPARE(back.valueAt(6, 4).toDouble(), 0.0);
    }

    void loadRejects_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // Each load starts from a table with one column and one row. The counts expected after a
        // failed load are zero, so a failed load empties the table rather than keeping what it
        // held.
        QTest::newRow("short text") << QByteArray("a;b;\n") << false << 0 << 0;
        QTest::newRow("short binary") << QByteArray("[Binary") << false << 0 << 0;
        QTest::newRow("no columns then data") << QByteArray("[Binary]\n\n\n\n\x01\x02\x03", 15) << true << 0 << 0;
        QTest::newRow("unknown type") << QByteArray("[Binary]\na;\nquad;\n16;\n0123456789abcdef") << false << 0 << 0;
        QTest::newRow("counts differ") << QByteArray("[Binary]\na;b;\nint8;\n1;\n\x01") << false << 0 << 0;
        // A header line alone is refused, and so is a binary marker without its line end. A binary
        // header with no columns loads as an empty table. Blank and whitespace-only text lines are
        // skipped, which leaves one row of two cells.
        QTest::newRow("text with blank lines") << QByteArray("a;b;\n\n1,5;2;\n  \n") << true << 2 << 1;
    }
    void loadRejects()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const QString path = dir.filePath("in.csv");
        QVERIFY(writeBytes(path, content));
        NumericTableCSV t;
        t.setHeaders({"x"});
        t.setValue(0, 0, 1);
        QCOMPARE(t.load(path), ok);
        QCOMPARE(t.headerCount(), columns);
        QCOMPARE(t.count(), rows);
        QVERIFY(!t.load(dir.filePath("missing.csv")));
    }

    // Another user's link at the table's name is not followed: what it
    // leads to, a good table, is not loaded.
    void loadFollowsNoOtherUsersLink()
    {
        // Changing a link's owner with lchown needs the superuser. The target first loads
        // directly, so the later refusal comes from the link alone; that refusal also clears the
        // row loaded before.
        if (::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        const QString theirs = dir.filePath("theirs.csv");
        QVERIFY(writeBytes(theirs, "a;b;\n1;2;\n"));
        NumericTableCSV t;
        QVERIFY(t.load(theirs));
        const QString link = dir.filePath("link.csv");
        QVERIFY(QFile::link(theirs, link));
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), 1002, 1002), 0);
        QVERIFY(!t.load(link));
        QCOMPARE(t.count(), 0);
    }

    void cellsAndRanges()
    {
        NumericTableCSV t;
        t.setHeaders({"a", "b", "c"});
        t.setValue(5, 0, 9);
        // Column 3 and row -1 lie outside the table and are ignored, while row 5 grows the table
        // to six rows.
        t.setValue(0, 3, 1); // no such column
        t.setValue(-1, 0, 1);
        QCOMPARE(t.count(), 6);
        // A cell of a grown row reads 0.0, a row past the end reads 0, and an unknown column name
        // reads 0.
        QCOMPARE(t.valueAt(1, 5), QVariant(0.0));
        QCOMPARE(t.valueAt(0, 5), QVariant(9));
        QCOMPARE(t.valueAt(0, 10), QVariant(0));
        QCOMPARE(t.valueAt("nope", 0), QVariant(0));
        // A range of negative rows gives all six values. The range's end is exclusive, so rows 4
        // to 6 give rows 4 and 5.
        QCOMPARE(t.valuesAt(0, -3, -1).size(), 6);
        QCOMPARE(t.doubleValuesAt("a", 4, 6), QList<double>({0.0, 9.0}));
        QVERIFY(t.valuesAt(3, 0, 6).isEmpty());
        NumericTableCSV empty;
        // A table without headers is not saved.
        QVERIFY(!empty.save(dir.filePath("e.csv"), true));
    }

    void continuousRecord()
    {
        NumericTableCSV t;
        t.setHeaders({"a", "b"});
        t.setCellFormat(0, NumericTableCSV::CellNumberFormat_Int);
        QFile before(dir.filePath("pre.csv"));
        QVERIFY(before.open(QIODevice::WriteOnly));
        t.setValue(0, 0, 1);
        QVERIFY(t.writeDataLine(&before, 0, true)); // no header yet: no cells
        before.close();
        QCOMPARE(readAll(before.fileName()), QByteArray("\n"));

        const QString path = dir.filePath("sub/cont.csv");
        // The start makes the folder sub and writes the header; each writeLastLine then appends
        // the table's last row.
        QVERIFY(t.startContinuousRecord(path, true));
        QVERIFY(t.writeLastLine());
        t.setValue(1, 1, 2.5);
        t.setCellFormat(1, NumericTableCSV::CellNumberFormat_Int); // too late for this record
        QVERIFY(t.writeLastLine());
        QVERIFY(t.stopWriting());
        QVERIFY(!t.stopWriting());
        QVERIFY(!t.writeLastLine());
        // Column a keeps its integer form. Column b had no format when the record began, so it
        // writes 0 and 2.5 as they are.
        QCOMPARE(readAll(path), "a;b;\n1;" + local("0;\n0;2.5;\n"));
        // A path below a regular file cannot be made, so the start fails and writeLastLine has no
        // record to write to.
        QVERIFY(!t.startContinuousRecord(path + "/x/y.csv", true));
        QVERIFY(!t.writeLastLine());
    }

    // The disk fills up (here a file-size limit) while the last rows of a
    // continuous record wait in the write buffer: stopping says so.
    void continuousRecordLastRowsNotWritten()
    {
        NumericTableCSV t;
        t.setHeaders({"a", "b"});
        const QString path = dir.filePath("full.csv");
        QVERIFY(t.startContinuousRecord(path, true));
        QVERIFY(t.isWritingContinuously());
        for (int row = 0; row < 20; ++row) {
            t.setValue(row, 0, row);
            QVERIFY(t.writeLastLine());
        }
        QCOMPARE(QFileInfo(path).size(), 0); // all of it still buffered
        {
            // Only 16 bytes may reach the file: the 5-byte header and part of the buffered rows.
            // stopWriting therefore returns false, and the record ends anyway.
            krtest::FileSizeLimit limit(16);
            QVERIFY(limit.isActive());
            QVERIFY(!t.stopWriting());
        }
        QVERIFY(!t.isWritingContinuously());
        const QByteArray kept = readAll(path); // what reached the file before it was full
        QCOMPARE(kept.size(), 16);
        QVERIFY(kept.startsWith("a;b;\n"));
    }
};

KR_TEST_MAIN(TestCsv)
#include "tst_csv.moc"
