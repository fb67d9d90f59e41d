// The summary table of several checked segments: row labels and order, every
// value in its segment's row and its statistic's column (also beside a record
// that cannot be read or has no intervals, and with Human and Rodent records
// mixed), M, D and σ against numpy, values that are not finite, the picture;
// the analyses of checked records without peaks, their progress and Cancel.

#include "AnalysisTestUtil.h"
#include "HrvTestUtil.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ViewFixtures.h"

#include "FakeBle.h"
#include "analysis/Experiment.h"
#include "analysis/OverallTable.h"
#include "app/CorvaneModel.h"
#include "app/PostProcessingSettings.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

using Template = AmbrelCommon::ECGProcessingTemplate;

// What one row of the table must show: the segment's statistics (by their
// names) and its record's subject.
struct Expected
{
    QMap<QString, float> stats;
    QString patientName;
    QString patientComment;
};

QString valueText(float value)
{
    return std::isfinite(value) ? QString::number(double(value), 'f', 2) : QStringLiteral("-");
}

// Intervals of a calm rhythm with breathing; `variant` shifts and reshapes them
// so that every record has its own values.
QList<int> intervalsOf(int variant, int count = 320)
{
    QList<int> intervals;
    for (int i = 0; i < count; ++i)
        intervals << 780 + 12 * variant +
                         int(std::lround(30.0 * std::sin(i * 0.5 + variant) +
                                         15.0 * std::sin(i * 0.09 * (variant + 1))));
    return intervals;
}

// Writes the record (a copy of `source`) into the folder with a sidecar that
// holds the peaks, the segments, the template and the subject.
QString writeRecord(const QString &folder, const QString &name, const QString &source, const QList<double> &peaks,
                    const QList<Segment> &segments, Template tmpl = AmbrelCommon::Human,
                    const QString &patientName = QString(), const QString &patientComment = QString())
{
    QDir().mkpath(folder);
    const QString path = analysistest::copyFile(source, QDir(folder).filePath(name + QStringLiteral(".edf")));
    if (path.isEmpty())
        return path;
    PostProcessingSettings(path + QStringLiteral(".settings")).save();
    Experiment e(path);
    e.setECGTemplate(tmpl);
    e.setPatientName(patientName);
    e.setPatientComment(patientComment);
    e.setRRData(SidecarText::rrDataText(peaks));
    e.setSegmentsData(SidecarText::segmentsDataText(segments));
    return path;
}

// The statistics of one segment, from a model of its own (changes nothing).
Expected analyse(const QString &record, int segment)
{
    Experiment e(record, Experiment::Access::ReadOnly);
    e.reload();
    e.setCurrentSegment(segment);
    e.recalculate(AmbrelCommon::MS);
    Expected expected;
    for (const StatValue &s : e.statValues())
        expected.stats.insert(s.name, s.value);
    expected.patientName = e.getPatientName();
    expected.patientComment = e.getPatientComment();
    return expected;
}

QString cellText(const QTableWidget &table, int row, int column)
{
    const QTableWidgetItem *item = table.item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

int columnOf(const QTableWidget &table, const QString &name)
{
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.horizontalHeaderItem(c) && table.horizontalHeaderItem(c)->text() == name)
            return c;
    }
    return -1;
}

QStringList rowLabels(const QTableWidget &table)
{
    QStringList labels;
    for (int r = 0; r < table.rowCount(); ++r)
        labels << (table.verticalHeaderItem(r) ? table.verticalHeaderItem(r)->text() : QString());
    return labels;
}

// A shown value against the reference: two decimals of it, or "-" for none.
bool matches(const QString &shown, const QJsonValue &reference)
{
    if (reference.isNull())
        return shown == QStringLiteral("-");
    bool ok = false;
    const double value = shown.toDouble(&ok);
    const double ref = reference.toDouble();
    return ok && std::fabs(value - ref) <= 0.0051 + 1e-9 * std::fabs(ref);
}

} // namespace

class TestOverallTable : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<krtest::FakeBleScope> ble;
    std::unique_ptr<CorvaneModel> model;
    std::unique_ptr<RecordsTableWidget> records;
    QString synthetic; // a five-minute record whose sidecars the cases write
    QString mitA, mitB;

    // Rebuilds the records tree from the disk and returns the segment items
    // named (record base name, segment name); the record names are relative
    // to the records folder without ".edf".
    QList<BaseItem *> segmentItems(const QList<QPair<QString, QString>> &names)
    {
        records->refresh();
        QList<BaseItem *> items;
        for (const auto &name : names) {
            BaseItem *record = records->findItem(model->recordsFolder() + name.first + QStringLiteral(".edf"));
            BaseItem *found = nullptr;
            for (int i = 0; record && i < record->childCount(); ++i) {
                if (record->child(i)->text(0) == name.second)
                    found = dynamic_cast<BaseItem *>(record->child(i));
            }
            if (!found)
                QTest::qFail(qPrintable(QStringLiteral("no item %1 : %2").arg(name.first, name.second)), __FILE__,
                             __LINE__);
            items << found;
        }
        return items;
    }

    // Checks every cell against the rows expected, in order: each statistic
    // in its segment's row and its own column (empty where the segment lacks
    // it), the subject columns, and M, D and σ of each statistic against
    // numpy over the finite values.
    void checkTable(const OverallTable &table, const QList<Expected> &rows)
    {
        const int n = int(rows.size());
        QCOMPARE(table.rowCount(), n + 4);
        const int patient = columnOf(table, QStringLiteral("Subject"));
        QVERIFY(patient >= 0);
        QCOMPARE(table.horizontalHeaderItem(patient + 1)->text(), QStringLiteral("Comment"));
        QSet<QString> names;
        for (const Expected &row : rows)
            for (auto it = row.stats.cbegin(); it != row.stats.cend(); ++it)
                names.insert(it.key());
        QCOMPARE(table.columnCount(), int(names.size()) + 2);

        QStringList columns; // statistic columns, for the reference
        QList<int> columnIndexes;
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c == patient || c == patient + 1)
                continue;
            const QString name = table.horizontalHeaderItem(c)->text();
            QVERIFY2(names.contains(name), qPrintable(name));
            QStringList values;
            for (int r = 0; r < n; ++r) {
                const bool has = rows.at(r).stats.contains(name);
                const QString wanted = has ? valueText(rows.at(r).stats.value(name)) : QString();
                const QString shown = cellText(table, r, c);
                const QString where = QStringLiteral("%1 row %2: ").arg(name).arg(r);
                QVERIFY2(shown == wanted, qPrintable(where + shown + QStringLiteral(", wanted ") + wanted));
                if (has)
                    values << QString::number(double(rows.at(r).stats.value(name)), 'g', 17); // exact
            }
            QCOMPARE(cellText(table, n, c), QString());
            columns << values.join(QLatin1Char(','));
            columnIndexes << c;
        }
        for (int r = 0; r < n; ++r) {
            QCOMPARE(cellText(table, r, patient), rows.at(r).patientName);
            QCOMPARE(cellText(table, r, patient + 1), rows.at(r).patientComment);
        }
        for (int r = n; r < n + 4; ++r) {
            QVERIFY(!table.item(r, patient));
            QVERIFY(!table.item(r, patient + 1));
        }
        for (int r = 0; r < table.rowCount(); ++r)
            for (int c = 0; c < table.columnCount(); ++c)
                QVERIFY(!table.item(r, c) || !(table.item(r, c)->flags() & Qt::ItemIsEditable));

        const QJsonArray reference =
            QJsonDocument::fromJson(krtest::runPython(QStringLiteral("tools/ref_overall.py"), columns)).array();
        QCOMPARE(reference.size(), columns.size());
        for (int i = 0; i < columnIndexes.size(); ++i) {
            const int c = columnIndexes.at(i);
            const QJsonObject ref = reference.at(i).toObject();
            const QString name = table.horizontalHeaderItem(c)->text();
            QVERIFY2(matches(cellText(table, n + 1, c), ref.value("mean")), qPrintable(name + " M"));
            QVERIFY2(matches(cellText(table, n + 2, c), ref.value("var")), qPrintable(name + " D"));
            QVERIFY2(matches(cellText(table, n + 3, c), ref.value("std")), qPrintable(name + " σ"));
        }
    }

private slots:
    void initTestCase()
    {
        if (!krtest::havePython())
            QSKIP("python3 with numpy is needed for the reference values");
        QVERIFY(viewtest::prepareViews());
        const QString data = dir.filePath("Data/");
        QVERIFY(QDir().mkpath(data));
        BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
        {
            CorvaneSettings settings;
            settings.setStartDeviceSearchOnStartup(false);
        }
        ble = std::make_unique<krtest::FakeBleScope>();
        model = std::make_unique<CorvaneModel>(data);
        QDir().mkpath(model->recordsFolder());

        synthetic = dir.filePath("synthetic.edf");
        QVERIFY(analysistest::writeSyntheticRecord(synthetic, 10, 300));

        // Record 100 with its reference beats: A keeps its segments in the
        // list order "seg2", "seg1", which the tree shows the other way round.
        const QString mit = krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf"));
        const QList<double> beats = hrvtest::beats100Ms();
        QCOMPARE(beats.size(), 2272);
        mitA = writeRecord(model->recordsFolder() + "mit", "A", mit, beats, {{"seg2", 1200}, {"seg1", 0}},
                           AmbrelCommon::Human, QString::fromUtf8("Иванов И. И."), "rest");
        mitB = writeRecord(model->recordsFolder() + "mit", "B", mit, beats, {{"first", 0}, {"second", 600}},
                           AmbrelCommon::Human, "Smith J.", "after load");
        QVERIFY(!mitA.isEmpty() && !mitB.isEmpty());

        records = std::make_unique<RecordsTableWidget>(model.get());
        records->setRecordReader([](const QString &path) {
            Experiment e(path, Experiment::Access::ReadOnly);
            e.reload();
            RecordSummary summary;
            summary.patientName = e.getPatientName();
            summary.patientComment = e.getPatientComment();
            summary.segments = e.segments();
            return summary;
        });
        records->setRootFolder(model->recordsFolder());
    }

    void cleanupTestCase()
    {
        records.reset();
        model.reset();
        ble.reset();
    }

    // Two segments of A and one of B, handed over in any order: rows sorted by
    // record and segment, labelled with the segment only where a record has
    // two; each segment analysed at its own offset (the one its list index
    // names, not its place in the tree).
    void segmentsOfTwoRecords()
    {
        OverallTable table(model.get());
        table.fill(segmentItems({{"mit/B", "second"}, {"mit/A", "seg2"}, {"mit/A", "seg1"}}));
        QCOMPARE(rowLabels(table), (QStringList{"A : seg1", "A : seg2", "B", " ", "M", "D", "σ"}));
        const QList<Expected> rows = {analyse(mitA, 1), analyse(mitA, 0), analyse(mitB, 1)};
        QVERIFY(rows.at(0).stats.value("RRNN") != rows.at(1).stats.value("RRNN"));
        checkTable(table, rows);

        QCOMPARE(table.verticalHeaderItem(4)->toolTip(), QStringLiteral("Mean (average)"));
        QCOMPARE(table.verticalHeaderItem(5)->toolTip(), QStringLiteral("Dispersion"));
        QCOMPARE(table.verticalHeaderItem(6)->toolTip(), QStringLiteral("Standard deviation"));
        const int sdnn = columnOf(table, "SDNN");
        QVERIFY(sdnn >= 0);
        QVERIFY(!table.horizontalHeaderItem(sdnn)->toolTip().isEmpty());
        QCOMPARE(table.item(0, sdnn)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        // The patient columns follow the first segment's statistics.
        QCOMPARE(columnOf(table, "Subject"), int(rows.at(0).stats.size()));

        // No text is wider than its column in the font the table is shown in;
        // short names still get 50 pixels.
        table.resize(1400, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QFontMetrics metrics = table.fontMetrics();
        const QFontMetrics headerMetrics = table.horizontalHeader()->fontMetrics();
        for (int c = 0; c < table.columnCount(); ++c) {
            QVERIFY(table.columnWidth(c) >= 50);
            QVERIFY(table.columnWidth(c) >= headerMetrics.horizontalAdvance(table.horizontalHeaderItem(c)->text()));
            for (int r = 0; r < table.rowCount(); ++r)
                QVERIFY2(table.columnWidth(c) >= metrics.horizontalAdvance(cellText(table, r, c)) + 8 ||
                             !table.item(r, c),
                         qPrintable(cellText(table, r, c)));
        }

        // A new fill replaces everything.
        table.fill(segmentItems({{"mit/B", "first"}, {"mit/B", "second"}}));
        QCOMPARE(rowLabels(table), (QStringList{"B : first", "B : second", " ", "M", "D", "σ"}));
        checkTable(table, {analyse(mitB, 0), analyse(mitB, 1)});
    }

    // Three records A, B and C of the kinds given; B's (or A's) row holds
    // only its own values, whatever statistics it has or lacks.
    void valuesStayInTheirRows_data()
    {
        QTest::addColumn<QList<int>>("kinds"); // Human, Rodent, or the two below
        const int unreadable = -1, noIntervals = -2;
        const int human = AmbrelCommon::Human, rodent = AmbrelCommon::Rodent;
        QTest::newRow("unreadable record between") << QList<int>{human, unreadable, human};
        QTest::newRow("unreadable record first") << QList<int>{unreadable, human, human};
        QTest::newRow("record without intervals") << QList<int>{human, noIntervals, human};
        QTest::newRow("Human, Rodent, Human") << QList<int>{human, rodent, human};
        QTest::newRow("Rodent, Human, Rodent") << QList<int>{rodent, human, rodent};
    }

    void valuesStayInTheirRows()
    {
        QFETCH(QList<int>, kinds);
        static int round = 0;
        const QString folder = QStringLiteral("rows%1").arg(++round);
        QList<QString> paths;
        QList<QPair<QString, QString>> names;
        for (int i = 0; i < kinds.size(); ++i) {
            const QString name = QString(QChar('A' + i));
            const QString recordFolder = model->recordsFolder() + folder;
            const QString patient = QStringLiteral("Subject %1").arg(name);
            const QList<double> peaks = kinds.at(i) == -2 ? QList<double>{1000.0} : hrvtest::peaksOf(intervalsOf(i));
            const Template tmpl = kinds.at(i) < 0 ? AmbrelCommon::Human : Template(kinds.at(i));
            const QString path = writeRecord(recordFolder, name, synthetic, peaks, {{"S", 0}}, tmpl, patient);
            QVERIFY(!path.isEmpty());
            paths << path;
            names << qMakePair(folder + "/" + name, QStringLiteral("S"));
        }
        const QList<BaseItem *> items = segmentItems(names);
        // A record damaged after the tree was built can no longer be read.
        for (int i = 0; i < kinds.size(); ++i) {
            if (kinds.at(i) == -1)
                QVERIFY(analysistest::writeAll(paths.at(i), "not a record\n"));
        }

        OverallTable table(model.get());
        table.fill(items);
        QCOMPARE(rowLabels(table), (QStringList{"A", "B", "C", " ", "M", "D", "σ"}));
        QList<Expected> rows;
        for (const QString &path : paths)
            rows << analyse(path, 0);
        for (int i = 0; i < kinds.size(); ++i)
            QCOMPARE(rows.at(i).stats.isEmpty(), kinds.at(i) < 0);
        checkTable(table, rows);

        // A statistic first met in a later row gets a column after the subject's.
        if (kinds.contains(int(AmbrelCommon::Rodent)) && kinds.contains(int(AmbrelCommon::Human))) {
            const QString later = kinds.first() == AmbrelCommon::Human ? "TIrod" : "TI";
            QVERIFY(columnOf(table, later) > columnOf(table, "Comment"));
        }
    }

    // A value that is not finite shows "-" and stays out of M, D and σ; a
    // statistic with one finite value has "-" for D and σ, with none "-" for M.
    void valuesNotFinite_data()
    {
        // B's segment starts at its last interval (a window of one interval,
        // whose SDNN is not a number); A's at its first, or with -1 at its
        // last as well.
        QTest::addColumn<int>("offsetB");
        QTest::addColumn<QString>("sdnnM"); // "A": A's own SDNN
        QTest::newRow("one segment with one interval") << 319 << "A";
        QTest::newRow("both segments with one interval") << -1 << "-";
    }

    void valuesNotFinite()
    {
        QFETCH(int, offsetB);
        QFETCH(QString, sdnnM);
        static int round = 0;
        const QString folder = QStringLiteral("finite%1").arg(++round);
        const QString recordFolder = model->recordsFolder() + folder;
        const QString a =
            writeRecord(recordFolder, "A", synthetic, hrvtest::peaksOf(intervalsOf(0)), {{"S", offsetB < 0 ? 319 : 0}});
        const QString b = writeRecord(recordFolder, "B", synthetic, hrvtest::peaksOf(intervalsOf(1)),
                                      {{"S", offsetB < 0 ? 319 : offsetB}});
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        OverallTable table(model.get());
        table.fill(segmentItems({{folder + "/A", "S"}, {folder + "/B", "S"}}));
        const QList<Expected> rows = {analyse(a, 0), analyse(b, 0)};
        QVERIFY(std::isnan(rows.at(1).stats.value("SDNN")));
        checkTable(table, rows);

        const int sdnn = columnOf(table, "SDNN");
        QCOMPARE(cellText(table, 1, sdnn), QStringLiteral("-"));
        QCOMPARE(cellText(table, 3, sdnn), sdnnM == "A" ? valueText(rows.at(0).stats.value("SDNN")) : sdnnM);
        QCOMPARE(cellText(table, 4, sdnn), QStringLiteral("-"));
        QCOMPARE(cellText(table, 5, sdnn), QStringLiteral("-"));
        // The heart rate is finite in both rows: its spread is a number.
        const int heartRate = columnOf(table, "HR");
        QVERIFY(heartRate >= 0);
        QVERIFY(cellText(table, 4, heartRate) != QStringLiteral("-"));
    }

    // Checked records without stored R peaks are analysed one after another
    // under one dialog that names the record and how many are left; Cancel
    // lets the current record's analysis end and leaves out the rest: their
    // sidecars stay without peaks and their rows out of the table.
    void analysesCanBeCancelled()
    {
        const QString mit = krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf"));
        const QString folder = model->recordsFolder() + QStringLiteral("batch/");
        QVERIFY(QDir().mkpath(folder));
        const QStringList names = {"a", "b", "c"};
        for (const QString &name : names) {
            const QString record = folder + name + QStringLiteral(".edf");
            QVERIFY(!analysistest::copyFile(mit, record).isEmpty());
            // One segment, no peaks: they are found when the record is analysed.
            Experiment stored(record);
            stored.segments() = {Segment{QStringLiteral("rest"), 0}};
            QVERIFY(stored.saveRRDataAndSegments());
        }
        const QString noPeaks = analysistest::sidecarValue(folder + "b.edf", "RRData");
        QStringList labels;
        bool shot = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(w);
                auto *cancel = dialog ? dialog->findChild<QPushButton *>() : nullptr;
                if (!dialog || !dialog->isVisible() || !cancel)
                    continue;
                if (!labels.contains(dialog->labelText()))
                    labels << dialog->labelText();
                if (!shot) {
                    shot = true;
                    dialog->resize(dialog->sizeHint().expandedTo(QSize(420, 0)));
                    QVERIFY(krtest::saveScreenshots(dialog, QStringLiteral("checked-records-progress")));
                }
                if (cancel->isEnabled())
                    cancel->click();
            }
        });
        watch.start(50);
        OverallTable table(model.get());
        table.fill(segmentItems({{"batch/a", "rest"}, {"batch/b", "rest"}, {"batch/c", "rest"}}));
        watch.stop();

        QVERIFY2(!labels.isEmpty(), "no dialog with a Cancel button");
        QVERIFY2(labels.first().contains(QStringLiteral("a.edf")) &&
                     labels.first().contains(QStringLiteral("2 more after this one")),
                 qPrintable(labels.first()));
        QVERIFY2(labels.last().contains(QStringLiteral("Stopping after this one")), qPrintable(labels.last()));
        QCOMPARE(rowLabels(table), (QStringList{"a", " ", "M", "D", "σ"}));
        QVERIFY(analysistest::sidecarValue(folder + "a.edf", "RRData").size() > 1000);
        QCOMPARE(analysistest::sidecarValue(folder + "b.edf", "RRData"), noPeaks);
        QCOMPARE(analysistest::sidecarValue(folder + "c.edf", "RRData"), noPeaks);
    }

    // Three segments of record 100 as the record page shows them.
    void screenshot()
    {
        OverallTable table(model.get());
        table.fill(segmentItems({{"mit/A", "seg1"}, {"mit/A", "seg2"}, {"mit/B", "second"}}));
        table.resize(1400, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QVERIFY(krtest::saveScreenshots(&table, QStringLiteral("overalltable")));
    }
};

KR_TEST_MAIN(TestOverallTable)
#include "tst_overalltable.moc"
