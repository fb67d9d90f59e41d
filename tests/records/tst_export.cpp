/*
 * Tests the export of tables to CSV text and XLSX workbooks through XLSXHelper, from plain row
 * lists, named tables, table widgets and QXlsx documents. Output is checked against a stored CSV
 * file, against byte literals, by reading cells back, by listing the zip entries, or by reading
 * the workbook with a Python script. Failure cases check that refused or cut-short writes report
 * false and leave no new file, and keep any earlier file unchanged. All slots write into the one
 * member QTemporaryDir, and some of them reuse the same file names.
 */
#include "FileBytes.h"
#include "KrFileSetups.h"
#include "KrTest.h"
#include "records/zip/ZipArchive.h"
#include "records/export/XLSXHelper.h"
#include "records/xlsx/XlsxDocument.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>

namespace {
using recordstest::readAll;

// A 2 x 2 table with header texts A, B and 1, 2; the widget is shown so that its
// headers count as visible, then the headers are hidden as asked.
std::unique_ptr<QTableWidget> makeTable(bool vertical, bool horizontal, const QStringList &cells)
{
    // Cells fill the table row by row: index i goes to row i / 2, column i % 2, so index 3 lands
    // at row 1, column 1.
    auto table = std::make_unique<QTableWidget>(2, 2);
    table->setHorizontalHeaderLabels({"A", "B"});
    table->setVerticalHeaderLabels({"1", "2"});
    for (int i = 0; i < cells.size(); ++i) {
        // A null QString leaves that cell with no item at all. The exports below still write such
        // a cell, as an empty string.
        if (!cells.at(i).isNull())
            table->setItem(i / 2, i % 2, new QTableWidgetItem(cells.at(i)));
    }
    table->show();
    table->verticalHeader()->setVisible(vertical);
    table->horizontalHeader()->setVisible(horizontal);
    return table;
}

// Returns an invalid QVariant when the cell is absent. This keeps a missing cell apart from a cell
// that holds "".
QVariant value(QXlsx::Document &doc, int row, int column)
{
    const QXlsx::Cell *cell = doc.cellAt(row, column);
    return cell ? cell->value() : QVariant();
}
} // namespace

class TestExport : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void csvGolden()
    {
        const QString path = dir.filePath("t.csv");
        // One row with two numbers, the title "T", ";" as the separator and CRLF line ends. The
        // result must match the stored file byte for byte.
        QVERIFY(XLSXHelper::dataToCSV(XLSXHelper::Table{{1, 2}}, path, "T", ";", "\r\n"));
        QCOMPARE(readAll(path), readAll(krtest::dataPath("recx_table.csv")));
    }

    void csvQuoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "abc"
                               << "abc";
        QTest::newRow("separator") << "a;b"
                                   << "\"a;b\"";
        QTest::newRow("quote") << "say \"hi\""
                               << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "\"a\rb\"";
        QTest::newRow("comma with ; separator") << "1,5"
                                                << "1,5";
    }
    void csvQuoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        // Going by the rows above, a field is quoted only when it holds the separator, a quote, LF
        // or CR, and inner quotes are doubled. A comma is left alone under ";".
        QCOMPARE(XLSXHelper::csvField(text, ";"), field);
        const QString path = dir.filePath("q.csv");
        QVERIFY(XLSXHelper::dataToCSV(XLSXHelper::Table{{text, 2}}, path, "T;1", ";", "\r\n"));
        // Expected bytes are the UTF-8 BOM, then the title, quoted because it holds ";". Each
        // value is followed by the separator, as in "field;2;", and the table ends with two empty
        // lines.
        QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF\"T;1\"\r\n") + field.toUtf8() + ";2;\r\n\r\n\r\n");
    }

    void csvFailures()
    {
        // A folder that does not exist makes the write fail, and no file may appear.
        QVERIFY(!XLSXHelper::dataToCSV(XLSXHelper::Table{{1}}, dir.filePath("no/dir/x.csv"), "T", ";", "\r\n"));
        QVERIFY(!QFile::exists(dir.filePath("no/dir/x.csv")));
        QVERIFY(!XLSXHelper::dataToXLSX(XLSXHelper::NamedTables{}, dir.filePath("empty.xlsx")));
        QVERIFY(!QFile::exists(dir.filePath("empty.xlsx")));
        QVERIFY(!XLSXHelper::dataToXLSX(XLSXHelper::Table{{1}}, dir.filePath("no/dir/x.xlsx"), "S"));
        // A null document is refused rather than dereferenced.
        QVERIFY(!XLSXHelper::saveXLSXtoCSV(nullptr, dir.filePath("n.csv")));
        const QString empty = dir.filePath("none.csv");
        QVERIFY(XLSXHelper::dataToCSV(XLSXHelper::NamedTables{}, empty, ";", "\r\n"));
        QVERIFY(readAll(empty).size() <= 3);
    }

    // A write that fails half-way (a file-size limit, as on a full disk) is
    // reported and leaves the previous file as it was.
    void failedWriteKeepsThePreviousFile()
    {
        const QString csv = dir.filePath("kept/table.csv");
        const QString xlsx = dir.filePath("kept/table.xlsx");
        QVERIFY(QDir().mkpath(dir.filePath("kept")));
        QVERIFY(XLSXHelper::dataToCSV(XLSXHelper::Table{{1}}, csv, "T", ";", "\r\n"));
        QVERIFY(XLSXHelper::dataToXLSX(XLSXHelper::Table{{1}}, xlsx, "S"));
        const QByteArray csvBefore = readAll(csv);
        const QByteArray xlsxBefore = readAll(xlsx);
        // A 300-character cell needs far more than the 64 bytes allowed below, so both writes must
        // hit the limit.
        const XLSXHelper::Table large{{QString(300, QLatin1Char('x')), 2}};
        {
            // The limit is scoped to this block, so the readAll checks after it run without it.
            krtest::FileSizeLimit limit(64);
            QVERIFY(limit.isActive());
            QVERIFY(!XLSXHelper::dataToCSV(large, csv, "T", ";", "\r\n"));
            QVERIFY(!XLSXHelper::dataToXLSX(large, xlsx, "S"));
        }
        QCOMPARE(readAll(csv), csvBefore);
        QCOMPARE(readAll(xlsx), xlsxBefore);
        // Hidden is included so that a leftover temporary file beside the two targets would fail
        // the comparison.
        QCOMPARE(QDir(dir.filePath("kept")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"table.csv", "table.xlsx"}));

        // A long table under a limit twice the workbook's size: the library's
        // temporary file of the sheet is cut short while the packed workbook
        // fits; the workbook read back shows it.
        XLSXHelper::Table rows;
        // The 20000 rows of small integers make a sheet that compresses well. probe.xlsx, written
        // with no limit, measures the packed size.
        for (int r = 0; r < 20000; ++r)
            rows.append({r % 7, 800 + r % 5});
        QVERIFY(XLSXHelper::dataToXLSX(rows, dir.filePath("probe.xlsx"), "S"));
        {
            krtest::FileSizeLimit limit(2 * QFileInfo(dir.filePath("probe.xlsx")).size());
            QVERIFY(limit.isActive());
            QVERIFY(!XLSXHelper::dataToXLSX(rows, xlsx, "S"));
        }
        QCOMPARE(readAll(xlsx), xlsxBefore);
        QCOMPARE(QDir(dir.filePath("kept")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"table.csv", "table.xlsx"}));
    }

    void widgetToWorkbook_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QList<int>>("cellX");   // row, column of cell (0, 0)
        QTest::addColumn<QList<int>>("headerA"); // row, column of "A", or empty
        QTest::addColumn<QList<int>>("header1"); // row, column of "1", or empty
        // Sheet cells are 1-based. With both headers shown, "A" sits at (1, 2), "1" at (2, 1) and
        // data starts at (2, 2). Hiding a header removes its row or column of offset.
        QTest::newRow("both") << true << true << QList<int>{2, 2} << QList<int>{1, 2} << QList<int>{2, 1};
        QTest::newRow("vertical only") << true << false << QList<int>{1, 2} << QList<int>{} << QList<int>{1, 1};
        QTest::newRow("horizontal only") << false << true << QList<int>{2, 2} << QList<int>{1, 2} << QList<int>{};
        QTest::newRow("neither") << false << false << QList<int>{1, 1} << QList<int>{} << QList<int>{};
    }
    void widgetToWorkbook()
    {
        QFETCH(bool, vertical);
        QFETCH(bool, horizontal);
        QFETCH(QList<int>, cellX);
        QFETCH(QList<int>, headerA);
        QFETCH(QList<int>, header1);
        auto table = makeTable(vertical, horizontal, {"x", "12,5", "text", QString()});
        int lastRow = 0;
        std::unique_ptr<QXlsx::Document> doc(XLSXHelper::tableToXLSX(table.get(), "Overall", true, &lastRow));
        QCOMPARE(lastRow, 3);
        QCOMPARE(value(*doc, cellX[0], cellX[1]), QVariant("x"));
        // The text "12,5" is written as the number 12.5.
        QCOMPARE(value(*doc, cellX[0], cellX[1] + 1), QVariant(12.5));
        QCOMPARE(value(*doc, cellX[0] + 1, cellX[1]), QVariant("text"));
        // The cell that had no item in the widget still exists in the sheet, holding "".
        QCOMPARE(value(*doc, cellX[0] + 1, cellX[1] + 1), QVariant(""));
        if (!headerA.isEmpty())
            QCOMPARE(value(*doc, headerA[0], headerA[1]), QVariant("A"));
        if (!header1.isEmpty())
            QCOMPARE(value(*doc, header1[0], header1[1]), QVariant("1"));
        if (vertical && horizontal)
            QVERIFY(doc->cellAt(1, 1) == nullptr);
        // Four data cells plus two per shown header, so "both" expects 8 cells in the 4 x 4 scan
        // and "neither" expects 4.
        const int cells = 4 + (headerA.isEmpty() ? 0 : 2) + (header1.isEmpty() ? 0 : 2);
        int found = 0;
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c)
                found += doc->cellAt(r, c) ? 1 : 0;
        QCOMPARE(found, cells);
    }

    void widgetIntoExistingSheet()
    {
        QXlsx::Document doc;
        doc.addSheet("Overall");
        doc.write(10, 1, "mine");
        auto table = makeTable(true, true, {"x", "y", "z", "w"});
        // This overload writes into the given document and returns that same pointer. It reuses
        // the existing sheet and keeps its other cells.
        QCOMPARE(XLSXHelper::tableToXLSX(&doc, table.get(), "Overall", false), &doc);
        QCOMPARE(doc.sheetNames(), QStringList({"Overall"}));
        QCOMPARE(value(doc, 10, 1), QVariant("mine"));
        QCOMPARE(value(doc, 2, 2), QVariant("x"));

        // With no rows, only the header line is written, so both lastRow and the sheet's last row
        // are 1.
        QTableWidget empty(0, 2);
        empty.setHorizontalHeaderLabels({"A", "B"});
        empty.show();
        int lastRow = 0;
        std::unique_ptr<QXlsx::Document> none(XLSXHelper::tableToXLSX(&empty, "E", true, &lastRow));
        QCOMPARE(lastRow, 1);
        QCOMPARE(value(*none, 1, 2), QVariant("A"));
        QCOMPARE(none->dimension().lastRow(), 1);
    }

    void widgetToCsv_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QString>("text");
        // Row labels appear only together with the column headers, behind a leading empty field.
        // In "vertical" alone the output is the bare data, the same as "neither".
        QTest::newRow("both") << true << true << ";A;B\r\n1;x;12,5\r\n2;z;\r\n";
        QTest::newRow("horizontal") << false << true << "A;B\r\nx;12,5\r\nz;\r\n";
        QTest::newRow("vertical") << true << false << "x;12,5\r\nz;\r\n";
        QTest::newRow("neither") << false << false << "x;12,5\r\nz;\r\n";
    }
    void widgetToCsv()
    {
        QFETCH(bool, vertical);
        QFETCH(bool, horizontal);
        QFETCH(QString, text);
        auto table = makeTable(vertical, horizontal, {"x", "12,5", "z", QString()});
        QCOMPARE(XLSXHelper::tableToCSVString(table.get(), true, ";", "\r\n"), text);
        // A table that is not on screen shows no header.
        table->hide();
        // Once hidden, the header line is no longer emitted.
        QVERIFY(!XLSXHelper::tableToCSVString(table.get(), true, ";", "\r\n").startsWith("A"));
    }

    void csvNumbersAndQuotes()
    {
        auto table = makeTable(false, false, {"1.50", "a;b", "7", "x"});
        // With true, "1.50" is written as the number 1.5. With false, the cell text is kept as it
        // is. Fields holding ";" are quoted either way.
        QCOMPARE(XLSXHelper::tableToCSVString(table.get(), true, ";", "\n"), "1.5;\"a;b\"\n7;x\n");
        QCOMPARE(XLSXHelper::tableToCSVString(table.get(), false, ";", "\n"), "1.50;\"a;b\"\n7;x\n");
    }

    void transpose()
    {
        // Short rows are padded with empty strings, never null variants. {{1,2,3},{4}} becomes
        // {{1,4},{2,""},{3,""}}.
        const XLSXHelper::Table t = XLSXHelper::transpose({{1, 2, 3}, {4}});
        QCOMPARE(t.size(), 3);
        QCOMPARE(t.at(0), QList<QVariant>({1, 4}));
        QCOMPARE(t.at(1), QList<QVariant>({2, QString("")}));
        QVERIFY(!t.at(2).at(1).isNull());
        QVERIFY(XLSXHelper::transpose({}).isEmpty());
    }

    void workbookToCsv()
    {
        QXlsx::Document doc;
        doc.addSheet("S1");
        doc.write(2, 2, "a");
        doc.write(3, 1, 1.5);
        doc.addSheet("S;2");
        doc.write(1, 1, "q\"");
        const QString path = dir.filePath("wb.csv");
        QVERIFY(XLSXHelper::saveXLSXtoCSV(&doc, path));
        // For each sheet the output holds its name (quoted when it holds ";"), an empty line, then
        // every row from 1 to the last used one. Each field is followed by ";", and each sheet
        // ends with two empty lines. In S1 the cells (2,2) and (3,1) give ";;", ";a;" and "1.5;;".
        QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF"
                                           "S1\r\n\r\n;;\r\n;a;\r\n1.5;;\r\n\r\n\r\n"
                                           "\"S;2\"\r\n\r\n\"q\"\"\";\r\n\r\n\r\n"));
        // Exporting walks the sheets by switching the current one, and the last sheet is left
        // current.
        QCOMPARE(doc.currentSheet()->sheetName(), QStringLiteral("S;2"));
    }

    void namedTablesWorkbook()
    {
        if (!krtest::havePython())
            QSKIP("python3 missing");
        const QString path = dir.filePath("named.xlsx");
        // Values keep their types in the workbook. The script reports each cell as row, column,
        // type and value, with "s", "n" and "b" for string, number and bool.
        XLSXHelper::NamedTables tables{{"First", {{"a", 1}, {2.5, true}}}, {"Second", {{"z"}}}};
        QVERIFY(XLSXHelper::dataToXLSX(tables, path));
        const QJsonObject book =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"xlsx", path})).object();
        QCOMPARE(book.value("sheets").toArray(), QJsonArray({"First", "Second"}));
        // The first named table becomes the active sheet.
        QCOMPARE(book.value("active").toString(), QStringLiteral("First"));
        QCOMPARE(book.value("cells").toObject().value("First").toArray(),
                 QJsonArray({QJsonArray{1, 1, "s", "a"}, QJsonArray{1, 2, "n", 1}, QJsonArray{2, 1, "n", 2.5},
                             QJsonArray{2, 2, "b", true}}));

        auto table = makeTable(true, true, {"x", "12,5", "text", QString()});
        const QString widgetPath = dir.filePath("widget.xlsx");
        QVERIFY(XLSXHelper::saveTableToXLSX(table.get(), widgetPath, "Overall", true));
        const QJsonObject widget =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"xlsx", widgetPath})).object();
        // With both headers, the widget's "12,5" lands at row 2, column 3 as the number 12.5.
        QVERIFY(widget.value("cells").toObject().value("Overall").toArray().contains(QJsonArray{2, 3, "n", 12.5}));
    }

    // A table exported over a file set up as users set it up, as a workbook
    // and as CSV text: the file reached holds the export (a whole workbook,
    // the CSV bytes) with its mode kept, the link stays a link, a read-only
    // file is left as it was, and nothing is left beside the file.
    void exportOverASetUpFile_data()
    {
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<int>("setup");
        // Each file setup yields two rows, one for the workbook and one for CSV.
        const auto setups = krtest::fileSetups();
        for (const auto &setup : setups) {
            QTest::addRow("workbook, %s", setup.first) << true << int(setup.second);
            QTest::addRow("CSV, %s", setup.first) << false << int(setup.second);
        }
    }
    void exportOverASetUpFile()
    {
        QFETCH(bool, workbook);
        QFETCH(int, setup);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("exports"));
        const QByteArray earlier = "an earlier export";
        const krtest::SetUpFile file(krtest::FileSetup(setup), folder,
                                     workbook ? QStringLiteral("table.xlsx") : QStringLiteral("table.csv"), earlier);
        KR_VERIFY_SETUP(file);
        const XLSXHelper::Table table{{QStringLiteral("Name"), QStringLiteral("HR")}, {QStringLiteral("rec"), 72}};
        const bool written = workbook ? XLSXHelper::dataToXLSX(table, file.path, QStringLiteral("Rates"))
                                      : XLSXHelper::dataToCSV(table, file.path, QStringLiteral("Rates"),
                                                              QStringLiteral(";"), QStringLiteral("\r\n"));
        // The write must succeed exactly when the setup's file is writable. An unwritable file
        // must still hold the earlier bytes.
        QCOMPARE(written, file.writable());
        if (!file.writable()) {
            file.verifyWritten(earlier);
        } else if (workbook) {
            QList<ZipArchive::Entry> entries;
            QString error;
            // A workbook counts as whole when its zip lists the first worksheet's entry.
            QVERIFY2(ZipArchive::entries(file.real(), &entries, &error), qPrintable(error));
            QStringList names;
            for (const ZipArchive::Entry &entry : std::as_const(entries))
                names << entry.name;
            QVERIFY2(names.contains(QStringLiteral("xl/worksheets/sheet1.xml")), qPrintable(names.join(' ')));
            file.verifyAccess();
        } else {
            // The expected CSV bytes come from the same export to a plain fresh file, so they can
            // be compared with what reached the set-up file.
            const QString fresh = dir.filePath(QStringLiteral("fresh.csv"));
            QVERIFY(XLSXHelper::dataToCSV(table, fresh, QStringLiteral("Rates"), QStringLiteral(";"),
                                          QStringLiteral("\r\n")));
            QVERIFY(readAll(fresh).startsWith("\xEF\xBB\xBF"));
            file.verifyWritten(readAll(fresh));
        }
        // Only the target's own name remains in the folder, and no hidden entry is left beside the
        // real file a link points to.
        QCOMPARE(krtest::allEntries(folder), QStringList{QFileInfo(file.path).fileName()});
        QCOMPARE(krtest::hiddenEntries(QFileInfo(file.real()).absolutePath()), QStringList());
    }
};

KR_TEST_MAIN(TestExport)
#include "tst_export.moc"
