// The analysis exports: the workbook sheet of record 100 read back by
// openpyxl, its charts, sheet names, the CSV text against a golden file, the
// rendering rules of both, and a picture of the workbook as LibreOffice
// prints it.

#include "AnalysisTestUtil.h"
#include "HrvTestUtil.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "analysis/AnalysisSheet.h"
#include "analysis/Experiment.h"
#include "foundation/LanguageContext.h"
#include "records/xlsx/XlsxDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

using hrvtest::openWithPeaks;
using hrvtest::peaksOf;

namespace {

QJsonObject readWorkbook(const QString &path)
{
    return QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"xlsx", path})).object();
}

// Cells of a sheet as (row, column) -> value.
QMap<QPair<int, int>, QJsonValue> cellsOf(const QJsonObject &book, const QString &sheet)
{
    QMap<QPair<int, int>, QJsonValue> out;
    for (const QJsonValue &c : book["cells"].toObject()[sheet].toArray()) {
        const QJsonArray a = c.toArray();
        out.insert({a.at(0).toInt(), a.at(1).toInt()}, a.at(3));
    }
    return out;
}

// The chart parts' range formulas, in the order of the parts.
QStringList chartRefs(const QJsonObject &book)
{
    QStringList refs;
    const QJsonObject parts = book["chart_refs"].toObject();
    for (const QString &part : parts.keys()) {
        for (const QJsonValue &r : parts[part].toArray())
            refs << r.toString();
    }
    return refs;
}

bool validSheetName(const QString &name)
{
    return !name.isEmpty() && name.size() <= 31 && !name.contains(QRegularExpression(R"([\[\]:*?/\\])"));
}

QList<int> repeated(int value, int times)
{
    return QList<int>(times, value);
}

} // namespace

class TestExports : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString record; // ten minutes at 250 Hz, the host of the given series

    std::unique_ptr<Experiment> recordWith(const QString &path, const QList<int> &intervals)
    {
        if (!QFileInfo::exists(path) && !QFile::copy(record, path))
            return nullptr;
        return openWithPeaks(path, peaksOf(intervals), AmbrelCommon::Human, 0, AmbrelCommon::BPM);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(LanguageContext::setLanguage("en_US"), QStringLiteral("en_US"));
        AmbrelCommon::currentDimensionRR = AmbrelCommon::BPM; // the program's default unit
        record = dir.filePath("host.edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 600));
    }

    // Record 100 with its reference beats: the sheet as openpyxl reads it.
    void record100Workbook()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        const QString path = hrvtest::record100WithBeats(dir.path(), "100.edf");
        QVERIFY(!path.isEmpty());
        Experiment e(path);
        QVERIFY(e.reload());
        e.recalculate(AmbrelCommon::BPM);
        QCOMPARE(e.validRR().size(), 2270);
        QXlsx::Document doc;
        QVERIFY(e.exportToXlsx(&doc));
        const QString file = dir.filePath("100.xlsx");
        QVERIFY(doc.saveAs(file));
        QVERIFY(QFile::copy(file, dir.filePath("100-for-picture.xlsx")));

        const QJsonObject book = readWorkbook(file);
        QCOMPARE(book["sheets"].toArray(), QJsonArray{"100"});
        const auto cells = cellsOf(book, "100");

        // The RR columns: numpy's, from the millisecond series, whatever the unit.
        const QJsonObject columns =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_hrv.py", {"columns", hrvtest::beats100Csv()}))
                .object();
        const QJsonArray times = columns["times"].toArray();
        const QJsonArray intervals = columns["intervals"].toArray();
        QCOMPARE(intervals.size(), 2270);
        QCOMPARE(cells.value({1, 1}).toString(), QStringLiteral("T, ms"));
        QCOMPARE(cells.value({1, 2}).toString(), QStringLiteral("RR, ms"));
        for (int i = 0; i < intervals.size(); ++i) {
            QCOMPARE(cells.value({i + 2, 1}).toDouble(), times.at(i).toDouble());
            QCOMPARE(cells.value({i + 2, 2}).toDouble(), intervals.at(i).toDouble());
        }
        QVERIFY(!cells.contains({intervals.size() + 2, 2}));

        // Statistics in D-F: every row is finite here.
        QCOMPARE(cells.value({1, 4}).toString(), QStringLiteral("Param"));
        QCOMPARE(e.statValues().size(), 26);
        for (int i = 0; i < e.statValues().size(); ++i) {
            const StatValue &s = e.statValues().at(i);
            QVERIFY(std::isfinite(s.value));
            QCOMPARE(cells.value({i + 2, 4}).toString(), s.name);
            QCOMPARE(cells.value({i + 2, 5}).toDouble(), double(s.value));
            QCOMPARE(cells.value({i + 2, 6}).toString(), s.unit); // an empty unit: no cell, read as ""
        }
        // The histogram in H-I, in the unit of the series (BPM).
        QCOMPARE(cells.value({1, 8}).toString(), QStringLiteral("Deviation"));
        QCOMPARE(cells.value({2, 8}).toString(), QStringLiteral("BPM"));
        QCOMPARE(cells.value({2, 9}).toString(), QStringLiteral("Values"));
        int row = 3;
        for (auto it = e.histogram().cbegin(); it != e.histogram().cend(); ++it, ++row) {
            QCOMPARE(cells.value({row, 8}).toInt(), it.key());
            QCOMPARE(cells.value({row, 9}).toInt(), it.value());
        }
        const int lastHistogramRow = row - 1;
        QVERIFY(!cells.contains({row, 8}));
        // The spectrum in K-L.
        QCOMPARE(cells.value({1, 11}).toString(), QStringLiteral("Spectrum"));
        QCOMPARE(cells.value({2, 11}).toString(), QStringLiteral("Frequency"));
        QCOMPARE(cells.value({2, 12}).toString(), QStringLiteral("Values"));
        QCOMPARE(e.frequencies().size(), 257);
        for (int i = 0; i < e.frequencies().size(); ++i) {
            QCOMPARE(cells.value({i + 3, 11}).toDouble(), double(e.frequencies().at(i)));
            QCOMPARE(cells.value({i + 3, 12}).toDouble(), double(e.spectrum().at(i)));
        }

        // Three bar charts with columns, over ranges of this sheet.
        QStringList parts;
        for (const QJsonValue &p : book["parts"].toArray()) {
            if (p.toString().startsWith("xl/charts/chart"))
                parts << p.toString();
        }
        QCOMPARE(parts, (QStringList{"xl/charts/chart1.xml", "xl/charts/chart2.xml", "xl/charts/chart3.xml"}));
        for (const QString &part : parts)
            QCOMPARE(book["chart_bar_dir"].toObject()[part].toArray(), QJsonArray{"col"});
        QCOMPARE(chartRefs(book), (QStringList{"100!$B$2:$B$2271", "100!$H$3:$H$" + QString::number(lastHistogramRow),
                                               "100!$I$3:$I$" + QString::number(lastHistogramRow), "100!$K$3:$K$259",
                                               "100!$L$3:$L$259"}));
        const QJsonObject titles = book["chart_titles"].toObject();
        QCOMPARE(titles["xl/charts/chart1.xml"].toArray(), QJsonArray{"Intervallogramm, MS"});
        QCOMPARE(titles["xl/charts/chart2.xml"].toArray(), QJsonArray{"Deviation, BPM"});
        QCOMPARE(titles["xl/charts/chart3.xml"].toArray(), QJsonArray{"Spectrum"});
    }

    // The intervallogram needs more than 2 interval rows.
    void intervallogramChart_data()
    {
        QTest::addColumn<QList<int>>("intervals");
        QTest::addColumn<QStringList>("intervalRefs");
        QTest::newRow("2 intervals") << QList<int>{800, 810} << QStringList{};
        QTest::newRow("3 intervals") << QList<int>{800, 810, 790} << QStringList{"short!$B$2:$B$4"};
        // 4 intervals, 1 rejected: still 3 rows.
        QTest::newRow("3 accepted of 4") << QList<int>{800, 810, 1900, 790} << QStringList{"short!$B$2:$B$4"};
    }
    void intervallogramChart()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        QFETCH(QList<int>, intervals);
        QFETCH(QStringList, intervalRefs);
        QFile::remove(dir.filePath("short.edf"));
        auto e = recordWith(dir.filePath("short.edf"), intervals);
        QVERIFY(e);
        QXlsx::Document doc;
        QVERIFY(e->exportToXlsx(&doc));
        QVERIFY(doc.saveAs(dir.filePath("short.xlsx")));
        QStringList refs = chartRefs(readWorkbook(dir.filePath("short.xlsx")));
        refs = refs.filter("$B$");
        QCOMPARE(refs, intervalRefs);
    }

    // Sheet names from record names: valid, distinct, one sheet per export,
    // each holding its own record's data.
    void sheetNames()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        const QString longName = "A very long record name of a long session";
        const QStringList names{longName, "a[]:*?\\b", "Запись пациента", "rec", longName};
        QStringList folders;
        QXlsx::Document doc;
        QList<int> firsts;
        for (int i = 0; i < names.size() + 2; ++i) {
            // "rec" three times (from three folders), the long name twice.
            const QString name = i < names.size() ? names[i] : QString("rec");
            const QString folder = dir.filePath(QString("names%1").arg(i));
            QVERIFY(QDir().mkpath(folder));
            const int first = 700 + 10 * i;
            auto e = recordWith(folder + "/" + name + ".edf", {first, 800, 810, 790});
            QVERIFY(e);
            QCOMPARE(e->recordName(), name);
            QVERIFY(e->exportToXlsx(&doc));
            firsts << first;
            // The new sheet is the current one.
            QCOMPARE(doc.currentWorksheet()->cellAt(2, 2)->value().toInt(), first);
        }
        // No file name holds "/"; a sheet may still be asked for such a name, twice.
        for (int k = 0; k < 2; ++k) {
            AnalysisSheet named;
            named.name = "a/b[1]";
            named.intervals = {900.0 + k, 800, 810, 790};
            QVERIFY(named.writeTo(&doc));
            firsts << 900 + k;
        }
        const QStringList sheets = doc.sheetNames();
        QCOMPARE(sheets.size(), 9);
        QCOMPARE(sheets.at(2), QStringLiteral("Запись пациента"));
        QCOMPARE(sheets.at(3), QStringLiteral("rec"));
        QCOMPARE(sheets.at(5), QStringLiteral("rec (2)"));
        QCOMPARE(sheets.at(6), QStringLiteral("rec (3)"));
        QSet<QString> folded;
        for (const QString &s : sheets) {
            QVERIFY2(validSheetName(s), qPrintable(s));
            folded.insert(s.toCaseFolded());
        }
        QCOMPARE(folded.size(), sheets.size());

        const QString file = dir.filePath("names.xlsx");
        QVERIFY(doc.saveAs(file));
        const QJsonObject book = readWorkbook(file);
        QJsonArray expected;
        for (const QString &s : sheets)
            expected.append(s);
        QCOMPARE(book["sheets"].toArray(), expected);
        for (int i = 0; i < sheets.size(); ++i) {
            const auto cells = cellsOf(book, sheets[i]);
            QCOMPARE(cells.value({2, 2}).toInt(), firsts[i]);
        }
        // Every chart range names the sheet that holds it.
        for (const QString &ref : chartRefs(book)) {
            const QString sheet = ref.section('!', 0, 0).remove(QRegularExpression("^'|'$"));
            QVERIFY2(sheets.contains(sheet), qPrintable(ref));
        }
        QCOMPARE(chartRefs(book).filter("'rec (3)'!$B$2:$B$5").size(), 1);
    }

    void recordName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("segments");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("name");
        QTest::newRow("one segment") << "2024.05.06-10.11.12.345.edf"
                                     << "Segment 1:0\n"
                                     << 0 << "2024.05.06-10.11.12.345";
        QTest::newRow("second of two") << "2024.05.06-10.11.12.345.edf"
                                       << "A:0\nB:2\n"
                                       << 1 << "2024.05.06-10.11.12.345 S2";
        QTest::newRow("BDF: the sidecar's name") << "rec.bdf"
                                                 << "A:0\nB:2\n"
                                                 << 1 << "rec.bdf.settings";
    }
    void recordName()
    {
        QFETCH(QString, file);
        QFETCH(QString, segments);
        QFETCH(int, current);
        QFETCH(QString, name);
        const QString path = dir.filePath(file);
        QVERIFY(analysistest::writeSyntheticRecord(path, 250, 30));
        Experiment e(path);
        e.setSegmentsData(segments);
        QVERIFY(e.reload());
        e.setCurrentSegment(current);
        QCOMPARE(e.recordName(), name);
        QVERIFY(e.exportToCsv(";", "\r\n").startsWith(name + "\r\n"));
    }

    // The CSV text of a small record with a premature beat, under the unit
    // BPM, byte for byte.
    void csvGolden()
    {
        const QList<int> intervals{800, 810, 790, 805, 815, 795, 400, 1200, 800, 820, 780,
                                   800, 790, 810, 805, 795, 800, 830, 770,  800, 812, 788};
        QFile::remove(dir.filePath("2024.05.06-10.11.12.345.edf"));
        auto e = recordWith(dir.filePath("2024.05.06-10.11.12.345.edf"), intervals);
        QVERIFY(e);
        const QString csv = e->exportToCsv(";", "\r\n");
        const QStringList lines = csv.split("\r\n");
        QCOMPARE(lines.last(), QString());  // the text ends with a line end
        QCOMPARE(lines.size() - 2, 26 + 4); // the name, then max(22, 17, 26) + 4 lines
        for (int i = 1; i < lines.size() - 1; ++i) {
            QCOMPARE(lines[i].count(';'), 12);
            QVERIFY(!lines[i].contains('\n') && !lines[i].contains('\r'));
        }
        QCOMPARE(csv.toUtf8(), analysistest::readAll(krtest::dataPath("export-golden.csv")));
    }

    // The grid's two renderings: the workbook truncates an interval, the CSV
    // rounds it; rejected intervals leave no row but shift the later times;
    // values that are not finite are left out without a gap.
    void renderings()
    {
        AnalysisSheet sheet;
        sheet.name = "grid";
        sheet.intervals = {800.6, -400.0, 800.4, 1200.5};
        sheet.statistics = {StatValue("A", "", "u", false, 1.5f), StatValue("B", "", "", false, NAN),
                            StatValue("C", "", "%", true, 3.0f)};
        sheet.unitText = "MS";
        sheet.histogram = {{800, 2}, {801, 1}};
        sheet.frequencies = {0.0f, 0.5f, INFINITY, 1.5f};
        sheet.spectrum = {1.234f, NAN, 2.0f, 3.456f};

        const QStringList lines = sheet.toCsv(";", "\r\n").split("\r\n");
        QCOMPARE(lines.size(), 1 + 8 + 1); // the name, max(4, 4, 3) + 4 lines, the end
        QCOMPARE(lines[0], QStringLiteral("grid"));
        QCOMPARE(lines[1], QStringLiteral("T, ms;RR, ms;;Param;;;;Deviation;;;Spectrum;;"));
        QCOMPARE(lines[2], QStringLiteral("0;801;;A;1.50;u;;MS;Values;;Frequency;Values;"));
        QCOMPARE(lines[3], QStringLiteral("1200;800;;C;3.00;%;;800;2;;0.0000;1.23;"));
        QCOMPARE(lines[4], QStringLiteral("2000;1201;;;;;;801;1;;1.5000;3.46;"));
        for (int i = 5; i <= 8; ++i)
            QCOMPARE(lines[i], QStringLiteral(";;;;;;;;;;;;"));

        QXlsx::Document doc;
        QVERIFY(sheet.writeTo(&doc));
        QXlsx::Worksheet *ws = doc.currentWorksheet();
        QCOMPARE(ws->cellAt(2, 2)->value().toLongLong(), 800);
        QCOMPARE(ws->cellAt(3, 1)->value().toLongLong(), 1200);
        QCOMPARE(ws->cellAt(3, 2)->value().toLongLong(), 800);
        QCOMPARE(ws->cellAt(4, 2)->value().toLongLong(), 1200);
        QCOMPARE(ws->cellAt(3, 4)->value().toString(), QStringLiteral("C"));
        QVERIFY(!ws->cellAt(4, 4));
        QCOMPARE(ws->cellAt(4, 11)->value().toFloat(), 1.5f);
        QVERIFY(!ws->cellAt(5, 11));
        // Three interval rows and two spectrum rows: all three charts.
        QCOMPARE(int(ws->charts().size()), 3);
    }

    // The record-100 workbook as LibreOffice prints it: the grid and the
    // three bar charts.
    void workbookPicture()
    {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
        if (soffice.isEmpty() || pdftoppm.isEmpty())
            QSKIP("soffice or pdftoppm is missing");
        const QString workbook = dir.filePath("100-for-picture.xlsx");
        if (!QFileInfo::exists(workbook))
            QSKIP("record100Workbook did not run");
        const QString out = dir.filePath("pdf");
        QVERIFY(QDir().mkpath(out));
        QProcess office;
        office.start(soffice,
                     {"--headless", "--norestore",
                      "-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("office")).toString(), "--convert-to",
                      R"(pdf:calc_pdf_Export:{"SinglePageSheets":{"type":"boolean","value":"true"}})", "--outdir", out,
                      workbook});
        QVERIFY(office.waitForFinished(240000));
        QCOMPARE(office.exitCode(), 0);
        const QString pdf = out + "/100-for-picture.pdf";
        QVERIFY(QFileInfo::exists(pdf));
        QVERIFY(QDir().mkpath(krtest::screenshotDir()));
        const QString png = krtest::screenshotDir() + "/export-xlsx-100";
        QFile::remove(png + ".png");
        // The sheet is one page, scaled down to the largest page a PDF holds;
        // its top shows the grid's first rows and the charts beside them.
        QProcess render;
        render.start(pdftoppm, {"-png", "-r", "300", "-f", "1", "-l", "1", "-x", "0", "-y", "0", "-H", "1400",
                                "-singlefile", pdf, png});
        QVERIFY(render.waitForFinished(120000));
        QCOMPARE(render.exitCode(), 0);
        const QImage image(png + ".png");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 1500);
        QCOMPARE(image.height(), 1400);
    }
};

KR_TEST_MAIN(TestExports)
#include "tst_exports.moc"
