// The record being recorded. A generator recording runs on the application
// model's core (a label at 1 s, an action at 2 s, a label at 3 s, the stop at
// 5.5 s) while the records menu's actions, the zip actions, "Save changes"
// and the record page act on it as the user would. Whatever would rename,
// move, trash or replace its files or folders is refused with a message and
// changes nothing; the record page shows it read-only and writes nothing
// into its sidecar. At the stop the record is complete, with both labels and
// the subject in its sidecar, and afterwards every action works on it.
// The same holds for exports and saves onto its files, for a record of its
// name up to the case beside it, for any spelling of a path (links, "..",
// the case of a suffix) and for folders that hold it through a link; no
// export replaces a file of the record it exports.

#include "KrFileBytes.h"
#include "KrFolderSnapshot.h"
#include "KrTest.h"
#include "GeneratorRecording.h"
#include "KrUiTest.h"
#include "ModalScript.h"
#include "RecordPageRig.h"
#include "RecordsSteps.h"
#include "ScriptedDialogs.h"

#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/RecordPageActions.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "browser/ZipActions.h"
#include "core/RizevuCore.h"
#include "devices/MonotonicClock.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"
#include "kit/MenuButton.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"
#include "records/edf/EDFReader.h"
#include "records/zip/ZipArchive.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <functional>

using krtest::bytesOf;
using namespace analysistest;

namespace {

// The actions of these tests besides those of the records tree (TreeAction).
enum Action
{
    None = TreeActions,
    ZipExport,
    SaveChanges,
    ExportTextDataOntoIt,
    OpenOnPage
};

// Saves onto a file of the record being recorded, and a twin of it: another
// record of its name up to the case beside it, whose files would be its own.
enum Save
{
    SignalPdfOntoRecord,
    WorkbookOntoRecord,
    CsvOntoPulseRanges,
    ZipOntoRecord,
    ZipOntoPulseRanges,
    SaveAsTwin,
    ZipImportTwin,
    ZipImportBdfTwin,
    PasteTwin,
    DropTwin,
    TrashTwin
};

const QString kRecordName = QStringLiteral("2024.05.06-10.11.12.345");
const QString kSubject = QStringLiteral("Petrov");

// What the records folder holds, but for the files that the recording
// writes on: its EDF, raw BDF, text data file and log.
QMap<QString, QByteArray> restOfRecords(const QString &records)
{
    QMap<QString, QByteArray> files = krtest::folderSnapshot(records.endsWith('/') ? records.chopped(1) : records);
    files.removeIf([](const QMap<QString, QByteArray>::iterator &it) {
        const QString name = QFileInfo(it.key()).fileName();
        for (const char *suffix : {".edf", ".raw.bdf", ".tdf", ".log"}) {
            if (name == kRecordName + QLatin1String(suffix))
                return true;
        }
        return false;
    });
    return files;
}

// The boxes that say the record is being recorded.
int beingRecordedBoxes(const ScriptedDialogs &dialogs)
{
    int count = 0;
    for (const ScriptedDialogs::Box &box : dialogs.boxes)
        count += box.text.contains(QStringLiteral("\"") + kRecordName + QStringLiteral("\" is being recorded")) ? 1 : 0;
    return count;
}

// The application model over a fresh data folder with the record page, the
// signal generator (ECG at 72 bpm, 250 Hz, one channel) on a hand-driven
// clock, and a recording into the records folder's "Study" with the subject
// "Petrov", beside record 100 and an empty folder "Other".
class LiveRecording : public analysistest::StudyRecording
{
public:
    // Records into the records folder's "Study", or the folder given
    // (relative to the records folder), after `prepare` has set it up.
    bool start(const QString &folder = QStringLiteral("Study"), const std::function<bool()> &prepare = {})
    {
        if (!startGenerator())
            return false;
        rig.record100();
        QDir().mkpath(rig.recordsFolder() + QStringLiteral("Other"));
        study = rig.recordsFolder() + folder;
        if (prepare && !prepare())
            return false;
        QDir().mkpath(study);
        rig.model->setLastPatientName(kSubject);
        if (!core()->startRecord(study + QLatin1Char('/') + kRecordName, true))
            return false;
        startMs = clock.now();
        base = core()->lastRecordFileName();
        // One pulse-range line, as the model appends it during a recording.
        emit rig.model->pulseRangeCalculator->pulseRangeCalculated(60, 80);
        if (!showPage())
            return false;
        return QFileInfo::exists(base + QStringLiteral("-bp.csv"));
    }

    QString edf() const { return base + QStringLiteral(".edf"); }
    BaseItem *recordItem() const { return item(edf()); }

    double recordedSeconds() const { return double(clock.now() - startMs) / 1000.0; }

    // After the stop: the record holds the seconds recorded (within one data
    // record) and both labels, and its sidecar keeps the subject.
    void verifyWholeAtStop(double recorded) const
    {
        {
            EDFReader reader(edf());
            QVERIFY2(reader.open(), qPrintable(reader.errorString()));
            QVERIFY2(reader.durationSeconds() >= recorded - 1.0 && reader.durationSeconds() <= recorded + 1.0,
                     qPrintable(QString::number(reader.durationSeconds())));
            const QStringList labels = reader.getAnnotations().values();
            QVERIFY2(labels.contains(QStringLiteral("before")) && labels.contains(QStringLiteral("after")),
                     qPrintable(labels.join(' ')));
        }
        Experiment sidecar(edf(), Experiment::Access::ReadOnly);
        QVERIFY(sidecar.reload());
        QCOMPARE(sidecar.getPatientName(), kSubject);
    }

    QString base;
};

// The record page's button of the recalculation popup ("Пересчитать", "Save changes").
MenuButton *recalcButton(PageAmbrelViewRecord *page)
{
    for (MenuButton *button : page->findChildren<MenuButton *>()) {
        if (button->text() == QCoreApplication::translate("PageAmbrelViewRecord", "Пересчёт"))
            return button;
    }
    return nullptr;
}

} // namespace

class TestLiveRecord : public QObject
{
    Q_OBJECT

    // Runs the action (a TreeAction or an Action) on the record (or its
    // folder) with every question answered so that it goes ahead. The zip
    // actions use the archive given.
    static void act(LiveRecording &live, int action, const QString &archive)
    {
        if (action < TreeActions) {
            runTreeAction(live, live.recordItem(), TreeAction(action), archive);
            return;
        }
        RecordsTableWidget *table = live.table();
        switch (Action(action)) {
        case None:
        case OpenOnPage:
            break;
        case ZipExport:
            UserDialogs::setSaveFileName([archive](QWidget *, const QString &, const QString &, const QString &,
                                                   QString *, QFileDialog::Options) { return archive; });
            QFile::remove(archive);
            table->uncheckAll();
            live.recordItem()->setCheckedState(true);
            live.item(live.records() + QStringLiteral("100.edf"))->setCheckedState(true);
            ExportToZipAction(table).trigger();
            break;
        case SaveChanges: {
            PageAmbrelViewRecord *page = live.page();
            page->openFile(live.edf());
            if (Experiment *experiment = page->openExperiment())
                experiment->setHPF(0.5f); // a filtered copy to save
            const QString saved =
                RecordPageActions::saveRecordChanges(page, page->recordPath(), page->openExperiment());
            if (!saved.isEmpty())
                page->openFile(saved);
            break;
        }
        case ExportTextDataOntoIt: {
            // Record 100's text data export, named as the recording's own text data file.
            PageAmbrelViewRecord *page = live.page();
            page->openFile(live.records() + QStringLiteral("100.edf"));
            const QString target = live.base + QStringLiteral(".tdf");
            UserDialogs::setSaveFileName([target](QWidget *, const QString &, const QString &, const QString &,
                                                  QString *, QFileDialog::Options) { return target; });
            RecordPageActions::exportToTdf(page, page->recordPath(), page->openExperiment());
            break;
        }
        }
    }

    // What the action did once the recording has stopped.
    static void verifyDone(LiveRecording &live, int action, const QString &archive, const ScriptedDialogs &dialogs)
    {
        const QString records = live.records();
        const QString name = kRecordName;
        const QString edfAt = [&]() -> QString {
            switch (action) {
            case RenameRecord:
                return live.study + QStringLiteral("/Renamed.edf");
            case RenameFolder:
                return records + QStringLiteral("Studies/") + name + QStringLiteral(".edf");
            case CutPasteRecord:
                return records + name + QStringLiteral(".edf");
            case CutPasteFolder:
                return records + QStringLiteral("Other/Study/") + name + QStringLiteral(".edf");
            case DropRecord:
                return records + QStringLiteral("Other/") + name + QStringLiteral(".edf");
            default:
                return live.edf();
            }
        }();
        switch (action) {
        case None:
        case OpenOnPage:
            break;
        case RenameRecord:
        case RenameFolder:
        case CutPasteRecord:
        case CutPasteFolder:
        case DropRecord:
            QVERIFY2(QFileInfo::exists(edfAt), qPrintable(edfAt));
            QVERIFY(QFileInfo::exists(edfAt + QStringLiteral(".settings")));
            QVERIFY(!QFileInfo::exists(live.edf()));
            break;
        case TrashRecord:
            QVERIFY(!QFileInfo::exists(live.edf()));
            QVERIFY(!QFileInfo::exists(live.edf() + QStringLiteral(".settings")));
            QVERIFY(QFileInfo::exists(live.study));
            break;
        case TrashFolder:
            QVERIFY(!QFileInfo::exists(live.study));
            break;
        case ZipExport: {
            QList<ZipArchive::Entry> zipped;
            QVERIFY(ZipArchive::entries(archive, &zipped));
            QStringList names;
            for (const ZipArchive::Entry &entry : std::as_const(zipped))
                names << entry.name;
            QVERIFY2(names.contains(QStringLiteral("Study/") + name + QStringLiteral(".edf")),
                     qPrintable(names.join(' ')));
            QVERIFY(names.contains(QStringLiteral("Study/") + name + QStringLiteral(".edf.settings")));
            QVERIFY(names.contains(QStringLiteral("100.edf")));
            break;
        }
        case ZipImportOver:
            QCOMPARE(bytesOf(live.edf()), QByteArray("imported record"));
            QCOMPARE(bytesOf(live.edf() + QStringLiteral(".settings")), QByteArray("imported sidecar"));
            break;
        case SaveChanges:
            QVERIFY(live.page()->openExperiment());
            QCOMPARE(live.page()->recordPath(), live.edf());
            QVERIFY(!live.page()->openExperiment()->isReadOnly());
            QCOMPARE(live.page()->openExperiment()->getHPF(), 0.0f); // the filter is in the data now
            break;
        case ExportTextDataOntoIt:
            QVERIFY(bytesOf(live.base + QStringLiteral(".tdf")).contains("MLII"));
            break;
        case AddSegment: {
            Experiment stored(live.edf(), Experiment::Access::ReadOnly);
            QVERIFY(stored.reload());
            QCOMPARE(stored.segments().size(), 2);
            break;
        }
        }
        for (const ScriptedDialogs::Box &box : dialogs.boxes)
            QVERIFY2(!box.text.contains(QStringLiteral("is being recorded")), qPrintable(box.text));
    }

private slots:
    void initTestCase() { analysistest::installEnglishLook(); }

    void cleanup()
    {
        analysistest::forgetDialogAnswers();
    }

    void actionOnRecordInProgress_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("refused"); // while recording
        QTest::newRow("control: no action") << int(None) << false;
        QTest::newRow("rename the record") << int(RenameRecord) << true;
        QTest::newRow("rename its folder") << int(RenameFolder) << true;
        QTest::newRow("cut the record, paste into the records folder") << int(CutPasteRecord) << true;
        QTest::newRow("cut its folder, paste into another") << int(CutPasteFolder) << true;
        QTest::newRow("drag the record onto another folder") << int(DropRecord) << true;
        QTest::newRow("move the record to the trash") << int(TrashRecord) << true;
        QTest::newRow("move its folder to the trash") << int(TrashFolder) << true;
        QTest::newRow("zip export with record 100") << int(ZipExport) << true;
        QTest::newRow("zip import over it") << int(ZipImportOver) << true;
        QTest::newRow("a filter and Save changes") << int(SaveChanges) << true;
        QTest::newRow("add a segment") << int(AddSegment) << true;
        QTest::newRow("another record's text data export onto its text data file") << int(ExportTextDataOntoIt)
                                                                                      << true;
        QTest::newRow("open on the record page and stop while open") << int(OpenOnPage) << false;
    }
    void actionOnRecordInProgress()
    {
        QFETCH(int, action);
        QFETCH(bool, refused);
        LiveRecording live;
        QVERIFY(live.start());
        const QString archive = live.rig.dir.path() + QStringLiteral("/records.zip");
        if (action == ZipImportOver) {
            // An archive with a record of the same name in "Study".
            const QString scratch = live.rig.dir.path() + QStringLiteral("/scratch");
            QDir().mkpath(scratch);
            QVERIFY(krtest::putBytes(scratch + QStringLiteral("/r"), "imported record"));
            QVERIFY(krtest::putBytes(scratch + QStringLiteral("/s"), "imported sidecar"));
            const QString entry = QStringLiteral("Study/") + kRecordName + QStringLiteral(".edf");
            QVERIFY(ZipArchive::compressFiles(archive, {{scratch + QStringLiteral("/r"), entry},
                                                        {scratch + QStringLiteral("/s"), entry + ".settings"}}));
        }

        live.runTo(1.0);
        live.core()->addAnnotation(QStringLiteral("before"), -1, -1);
        live.runTo(2.0);
        // The table lists the record from now on (its segment too, now
        // that the record holds data).
        live.refreshTable();
        QVERIFY(live.recordItem());
        QCOMPARE(live.recordItem()->childCount(), 1);

        if (action == ExportTextDataOntoIt) // its pulse-range file is made at the first opening
            live.page()->openFile(live.records() + QStringLiteral("100.edf"));
        const QStringList before = entries(live.records());
        {
            ScriptedDialogs dialogs;
            if (action == SaveChanges)
                dialogs.setAnswerRole(QMessageBox::AcceptRole); // "Save"
            if (action == OpenOnPage) {
                // The record's segment, clicked in the tree.
                emit live.table()->tree->itemClicked(live.recordItem()->child(0), 0);
                Experiment *open = live.page()->openExperiment();
                QVERIFY(open);
                QCOMPARE(open->recordPath(), live.edf());
                QVERIFY(open->isReadOnly());
                QVERIFY(open->rPeaks().isEmpty()); // no detection on a part of the record
                QVERIFY2(headerText(live.page()).contains(QStringLiteral("Being recorded")),
                         qPrintable(headerText(live.page())));
                QVERIFY(recalcButton(live.page()));
                QVERIFY(!recalcButton(live.page())->isEnabled());
                // A peak placed by hand stays out of the model and the sidecar.
                live.page()->findChild<ECGGraphic *>()->replaceRPeak(-1, 300);
                QVERIFY(open->rPeaks().isEmpty());
                krtest::saveScreenshots(live.page(), QStringLiteral("recordpage-being-recorded"));
            } else {
                act(live, action, archive);
            }
            if (refused) {
                QVERIFY(!dialogs.boxes.isEmpty());
                const ScriptedDialogs::Box &box = dialogs.boxes.first();
                QVERIFY2(box.text.contains(QStringLiteral("\"") + kRecordName + QStringLiteral("\" is being recorded")),
                         qPrintable(box.text));
                if (action == ZipExport) {
                    // Record 100 alone is packed, after a word about the other.
                    QCOMPARE(dialogs.boxes.size(), 1);
                    QVERIFY(box.text.contains(QStringLiteral("left out of the archive")));
                    QList<ZipArchive::Entry> zipped;
                    QVERIFY(ZipArchive::entries(archive, &zipped));
                    QStringList names;
                    for (const ZipArchive::Entry &entry : std::as_const(zipped))
                        names << entry.name;
                    QCOMPARE(names, (QStringList{"100.edf", "100.edf.settings"}));
                    // With the record being recorded alone there is nothing to pack.
                    QFile::remove(archive);
                    live.table()->uncheckAll();
                    live.recordItem()->setCheckedState(true);
                    ExportToZipAction(live.table()).trigger();
                    QCOMPARE(dialogs.boxes.size(), 2);
                    QVERIFY2(dialogs.boxes.last().text.contains(
                                 QStringLiteral("It can be exported once the recording has stopped")),
                             qPrintable(dialogs.boxes.last().text));
                    QVERIFY(!QFileInfo::exists(archive));
                } else {
                    // The refusal is all: no question before it, none after.
                    QCOMPARE(dialogs.boxes.size(), 1);
                }
            } else {
                QVERIFY(dialogs.boxes.isEmpty());
            }
        }
        // Nothing was renamed, moved, trashed or added; the sidecar is the
        // one the recording wrote at its start.
        QCOMPARE(entries(live.records()), before);
        {
            Experiment sidecar(live.edf(), Experiment::Access::ReadOnly);
            QVERIFY(sidecar.reload());
            QCOMPARE(sidecar.getPatientName(), kSubject);
        }

        live.runTo(3.0);
        live.core()->addAnnotation(QStringLiteral("after"), -1, -1);
        live.runTo(5.5);
        const double recorded = live.recordedSeconds();
        QVERIFY(live.core()->isRecording());
        live.core()->stopRecord();
        QCoreApplication::processEvents();

        // The record is whole, in its place, and nothing is left elsewhere.
        QStringList expected = before;
        if (!expected.contains(QStringLiteral("Study/") + kRecordName + QStringLiteral(".edf.settings")))
            expected << QStringLiteral("Study/") + kRecordName + QStringLiteral(".edf.settings");
        expected.sort();
        QCOMPARE(entries(live.records()), expected);
        live.verifyWholeAtStop(recorded);
        if (QTest::currentTestFailed())
            return;
        {
            Experiment sidecar(live.edf(), Experiment::Access::ReadOnly);
            QVERIFY(sidecar.reload());
            QVERIFY(sidecar.getRRData().isEmpty()); // no peaks of a part of the record
        }

        if (action == OpenOnPage) {
            // The model opened during the recording is gone; the finished
            // record opens afresh, its peaks found on the whole record.
            QVERIFY(!live.page()->openExperiment());
            QCOMPARE(live.page()->viewMode(), 0);
            QVERIFY(!live.page()->findChild<QWidget *>(QStringLiteral("rrOffsetBar"))->isVisible());
            live.table()->tree->expandAll();
            emit live.table()->tree->itemClicked(live.recordItem()->child(0), 0);
            Experiment *open = live.page()->openExperiment();
            QVERIFY(open);
            QVERIFY(!open->isReadOnly());
            QVERIFY(recalcButton(live.page())->isEnabled());
            QVERIFY(!headerText(live.page()).contains(QStringLiteral("Being recorded")));
            QVERIFY(open->rPeaks().size() >= 5);
            QVERIFY2(open->rPeaks().last() > recorded * 1000.0 - 1500.0,
                     qPrintable(QString::number(open->rPeaks().last())));
        }

        // After the stop the same action works.
        live.refreshTable();
        ScriptedDialogs dialogs;
        if (action == SaveChanges)
            dialogs.setAnswerRole(QMessageBox::AcceptRole); // "Save"
        act(live, action, archive);
        verifyDone(live, action, archive, dialogs);
    }

    // A save whose target is a file of the record being recorded, or a
    // record of its name up to the case beside it (which would share its log,
    // raw data, text data and pulse ranges), and a move of such a twin, with
    // every question answered so that it goes ahead (the file dialog's
    // "replace?" too: it returns the name): one message says the record is
    // being recorded, and no file changes. At the stop the record holds
    // every second recorded and both labels, its sidecar the subject, and its
    // pulse ranges their line.
    void saveOntoRecordInProgress_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("record 100's signal PDF onto its EDF") << int(SignalPdfOntoRecord);
        QTest::newRow("record 100's RR workbook onto its EDF") << int(WorkbookOntoRecord);
        QTest::newRow("record 100's RR CSV onto its pulse ranges") << int(CsvOntoPulseRanges);
        QTest::newRow("zip export of record 100 onto its EDF") << int(ZipOntoRecord);
        QTest::newRow("zip export of record 100 onto its pulse ranges") << int(ZipOntoPulseRanges);
        QTest::newRow("record 100 saved as its name with .EDF") << int(SaveAsTwin);
        QTest::newRow("zip import of its name with .EDF alone") << int(ZipImportTwin);
        QTest::newRow("zip import of its name with .bdf alone") << int(ZipImportBdfTwin);
        QTest::newRow("cut its twin from another folder, paste beside it") << int(PasteTwin);
        QTest::newRow("drag its twin from another folder beside it") << int(DropTwin);
        QTest::newRow("move its twin beside it to the trash") << int(TrashTwin);
    }
    void saveOntoRecordInProgress()
    {
        QFETCH(int, kind);
        const auto save = Save(kind);
        RecordingLauncher launcher;
        LiveRecording live;
        QVERIFY(live.start());
        const QString records = live.records();
        const QString record100 = records + QStringLiteral("100.edf");
        const QString archive = live.rig.dir.path() + QStringLiteral("/records.zip");
        const QString twinName = kRecordName + QStringLiteral(".EDF");

        live.runTo(1.0);
        live.core()->addAnnotation(QStringLiteral("before"), -1, -1);
        live.runTo(2.0);
        // Set up as the user would have it: a twin made on the disk by other
        // means, an archive with one.
        switch (save) {
        case ZipImportTwin:
        case ZipImportBdfTwin: {
            const QString entry = QStringLiteral("Study/") + kRecordName +
                                  (save == ZipImportTwin ? QStringLiteral(".EDF") : QStringLiteral(".bdf"));
            QVERIFY(ZipArchive::compressFiles(archive, {{record100, entry}}));
            break;
        }
        case PasteTwin:
        case DropTwin:
            QVERIFY(!live.rig.record100(twinName, records + QStringLiteral("Other")).isEmpty());
            break;
        case TrashTwin:
            QVERIFY(!live.rig.record100(twinName, live.study).isEmpty());
            break;
        default:
            break;
        }
        live.refreshTable();
        PageAmbrelViewRecord *page = live.page();
        switch (save) {
        case SignalPdfOntoRecord:
            page->openFile(record100);
            break;
        case WorkbookOntoRecord:
        case CsvOntoPulseRanges:
            // Record 100's segment, clicked in the tree, is the one exported.
            emit live.table()->tree->itemClicked(live.item(record100)->child(0), 0);
            break;
        case SaveAsTwin:
            page->openFile(record100);
            QVERIFY(page->openExperiment());
            page->openExperiment()->setHPF(0.5f); // a filtered copy to save
            break;
        default:
            break;
        }
        QCOMPARE(page->recordPath().isEmpty(), save != SignalPdfOntoRecord && save != WorkbookOntoRecord &&
                                                   save != CsvOntoPulseRanges && save != SaveAsTwin);
        const QString target = [&]() -> QString {
            switch (save) {
            case CsvOntoPulseRanges:
            case ZipOntoPulseRanges:
                return live.base + QStringLiteral("-bp.csv");
            case SaveAsTwin:
                return live.study + QLatin1Char('/') + twinName;
            default:
                return live.edf();
            }
        }();
        UserDialogs::setSaveFileName([target](QWidget *, const QString &, const QString &, const QString &, QString *,
                                              QFileDialog::Options) { return target; });
        UserDialogs::setOpenFileName([archive](QWidget *, const QString &, const QString &, const QString &, QString *,
                                               QFileDialog::Options) { return archive; });
        const QByteArray pulseRanges = bytesOf(live.base + QStringLiteral("-bp.csv"));
        QVERIFY(pulseRanges.endsWith("\r\n"));
        const auto before = restOfRecords(records);
        {
            ScriptedDialogs dialogs;
            dialogs.onBox = clickSaveAs; // "Save as" in the question of "Save changes"
            switch (save) {
            case SignalPdfOntoRecord:
                QVERIFY(pageAction(page, "Signal to PDF"));
                pageAction(page, "Signal to PDF")->trigger();
                break;
            case WorkbookOntoRecord:
            case CsvOntoPulseRanges:
                QVERIFY(pageAction(page, "RR intervals to Excel"));
                pageAction(page, "RR intervals to Excel")->trigger();
                break;
            case ZipOntoRecord:
            case ZipOntoPulseRanges:
                live.table()->uncheckAll();
                live.item(record100)->setCheckedState(true);
                ExportToZipAction(live.table()).trigger();
                break;
            case SaveAsTwin:
                RecordPageActions::saveRecordChanges(page, page->recordPath(), page->openExperiment());
                break;
            case ZipImportTwin:
            case ZipImportBdfTwin:
                ImportFromZipAction(live.table()->rootItem, live.table()).trigger();
                break;
            case PasteTwin:
                CutAction({live.item(records + QStringLiteral("Other/") + twinName)}, live.table()).trigger();
                PasteAction(live.studyItem(), live.table()).trigger();
                break;
            case DropTwin:
                dropOnto(live.table(), live.item(records + QStringLiteral("Other/") + twinName), live.studyItem());
                break;
            case TrashTwin:
                live.table()->removeItems({live.item(live.study + QLatin1Char('/') + twinName)});
                break;
            }
            QVERIFY2(beingRecordedBoxes(dialogs) == 1, qPrintable(boxTexts(dialogs)));
            // The refusal is the last word; only "Save changes" asks before it.
            QCOMPARE(dialogs.boxes.size(), save == SaveAsTwin ? 2 : 1);
            QVERIFY(dialogs.boxes.last().text.contains(QStringLiteral("is being recorded")));
        }
        QVERIFY(launcher.urls.isEmpty());
        QCOMPARE(restOfRecords(records), before);

        live.runTo(3.0);
        live.core()->addAnnotation(QStringLiteral("after"), -1, -1);
        live.runTo(5.5);
        const double recorded = live.recordedSeconds();
        QVERIFY(live.core()->isRecording());
        live.core()->stopRecord();
        QCoreApplication::processEvents();
        live.verifyWholeAtStop(recorded);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(bytesOf(live.base + QStringLiteral("-bp.csv")), pulseRanges);
        for (const char *suffix : {".raw.bdf", ".tdf", ".log"})
            QVERIFY2(QFileInfo(live.base + QLatin1String(suffix)).size() > 0, suffix);

        if (save == TrashTwin) {
            // Once the recording has stopped the twin goes to the trash with
            // its own files only: the names both records claim stay.
            live.refreshTable();
            QStringList kept = {kRecordName + ".edf", kRecordName + ".edf.settings", kRecordName + ".raw.bdf",
                                kRecordName + ".tdf", kRecordName + ".log",          kRecordName + "-bp.csv"};
            kept.sort();
            ScriptedDialogs dialogs;
            live.table()->removeItems({live.item(live.study + QLatin1Char('/') + twinName)});
            QCOMPARE(dialogs.boxes.size(), 1); // the question
            QCOMPARE(QDir(live.study).entryList(QDir::Files, QDir::Name), kept);
        }
    }

    // Recording into A/L, where L is a symbolic link to the folder B, beside
    // LA, a link to A: each of A, L, B and LA holds the record, whichever way
    // its path goes, and renaming, moving or trashing it is refused. At the
    // stop the record is whole where it was recorded.
    void linkedFolders_data()
    {
        QTest::addColumn<QString>("folder"); // relative to the records folder
        QTest::addColumn<int>("action");
        QTest::newRow("rename A") << "A" << int(RenameFolder);
        QTest::newRow("cut A, paste into Other") << "A" << int(CutPasteFolder);
        QTest::newRow("drag A onto Other") << "A" << int(DropRecord);
        QTest::newRow("move A to the trash") << "A" << int(TrashFolder);
        QTest::newRow("rename the link L") << "A/L" << int(RenameFolder);
        QTest::newRow("move the link L to the trash") << "A/L" << int(TrashFolder);
        QTest::newRow("rename B") << "B" << int(RenameFolder);
        QTest::newRow("drag B onto Other") << "B" << int(DropRecord);
        QTest::newRow("move B to the trash") << "B" << int(TrashFolder);
        QTest::newRow("rename the link LA to A") << "LA" << int(RenameFolder);
        QTest::newRow("move the link LA to A to the trash") << "LA" << int(TrashFolder);
    }
    void linkedFolders()
    {
        QFETCH(QString, folder);
        QFETCH(int, action);
        LiveRecording live;
        QVERIFY(live.start(QStringLiteral("A/L"), [&live] {
            const QString records = live.records();
            return QDir().mkpath(records + QStringLiteral("A")) && QDir().mkpath(records + QStringLiteral("B")) &&
                   QFile::link(records + QStringLiteral("B"), records + QStringLiteral("A/L")) &&
                   QFile::link(records + QStringLiteral("A"), records + QStringLiteral("LA"));
        }));
        const QString records = live.records();
        QCOMPARE(QFileInfo(live.edf()).canonicalFilePath(), records + QStringLiteral("B/") + kRecordName + ".edf");
        live.runTo(1.0);
        live.core()->addAnnotation(QStringLiteral("before"), -1, -1);
        live.runTo(2.0);
        live.refreshTable();
        BaseItem *item = live.item(records + folder);
        QVERIFY(item);
        BaseItem *other = live.item(records + QStringLiteral("Other"));
        const QStringList before = entries(records);
        const auto contents = restOfRecords(records);
        {
            ScriptedDialogs dialogs;
            switch (action) {
            case RenameFolder: {
                ModalScript script({typeName(QStringLiteral("Renamed"))});
                RenameAction(item, live.table()).trigger();
                break;
            }
            case CutPasteFolder:
                CutAction({item}, live.table()).trigger();
                PasteAction(other, live.table()).trigger();
                break;
            case DropRecord:
                dropOnto(live.table(), item, other);
                break;
            case TrashFolder:
                live.table()->removeItems({item});
                break;
            default:
                QFAIL("no such action here");
            }
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(beingRecordedBoxes(dialogs), 1);
        }
        QCOMPARE(entries(records), before);
        QCOMPARE(restOfRecords(records), contents);

        live.runTo(3.0);
        live.core()->addAnnotation(QStringLiteral("after"), -1, -1);
        live.runTo(5.5);
        const double recorded = live.recordedSeconds();
        live.core()->stopRecord();
        QCoreApplication::processEvents();
        // The sidecar was there since the start.
        QVERIFY(before.contains(QStringLiteral("B/") + kRecordName + QStringLiteral(".edf.settings")));
        QCOMPARE(entries(records), before);
        live.verifyWholeAtStop(recorded);
    }

    // A record opened through the page's open dialog and copied into the
    // folder of the record being recorded, under the recording's name up to
    // the case: the copy takes a numbered name, never one whose files would
    // be the recording's.
    void openedTwinIsCopiedUnderAFreeName_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("its name with .EDF") << QStringLiteral(".EDF");
        QTest::newRow("its name with .bdf") << QStringLiteral(".bdf");
    }
    void openedTwinIsCopiedUnderAFreeName()
    {
        QFETCH(QString, suffix);
        LiveRecording live;
        QVERIFY(live.start());
        live.runTo(1.0);
        live.core()->addAnnotation(QStringLiteral("before"), -1, -1);
        live.runTo(2.0);
        const QString elsewhere = live.rig.dir.path() + QStringLiteral("/elsewhere");
        const QString twin = live.rig.record100(kRecordName + suffix, elsewhere);
        QVERIFY(!twin.isEmpty());
        UserDialogs::setOpenFileName([twin](QWidget *, const QString &, const QString &, const QString &, QString *,
                                            QFileDialog::Options) { return twin; });
        {
            ScriptedDialogs dialogs; // "Copy this file to the records directory?": yes
            emit live.table()->onAddRecord(live.study);
        }
        const QString copy = live.study + QLatin1Char('/') + kRecordName + suffix + QStringLiteral("(2).edf");
        QVERIFY(!QFileInfo::exists(live.study + QLatin1Char('/') + kRecordName + suffix));
        QCOMPARE(bytesOf(copy), bytesOf(twin));

        live.runTo(3.0);
        live.core()->addAnnotation(QStringLiteral("after"), -1, -1);
        live.runTo(5.5);
        const double recorded = live.recordedSeconds();
        live.core()->stopRecord();
        QCoreApplication::processEvents();
        live.verifyWholeAtStop(recorded);
    }

    // Every staged write (exports, saves, settings) asks the guard the
    // program installs: a file of the record being recorded, or another
    // record of its name up to the case beside it, is refused with the
    // message however the path is spelled, and stays as it was; other files
    // are written. "$R/" is the records folder; other paths are relative to
    // the working folder given (relative to the records folder).
    void writeGuardSpellings_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("workingFolder");
        QTest::addColumn<bool>("refused");
        const QString n = kRecordName;
        QTest::newRow("its EDF") << "$R/Study/" + n + ".edf"
                                 << "" << true;
        QTest::newRow("relative") << "Study/" + n + ".edf"
                                  << "" << true;
        QTest::newRow("relative to its folder") << n + ".log"
                                                << "Study" << true;
        QTest::newRow("with ./") << "./Study/./" + n + ".edf"
                                 << "" << true;
        QTest::newRow("with ..") << "$R/Other/../Study/" + n + ".edf"
                                 << "" << true;
        QTest::newRow("relative with ..") << "../Study/" + n + "-bp.csv"
                                          << "Other" << true;
        QTest::newRow("through a linked folder") << "$R/StudyLink/" + n + ".edf"
                                                 << "" << true;
        QTest::newRow("through a linked folder, relative") << "StudyLink/" + n + ".raw.bdf"
                                                           << "" << true;
        QTest::newRow("a link to its EDF") << "$R/Other/recording.edf"
                                           << "" << true;
        QTest::newRow("its suffix in capitals") << "$R/Study/" + n + ".EDF"
                                                << "" << true;
        QTest::newRow("its log in capitals") << "$R/Study/" + n + ".LOG"
                                             << "" << true;
        QTest::newRow("its pulse ranges") << "$R/Study/" + n + "-bp.csv"
                                          << "" << true;
        QTest::newRow("its pulse ranges in capitals") << "$R/Study/" + n + "-BP.CSV"
                                                      << "" << true;
        QTest::newRow("its text data") << "$R/Study/" + n + ".tdf"
                                       << "" << true;
        QTest::newRow("its sidecar, not written yet") << "$R/Study/" + n + ".edf.settings"
                                                      << "" << true;
        QTest::newRow("a BDF record of its name") << "$R/Study/" + n + ".bdf"
                                                  << "" << true;
        QTest::newRow("another file of its folder") << "$R/Study/notes.pdf"
                                                    << "" << false;
        QTest::newRow("its signal PDF") << "$R/Study/" + n + "-signal.pdf"
                                        << "" << false;
        QTest::newRow("a record whose name starts like it") << "$R/Study/" + n + ".b.edf"
                                                            << "" << false;
        QTest::newRow("its name in another folder") << "$R/Other/" + n + ".edf"
                                                    << "" << false;
        QTest::newRow("its name in another folder, relative") << "../Other/" + n + ".edf"
                                                              << "Study" << false;
    }
    void writeGuardSpellings()
    {
        QFETCH(QString, path);
        QFETCH(QString, workingFolder);
        QFETCH(bool, refused);
        LiveRecording live;
        QVERIFY(live.start());
        const QString records = live.records();
        QVERIFY(QFile::link(live.study, records + QStringLiteral("StudyLink")));
        QVERIFY(QFile::link(live.edf(), records + QStringLiteral("Other/recording.edf")));
        live.runTo(1.0);
        const QString written = path.startsWith(QLatin1String("$R/")) ? records + path.mid(3) : path;
        const auto before = krtest::folderSnapshot(records.chopped(1));
        const QString working = QDir::currentPath();
        QVERIFY(QDir::setCurrent(records + workingFolder));
        QString error;
        const bool done = FileUtilities::writeFileAtomically(written, "written", &error);
        QVERIFY(QDir::setCurrent(working));
        if (refused) {
            QVERIFY(!done);
            QVERIFY2(error.contains(QStringLiteral("\"") + kRecordName + QStringLiteral("\" is being recorded")),
                     qPrintable(error));
            live.runTo(1.5);
            auto after = krtest::folderSnapshot(records.chopped(1));
            // Only the recording's own files grew (also as seen through the link).
            const auto same = [](QMap<QString, QByteArray> files) {
                files.removeIf([](const QMap<QString, QByteArray>::iterator &it) {
                    const QString name = QFileInfo(it.key()).fileName();
                    return name == QLatin1String("recording.edf") ||
                           (name.startsWith(kRecordName) && !name.endsWith(QLatin1String("-bp.csv")));
                });
                return files;
            };
            QCOMPARE(QStringList(after.keys()), QStringList(before.keys()));
            QCOMPARE(same(after), same(before));
        } else {
            QVERIFY2(done, qPrintable(error));
            const QString target = QDir::isRelativePath(written) ? records + workingFolder + '/' + written : written;
            QCOMPARE(bytesOf(target), QByteArray("written"));
        }
        live.runTo(2.0);
        live.core()->stopRecord();
        QCoreApplication::processEvents();
        EDFReader reader(live.edf());
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        QVERIFY(reader.durationSeconds() >= 1.0);
    }

    // An export never replaces a file of the record it exports, however its
    // path is spelled: through a link to the records folder, a link to the
    // file, "..", the suffix in capitals. One message, no file changed,
    // nothing opened. (No recording runs.)
    void exportsKeepTheExportedRecord_data()
    {
        QTest::addColumn<QString>("menuEntry"); // of the record page; empty: the zip export
        QTest::addColumn<QString>("target");    // relative to the records folder
        QTest::addColumn<QString>("told");
        const QString pdfText = "is a file of the record. Choose another name for the PDF file.";
        const QString fileOfRecord = "is a file of the record";
        const QString archiveText = "The archive cannot replace a file of an exported record";
        QTest::newRow("signal PDF through a link to the records folder") << "Signal to PDF"
                                                                         << "RecordsLink/100.edf" << pdfText;
        QTest::newRow("signal PDF onto a link to the record") << "Signal to PDF"
                                                              << "Other/link.pdf" << pdfText;
        QTest::newRow("signal PDF onto the record, suffix in capitals") << "Signal to PDF"
                                                                        << "100.EDF" << pdfText;
        QTest::newRow("report through ..") << "Отчёт в PDF"
                                           << "Other/../100.edf.settings" << fileOfRecord;
        QTest::newRow("report onto a link to the record") << "Отчёт в PDF"
                                                          << "Other/link.pdf" << fileOfRecord;
        QTest::newRow("RR workbook through a link to the records folder")
            << "RR intervals to Excel"
            << "RecordsLink/100.edf.settings" << fileOfRecord;
        QTest::newRow("RR CSV onto a link to the record") << "RR intervals to Excel"
                                                          << "Other/link.csv" << fileOfRecord;
        QTest::newRow("zip through a link to the records folder: the sidecar")
            << ""
            << "RecordsLink/100.edf.settings" << archiveText;
        QTest::newRow("zip through a link to the records folder: the record") << ""
                                                                              << "RecordsLink/100.edf" << archiveText;
        QTest::newRow("zip onto a link to the record") << ""
                                                       << "Other/link.zip" << archiveText;
    }
    void exportsKeepTheExportedRecord()
    {
        QFETCH(QString, menuEntry);
        QFETCH(QString, target);
        QFETCH(QString, told);
        RecordingLauncher launcher;
        RecordPageRig rig;
        const QString records = rig.recordsFolder();
        const QString record100 = rig.record100();
        QVERIFY(!record100.isEmpty());
        QVERIFY(QDir().mkpath(records + QStringLiteral("Other")));
        QVERIFY(QFile::link(records, rig.dir.path() + QStringLiteral("/RecordsLink")));
        QVERIFY(QFile::link(record100, records + QStringLiteral("Other/link.") + QFileInfo(target).suffix()));
        const QString path = target.startsWith(QLatin1String("RecordsLink/"))
                                 ? rig.dir.path() + QLatin1Char('/') + target
                                 : records + target;
        rig.page->resize(1600, 900);
        rig.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.page));
        RecordsTableWidget *table = rig.page->recordsTable();
        table->refresh();
        table->tree->expandAll();
        // Record 100's segment, clicked in the tree: open and checked.
        emit table->tree->itemClicked(table->findItem(record100)->child(0), 0);
        QCOMPARE(rig.page->recordPath(), record100);
        UserDialogs::setSaveFileName([path](QWidget *, const QString &, const QString &, const QString &, QString *,
                                            QFileDialog::Options) { return path; });
        const auto before = krtest::folderSnapshot(rig.dir.path());
        ScriptedDialogs dialogs;
        if (menuEntry.isEmpty()) {
            table->findItem(record100)->setCheckedState(true);
            ExportToZipAction(table).trigger();
        } else {
            QAction *action = pageAction(rig.page, menuEntry.toUtf8().constData());
            QVERIFY(action);
            action->trigger();
        }
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes.first().text.contains(told), qPrintable(dialogs.boxes.first().text));
        QVERIFY(launcher.urls.isEmpty());
        QCOMPARE(krtest::folderSnapshot(rig.dir.path()), before);
    }

    // The refusal speaks the user's language.
    void refusalInRussian()
    {
        LiveRecording live;
        QVERIFY(live.start());
        live.runTo(1.0);
        live.refreshTable();
        LanguageContext::setLanguage(QStringLiteral("ru_RU"));
        ScriptedDialogs dialogs;
        RenameAction(live.recordItem(), live.table()).trigger();
        LanguageContext::setLanguage(QStringLiteral("en_US"));
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes.first().text.startsWith(QStringLiteral("Идёт запись «") + kRecordName + "»"),
                 qPrintable(dialogs.boxes.first().text));
        live.core()->stopRecord();
    }
};

KR_TEST_MAIN(TestLiveRecord)
#include "tst_liverecord.moc"
