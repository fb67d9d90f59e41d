/*
 * Exercises the spreadsheet Document: sheet naming and selection, cell bounds, column widths,
 * charts and saving. Each test builds a Document in memory and then either checks it directly or
 * saves it into the shared temporary folder and reads the file back. The read-back uses a helper
 * Python script or LibreOffice, and those checks are skipped when the tool is absent. The
 * disk-limit and permission tests check that a failed save leaves the earlier file unchanged.
 */
#include "KrTest.h"
#include "records/xlsx/XlsxDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

using namespace QXlsx;

namespace {
// Runs tools/ref_recx.py in xlsx mode and parses its output as one JSON object with the keys
// sheets, active, cells, chart_series and chart_refs. Output that does not parse yields an empty
// object.
QJsonObject openpyxlRead(const QString &path)
{
    return QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"xlsx", path})).object();
}
// Builds one cell as [row, column, type, value], the form QJsonArray::contains matches against the
// script's cell lists. The types used are "s" for text, "n" for a number and "b" for a boolean.
QJsonArray cell(int row, int column, const QString &type, const QJsonValue &value)
{
    return QJsonArray{row, column, type, value};
}
} // namespace

class TestXlsx : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void sheetRules()
    {
        Document doc;
        QVERIFY(doc.addSheet("Overall"));
        QVERIFY(doc.write(1, 1, 5));
        QVERIFY(doc.addSheet("Second"));
        // A name the workbook holds adds nothing; writes stay on the current sheet.
        QVERIFY(!doc.addSheet("Overall"));
        // Names compare without regard to case, so "OVERALL" clashes with "Overall". The refused
        // calls leave "Second" current.
        QVERIFY(!doc.addSheet("OVERALL"));
        QCOMPARE(doc.currentSheet()->sheetName(), QStringLiteral("Second"));
        // Selecting also ignores case, and the value 5 written before "Second" existed is still on
        // "Overall".
        QVERIFY(doc.selectSheet("overall"));
        QCOMPARE(doc.cellAt(1, 1)->value(), QVariant(5));
        QVERIFY(!doc.selectSheet("missing"));
        QCOMPARE(doc.sheetNames(), QStringList({"Overall", "Second"}));
    }

    void sheetNames_data()
    {
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("forbidden characters") << QStringList{"a[b]:c*d?e/f\\g"} << QStringList{"a_b__c_d_e_f_g"};
        QTest::newRow("too long") << QStringList{QString(40, 'x')} << QStringList{QString(31, 'x')};
        QTest::newRow("collide after cleaning")
            << QStringList{"a/b", "a:b", "A?B"} << QStringList{"a_b", "a_b (2)", "A_B (3)"};
        QTest::newRow("collide after cutting") << QStringList{QString(31, 'y') + "1", QString(31, 'y') + "2"}
                                               << QStringList{QString(31, 'y'), QString(27, 'y') + " (2)"};
        QTest::newRow("apostrophes and empty")
            << QStringList{"'quoted'", "", "   "} << QStringList{"_quoted_", "Sheet2", "Sheet"};
    }
    // Each non-empty requested name must still resolve to its cleaned sheet: adding it again is
    // refused, and selecting it finds the renamed sheet.
    void sheetNames()
    {
        QFETCH(QStringList, requested);
        QFETCH(QStringList, names);
        Document doc;
        for (const QString &name : requested)
            QVERIFY(doc.addSheet(name));
        QCOMPARE(doc.sheetNames(), names);
        // The requested name still selects its sheet, and is not added twice.
        for (int i = 0; i < requested.size(); ++i) {
            if (requested.at(i).isEmpty())
                continue;
            QVERIFY(!doc.addSheet(requested.at(i)));
            QVERIFY(doc.selectSheet(requested.at(i)));
            QCOMPARE(doc.currentSheet()->sheetName(), names.at(i));
        }
        QVERIFY(doc.saveAs(dir.filePath("names.xlsx")));
        if (krtest::havePython()) {
            const QJsonObject book = openpyxlRead(dir.filePath("names.xlsx"));
            // QVariant(names).toList() turns the string list into a QVariantList that can be
            // compared with the JSON array's variant list.
            QCOMPARE(book.value("sheets").toArray().toVariantList(), QVariant(names).toList());
        }
    }

    void dimensionAndCells()
    {
        Document doc;
        // A sheet with no cells reports lastRow -2.
        QCOMPARE(doc.dimension().lastRow(), -2);
        QVERIFY(doc.write(3, 2, "x"));
        QVERIFY(doc.write(5, 4, 1.5));
        // Rows and columns are 1-based. Row 0 and column 16385, one past the 16384 columns a sheet
        // holds, are refused and do not widen the dimension.
        QVERIFY(!doc.write(0, 1, 1));
        QVERIFY(!doc.write(1, 16385, 1));
        const CellRange r = doc.dimension();
        QCOMPARE(r.firstRow(), 3);
        QCOMPARE(r.firstColumn(), 2);
        QCOMPARE(r.lastRow(), 5);
        QCOMPARE(r.lastColumn(), 4);
        QVERIFY(doc.cellAt(3, 3) == nullptr);
        QCOMPARE(doc.cellAt(5, 4)->value(), QVariant(1.5));
        // Column 2, which holds "x", autosizes to at least 8.43. Column 1 holds nothing and keeps
        // -1.0, which the test reads as no width set.
        QVERIFY(doc.autosizeColumnWidth());
        QVERIFY(doc.currentWorksheet()->columnWidth(2) >= 8.43);
        QCOMPARE(doc.currentWorksheet()->columnWidth(1), -1.0);
    }

    void savedWorkbookReadsBack()
    {
        if (!krtest::havePython())
            QSKIP("python3 missing");
        Document doc;
        doc.addSheet("Data");
        doc.write(1, 1, "x");
        doc.write(1, 2, "y");
        for (int i = 0; i < 9; ++i) {
            doc.write(i + 2, 1, i);
            doc.write(i + 2, 2, i * 0.5);
        }
        doc.write(12, 1, true);
        // NaN is expected back as the text "nan", not as a number.
        doc.write(12, 2, std::numeric_limits<double>::quiet_NaN());
        doc.write(13, 1, "=1+1"); // text, never a formula
        doc.setColumnWidth(1, 20.0);
        Chart *chart = doc.insertChart(2, 4, QSize(480, 288));
        QVERIFY(chart);
        chart->setChartType(Chart::CT_LineChart);
        // With the title flag the first row holds titles and the first column holds x values. The
        // one series therefore reads A2:A10 against B2:B10, with its title in B1.
        chart->addSeries(CellRange(1, 1, 10, 2), nullptr, true);
        doc.addSheet("Summary");
        doc.write(1, 1, "done");
        Chart *bars = doc.insertChart(0, 0, QSize());
        bars->setChartType(Chart::CT_BarChart);
        bars->addSeries(CellRange(2, 2, 10, 2), doc.sheet("Data"));
        // A chart whose only range is its title row has no data and is left out.
        doc.insertChart(5, 5, QSize(100, 100))->addSeries(CellRange(1, 1, 1, 2), nullptr, true);
        doc.addSheet("Empty");
        // The sheet that is current at save time becomes the workbook's active sheet.
        QVERIFY(doc.selectSheet("Summary"));
        const QString path = dir.filePath("book.xlsx");
        QVERIFY(doc.saveAs(path));

        const QJsonObject book = openpyxlRead(path);
        QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Data", "Summary", "Empty"}));
        QCOMPARE(book.value("active").toString(), QStringLiteral("Summary"));
        const QJsonArray data = book.value("cells").toObject().value("Data").toArray();
        QVERIFY(data.contains(cell(1, 1, "s", "x")));
        QVERIFY(data.contains(cell(4, 1, "n", 2)));
        QVERIFY(data.contains(cell(4, 2, "n", 1.0)));
        QVERIFY(data.contains(cell(12, 1, "b", true)));
        QVERIFY(data.contains(cell(12, 2, "s", "nan")));
        QVERIFY(data.contains(cell(13, 1, "s", "=1+1")));
        // One cell, itself a list.
        const QJsonArray summary = book.value("cells").toObject().value("Summary").toArray();
        QCOMPARE(summary.size(), 1);
        QCOMPARE(summary.first().toArray(), cell(1, 1, "s", "done"));
        const QJsonObject series = book.value("chart_series").toObject();
        // Two charts with one series each remain. The third chart, whose range was only its title
        // row, is not saved.
        QCOMPARE(series.size(), 2);
        int total = 0;
        for (const QJsonValue &v : series)
            total += v.toInt();
        QCOMPARE(total, 2);
        QStringList refs;
        for (const QJsonValue &v : book.value("chart_refs").toObject())
            for (const QJsonValue &r : v.toArray())
                refs << r.toString();
        QVERIFY2(refs.contains("Data!$A$2:$A$10"), qPrintable(refs.join(' ')));
        QVERIFY(refs.contains("Data!$B$2:$B$10"));
        QVERIFY(refs.contains("Data!$B$1"));
    }

    void chartOnQuotedSheetName()
    {
        if (!krtest::havePython())
            QSKIP("python3 missing");
        Document doc;
        doc.addSheet("Rhythm's data 1");
        for (int i = 1; i <= 5; ++i)
            doc.write(i, 1, i * i);
        Chart *chart = doc.insertChart(0, 2, QSize(600, 300));
        chart->setChartType(Chart::CT_ScatterChart);
        chart->addSeries(CellRange(1, 1, 5, 1));
        const QString path = dir.filePath("quoted.xlsx");
        QVERIFY(doc.saveAs(path));
        const QJsonObject book = openpyxlRead(path);
        QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Rhythm's data 1"}));
        const QJsonArray refs = book.value("chart_refs").toObject().begin().value().toArray();
        // The apostrophe in the name is doubled, and the whole sheet name is wrapped in single
        // quotes.
        QCOMPARE(refs, QJsonArray({"'Rhythm''s data 1'!$A$1:$A$5"}));

        // A second series with x values in its first column is written beside the first.
        doc.write(1, 2, 1.5);
        chart->addSeries(CellRange(1, 1, 5, 2));
        QVERIFY(doc.saveAs(path));
        QCOMPARE(openpyxlRead(path).value("chart_series").toObject().begin().value().toInt(), 2);
    }

    // A second, independent spreadsheet program reads the workbook: LibreOffice
    // converts the active sheet to CSV, which must hold the values written.
    void libreOfficeReadsTheSameValues()
    {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        Document doc;
        doc.addSheet("Intervals");
        doc.write(1, 1, "RR, ms");
        doc.write(1, 2, "HR");
        // Heart rates are 60000 / RR, rounded: 812.5 gives 73.85, so 74; 790 gives 76; 1003.25
        // gives 59.81, so 60.
        const QList<double> rr{812.5, 790.0, 1003.25};
        for (int i = 0; i < rr.size(); ++i) {
            doc.write(i + 2, 1, rr[i]);
            doc.write(i + 2, 2, qRound(60000.0 / rr[i]));
        }
        doc.write(5, 1, "=SUM(A2:A4)"); // stays text
        doc.write(5, 2, true);
        doc.addSheet("Other");
        doc.write(1, 1, "not exported");
        // Only the active sheet is converted, so "Other" must not reach the CSV.
        QVERIFY(doc.selectSheet("Intervals"));
        const QString path = dir.filePath("lo.xlsx");
        QVERIFY(doc.saveAs(path));

        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A private profile inside the temporary folder keeps the run apart from any user's
        // LibreOffice settings.
        p.start(soffice, {"-env:UserInstallation=file://" + dir.filePath("lo-profile"), "--headless",
                          "--convert-to", "csv", "--outdir", dir.filePath("lo-out"), path});
        QVERIFY(p.waitForFinished(180000));
        QCOMPARE(p.exitCode(), 0);
        QFile csv(dir.filePath("lo-out/lo.csv"));
        QVERIFY2(csv.open(QIODevice::ReadOnly), p.readAll().constData());
        const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
        // The header that contains a comma is quoted, 790.0 prints as 790, the formula-like text
        // stays literal and the boolean reads TRUE.
        QCOMPARE(lines, QStringList({"\"RR, ms\",HR", "812.5,74", "790,76", "1003.25,60", "=SUM(A2:A4),TRUE"}));
    }

    // On a full disk (a file-size limit below the workbook's size) the save
    // fails with the system's reason, the earlier workbook keeps every byte,
    // nothing is left beside it, and a later save writes the whole workbook.
    // With the limit above the archive but below its largest part, the
    // library's temporary file of that part is cut short while the archive
    // itself fits: only reading the archive back finds it.
    void fullDiskKeepsTheEarlierWorkbook_data()
    {
        // Each row gives the limit as a multiple of the probe workbook's size: 2.0 is twice that
        // size, 0.5 is half of it.
        QTest::addColumn<double>("limitOfSize"); // the limit as a share of the workbook's size
        QTest::newRow("a part cut short, the archive fits") << 2.0;
        QTest::newRow("the archive cut short") << 0.5;
    }
    void fullDiskKeepsTheEarlierWorkbook()
    {
        QFETCH(double, limitOfSize);
        // Many rows of few digits: the sheet's part is far larger than the
        // packed archive.
        Document doc;
        doc.addSheet("Intervals");
        // Column 1 holds 0 to 6 and column 2 holds 800 to 804 across 20000 rows, which gives a
        // large sheet part that packs well.
        const int rows = 20000;
        for (int r = 1; r <= rows; ++r) {
            doc.write(r, 1, r % 7);
            doc.write(r, 2, 800 + r % 5);
        }
        Chart *chart = doc.insertChart(0, 3, QSize(700, 300));
        chart->setChartType(Chart::CT_BarChart);
        chart->addSeries(CellRange(1, 2, rows, 2));
        const QString folder = dir.filePath(QStringLiteral("full-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/rr.xlsx";
        // A probe save measures the workbook's size for the limit, and the probe file is then
        // removed.
        QVERIFY(doc.saveAs(folder + "/probe.xlsx"));
        const qint64 size = QFileInfo(folder + "/probe.xlsx").size();
        QVERIFY(QFile::remove(folder + "/probe.xlsx"));

        QByteArray earlier;
        {
            Document small;
            small.write(1, 1, "earlier");
            QVERIFY(small.saveAs(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            earlier = file.readAll();
        }
        QString error;
        bool saved = true;
        {
            // The limit is scoped, so it is lifted before the checks and before the later save.
            krtest::FileSizeLimit limit(qint64(size * limitOfSize));
            QVERIFY(limit.isActive());
            saved = doc.saveAs(path, &error);
        }
        QVERIFY(!saved);
        // The error must be the system's text for EFBIG, the code a write past the size limit
        // fails with.
        QVERIFY2(error == QString::fromLocal8Bit(std::strerror(EFBIG)), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        file.close();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"rr.xlsx"});

        // With no limit in place, the same document saves whole: 2 × 20000 = 40000 cells, a last
        // second-column value of 800 + 20000 % 5 = 800, and one chart series.
        QVERIFY2(doc.saveAs(path, &error), qPrintable(error));
        if (!krtest::havePython())
            return;
        const QJsonObject book = openpyxlRead(path);
        const QJsonArray cells = book.value("cells").toObject().value("Intervals").toArray();
        QCOMPARE(cells.size(), 2 * rows);
        QVERIFY(cells.contains(cell(rows, 2, "n", 800 + rows % 5)));
        QCOMPARE(book.value("chart_series").toObject().size(), 1);
    }

    void failedSaveLeavesNothing()
    {
        Document doc;
        doc.write(1, 1, 1);
        QVERIFY(!doc.saveAs(dir.filePath("no/such/folder/x.xlsx")));
        QVERIFY(!doc.saveAs(QString()));
        // An existing workbook survives a save that cannot happen.
        const QString path = dir.filePath("keep.xlsx");
        QVERIFY(doc.saveAs(path));
        const qint64 size = QFileInfo(path).size();
        // A folder that is readable and searchable but not writable takes no new file and no
        // rename, so the save must fail.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool saved = doc.saveAs(path);
        // Write permission is restored at once, so later tests and the folder's removal still
        // work.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (saved)
            QSKIP("running with rights that ignore folder permissions");
        QCOMPARE(QFileInfo(path).size(), size);
        // No file with "keep.xlsx." in its name is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter("keep.xlsx.").size(), 0);
    }
};

KR_TEST_MAIN(TestXlsx)
#include "tst_xlsx.moc"
