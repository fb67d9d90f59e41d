// The record being recorded where the program's own checks end: in another
// copy of the program, in the program's file dialogs, and in the hands of
// other programs.
//
// Another process records (a child of the test holds the recording's lock
// on the record's EDF file, as a recording program does): the records menu's
// actions, the zip import, the saves and "Create folder" refuse it with a
// message that another program records it and change nothing; the record
// page opens it read-only and writes nothing into its sidecar, also when the
// other process has stopped meanwhile. Once the lock has gone, the same
// actions work, and the record page, at its next look at the lock, opens
// the record afresh without the note that it is being recorded. Any other
// lock that another program holds on a finished record leaves it an
// ordinary record.
//
// Recording here: no folder takes the name of one of its files; the file
// dialogs of every kind that the program opens over its folder cannot
// delete, rename or make anything; and an EDF file that another program
// removes stops the recording with that cause, its other files kept, the
// subject in its sidecar.

#include "KrFileBytes.h"
#include "KrFileDialogAttempts.h"
#include "KrForeignLocks.h"
#include "KrLockHolder.h"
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
#include "app/PostProcessingSettings.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordInProgress.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "browser/ZipActions.h"
#include "core/RizevuCore.h"
#include "kit/UserDialogs.h"
#include "records/edf/EDFReader.h"
#include "records/zip/ZipArchive.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalSpy>

#include <memory>

using krtest::bytesOf;
using namespace analysistest;

namespace {

const QString kRecordName = QStringLiteral("2024.05.06-10.11.12.345");
const QString kSubject = QStringLiteral("Petrov");

// The actions of these tests besides those of the records tree (TreeAction).
enum Action
{
    OpenOnPage = TreeActions,
    SaveAsTwin,
    CsvOntoPulseRanges,
    FolderAsSidecar,
    FolderAsPulseRanges,
    FolderAsRawInCapitals
};

// The application model with the record page and the generator; a record
// in the records folder's "Study" beside record 100 and an empty "Other".
class Records : public StudyRecording
{
public:
    bool setUp()
    {
        if (!startGenerator())
            return false;
        rig.record100();
        study = records() + QStringLiteral("Study");
        QDir().mkpath(records() + QStringLiteral("Other"));
        QDir().mkpath(study);
        rig.model->setLastPatientName(kSubject);
        return showPage();
    }

    // Records here into Study for two seconds: a label, and a pulse-range
    // line at the start when `pulseRange`.
    bool record(bool pulseRange = true)
    {
        if (!core()->startRecord(study + QLatin1Char('/') + kRecordName, true))
            return false;
        startMs = clock.now();
        if (pulseRange)
            emit rig.model->pulseRangeCalculator->pulseRangeCalculated(60, 80);
        runTo(1.0);
        core()->addAnnotation(QStringLiteral("before"), -1, -1);
        runTo(2.0);
        return core()->isRecording();
    }

    // A record as another program has it while it records: a whole
    // recording's files, but the sidecar its stop writes; then another
    // process takes the lock on its EDF file.
    bool recordElsewhere()
    {
        if (!record())
            return false;
        runTo(4.0);
        core()->stopRecord();
        QCoreApplication::processEvents();
        if (!QFile::remove(edf() + QStringLiteral(".settings")))
            return false;
        holder = std::make_unique<krtest::LockHolder>(krtest::LockHolder::recordingLock(edf()));
        refreshTable();
        return holder->isHeld() && recordItem() && QFileInfo::exists(base() + QStringLiteral("-bp.csv"));
    }

    QString base() const { return study + QLatin1Char('/') + kRecordName; }
    QString edf() const { return base() + QStringLiteral(".edf"); }
    BaseItem *recordItem() const { return item(edf()); }

    std::unique_ptr<krtest::LockHolder> holder;
};

// Runs the action (a TreeAction or an Action) with every question answered
// so that it goes ahead.
void act(Records &r, int action, const QString &archive)
{
    if (action < TreeActions) {
        runTreeAction(r, r.recordItem(), TreeAction(action), archive);
        return;
    }
    RecordsTableWidget *table = r.table();
    const QString records = r.records();
    switch (Action(action)) {
    case OpenOnPage:
        emit table->tree->itemClicked(r.recordItem()->child(0), 0);
        break;
    case SaveAsTwin: {
        // Record 100, filtered, saved as the record's name with ".EDF".
        PageAmbrelViewRecord *page = r.page();
        page->openFile(records + QStringLiteral("100.edf"));
        if (Experiment *experiment = page->openExperiment())
            experiment->setHPF(0.5f);
        const QString target = r.study + QLatin1Char('/') + kRecordName + QStringLiteral(".EDF");
        UserDialogs::setSaveFileName([target](QWidget *, const QString &, const QString &, const QString &,
                                              QString *, QFileDialog::Options) { return target; });
        RecordPageActions::saveRecordChanges(page, page->recordPath(), page->openExperiment());
        break;
    }
    case CsvOntoPulseRanges: {
        // Record 100's RR intervals exported onto the record's pulse ranges.
        emit table->tree->itemClicked(r.item(records + QStringLiteral("100.edf"))->child(0), 0);
        const QString target = r.base() + QStringLiteral("-bp.csv");
        UserDialogs::setSaveFileName([target](QWidget *, const QString &, const QString &, const QString &,
                                              QString *, QFileDialog::Options) { return target; });
        if (QAction *exportRr = pageAction(r.page(), "RR intervals to Excel"))
            exportRr->trigger();
        break;
    }
    case FolderAsSidecar:
    case FolderAsPulseRanges:
    case FolderAsRawInCapitals: {
        const QString name = action == FolderAsSidecar       ? kRecordName + QStringLiteral(".edf.settings")
                             : action == FolderAsPulseRanges ? kRecordName.toUpper() + QStringLiteral("-BP.CSV")
                                                             : kRecordName.toUpper() + QStringLiteral(".RAW.BDF");
        ModalScript script({typeName(name)});
        CreateFolderAction(r.studyItem(), table).trigger();
        break;
    }
    }
}

} // namespace

class TestRecordElsewhere : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { analysistest::installEnglishLook(); }
    void cleanup()
    {
        analysistest::forgetDialogAnswers();
        UserDialogs::setExistingDirectory({});
    }

    void actionOnRecordRecordedElsewhere_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("open it on the record page") << int(OpenOnPage);
        QTest::newRow("rename it") << int(RenameRecord);
        QTest::newRow("rename its folder") << int(RenameFolder);
        QTest::newRow("cut it, paste into the records folder") << int(CutPasteRecord);
        QTest::newRow("cut its folder, paste into another") << int(CutPasteFolder);
        QTest::newRow("drag it onto another folder") << int(DropRecord);
        QTest::newRow("move it to the trash") << int(TrashRecord);
        QTest::newRow("move its folder to the trash") << int(TrashFolder);
        QTest::newRow("add a segment") << int(AddSegment);
        QTest::newRow("zip import over it") << int(ZipImportOver);
        QTest::newRow("record 100 saved as its name with .EDF") << int(SaveAsTwin);
        QTest::newRow("record 100's RR CSV onto its pulse ranges") << int(CsvOntoPulseRanges);
        QTest::newRow("create a folder named as its sidecar") << int(FolderAsSidecar);
        QTest::newRow("create a folder named as its pulse ranges, in capitals") << int(FolderAsPulseRanges);
        QTest::newRow("create a folder named as its raw file, in capitals") << int(FolderAsRawInCapitals);
    }
    void actionOnRecordRecordedElsewhere()
    {
        QFETCH(int, action);
        Records r;
        QVERIFY(r.setUp());
        QVERIFY(r.recordElsewhere());
        const QString archive = r.rig.dir.path() + QStringLiteral("/records.zip");
        if (action == ZipImportOver) {
            const QString scratch = r.rig.dir.path() + QStringLiteral("/scratch");
            QDir().mkpath(scratch);
            QVERIFY(krtest::putBytes(scratch + QStringLiteral("/r"), "imported record"));
            const QString entry = QStringLiteral("Study/") + kRecordName + QStringLiteral(".edf");
            QVERIFY(ZipArchive::compressFiles(archive, {{scratch + QStringLiteral("/r"), entry}}));
        }
        if (action == CsvOntoPulseRanges || action == SaveAsTwin) // record 100's own files are made at its first opening
            r.page()->openFile(r.records() + QStringLiteral("100.edf"));
        const QStringList before = entries(r.records(), FilteredCopies::LeftOut);
        const QByteArray edfBytes = bytesOf(r.edf());
        const QByteArray pulseRanges = bytesOf(r.base() + QStringLiteral("-bp.csv"));

        {
            ScriptedDialogs dialogs;
            if (action == SaveAsTwin)
                dialogs.onBox = clickSaveAs; // "Save as" in the question of "Save changes"
            act(r, action, archive);
            if (action == OpenOnPage) {
                Experiment *open = r.page()->openExperiment();
                QVERIFY(open);
                QCOMPARE(open->recordPath(), r.edf());
                QVERIFY(open->isReadOnly());
                QVERIFY(open->rPeaks().isEmpty());
                QVERIFY2(headerText(r.page()).contains(QStringLiteral("Being recorded")),
                         qPrintable(headerText(r.page())));
                r.page()->findChild<ECGGraphic *>()->replaceRPeak(-1, 300);
                QVERIFY(open->rPeaks().isEmpty());
                QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(boxTexts(dialogs)));
                krtest::saveScreenshots(r.page(), QStringLiteral("recordpage-recorded-elsewhere"));
            } else {
                QVERIFY2(!dialogs.boxes.isEmpty(), "no refusal");
                QVERIFY2(dialogs.boxes.last().text.contains(QStringLiteral("\"") + kRecordName +
                                                            QStringLiteral(".edf\" is being recorded by another program")),
                         qPrintable(boxTexts(dialogs)));
                QVERIFY2(dialogs.boxes.size() == (action == SaveAsTwin ? 2 : 1), qPrintable(boxTexts(dialogs)));
            }
        }
        QCOMPARE(entries(r.records(), FilteredCopies::LeftOut), before);
        QCOMPARE(bytesOf(r.edf()), edfBytes);
        QCOMPARE(bytesOf(r.base() + QStringLiteral("-bp.csv")), pulseRanges);
        QVERIFY(!QFileInfo::exists(r.edf() + QStringLiteral(".settings")));

        // The other process stops; until the page looks at the lock again the
        // record stays open here as it was opened, and letting it go writes
        // nothing either.
        r.holder->release();
        if (action == OpenOnPage) {
            emit r.table()->filesSelected({});
            QCoreApplication::processEvents();
            QVERIFY(!r.page()->openExperiment());
            QVERIFY(!QFileInfo::exists(r.edf() + QStringLiteral(".settings")));
        }

        // Now the same action works.
        r.refreshTable();
        {
            ScriptedDialogs dialogs;
            if (action == SaveAsTwin)
                dialogs.onBox = clickSaveAs;
            act(r, action, archive);
            QVERIFY2(!boxTexts(dialogs).contains(QStringLiteral("is being recorded")), qPrintable(boxTexts(dialogs)));
        }
        if (action == OpenOnPage) {
            Experiment *open = r.page()->openExperiment();
            QVERIFY(open);
            QVERIFY(!open->isReadOnly());
            QVERIFY(open->rPeaks().size() >= 3);
        } else if (action != SaveAsTwin) {
            QVERIFY(entries(r.records(), FilteredCopies::LeftOut) != before || bytesOf(r.edf()) != edfBytes ||
                    bytesOf(r.base() + QStringLiteral("-bp.csv")) != pulseRanges);
        }
    }

    // A record being recorded, by another program or by this one into a
    // folder outside the records folder, is open on the record page with the
    // note that it is being recorded. The recording stops, its sidecar
    // written first: at the page's next look at the record's lock the record
    // opens afresh, without the note, its peaks found on the whole record,
    // its segment kept, the subject of its sidecar shown in the table too;
    // nothing is asked. While a dialog is open the page waits for it.
    void noteGoesWhenTheRecordingStops_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<bool>("dialogOpen");
        QTest::newRow("recorded by another program") << true << false;
        QTest::newRow("recorded by another program, a dialog open at the stop") << true << true;
        QTest::newRow("recorded here, outside the records folder") << false << false;
    }
    void noteGoesWhenTheRecordingStops()
    {
        QFETCH(bool, elsewhere);
        QFETCH(bool, dialogOpen);
        QScopedValueRollback<int> look(PageAmbrelViewRecord::recordingLookMs, 50);
        Records r;
        QVERIFY(r.setUp());
        QString edf;
        if (elsewhere) {
            QVERIFY(r.recordElsewhere());
            edf = r.edf();
            emit r.table()->tree->itemClicked(r.recordItem()->child(0), 0);
        } else {
            const QString outside = r.rig.dir.path() + QStringLiteral("/Elsewhere");
            QVERIFY(QDir().mkpath(outside));
            QVERIFY(r.core()->startRecord(outside + QLatin1Char('/') + kRecordName, true));
            r.startMs = r.clock.now();
            r.runTo(3.0);
            edf = outside + QLatin1Char('/') + kRecordName + QStringLiteral(".edf");
            r.page()->openFile(edf);
        }
        Experiment *open = r.page()->openExperiment();
        QVERIFY(open && open->isReadOnly());
        QVERIFY(open->rPeaks().isEmpty());
        const int segment = open->currentSegment();
        QVERIFY2(headerText(r.page()).contains(QStringLiteral("Being recorded")), qPrintable(headerText(r.page())));
        QTest::qWait(200);
        QCOMPARE(r.page()->openExperiment(), open);

        ScriptedDialogs dialogs;
        QDialog dialog;
        if (dialogOpen) {
            dialog.setModal(true);
            dialog.show();
        }
        if (elsewhere) {
            // Written by the other program: no write of this one's reaches it.
            const QString written = r.rig.dir.path() + QStringLiteral("/other.settings");
            PostProcessingSettings sidecar(written);
            sidecar.setPatientName(kSubject);
            QVERIFY(sidecar.save());
            QVERIFY(QFile::copy(written, edf + QStringLiteral(".settings")));
            r.holder->release();
        } else {
            r.runTo(4.0);
            r.core()->stopRecord();
        }
        if (dialogOpen) {
            QTest::qWait(300);
            QCOMPARE(r.page()->openExperiment(), open);
            QVERIFY(headerText(r.page()).contains(QStringLiteral("Being recorded")));
            dialog.close();
        }
        QTRY_VERIFY(r.page()->openExperiment() && !r.page()->openExperiment()->isReadOnly());
        open = r.page()->openExperiment();
        QCOMPARE(open->recordPath(), edf);
        QCOMPARE(r.page()->viewMode(), 1);
        QVERIFY(r.page()->recordingNote()->isHidden());
        QVERIFY2(!headerText(r.page()).contains(QStringLiteral("Being recorded")), qPrintable(headerText(r.page())));
        QVERIFY(open->rPeaks().size() >= 3);
        QCOMPARE(open->currentSegment(), segment);
        QCOMPARE(open->getPatientName(), kSubject);
        if (elsewhere)
            QCOMPARE(r.recordItem()->text(1), kSubject);
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(boxTexts(dialogs)));
    }

    // A finished record that another program holds a lock on, of any kind
    // but the recording's (a backup's shared lock, an editor's lockf, a
    // flock), is an ordinary record: the page opens it for editing and finds
    // its R peaks, and it is renamed like any other.
    void recordLockedByAnotherProgramIsOrdinary_data()
    {
        using krtest::ForeignLock;
        krtest::addForeignLockRows({ForeignLock::FcntlSharedByte, ForeignLock::FcntlSharedWhole,
                                    ForeignLock::LockfByte, ForeignLock::FlockShared});
    }
    void recordLockedByAnotherProgramIsOrdinary()
    {
        QFETCH(int, kind);
        Records r;
        QVERIFY(r.setUp());
        QVERIFY(r.record());
        r.runTo(4.0);
        r.core()->stopRecord();
        QCoreApplication::processEvents();
        krtest::LockHolder other(krtest::foreignLock(krtest::ForeignLock(kind), r.edf()));
        QVERIFY(other.isHeld());
        r.refreshTable();
        QVERIFY(!RecordInProgress::contains(r.edf()));
        {
            ScriptedDialogs dialogs;
            act(r, OpenOnPage, QString());
            Experiment *open = r.page()->openExperiment();
            QVERIFY(open);
            QCOMPARE(open->recordPath(), r.edf());
            QVERIFY(!open->isReadOnly());
            QVERIFY(open->rPeaks().size() >= 3);
            QVERIFY2(!headerText(r.page()).contains(QStringLiteral("Being recorded")),
                     qPrintable(headerText(r.page())));
            QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(boxTexts(dialogs)));
        }
        emit r.table()->filesSelected({});
        QCoreApplication::processEvents();
        r.refreshTable();
        {
            ScriptedDialogs dialogs;
            act(r, RenameRecord, QString());
            QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(boxTexts(dialogs)));
        }
        QVERIFY(!QFileInfo::exists(r.edf()));
        QVERIFY(QFileInfo::exists(r.study + QStringLiteral("/Renamed.edf")));
    }

    // Recording here: a folder named as one of its files, in any case, is
    // refused, in the record's folder (the sidecar is written at the start
    // and the pulse-range file made then, empty until its first line, their
    // names taken); at the stop the sidecar keeps the subject and the pulse
    // ranges their lines. A folder of another name is made.
    void createFolderInTheRecordingsNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("reason");
        const QString recorded = QStringLiteral("\"") + kRecordName + QStringLiteral("\" is being recorded.");
        QTest::newRow("its sidecar") << kRecordName + ".edf.settings" << true << QStringLiteral("unique folder name");
        QTest::newRow("its pulse ranges, before their first line")
            << kRecordName + "-bp.csv" << true << QStringLiteral("unique folder name");
        QTest::newRow("its raw file, in capitals") << kRecordName.toUpper() + ".RAW.BDF" << true << recorded;
        QTest::newRow("its log, in capitals") << kRecordName + ".LOG" << true << recorded;
        QTest::newRow("a record of its name with .bdf") << kRecordName + ".bdf" << true << recorded;
        QTest::newRow("control: another name") << kRecordName + " notes" << false << QString();
    }
    void createFolderInTheRecordingsNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QFETCH(QString, reason);
        Records r;
        QVERIFY(r.setUp());
        QVERIFY(r.record(false));
        QCOMPARE(QFileInfo(r.base() + QStringLiteral("-bp.csv")).size(), 0);
        r.refreshTable();
        const QStringList before = entries(r.records(), FilteredCopies::LeftOut);
        {
            ScriptedDialogs dialogs;
            ModalScript script({typeName(name)});
            CreateFolderAction(r.studyItem(), r.table()).trigger();
            if (refused) {
                QVERIFY2(dialogs.boxes.size() == 1, qPrintable(boxTexts(dialogs)));
                QVERIFY2(dialogs.boxes.first().text.contains(reason), qPrintable(boxTexts(dialogs)));
                QCOMPARE(entries(r.records(), FilteredCopies::LeftOut), before);
            } else {
                QVERIFY(dialogs.boxes.isEmpty());
                QVERIFY(QFileInfo(r.study + QLatin1Char('/') + name).isDir());
            }
        }
        emit r.rig.model->pulseRangeCalculator->pulseRangeCalculated(60, 80);
        r.runTo(3.0);
        emit r.rig.model->pulseRangeCalculator->pulseRangeCalculated(62, 81);
        r.core()->stopRecord();
        QCoreApplication::processEvents();
        QVERIFY(QFileInfo(r.edf() + QStringLiteral(".settings")).isFile());
        PostProcessingSettings sidecar(r.edf() + QStringLiteral(".settings"));
        QVERIFY(sidecar.reload());
        QCOMPARE(sidecar.getPatientName(), kSubject);
        QVERIFY(QFileInfo(r.base() + QStringLiteral("-bp.csv")).isFile());
        QCOMPARE(bytesOf(r.base() + QStringLiteral("-bp.csv")).count("\r\n"), 2);
    }

    // Recording here, every kind of file dialog the program opens over the
    // record's folder: a user cannot delete, rename or make anything in it.
    // The dialog is Qt's own with the options the call passes, the record's
    // EDF file selected; every question answered Yes.
    void fileDialogsCannotChangeTheRecord_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Records page, open record file") << "open record";
        QTest::newRow("Records page, import from zip") << "zip import";
        QTest::newRow("Records page, export to zip") << "zip export";
        QTest::newRow("record page, signal to PDF") << "signal pdf";
    }
    void fileDialogsCannotChangeTheRecord()
    {
        QFETCH(QString, dialog);
        Records r;
        QVERIFY(r.setUp());
        QVERIFY(r.record());
        r.refreshTable();
        const QString record100 = r.records() + QStringLiteral("100.edf");
        if (dialog == QLatin1String("signal pdf"))
            r.page()->openFile(record100);
        const QStringList before = entries(r.records(), FilteredCopies::LeftOut);

        int asked = 0;
        bool listed = false;
        QStringList offered;
        QFileDialog::Options passed;
        const QString edf = r.edf();
        const QString study = r.study;
        auto tryIt = [&](QFileDialog::AcceptMode mode, QFileDialog::Options options) {
            ++asked;
            passed = options;
            // The user goes to the record's folder and sees every file.
            QFileDialog real(nullptr, QStringLiteral("Dialog"), study);
            real.setOptions(options);
            real.setAcceptMode(mode);
            real.resize(900, 560);
            offered = krtest::tryToChangeFiles(real, edf, &listed);
            real.reject();
            return QString();
        };
        UserDialogs::setOpenFileName([&](QWidget *, const QString &, const QString &, const QString &, QString *,
                                         QFileDialog::Options options) {
            return tryIt(QFileDialog::AcceptOpen, options);
        });
        UserDialogs::setSaveFileName([&](QWidget *, const QString &, const QString &, const QString &, QString *,
                                         QFileDialog::Options options) {
            return tryIt(QFileDialog::AcceptSave, options);
        });
        {
            ScriptedDialogs dialogs;
            if (dialog == QLatin1String("open record")) {
                r.table()->openRecord();
            } else if (dialog == QLatin1String("zip import")) {
                ImportFromZipAction(r.table()->rootItem, r.table()).trigger();
            } else if (dialog == QLatin1String("zip export")) {
                r.table()->uncheckAll();
                r.item(record100)->setCheckedState(true);
                ExportToZipAction(r.table()).trigger();
            } else {
                QVERIFY(pageAction(r.page(), "Signal to PDF"));
                pageAction(r.page(), "Signal to PDF")->trigger();
            }
        }
        QCOMPARE(asked, 1);
        QVERIFY(listed);
        QVERIFY(QFileInfo::exists(edf));
        QCOMPARE(entries(r.records(), FilteredCopies::LeftOut), before);
        QVERIFY2(offered.isEmpty(), qPrintable(offered.join(", ")));
        QVERIFY(passed.testFlag(QFileDialog::ReadOnly));
        QVERIFY(passed.testFlag(QFileDialog::DontUseNativeDialog));

        // The recording went on and is whole at its stop.
        r.runTo(4.0);
        QVERIFY(r.core()->isRecording());
        r.core()->stopRecord();
        QCoreApplication::processEvents();
        EDFReader reader(edf);
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        QVERIFY(reader.durationSeconds() >= 3);
    }

    // Another program removes the EDF file during the recording: the
    // recording stops, saying so, and keeps its other files: the raw BDF
    // file, the text data file, the log with its label, the pulse ranges,
    // and the sidecar with the subject written at the stop.
    void edfRemovedFromOutside()
    {
        Records r;
        QVERIFY(r.setUp());
        QVERIFY(r.record());
        QSignalSpy failed(r.core(), &RizevuCore::recordFailed);
        QVERIFY(QFile::remove(r.edf()));
        r.runTo(4.0);
        QVERIFY2(!r.core()->isRecording(), "the recording went on without its file");
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(1).toString(),
                 QStringLiteral("The recording was stopped: the record file was removed or moved by another program: ") +
                     QDir::toNativeSeparators(r.edf()));
        QVERIFY(!QFileInfo::exists(r.edf()));
        EDFReader raw(r.base() + QStringLiteral(".raw.bdf"));
        QVERIFY2(raw.open(), qPrintable(raw.errorString()));
        QVERIFY(raw.durationSeconds() >= 2);
        QVERIFY(QFileInfo(r.base() + QStringLiteral(".tdf")).size() > 0);
        QVERIFY(bytesOf(r.base() + QStringLiteral(".log")).contains("\tAnnotation\tbefore\r\n"));
        QVERIFY(bytesOf(r.base() + QStringLiteral("-bp.csv")).endsWith("\r\n"));
        PostProcessingSettings sidecar(r.edf() + QStringLiteral(".settings"));
        QVERIFY(sidecar.reload());
        QCOMPARE(sidecar.getPatientName(), kSubject);
    }
};

KR_TEST_MAIN(TestRecordElsewhere)
#include "tst_recordelsewhere.moc"
