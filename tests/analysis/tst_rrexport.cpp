// The record page's RR-interval export over real records: copies of MIT-BIH
// record 100 in three folders of a records tree, checked as the page hands
// them over. The workbook is read back by openpyxl and by LibreOffice; the
// CSV text is compared with its parts; refused, failed and cancelled exports
// change and open nothing.
//
// Records (all with the reference beats as R peaks):
//   A/100.edf   human, segments "b-start" (offset 0) and "a-later" (offset 1000);
//               the tree lists "a-later" first. Open on the page.
//   B/100.edf   rodent, one segment.
//   B/<long name [night]>.edf   human, one segment.
//   C/100.edf   human, one segment.
//   D/Definitions.edf   human, one segment.

#include "AnalysisTestUtil.h"
#include "FakeBle.h"
#include "KrFolderSnapshot.h"
#include "KrTest.h"
#include "MitBihFixture.h"

#include "analysis/Experiment.h"
#include "analysis/RRIntervalExport.h"
#include "app/SidecarText.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Longer than the 31 characters a sheet name may hold and carrying square brackets, so the
// workbook has to shorten and clean it; severalRecordsToWorkbook checks that the leading timestamp
// part survives.
const QString kLongName = QStringLiteral("2024.05.06-10.11.12.345 [night] subject Ivanov");
// Order matters: checkBandRows gives band k the rows row+2k and row+2k+1, and expectedBands reads
// the settings property named by template prefix plus band name, such as "HumanVLF".
const QStringList kBandNames = {"VLF", "LF", "HF", "UHF", "TP"};

// A band range as the settings hold it (double precision, as entered).
struct BandRange
{
    QString name;
    // Compared with == against workbook cells in checkBandRows, so from and to must hold the
    // settings' doubles unchanged.
    double from;
    double to;
};

QJsonObject readWorkbook(const QString &path)
{
    // Runs the Python reader with "xlsx" and the path and parses its output; the keys used are
    // "sheets", "cells", "active" and "widths". Output that is not a JSON object gives an empty
    // object, so later lookups come back empty and the comparisons fail.
    return QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"xlsx", path})).object();
}

using Cells = QMap<QPair<int, int>, QJsonValue>;

// Keys each cell by {row, column} as the reader gives them, 1-based in every use here, and keeps
// element 3 as the value; element 2 is not read. An unknown sheet name yields an empty map.
Cells cellsOf(const QJsonObject &book, const QString &sheet)
{
    Cells out;
    for (const QJsonValue &c : book["cells"].toObject()[sheet].toArray()) {
        const QJsonArray a = c.toArray();
        out.insert({a.at(0).toInt(), a.at(1).toInt()}, a.at(3));
    }
    return out;
}

QString segmentSheet(const QString &base, int index)
{
    // Expected name of a segment's own sheet: base, a space, the translated letter and index + 1.
    // Under English, base "100" with index 1 gives "100 S2".
    return base + QLatin1Char(' ') + QCoreApplication::translate("Experiment", "О") + QString::number(index + 1);
}

// The CSV block and the heart rate of one segment as read from the record's sidecar.
struct Reference
{
    QString csv;
    double heartRate = 0.0;
};

// Reads the record independently of the export, read-only so its sidecar is untouched. The segment
// is chosen before reload and recalculate, in the same order openA uses.
Reference referenceOf(const QString &record, int segment, AmbrelCommon::DimensionRR unit)
{
    Experiment e(record, Experiment::Access::ReadOnly);
    e.setCurrentSegment(segment);
    e.reload();
    e.recalculate(unit);
    Reference r;
    // Semicolon and CRLF are the separators the exported CSV is compared with, so this block can
    // be searched for verbatim in the file.
    r.csv = e.exportToCsv(QStringLiteral(";"), QStringLiteral("\r\n"));
    // value(0) returns a default-constructed entry when there are no statistics.
    r.heartRate = e.statValues().value(0).value;
    return r;
}

// One line of a CSV file LibreOffice wrote: fields separated by commas,
// quoted when they hold one.
QStringList csvFields(const QString &line)
{
    // Splits a single line; the caller splits the text on '\n' first. Inside quotes a doubled
    // quote is one literal quote: a,"b,""c""" gives a and b,"c". An empty line gives one empty
    // field.
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == '"' && i + 1 < line.size() && line.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it, so it is pushed here; a trailing comma therefore
    // yields a final empty field.
    fields << field;
    return fields;
}

} // namespace

// One object serves every slot. initTestCase builds the records tree, model and table once, init
// writes the saved sidecars back and installs the hooks, and cleanup removes them.
// libreOfficeReadsEverySheet relies on slots running in declaration order.
class TestRRExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created before the model and reset after it in cleanupTestCase.
    std::unique_ptr<krtest::FakeBleScope> m_ble;
    std::unique_ptr<CorvaneModel> m_model;
    std::unique_ptr<RecordsTableWidget> m_table;
    // Collects the URLs the export asks to open instead of opening them; tests compare its opened
    // list.
    analysistest::RecordingLauncher m_launcher;
    // Texts of the message boxes the export raised, gathered by the dialog answerer set in init.
    QStringList m_messages;
    QString m_records;
    QMap<QString, QByteArray> m_sidecars; // path -> content at the start
    QString m_workbook;                   // written by severalRecordsToWorkbook

    // Paths of the five records made in initTestCase; recordB and recordLong share folder B.
    QString recordA() const { return m_records + "/A/100.edf"; }
    QString recordB() const { return m_records + "/B/100.edf"; }
    QString recordLong() const { return m_records + "/B/" + kLongName + ".edf"; }
    QString recordC() const { return m_records + "/C/100.edf"; }
    QString recordD() const { return m_records + "/D/Definitions.edf"; }
    CorvaneSettings *settings() const { return m_model->settings(); }
    // Read from the settings at each call, so references are computed in the unit the export uses.
    AmbrelCommon::DimensionRR unit() const { return settings()->getDimensionRR(); }

    // visualRow is the row in the tree, which for A is not the segment's list index. Returns null
    // when the record is not in the table or the child is not a BaseItem.
    BaseItem *segmentItem(const QString &record, int visualRow) const
    {
        BaseItem *file = m_table->findItem(record);
        return file ? dynamic_cast<BaseItem *>(file->child(visualRow)) : nullptr;
    }
    // The segment of A at list index 0 ("b-start") and 1 ("a-later").
    BaseItem *segmentOfA(int index) const { return segmentItem(recordA(), index == 1 ? 0 : 1); }

    // The record open on the page, on the given segment.
    std::unique_ptr<Experiment> openA(int segment = 0) const
    {
        // Opened without ReadOnly access, unlike referenceOf, so it behaves as a record open for
        // editing on the page.
        auto e = std::make_unique<Experiment>(recordA());
        e->setCurrentSegment(segment);
        e->reload();
        e->recalculate(unit());
        return e;
    }

    // The page's summary of several segments, shown so that its headers count.
    static std::unique_ptr<QTableWidget> summaryTable()
    {
        // Values are text with two decimals: the CSV export must keep "75.50" as shown, while the
        // workbook must hold the number 75.5.
        auto table = std::make_unique<QTableWidget>(2, 2);
        table->setHorizontalHeaderLabels({"HR", "SDNN"});
        table->setVerticalHeaderLabels({"100 : b-start", "100"});
        table->setItem(0, 0, new QTableWidgetItem("75.50"));
        table->setItem(0, 1, new QTableWidgetItem("40.25"));
        table->setItem(1, 0, new QTableWidgetItem("70.00"));
        table->setItem(1, 1, new QTableWidgetItem("38.10"));
        table->show();
        return table;
    }

    RRIntervalExport::Context context(Experiment *open, const QTableWidget *summary = nullptr) const
    {
        RRIntervalExport::Context c;
        c.model = m_model.get();
        // With no open record the path is empty; proposedName sets its own path afterwards.
        c.recordPath = open ? open->recordPath() : QString();
        c.openExperiment = open;
        c.summary = summary;
        return c;
    }

    static void answerSaveDialog(const QString &target, QString *proposed = nullptr, QString *preselected = nullptr)
    {
        // Every following save dialog returns target, and an empty target acts as a cancelled
        // dialog. The pointers are captured by value, so the strings they point to must live until
        // the hook is replaced, which cleanup does after every slot.
        UserDialogs::setSaveFileName([=](QWidget *, const QString &, const QString &dir, const QString &,
                                         QString *selectedFilter, QFileDialog::Options) {
            if (proposed)
                *proposed = dir;
            if (preselected)
                *preselected = selectedFilter ? *selectedFilter : QString();
            return target;
        });
    }

    QByteArray exportedCsv(const QString &path) const
    {
        QFile file(path);
        // Reads any file whole, sidecars and probes included; an empty array when the file cannot
        // be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void checkBandRows(const Cells &cells, int row, int column, const QList<BandRange> &bands, const char *where)
    {
        // Five bands from row 29 cover rows 29 to 38: VLF in 29 and 30, TP in 37 and 38. The name
        // sits in column, the value one column right, and the unit two columns right, checked on
        // the min row only.
        for (int k = 0; k < bands.size(); ++k) {
            const int r = row + 2 * k;
            const QString at = QStringLiteral("%1 row %2").arg(where).arg(r);
            QCOMPARE(cells.value({r, column}).toString(), "[" + bands[k].name + "min]");
            QCOMPARE(cells.value({r + 1, column}).toString(), "[" + bands[k].name + "max]");
            QVERIFY2(cells.value({r, column + 1}).toDouble() == bands[k].from, qPrintable(at));
            QVERIFY2(cells.value({r + 1, column + 1}).toDouble() == bands[k].to, qPrintable(at));
            QCOMPARE(cells.value({r, column + 2}).toString(), QCoreApplication::translate("Generic", "Hz"));
        }
    }

    // The band ranges of the settings.
    QList<BandRange> expectedBands(AmbrelCommon::ECGProcessingTemplate t) const
    {
        QList<BandRange> bands;
        const QString prefix = t == AmbrelCommon::Rodent ? "Rodent" : "Human";
        for (const QString &name : kBandNames) {
            // x is the lower bound and y the upper; for the rodent VLF this is the 0.12 and 0.33
            // set in initTestCase.
            const QPointF range = settings()->property(qPrintable(prefix + name)).toPointF();
            bands.append({name, range.x(), range.y()});
        }
        return bands;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString data = m_dir.filePath("Data/");
        QVERIFY(QDir().mkpath(data));
        // Set before any settings object exists, so every settings file lives inside the temporary
        // folder.
        BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
        {
            // Scoped so this object is gone before the model and its own settings object are
            // created.
            CorvaneSettings initial;
            initial.setStartDeviceSearchOnStartup(false);
        }
        m_ble = std::make_unique<krtest::FakeBleScope>();
        m_model = std::make_unique<CorvaneModel>(data);
        // A rodent range of the user's own, not the template's default.
        settings()->setRodentVLF(QPointF(0.12, 0.33));

        m_records = m_dir.filePath("Records");
        // Each record is generated in scratch, renamed into place together with its ".settings"
        // sidecar, then opened writable to set its template and segments and save them.
        const auto makeRecord = [&](const QString &folder, const QString &name, AmbrelCommon::ECGProcessingTemplate t,
                                    const QList<Segment> &segments) {
            // Made aside, then moved to its place under its name.
            const QString scratch = m_dir.filePath("scratch");
            QVERIFY(QDir().mkpath(scratch));
            // Returns the path of the generated record, or an empty string when generation fails.
            const QString made = analysistest::mitBih100Record(scratch);
            QVERIFY(!made.isEmpty());
            const QString dir = m_records + "/" + folder;
            QVERIFY(QDir().mkpath(dir));
            const QString path = dir + "/" + name + ".edf";
            QVERIFY(QFile::rename(made, path));
            QVERIFY(QFile::rename(made + ".settings", path + ".settings"));
            Experiment e(path);
            e.reload();
            e.setECGTemplate(t);
            e.segments() = segments;
            e.saveRRDataAndSegments();
        };
        // Names sort opposite to the offsets, so the tree's row order differs from the segments'
        // list order, which segmentOfA depends on.
        makeRecord("A", "100", AmbrelCommon::Human, {{"b-start", 0}, {"a-later", 1000}});
        makeRecord("B", "100", AmbrelCommon::Rodent, {{"Отрезок 1", 0}});
        makeRecord("B", kLongName, AmbrelCommon::Human, {{"Отрезок 1", 0}});
        makeRecord("C", "100", AmbrelCommon::Human, {{"Отрезок 1", 0}});
        makeRecord("D", "Definitions", AmbrelCommon::Human, {{"Отрезок 1", 0}});
        // Keeps each sidecar's starting content so init can undo slot changes such as the emptied
        // RRData of cancelledExportWritesNothing.
        for (const QString &record : {recordA(), recordB(), recordLong(), recordC(), recordD()})
            m_sidecars.insert(record + ".settings", exportedCsv(record + ".settings"));

        m_table = std::make_unique<RecordsTableWidget>(m_model.get());
        // The table reads each record read-only through this reader.
        m_table->setRecordReader([](const QString &path) {
            Experiment e(path, Experiment::Access::ReadOnly);
            e.reload();
            return RecordSummary{e.getPatientName(), e.getPatientComment(), e.segments()};
        });
        m_table->setRootFolder(m_records + "/");
        // The tree lists A's segments by name: the second of the list first.
        auto *first = dynamic_cast<SegmentItem *>(segmentItem(recordA(), 0));
        QVERIFY(first);
        QCOMPARE(first->text(0), QStringLiteral("a-later"));
        QCOMPARE(first->segmentIndex(), 1);
        QVERIFY(segmentItem(recordLong(), 0));
    }

    void cleanupTestCase()
    {
        // Torn down in reverse order of creation.
        m_table.reset();
        m_model.reset();
        m_ble.reset();
    }

    void init()
    {
        // Rewrites every sidecar from its saved bytes, truncating first, so each slot starts from
        // the files of initTestCase.
        for (auto it = m_sidecars.cbegin(); it != m_sidecars.cend(); ++it) {
            QFile file(it.key());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(it.value());
        }
        // oneSegmentToCsv leaves the remembered format at CSV; every slot starts from XLSX.
        settings()->setExportRRFormat("XLSX");
        m_messages.clear();
        m_launcher.opened.clear();
        Platform::setLauncher(&m_launcher);
        // Records each message box text instead of showing it, so a slot never blocks on a dialog.
        AppHelper::setDialogAnswerer([this](QMessageBox *box) { m_messages << box->text(); });
    }

    void cleanup()
    {
        // Clearing the hooks drops the captured pointers of answerSaveDialog before the slot's
        // locals go out of scope.
        UserDialogs::setSaveFileName({});
        AppHelper::setDialogAnswerer({});
        Platform::setLauncher(nullptr);
    }

    void proposedName_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("edf") << "/data/rec.edf"
                             << "/data/rec-RR.xlsx";
        QTest::newRow("upper-case EDF") << "/data/rec.EDF"
                                        << "/data/rec-RR.xlsx";
        QTest::newRow("bdf") << "/data/rec.bdf"
                             << "/data/rec-RR.xlsx";
        QTest::newRow("dotted base name") << "/data/2024.05.06-10.11.12.345.edf"
                                          << "/data/2024.05.06-10.11.12.345-RR.xlsx";
    }

    // Never the record itself; the spreadsheet filter is preselected under
    // the default format. Cancelling does nothing.
    void proposedName()
    {
        QFETCH(QString, record);
        QFETCH(QString, proposal);
        QString proposed, preselected;
        // An empty answer is a cancelled dialog, so the only outputs are the proposal and the
        // filter handed to it.
        answerSaveDialog(QString(), &proposed, &preselected);
        RRIntervalExport::Context c = context(nullptr);
        c.recordPath = record;
        // The record path need not exist; the item only has to be valid, since nothing is read
        // after the cancel.
        RRIntervalExport::exportRRIntervals(c, {segmentOfA(0)});
        QCOMPARE(proposed, proposal);
        QCOMPARE(preselected, QStringLiteral("Spreadsheet (*.xlsx)"));
        QVERIFY(m_messages.isEmpty());
        QVERIFY(m_launcher.opened.isEmpty());
        QCOMPARE(settings()->getExportRRFormat(), QStringLiteral("XLSX"));
    }

    // Segments of four records, handed over in no order: the summary with its
    // bands, one sheet per segment in path order with the bands of its own
    // record's template, and the definitions.
    void severalRecordsToWorkbook()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        // A record is open on the page, so the workbook gets a Definitions sheet.
        auto open = openA();
        auto summary = summaryTable();
        m_workbook = m_dir.filePath("out/all.xlsx");
        QVERIFY(QDir().mkpath(QFileInfo(m_workbook).path()));
        answerSaveDialog(m_workbook);
        // Handed over as C, long, A "a-later", B, A "b-start". Sheets follow path order: A's two
        // segments, then B/100 as "100", then the long name, which sorts after "100" in B, then C,
        // whose repeated base name becomes "100 (2)".
        RRIntervalExport::exportRRIntervals(context(open.get(), summary.get()),
                                            {segmentItem(recordC(), 0), segmentItem(recordLong(), 0), segmentOfA(1),
                                             segmentItem(recordB(), 0), segmentOfA(0)});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(m_workbook)}));
        QCOMPARE(settings()->getExportRRFormat(), QStringLiteral("XLSX"));

        const QJsonObject book = readWorkbook(m_workbook);
        QStringList sheets;
        for (const QJsonValue &s : book["sheets"].toArray())
            sheets << s.toString();
        // Overall, two sheets for A, B, the long name, C and Definitions.
        QCOMPARE(sheets.size(), 7);
        // Only its length and prefix are fixed, so the long sheet's exact name is taken from
        // position 4.
        const QString longSheet = sheets.value(4);
        QCOMPARE(sheets, QStringList({"Overall", segmentSheet("100", 0), segmentSheet("100", 1), "100", longSheet,
                                      "100 (2)", "Definitions"}));
        // 31 characters is the spreadsheet limit for sheet names, and the characters in the loop
        // below may not appear in one.
        QVERIFY2(longSheet.size() <= 31 && longSheet.startsWith("2024.05.06-10.11.12.345 "), qPrintable(longSheet));
        for (const QChar c : QStringLiteral("[]:*?/\\"))
            QVERIFY2(!longSheet.contains(c), qPrintable(longSheet));
        QCOMPARE(book["active"].toString(), QStringLiteral("Overall"));

        // The summary as numbers, and two rows under its last row the bands
        // of the first exported record (A, human).
        const Cells overall = cellsOf(book, "Overall");
        // The header sits in row 1 and the data in rows 2 and 3, so row 4 must stay empty and the
        // bands begin in row 5.
        QCOMPARE(overall.value({1, 2}).toString(), QStringLiteral("HR"));
        QCOMPARE(overall.value({2, 1}).toString(), QStringLiteral("100 : b-start"));
        QCOMPARE(overall.value({2, 2}).toDouble(), 75.5);
        QCOMPARE(overall.value({3, 3}).toDouble(), 38.1);
        QVERIFY(!overall.contains({4, 1}));
        // First means first in path order, not in the order handed over: here that is A, human.
        checkBandRows(overall, 5, 1, expectedBands(AmbrelCommon::Human), "Overall");

        // Every record sheet: the band rows from row 29 in D to F.
        const QList<QPair<QString, AmbrelCommon::ECGProcessingTemplate>> recordSheets = {
            {sheets[1], AmbrelCommon::Human},
            {sheets[2], AmbrelCommon::Human},
            {"100", AmbrelCommon::Rodent},
            {longSheet, AmbrelCommon::Human},
            {"100 (2)", AmbrelCommon::Human}};
        // Each record sheet has "params" in D1, a positive number in B2 and the band rows in D29
        // to F38, with the bands of that record's own template.
        for (const auto &s : recordSheets) {
            const Cells cells = cellsOf(book, s.first);
            QCOMPARE(cells.value({1, 4}).toString(), QCoreApplication::translate("Experiment", "params"));
            QVERIFY2(cells.value({2, 2}).toDouble() > 0.0, qPrintable(s.first));
            checkBandRows(cells, 29, 4, expectedBands(s.second), qPrintable(s.first));
        }
        // The rodent record shows the user's rodent range, not the human one.
        QCOMPARE(cellsOf(book, "100").value({29, 5}).toDouble(), 0.12);

        // Each segment of A is analysed from its own offset, by its list index.
        const Reference first = referenceOf(recordA(), 0, unit());
        const Reference second = referenceOf(recordA(), 1, unit());
        QVERIFY(std::fabs(first.heartRate - second.heartRate) > 0.01);
        // The cell equals the reference rounded to single precision, so the workbook stores these
        // values as floats; A's first sheet holds list index 0.
        QCOMPARE(cellsOf(book, sheets[1]).value({2, 5}).toDouble(), double(float(first.heartRate)));
        QCOMPARE(cellsOf(book, sheets[2]).value({2, 5}).toDouble(), double(float(second.heartRate)));

        // The definitions: the open record's statistics, then the bands.
        const Cells definitions = cellsOf(book, "Definitions");
        const QList<StatValue> stats = open->statValues();
        QVERIFY(!stats.isEmpty());
        // One row per statistic from row 1, name in column A and description in column B, in the
        // open record's order.
        for (int i = 0; i < stats.size(); ++i) {
            QCOMPARE(definitions.value({i + 1, 1}).toString(), stats[i].name);
            QCOMPARE(definitions.value({i + 1, 2}).toString(), stats[i].description);
        }
        // With n statistics, VLF is row n+1 and TP row n+5, and nothing follows.
        const int bandRow = int(stats.size()) + 1;
        QCOMPARE(definitions.value({bandRow, 1}).toString(), QStringLiteral("[VLFmin], [VLFmax]"));
        QCOMPARE(definitions.value({bandRow, 2}).toString(),
                 QCoreApplication::translate("Generic", "HumanVLFDescription"));
        QCOMPARE(definitions.value({bandRow + 4, 1}).toString(), QStringLiteral("[TPmin], [TPmax]"));
        QVERIFY(!definitions.contains({bandRow + 5, 1}));
        const double width = book["widths"].toObject()["Definitions"].toObject()["A"].toDouble();
        // Column A of Definitions must be set to a width from 22 up to 23.
        QVERIFY2(width >= 22.0 && width < 23.0, qPrintable(QString::number(width)));
    }

    // A second spreadsheet program reads every sheet of that workbook to the
    // same values.
    void libreOfficeReadsEverySheet()
    {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        // Reads the workbook written by the earlier slot; skipped when that slot did not run or
        // was skipped.
        if (m_workbook.isEmpty() || !QFileInfo::exists(m_workbook))
            QSKIP("severalRecordsToWorkbook did not run");
        const QString out = m_dir.filePath("lo-out");
        QProcess office;
        office.setProcessChannelMode(QProcess::MergedChannels);
        // Token 12 (-1): every sheet into a file of its own, "<name>-<sheet>.csv".
        office.start(soffice,
                     {"--headless", "--norestore",
                      "-env:UserInstallation=" + QUrl::fromLocalFile(m_dir.filePath("office")).toString(),
                      "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                      "--outdir", out, m_workbook});
        // Four minutes for start-up and conversion of every sheet.
        QVERIFY(office.waitForFinished(240000));
        QCOMPARE(office.exitCode(), 0);

        const QJsonObject book = readWorkbook(m_workbook);
        const QJsonArray sheets = book["sheets"].toArray();
        // One CSV per sheet and nothing more.
        QCOMPARE(QDir(out).entryList({"*.csv"}, QDir::Files).size(), sheets.size());
        for (const QJsonValue &sheet : sheets) {
            const QString name = sheet.toString();
            QFile file(out + "/all-" + name + ".csv");
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName() + "\n" + office.readAll()));
            QList<QStringList> rows;
            for (const QString &line : QString::fromUtf8(file.readAll()).split('\n'))
                rows << csvFields(QString(line).remove('\r'));
            int compared = 0;
            const Cells cells = cellsOf(book, name);
            for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
                // Cells are 1-based; a missing row or column yields an empty field, which fails
                // the comparison below.
                const QString field = rows.value(it.key().first - 1).value(it.key().second - 1);
                const QString at =
                    QStringLiteral("%1 R%2C%3: %4").arg(name).arg(it.key().first).arg(it.key().second).arg(field);
                if (it.value().isDouble()) {
                    bool ok = false;
                    const double v = field.toDouble(&ok);
                    QVERIFY2(ok, qPrintable(at));
                    // Relative tolerance of 1e-9, absolute below magnitude 1: for 75.5 the
                    // difference may be up to 7.55e-8.
                    QVERIFY2(std::fabs(v - it.value().toDouble()) <= 1e-9 * std::max(1.0, std::fabs(v)),
                             qPrintable(at));
                } else {
                    QVERIFY2(field == it.value().toString(), qPrintable(at));
                }
                ++compared;
            }
            // More than ten cells per sheet, so a nearly empty sheet cannot pass.
            QVERIFY2(compared > 10, qPrintable(name));
        }
    }

    // The summary and the definitions take the bands of the first exported
    // record's template as its sidecar sets it; each record sheet its own.
    void summaryBandsFollowTheFirstRecord()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        auto summary = summaryTable();
        const QString target = m_dir.filePath("out/rodent-first.xlsx");
        answerSaveDialog(target);
        // No record open: summary and records only. B sorts before C by path, so B is the first
        // record and gives its rodent bands to Overall.
        RRIntervalExport::exportRRIntervals(context(nullptr, summary.get()),
                                            {segmentItem(recordC(), 0), segmentItem(recordB(), 0)});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        const QJsonObject book = readWorkbook(target);
        // No record open on the page: no definitions.
        QCOMPARE(book["sheets"].toArray(), QJsonArray({"Overall", "100", "100 (2)"}));
        // Overall takes the rodent bands from B; the two record sheets keep their own.
        checkBandRows(cellsOf(book, "Overall"), 5, 1, expectedBands(AmbrelCommon::Rodent), "Overall");
        checkBandRows(cellsOf(book, "100"), 29, 4, expectedBands(AmbrelCommon::Rodent), "B");
        checkBandRows(cellsOf(book, "100 (2)"), 29, 4, expectedBands(AmbrelCommon::Human), "C");
    }

    // A record of several segments gets a sheet per segment, named with the
    // record's name and the segment's number in the interface language.
    void segmentSheetsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("sheets");
        QTest::newRow("English") << "en_US" << QStringList({"Overall", "100 S1", "100 S2"});
        QTest::newRow("Russian") << "ru_RU" << QStringList({"Overall", QStringLiteral("100 \u041E1"),
                                                             QStringLiteral("100 \u041E2")});
    }
    void segmentSheetsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, sheets);
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        const QString before = LanguageContext::currentLanguage();
        // Language is switched only for the export and restored before any check, so a failing
        // check cannot leave it changed for later slots.
        LanguageContext::setLanguage(language);
        auto summary = summaryTable();
        const QString target = m_dir.filePath("out/segments-" + language + ".xlsx");
        QVERIFY(QDir().mkpath(m_dir.filePath("out")));
        answerSaveDialog(target);
        // Handed over in reverse; sheets still come out in list order, S1 then S2.
        RRIntervalExport::exportRRIntervals(context(nullptr, summary.get()), {segmentOfA(1), segmentOfA(0)});
        LanguageContext::setLanguage(before);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QStringList written;
        for (const QJsonValue &sheet : readWorkbook(target)["sheets"].toArray())
            written << sheet.toString();
        QCOMPARE(written, sheets);
    }

    // A record named like the definitions sheet keeps its sheet; the
    // definitions get one of their own.
    void definitionsBesideARecordOfThatName()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        auto open = openA();
        const QString target = m_dir.filePath("out/definitions.xlsx");
        answerSaveDialog(target);
        // D's sheet takes its base name "Definitions", so the definitions sheet falls back to the
        // " (2)" suffix.
        RRIntervalExport::exportRRIntervals(context(open.get()), {segmentItem(recordD(), 0)});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        const QJsonObject book = readWorkbook(target);
        QCOMPARE(book["sheets"].toArray(), QJsonArray({"Definitions", "Definitions (2)"}));
        const Cells record = cellsOf(book, "Definitions");
        // The record sheet starts with the RR header, which shows it is D's data and not the
        // definitions.
        QCOMPARE(record.value({1, 1}).toString(), QCoreApplication::translate("Experiment", "RR_TS"));
        QVERIFY(record.value({2, 2}).toDouble() > 0.0);
        checkBandRows(record, 29, 4, expectedBands(AmbrelCommon::Human), "record");
        const Cells definitions = cellsOf(book, "Definitions (2)");
        QCOMPARE(definitions.value({1, 1}).toString(), open->statValues().value(0).name);
        const double width = book["widths"].toObject()["Definitions (2)"].toObject()["A"].toDouble();
        QVERIFY2(width >= 22.0 && width < 23.0, qPrintable(QString::number(width)));
    }

    // One segment in CSV: its block, a line end, the band lines and the
    // definitions. An upper-case ".CSV" writes CSV and is remembered: the
    // next export preselects the CSV filter.
    void oneSegmentToCsv()
    {
        auto open = openA();
        // A new name beside the open record, not one of its files, so it is not refused; the
        // upper-case suffix still selects CSV.
        const QString target = QFileInfo(recordA()).path() + "/100-RR.CSV";
        QString proposed, preselected;
        answerSaveDialog(target, &proposed, &preselected);
        RRIntervalExport::exportRRIntervals(context(open.get()), {segmentOfA(1)});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // Proposal and filter come from the remembered XLSX format; only after the export is CSV
        // remembered.
        QCOMPARE(proposed, QFileInfo(recordA()).path() + "/100-RR.xlsx");
        QCOMPARE(preselected, QStringLiteral("Spreadsheet (*.xlsx)"));
        QCOMPARE(settings()->getExportRRFormat(), QStringLiteral("CSV"));
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));

        const QString hz = QCoreApplication::translate("Generic", "Hz");
        // Segment block, then an empty line and one more line end before the bands.
        QString expected = referenceOf(recordA(), 1, unit()).csv + "\r\n\r\n";
        // The CSV block is titled like the segment's sheet, such as "100 S2" under English.
        QVERIFY(expected.startsWith(segmentSheet("100", 1) + "\r\n"));
        const QList<QPair<QString, QString>> ranges = {
            {"0.003", "0.04"}, {"0.04", "0.15"}, {"0.15", "0.4"}, {"0.4", "10"}, {"0.003", "0.4"}};
        for (int k = 0; k < kBandNames.size(); ++k) {
            const QString n = kBandNames[k];
            // First line: "[VLFmin];0.003;Hz;[VLFmax];0.04;Hz;" followed by the translated VLF
            // description, with the unit translated.
            expected += "[" + n + "min];" + ranges[k].first + ";" + hz + ";[" + n + "max];" + ranges[k].second + ";" +
                        hz + ";" + QCoreApplication::translate("Generic", qPrintable("Human" + n + "Description")) +
                        "\r\n";
        }
        expected += "\r\n\r\n";
        for (const StatValue &s : open->statValues())
            expected += s.name + ";" + s.description + "\r\n";
        expected += "\r\n";
        const QByteArray bytes = exportedCsv(target);
        // The file starts with the UTF-8 byte order mark, which the comparison below skips.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes.mid(3)), expected);

        // A cancelled second export only reads the filter now preselected.
        answerSaveDialog(QString(), nullptr, &preselected);
        RRIntervalExport::exportRRIntervals(context(open.get()), {segmentOfA(1)});
        QCOMPARE(preselected, QStringLiteral("CSV (*.csv)"));
    }

    // Several segments in CSV: the summary as shown (numbers as text) with
    // the band lines and definitions once, then every record's block.
    void severalSegmentsToCsv()
    {
        auto open = openA();
        auto summary = summaryTable();
        const QString target = m_dir.filePath("out/several.csv");
        answerSaveDialog(target);
        RRIntervalExport::exportRRIntervals(context(open.get(), summary.get()),
                                            {segmentItem(recordC(), 0), segmentOfA(0)});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        const QByteArray bytes = exportedCsv(target);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(bytes.mid(3));
        // Title line, a header row whose first cell is empty, the rows as shown, two empty lines,
        // then the bands.
        QVERIFY2(text.startsWith("Overall\r\n;HR;SDNN\r\n100 : b-start;75.50;40.25\r\n100;70.00;38.10\r\n\r\n\r\n"
                                 "[VLFmin];0.003;"),
                 qPrintable(text.left(200)));
        // The bands appear once for the whole file, not once per record.
        QCOMPARE(text.count("[VLFmin]"), 1);
        const QString blockA = referenceOf(recordA(), 0, unit()).csv + "\r\n";
        const QString blockC = referenceOf(recordC(), 0, unit()).csv + "\r\n";
        // Blocks in path order, A then C, each followed by one line end, at the end of the file.
        QVERIFY(text.endsWith(blockA + blockC));
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));
    }

    // Records whose peaks are not stored are analysed one after another
    // under one dialog with Cancel; a cancelled export stops after the
    // current record and writes and opens nothing; the record not reached
    // is not analysed.
    void cancelledExportWritesNothing_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("workbook") << "xlsx";
        QTest::newRow("CSV") << "csv";
    }
    void cancelledExportWritesNothing()
    {
        QFETCH(QString, suffix);
        // Emptying RRData in C and D makes the export analyse both records instead of reading
        // stored peaks.
        for (const QString &record : {recordC(), recordD()}) {
            QFile sidecar(record + ".settings");
            QVERIFY(sidecar.open(QIODevice::ReadWrite));
            QString text = QString::fromUtf8(sidecar.readAll());
            // Replaces only the element's text, leaving the rest of the sidecar as it was.
            text.replace(QRegularExpression("<RRData>[^<]*</RRData>"), "<RRData></RRData>");
            QVERIFY(sidecar.resize(0));
            sidecar.write(text.toUtf8());
        }
        QCOMPARE(analysistest::sidecarValue(recordC(), "RRData"), QString());
        const QString target = m_dir.filePath("out/cancelled." + suffix);
        // A file left from an earlier run would make the existence check below meaningless.
        QFile::remove(target);
        answerSaveDialog(target);
        auto summary = summaryTable();
        QStringList labels;
        QTimer watch;
        // Fires only while the export runs the event loop; it clicks Cancel on any visible
        // progress dialog whose button is enabled and keeps its label.
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(w);
                auto *cancel = dialog ? dialog->findChild<QPushButton *>() : nullptr;
                if (dialog && dialog->isVisible() && cancel && cancel->isEnabled()) {
                    labels << dialog->labelText();
                    cancel->click();
                }
            }
        });
        watch.start(50);
        RRIntervalExport::exportRRIntervals(context(nullptr, summary.get()),
                                            {segmentItem(recordC(), 0), segmentItem(recordD(), 0)});
        watch.stop();
        // One click: the export stops at the first record, C by path order, and never shows D.
        QCOMPARE(labels.size(), 1);
        QVERIFY2(labels.first().contains("100.edf"), qPrintable(labels.first()));
        QVERIFY(!QFileInfo::exists(target));
        // No temporary copy of the output may be left in the folder.
        QVERIFY(analysistest::temporaryCopies(m_dir.filePath("out")).isEmpty());
        QVERIFY(m_launcher.opened.isEmpty());
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // C, analysed before the cancel took effect, keeps its new peaks; D keeps its empty
        // RRData.
        QVERIFY(analysistest::sidecarValue(recordC(), "RRData").size() > 1000);
        QCOMPARE(analysistest::sidecarValue(recordD(), "RRData"), QString());
    }

    // The page's new offset of its open record reaches the export: the
    // sidecar is saved before the records are read.
    void openRecordIsSavedFirst()
    {
        auto open = openA(0);
        // Changes only the open object; the sidecar on disk still has the old offset, as the next
        // comparison shows.
        open->setSpectrumOffset(500);
        const QString fromPage = open->exportToCsv(";", "\r\n");
        QVERIFY(referenceOf(recordA(), 0, unit()).csv != fromPage);
        const QString target = m_dir.filePath("out/offset.csv");
        answerSaveDialog(target);
        RRIntervalExport::exportRRIntervals(context(open.get()), {segmentOfA(0)});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // The export must show the page's values, so it saved the open record before reading it; a
        // single segment has no summary, so the bands follow directly.
        QVERIFY(QString::fromUtf8(exportedCsv(target).mid(3)).startsWith(fromPage + "\r\n\r\n[VLFmin]"));
    }

    void refusesRecordFiles_data()
    {
        QTest::addColumn<QString>("name");
        // Apart from the raw file written below, these targets need not exist, so they are refused
        // by name alone.
        QTest::newRow("the open record") << "A/100.edf";
        QTest::newRow("the open record's sidecar") << "A/100.edf.settings";
        QTest::newRow("an exported record") << "C/100.edf";
        QTest::newRow("an exported record's log, other case") << "C/100.LOG";
        QTest::newRow("an exported record's raw data") << "B/100.raw.bdf";
        QTest::newRow("an exported record's text data") << "B/100.tdf";
    }

    // A target that is a file of an exported record's recording is refused:
    // one message, no file changed, nothing opened, the format kept.
    void refusesRecordFiles()
    {
        QFETCH(QString, name);
        // Gives one refused target existing content, so the folder snapshot would show an
        // overwrite.
        const QString raw = m_records + "/B/100.raw.bdf";
        {
            QFile file(raw);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("recorded data");
        }
        auto open = openA();
        const QString target = m_records + "/" + name;
        // Taken after the raw file is written and compared after the refused export, so any
        // created or changed file fails the check.
        const auto before = krtest::folderSnapshot(m_records);
        answerSaveDialog(target);
        RRIntervalExport::exportRRIntervals(context(open.get()),
                                            {segmentOfA(0), segmentItem(recordB(), 0), segmentItem(recordC(), 0)});
        QCOMPARE(m_messages.size(), 1);
        // The message names the target in native separators.
        QVERIFY2(m_messages.first().contains(QDir::toNativeSeparators(target)), qPrintable(m_messages.first()));
        QVERIFY(m_launcher.opened.isEmpty());
        QCOMPARE(krtest::folderSnapshot(m_records), before);
        QCOMPARE(settings()->getExportRRFormat(), QStringLiteral("XLSX"));
        // Removed at the end, so later slots see folder B as initTestCase left it.
        QVERIFY(QFile::remove(raw));
    }

    void unwritableTarget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folderInTheWay");
        QTest::newRow("csv, no such folder") << "nowhere/x.csv" << false;
        QTest::newRow("csv, a folder in the way") << "taken.csv" << true;
        QTest::newRow("xlsx, no such folder") << "nowhere/x.xlsx" << false;
        QTest::newRow("xlsx, a folder in the way") << "taken.xlsx" << true;
    }

    // A file that cannot be written is reported and nothing is opened.
    void unwritableTarget()
    {
        QFETCH(QString, name);
        QFETCH(bool, folderInTheWay);
        const QString target = m_dir.filePath("unwritable/" + name);
        QVERIFY(QDir().mkpath(m_dir.filePath("unwritable")));
        // A folder with the target's own name makes writing the file impossible although its
        // parent exists.
        if (folderInTheWay)
            QVERIFY(QDir().mkpath(target));
        answerSaveDialog(target);
        RRIntervalExport::exportRRIntervals(context(nullptr), {segmentOfA(0)});
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QDir::toNativeSeparators(target)), qPrintable(m_messages.first()));
        QVERIFY(m_launcher.opened.isEmpty());
        // Nothing may be created at the target, whether it is a missing path or a folder.
        QVERIFY(!QFileInfo(target).isFile());
    }

    // On a full disk (a file-size limit below the export's size) an export
    // leaves the earlier file as it was and no temporary file beside it,
    // tells which file could not be written and why, and opens nothing; with
    // room again it writes the whole file. A short record's CSV (held whole
    // in a write buffer) and workbook, and record 100's workbook, whose sheet
    // the library cuts short in its temporary file while the packed workbook
    // fits under the limit.
    void fullDiskKeepsTheEarlierExport_data()
    {
        QTest::addColumn<bool>("shortRecord");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<double>("limitOfSize"); // the limit as a share of the export's size
        QTest::newRow("CSV, short record") << true << "csv" << 0.5;
        QTest::newRow("XLSX, short record") << true << "xlsx" << 0.5;
        QTest::newRow("XLSX, record 100, a part cut short") << false << "xlsx" << 1.5;
    }
    void fullDiskKeepsTheEarlierExport()
    {
        QFETCH(bool, shortRecord);
        QFETCH(QString, suffix);
        QFETCH(double, limitOfSize);
        // One folder per data row, spaces replaced, so rows do not see each other's files.
        const QString folder = m_dir.filePath("full-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(folder + "/out"));

        // A minute of record with its peaks in the sidecar, below a stand-in
        // record item as the records table hands it over.
        SegmentItem recordItem(nullptr, nullptr, Segment{}, 0);
        // Without a short record, the row exports C, which is record 100.
        BaseItem *item = segmentItem(recordC(), 0);
        if (shortRecord) {
            const QString record = folder + "/short.edf";
            QVERIFY(analysistest::writeSyntheticRecord(record, 250, 60, 1));
            // Peaks start at 500 and are followed by 70 more at intervals cycling through 780, 820
            // and 860: 500, 1280, 2100, 2960, 3740, and so on up to 57860.
            QList<double> peaks{500.0};
            for (int i = 0; i < 70; ++i)
                peaks.append(peaks.last() + 780 + 40 * (i % 3));
            {
                Experiment e(record);
                // Set and reloaded inside a scope, so this object is gone before the export opens
                // the record.
                e.setRRData(SidecarText::rrDataText(peaks));
                QVERIFY(e.reload());
            }
            // The record path is held in the parent item's UserRole data, the same way
            // segmentBelow sets it.
            recordItem.setData(0, Qt::UserRole, record);
            item = new SegmentItem(nullptr, nullptr, Segment{"Отрезок 1", 0}, 0);
            recordItem.addChild(item);
        }
        QVERIFY(item);

        // An export with no limit measures the export's full size, which sets the limit; its
        // opening is then forgotten.
        const QString probe = folder + "/probe." + suffix;
        answerSaveDialog(probe);
        RRIntervalExport::exportRRIntervals(context(nullptr), {item});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        const QByteArray whole = exportedCsv(probe);
        QVERIFY(QFile::remove(probe));
        if (shortRecord)
            QVERIFY2(whole.size() < 16 * 1024, qPrintable(QString::number(whole.size())));
        m_launcher.opened.clear();

        const QString target = folder + "/out/rr." + suffix;
        // Known content, so a partial overwrite is detected byte for byte.
        QVERIFY(analysistest::writeAll(target, "the earlier export"));
        answerSaveDialog(target);
        {
            // Active only inside this block; the export after it runs with room again.
            krtest::FileSizeLimit limit(qint64(whole.size() * limitOfSize));
            QVERIFY(limit.isActive());
            RRIntervalExport::exportRRIntervals(context(nullptr), {item});
        }
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QDir::toNativeSeparators(target)), qPrintable(m_messages.first()));
        // The message names the target and carries the system's text for EFBIG, the file-too-large
        // error.
        QVERIFY2(m_messages.first().contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(m_messages.first()));
        QVERIFY(m_launcher.opened.isEmpty());
        QCOMPARE(exportedCsv(target), QByteArray("the earlier export"));
        // Hidden and system files included, so a leftover temporary file of any kind fails the
        // check.
        QCOMPARE(QDir(folder + "/out").entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"rr." + suffix});

        // Room again: the whole export.
        m_messages.clear();
        RRIntervalExport::exportRRIntervals(context(nullptr), {item});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));
        if (suffix == "csv") {
            // With room again the CSV must equal the probe byte for byte.
            QCOMPARE(exportedCsv(target), whole);
        } else if (krtest::havePython()) {
            const QJsonObject book = readWorkbook(target);
            const QString sheet = book["sheets"].toArray().first().toString();
            const Cells cells = cellsOf(book, sheet);
            QCOMPARE(cells.value({1, 4}).toString(), QCoreApplication::translate("Experiment", "params"));
            // The short record's sheet must reach row 60 and record 100's sheet row 2000, each
            // with a positive value in column B.
            QVERIFY(cells.value({shortRecord ? 60 : 2000, 2}).toDouble() > 0.0);
            checkBandRows(cells, 29, 4, expectedBands(AmbrelCommon::Human), qPrintable(sheet));
        }
    }

    // A record missing or unreadable among several is reported and left out,
    // the others are exported; with nothing exported no file is written.
    void missingAndUnreadableRecords()
    {
        // Items below stand-in record items whose paths name no readable record.
        const auto segmentBelow = [](SegmentItem &record, const QString &path) {
            // The path goes in the parent's UserRole data, where the export looks for it; the new
            // segment child is returned.
            record.setData(0, Qt::UserRole, path);
            auto *segment = new SegmentItem(nullptr, nullptr, Segment{"Отрезок 1", 0}, 0);
            record.addChild(segment);
            return segment;
        };
        const QString missing = m_dir.filePath("gone/100.edf");
        SegmentItem missingRecord(nullptr, nullptr, Segment{}, 0);
        SegmentItem *ghost = segmentBelow(missingRecord, missing);
        const QString broken = m_dir.filePath("broken/100.edf");
        QVERIFY(QDir().mkpath(QFileInfo(broken).path()));
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A file that exists but is not a record, as opposed to the missing path.
            file.write("not a record");
        }
        SegmentItem brokenRecord(nullptr, nullptr, Segment{}, 0);
        SegmentItem *unreadable = segmentBelow(brokenRecord, broken);

        const QString target = m_dir.filePath("out/with-missing.csv");
        answerSaveDialog(target);
        RRIntervalExport::exportRRIntervals(context(nullptr), {ghost, unreadable, segmentItem(recordC(), 0)});
        // One message for each bad record, and the CSV is still written with C alone.
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages.join('\n').contains(QDir::toNativeSeparators(missing)), qPrintable(m_messages.join('\n')));
        QVERIFY2(m_messages.join('\n').contains(QDir::toNativeSeparators(broken)), qPrintable(m_messages.join('\n')));
        const QString text = QString::fromUtf8(exportedCsv(target));
        const QString blockC = referenceOf(recordC(), 0, unit()).csv;
        QVERIFY(text.contains(blockC));
        // Only C's block: no empty block of the unreadable record.
        QCOMPARE(text.count(QCoreApplication::translate("Experiment", "RR_TS")), 1);
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));

        // Each bad record alone: one message, and since nothing can be exported, no file and
        // nothing opened.
        const QList<QList<BaseItem *>> nothingReadable = {{ghost}, {unreadable}};
        for (const QList<BaseItem *> &items : nothingReadable) {
            m_messages.clear();
            m_launcher.opened.clear();
            const QString none = m_dir.filePath("out/none.xlsx");
            answerSaveDialog(none);
            RRIntervalExport::exportRRIntervals(context(nullptr), items);
            QCOMPARE(m_messages.size(), 1);
            QVERIFY(!QFileInfo::exists(none));
            QVERIFY(m_launcher.opened.isEmpty());
        }
    }
};

KR_TEST_MAIN(TestRRExport)
#include "tst_rrexport.moc"
