// The record being recorded. A generator recording runs on the application
// model's core (a label at 1 s, an action at 2 s, a label at 3 s, the stop at
// 5.5 s) while the records menu's actions, the zip actions, "Save changes"
// and the record page act on it as the user would. Whatever would rename,
// move, trash or replace its files or folders is refused with a message and
// changes nothing; the record page shows it read-only and writes nothing
// into its sidecar. At the stop the record is complete, with both labels and
// the subject in its sidecar, and afterwards every action works on it.

#include "KrTest.h"
#include "KrUiTest.h"
#include "ModalScript.h"
#include "RecordPageRig.h"
#include "ScriptedDialogs.h"

#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/RecordPageActions.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/FilenameDialog.h"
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
#include "foundation/LanguageContext.h"
#include "kit/MenuButton.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"
#include "records/edf/EDFReader.h"
#include "records/zip/ZipArchive.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

#include <memory>

using analysistest::RecordPageRig;

namespace {

enum Action
{
    None,
    RenameRecord,
    RenameFolder,
    CutPasteRecord,
    CutPasteFolder,
    DropRecord,
    TrashRecord,
    TrashFolder,
    ZipExport,
    ZipImport,
    SaveChanges,
    AddSegment,
    ExportTextDataOntoIt,
    OpenOnPage
};

const QString kRecordName = QStringLiteral("2024.05.06-10.11.12.345");
const QString kSubject = QStringLiteral("Petrov");

// Every file and folder below the folder, relative, folders ending with "/".
QStringList entries(const QString &folder)
{
    QStringList result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        result << path.mid(folder.size()) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    result.sort();
    return result;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Steps for the name dialog of the rename action.
ModalScript::Step typeName(const QString &text)
{
    return [text](QWidget *window) {
        if (auto *dialog = qobject_cast<FilenameDialog *>(window)) {
            dialog->lineEdit()->setText(text);
            dialog->okButton()->click();
        }
    };
}

// The application model over a fresh data folder with the record page, the
// signal generator (ECG at 72 bpm, 250 Hz, one channel) on a hand-driven
// clock, and a recording into the records folder's "Study" with the subject
// "Petrov", beside record 100 and an empty folder "Other".
class LiveRecording
{
public:
    LiveRecording()
        : rig(true, [](CorvaneSettings &settings) {
              settings.setDeviceDebug(true);
              settings.setRecordRawEDFAlongside(true);
              settings.setRecordTDFAlongside(true);
          })
    {}
    bool start()
    {
        VirtualDevicesSettings *generator = rig.settings()->virtualDevicesSettings();
        generator->setIsEnabled(true);
        generator->setSignalType(GeneratorVirtualDevice::ECG);
        generator->setGeneratorECGbpm(72);
        generator->setGeneratorSamplingRate(250);
        generator->setGeneratorChannelNames(QStringLiteral("ECG"));
        QCoreApplication::processEvents();
        core()->setTimeSource([this] { return clock.now(); });
        core()->startDeviceSearch();
        QCoreApplication::processEvents();
        bool started = false;
        for (const DeviceInfo &info : core()->getFoundDevices()) {
            if (info.name == GeneratorVirtualDevice::deviceName)
                started = core()->startDevice(info, {}, -1);
        }
        for (int i = 0; i < 4; ++i)
            tick();
        if (!started || !core()->isDeviceStarted())
            return false;

        rig.record100();
        QDir().mkpath(rig.recordsFolder() + QStringLiteral("Other"));
        study = rig.recordsFolder() + QStringLiteral("Study");
        QDir().mkpath(study);
        rig.model->setLastPatientName(kSubject);
        if (!core()->startRecord(study + QLatin1Char('/') + kRecordName, true))
            return false;
        startMs = clock.now();
        base = core()->lastRecordFileName();
        // One pulse-range line, as the model appends it during a recording.
        emit rig.model->pulseRangeCalculator->pulseRangeCalculated(60, 80);
        page()->resize(1600, 900);
        page()->show();
        if (!QTest::qWaitForWindowExposed(page()))
            return false;
        return QFileInfo::exists(base + QStringLiteral("-bp.csv"));
    }

    RizevuCore *core() const { return rig.model->core(); }
    PageAmbrelViewRecord *page() const { return rig.page; }
    RecordsTableWidget *table() const { return rig.page->recordsTable(); }
    QString edf() const { return base + QStringLiteral(".edf"); }
    QString records() const { return rig.recordsFolder(); }

    // As the user's click on the table's reload button.
    void refreshTable()
    {
        table()->refresh();
        table()->tree->expandAll();
    }
    BaseItem *item(const QString &path) const { return table()->findItem(path); }
    BaseItem *recordItem() const { return item(edf()); }
    BaseItem *studyItem() const { return item(study); }

    void tick()
    {
        clock.advance(50);
        if (AbstractDevice *device = core()->currentDevice())
            QMetaObject::invokeMethod(device, "onDataTimer", Qt::DirectConnection);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Runs the generator until the recording is that many seconds old.
    void runTo(double seconds)
    {
        while (double(clock.now() - startMs) < seconds * 1000.0)
            tick();
    }
    double recordedSeconds() const { return double(clock.now() - startMs) / 1000.0; }

    // The clock outlives the model, whose core still reads it when it goes.
    ManualClock clock;
    RecordPageRig rig;
    QString study;
    QString base;
    qint64 startMs = 0;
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

QString headerText(PageAmbrelViewRecord *page)
{
    QString text;
    for (QLabel *label : page->findChildren<QLabel *>())
        text += label->text() + QLatin1Char('\n');
    return text;
}

} // namespace

class TestLiveRecord : public QObject
{
    Q_OBJECT

    // Drags the selected items of the tree onto the target item, as the tree's drag does.
    static bool dropOnto(RecordsTableWidget *table, BaseItem *selected, BaseItem *target)
    {
        table->tree->clearSelection();
        selected->setSelected(true);
        std::unique_ptr<QMimeData> data(
            table->tree->model()->mimeData(table->tree->selectionModel()->selectedIndexes()));
        table->tree->scrollToItem(target);
        const QRect rect = table->tree->visualItemRect(target);
        const QPoint pos(rect.left() + 60, rect.center().y());
        QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->tree->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->tree->viewport(), &move);
        QDropEvent drop(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->tree->viewport(), &drop);
        return drop.isAccepted();
    }

    // Runs the action on the record (or its folder) with every question
    // answered so that it goes ahead. The zip actions use the archive given.
    static void act(LiveRecording &live, Action action, const QString &archive)
    {
        RecordsTableWidget *table = live.table();
        switch (action) {
        case None:
        case OpenOnPage:
            break;
        case RenameRecord: {
            ModalScript script({typeName(QStringLiteral("Renamed"))});
            RenameAction(live.recordItem(), table).trigger();
            break;
        }
        case RenameFolder: {
            ModalScript script({typeName(QStringLiteral("Studies"))});
            RenameAction(live.studyItem(), table).trigger();
            break;
        }
        case CutPasteRecord:
            CutAction({live.recordItem()}, table).trigger();
            PasteAction(table->rootItem, table).trigger();
            break;
        case CutPasteFolder:
            CutAction({live.studyItem()}, table).trigger();
            PasteAction(live.item(live.records() + QStringLiteral("Other")), table).trigger();
            break;
        case DropRecord:
            dropOnto(table, live.recordItem(), live.item(live.records() + QStringLiteral("Other")));
            break;
        case TrashRecord:
            table->removeItems({live.recordItem()});
            break;
        case TrashFolder:
            table->removeItems({live.studyItem()});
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
        case ZipImport:
            UserDialogs::setOpenFileName([archive](QWidget *, const QString &, const QString &, const QString &,
                                                   QString *, QFileDialog::Options) { return archive; });
            ImportFromZipAction(table->rootItem, table).trigger();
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
        case AddSegment:
            table->addSegment(live.recordItem());
            break;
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
    static void verifyDone(LiveRecording &live, Action action, const QString &archive, const ScriptedDialogs &dialogs)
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
        case ZipImport:
            QCOMPARE(contentOf(live.edf()), QByteArray("imported record"));
            QCOMPARE(contentOf(live.edf() + QStringLiteral(".settings")), QByteArray("imported sidecar"));
            break;
        case SaveChanges:
            QVERIFY(live.page()->openExperiment());
            QCOMPARE(live.page()->recordPath(), live.edf());
            QVERIFY(!live.page()->openExperiment()->isReadOnly());
            QCOMPARE(live.page()->openExperiment()->getHPF(), 0.0f); // the filter is in the data now
            break;
        case ExportTextDataOntoIt:
            QVERIFY(contentOf(live.base + QStringLiteral(".tdf")).contains("MLII"));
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
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
        LanguageContext::setLanguage(QStringLiteral("en_US"));
    }

    void cleanup()
    {
        AppHelper::setDialogAnswerer({});
        UserDialogs::setSaveFileName({});
        UserDialogs::setOpenFileName({});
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
        QTest::newRow("zip import over it") << int(ZipImport) << true;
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
        const auto act_ = Action(action);
        LiveRecording live;
        QVERIFY(live.start());
        const QString archive = live.rig.dir.path() + QStringLiteral("/records.zip");
        if (act_ == ZipImport) {
            // An archive with a record of the same name in "Study".
            const QString scratch = live.rig.dir.path() + QStringLiteral("/scratch");
            QDir().mkpath(scratch);
            QVERIFY(writeFile(scratch + QStringLiteral("/r"), "imported record"));
            QVERIFY(writeFile(scratch + QStringLiteral("/s"), "imported sidecar"));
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

        if (act_ == ExportTextDataOntoIt) // its pulse-range file is made at the first opening
            live.page()->openFile(live.records() + QStringLiteral("100.edf"));
        const QStringList before = entries(live.records());
        {
            ScriptedDialogs dialogs;
            if (act_ == SaveChanges)
                dialogs.setAnswerRole(QMessageBox::AcceptRole); // "Save"
            if (act_ == OpenOnPage) {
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
                act(live, act_, archive);
            }
            if (refused) {
                QVERIFY(!dialogs.boxes.isEmpty());
                const ScriptedDialogs::Box &box = dialogs.boxes.first();
                QVERIFY2(box.text.contains(QStringLiteral("\"") + kRecordName + QStringLiteral("\" is being recorded")),
                         qPrintable(box.text));
                if (act_ == ZipExport) {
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
        // Nothing was renamed, moved, trashed or added.
        QCOMPARE(entries(live.records()), before);
        QVERIFY(!QFileInfo::exists(live.edf() + QStringLiteral(".settings")));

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
        {
            EDFReader reader(live.edf());
            QVERIFY2(reader.open(), qPrintable(reader.errorString()));
            QVERIFY2(reader.durationSeconds() >= recorded - 1.0 && reader.durationSeconds() <= recorded + 1.0,
                     qPrintable(QString::number(reader.durationSeconds())));
            const QStringList labels = reader.getAnnotations().values();
            QVERIFY2(labels.contains(QStringLiteral("before")) && labels.contains(QStringLiteral("after")),
                     qPrintable(labels.join(' ')));
            reader.close();
        }
        {
            Experiment sidecar(live.edf(), Experiment::Access::ReadOnly);
            QVERIFY(sidecar.reload());
            QCOMPARE(sidecar.getPatientName(), kSubject);
            QVERIFY(sidecar.getRRData().isEmpty()); // no peaks of a part of the record
        }

        if (act_ == OpenOnPage) {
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
        if (act_ == SaveChanges)
            dialogs.setAnswerRole(QMessageBox::AcceptRole); // "Save"
        act(live, act_, archive);
        verifyDone(live, act_, archive, dialogs);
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
