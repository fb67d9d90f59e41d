// Message boxes, dialogs, menus and file dialogs run event loops, and a
// recording that ends inside one rebuilds the records tree (every item is
// destroyed) and lets the record page's open record go. A generator records
// into "Study" beside record 100; each case asks its question about record
// 100 (or the records folder), and whatever answers it first makes the
// recording end. The action then goes on with what is there now: it never
// touches a destroyed item or model (the address sanitizer build tells).

#include "GeneratorRecording.h"
#include "KrFileFaults.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ModalScript.h"
#include "RecordPageRig.h"
#include "ScriptedDialogs.h"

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
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"
#include "records/zip/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <optional>

using analysistest::RecordPageRig;

namespace {

// The file's SHA-256 over its whole content, or an empty array when it cannot be opened; the save
// case compares it before and after to show that the record's bytes were left as they were.
QByteArray hashOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// Reads the segments as they are stored, through a fresh read-only Experiment reloaded from the
// file, so the result does not depend on the tree or on the page's open record; names come in the
// order segments() gives.
QStringList storedSegmentNames(const QString &record)
{
    Experiment stored(record, Experiment::Access::ReadOnly);
    stored.reload();
    QStringList names;
    for (const Segment &segment : stored.segments())
        names << segment.name;
    return names;
}

// The texts of a record item's segment items, in list order.
QStringList shownSegmentNames(const BaseItem *record)
{
    // Keyed by segment index, so the result follows the segments' indices rather than the tree's
    // child order; children that are not segment items are skipped, and a null record gives an
    // empty list.
    QMap<int, QString> byIndex;
    for (int i = 0; record && i < record->childCount(); ++i) {
        if (const auto *segment = dynamic_cast<const SegmentItem *>(record->child(i)))
            byIndex.insert(segment->segmentIndex(), segment->text(0));
    }
    // QMap::values() returns the values in ascending key order, e.g. indices 1 then 0 among the
    // children come out as index 0's text, then index 1's.
    return byIndex.values();
}

// The application model with the record page over a fresh data folder, the
// signal generator (ECG, 250 Hz, one channel) on a hand-driven clock, record
// 100 in the records folder and a recording into its folder "Study".
class Recording : public analysistest::GeneratorRecording
{
public:
    // Steps run in this order: generator, record 100's path, the Study folder, the recording into
    // it, twenty clock ticks, the page, then a refreshed and fully expanded table. It returns
    // false at the first step that fails.
    bool start()
    {
        if (!startGenerator())
            return false;
        record100 = rig.record100();
        const QString study = rig.recordsFolder() + QStringLiteral("Study");
        QDir().mkpath(study);
        if (record100.isEmpty() || !core()->startRecord(study + QStringLiteral("/2024.05.06-10.11.12.345"), true))
            return false;
        // Advances the hand-driven clock twenty steps while the recording runs.
        for (int i = 0; i < 20; ++i)
            tick();
        if (!showPage())
            return false;
        // Lists the tree again so it shows the Study folder with the recording started in it.
        table()->refresh();
        // Expanded so that record items have their segment children and every item has a visual
        // rect for the right clicks below.
        table()->tree->expandAll();
        // The rig is usable only while recording, and only when record 100's item can be found.
        return core()->isRecording() && item100();
    }

    // Looked up by path on every call and never kept, because a rebuild destroys every item; null
    // once record 100 is not listed.
    BaseItem *item100() const { return table()->findItem(record100); }

    // The recording ends as the user's stop ends it.
    void stop()
    {
        // Ends the recording, then lets queued events run, so the end's reactions (the tree's
        // rebuild, the page letting its record go) happen now, inside whatever loop is running.
        core()->stopRecord();
        QCoreApplication::processEvents();
        // Set only from the core's state after the events ran; each case checks it at the end.
        ended = !core()->isRecording();
    }
    // The generator runs on until the recording fails (on a full disk).
    void runUntilFailed()
    {
        // At most 400 ticks, stopping as soon as the recording has ended; ended stays false if it
        // is still recording after them.
        for (int i = 0; i < 400 && core()->isRecording(); ++i)
            tick();
        ended = !core()->isRecording();
    }

    // Opens record 100 on the page through its first segment, as a click does.
    bool open100()
    {
        // Needs a record item with at least one segment child, since the click goes to its first
        // child.
        BaseItem *record = item100();
        if (!record || record->childCount() < 1)
            return false;
        emit table()->tree->itemClicked(record->child(0), 0);
        // True only when the page now holds an experiment and that experiment is record 100.
        return page()->openExperiment() && page()->recordPath() == record100;
    }

    // Record 100's file path, taken from the rig once start() has started the generator.
    QString record100;
    // Whether the last stop() or runUntilFailed() found the recording ended.
    bool ended = false;
};

// The step for a menu: the recording ends while it is shown, then the entry is chosen.
ModalScript::Step chooseAfterStop(Recording &live, const QString &entry, bool *chosen)
{
    // Captures the Recording by reference, so it must outlive the script that runs the step;
    // chosen is written only when the entry is found and triggered.
    return [&live, entry, chosen](QWidget *window) {
        auto *menu = qobject_cast<QMenu *>(window);
        // Any other window shown while this step is next is left untouched.
        if (!menu)
            return;
        // Ends the recording while the menu is up, so the tree is rebuilt before the entry is
        // chosen.
        live.stop();
        QAction *action = nullptr;
        // The last action whose text equals the entry wins; none matching leaves it null, and then
        // nothing is triggered.
        for (QAction *candidate : menu->actions())
            action = candidate->text() == entry ? candidate : action;
        // Hidden before the action is triggered, so the action runs with the menu closed.
        menu->hide();
        if (action) {
            action->trigger();
            *chosen = true;
        }
    };
}

// The step for the name dialog: the recording ends while it is shown, then the name is given.
ModalScript::Step nameAfterStop(Recording &live, const QString &name)
{
    // Captures the Recording by reference; windows that are not the name dialog are ignored.
    return [&live, name](QWidget *window) {
        auto *dialog = qobject_cast<FilenameDialog *>(window);
        if (!dialog)
            return;
        // Ends the recording, and with it the rebuild, before the name is typed and accepted.
        live.stop();
        dialog->lineEdit()->setText(name);
        dialog->okButton()->click();
    };
}

// One value for each row of recordingEndsWhileAsked; rows carry it as an int and the test casts it
// back.
enum Case
{
    TrashQuestion,
    RenameDialog,
    CreateFolderDialog,
    ZipImportFileDialog,
    MenuAddSegment,
    MenuRemoveSegment,
    MenuCopy,
    MenuCut,
    MenuPaste,
    RightClickOnMissingRecord,
    ReportPdfFileDialog,
    RRExportFileDialog,
    SignalPdfFileDialog,
    SaveChangesQuestion,
    RecalculationQuestion
};

} // namespace

// Each row builds its own Recording, so every case starts from a fresh data folder and a running
// recording.
class TestNestedLoops : public QObject
{
    Q_OBJECT

private slots:
    // The message box texts below are compared as English strings.
    void initTestCase() { analysistest::installEnglishLook(); }

    void cleanup()
    {
        // Runs after each row, so answers a row set for its dialogs (such as the save case's
        // answer role) are not left for the next.
        analysistest::forgetDialogAnswers();
    }

    // A segment edit whose store fails on a full disk: the same full disk
    // fails the recording, whose end runs while the failure's box is up.
    // The sidecar keeps its segments, and the rebuilt tree shows them.
    void failedSegmentEditWhileRecordingEnds_data()
    {
        // Whether record 100 is opened on the page before the edit.
        QTest::addColumn<bool>("open");
        // Whether the edit removes a segment (a second one is added first) instead of adding one.
        QTest::addColumn<bool>("remove");
        // Whether the edit is a recalculation of the open record instead of a segment edit.
        QTest::addColumn<bool>("recalculate");
        QTest::newRow("add a segment to a record that is not open") << false << false << false;
        QTest::newRow("remove a segment of a record that is not open") << false << true << false;
        QTest::newRow("add a segment to the open record") << true << false << false;
        QTest::newRow("recalculate the open record: its segments reset") << true << false << true;
    }
    void failedSegmentEditWhileRecordingEnds()
    {
        QFETCH(bool, open);
        QFETCH(bool, remove);
        QFETCH(bool, recalculate);
        Recording live;
        QVERIFY(live.start());
        ScriptedDialogs dialogs;
        // The record has one segment at the start; a second is added so that there is one to
        // remove.
        if (remove) {
            live.table()->addSegment(live.item100());
            QCOMPARE(live.item100()->childCount(), 2);
        }
        // Opens record 100 through a click on its first segment.
        if (open)
            QVERIFY(live.open100());
        // The stored names before the edit, which must still be stored, and still shown, once it
        // fails.
        const QStringList segmentsBefore = storedSegmentNames(live.record100);
        QCOMPARE(shownSegmentNames(live.item100()), segmentsBefore);
        // Drops the boxes recorded so far, so only those of the failing edit count.
        dialogs.boxes.clear();

        bool failureShown = false;
        // Only the first box that reports the unchanged segments drives the generator until the
        // recording fails; the flag stops it from running again on a later box.
        dialogs.onBox = [&](QMessageBox *box) {
            if (box->text().contains(QStringLiteral("The segments of the record were not changed")) && !failureShown) {
                failureShown = true;
                live.runUntilFailed();
            }
        };
        {
            // The full disk lasts until the end of this block, so both the segment store and the
            // recording's writes fail while it is active.
            krtest::WriteFault fullDisk(krtest::WriteFault::FullDisk, live.records());
            QVERIFY(fullDisk.isActive());
            if (recalculate) // as the popup's "Recalculate" asks
                emit live.rig.settings()->changedECGTemplate(live.rig.settings()->getECGTemplate());
            else if (remove)
                live.table()->removeSegment(static_cast<BaseItem *>(live.item100()->child(0)));
            else
                live.table()->addSegment(live.item100());
            // Lets queued work, such as the recording's failure and the tree's rebuild, run while
            // the disk is still full.
            QCoreApplication::processEvents();
        }
        QVERIFY(failureShown);
        QVERIFY(live.ended);
        // The stored segments did not change, and the item found again in the rebuilt tree shows
        // them.
        QCOMPARE(storedSegmentNames(live.record100), segmentsBefore);
        QVERIFY(live.item100());
        QCOMPARE(shownSegmentNames(live.item100()), segmentsBefore);
    }

    void recordingEndsWhileAsked_data()
    {
        // Each row carries one Case value as an int.
        QTest::addColumn<int>("kind");
        QTest::newRow("the trash question") << int(TrashQuestion);
        QTest::newRow("the rename dialog") << int(RenameDialog);
        QTest::newRow("the new folder's name dialog") << int(CreateFolderDialog);
        QTest::newRow("the zip import's file dialog") << int(ZipImportFileDialog);
        QTest::newRow("the menu, then add a segment") << int(MenuAddSegment);
        QTest::newRow("the menu on the second segment, then remove it") << int(MenuRemoveSegment);
        QTest::newRow("the menu, then copy") << int(MenuCopy);
        QTest::newRow("the menu, then cut") << int(MenuCut);
        QTest::newRow("the menu on a folder, then paste") << int(MenuPaste);
        QTest::newRow("a right click that opens a record that is gone") << int(RightClickOnMissingRecord);
        QTest::newRow("the report's file dialog") << int(ReportPdfFileDialog);
        QTest::newRow("the RR export's file dialog") << int(RRExportFileDialog);
        QTest::newRow("the signal PDF's file dialog") << int(SignalPdfFileDialog);
        QTest::newRow("the question of Save changes") << int(SaveChangesQuestion);
        QTest::newRow("the recalculation question") << int(RecalculationQuestion);
    }
    void recordingEndsWhileAsked()
    {
        QFETCH(int, kind);
        Recording live;
        QVERIFY(live.start());
        RecordsTableWidget *table = live.table();
        const QString records = live.records();
        // The record's sidecar: its path with ".settings" added.
        const QString sidecar = live.record100 + QStringLiteral(".settings");
        ScriptedDialogs dialogs;
        // Emplaced with its steps only in the cases that script modal windows; each step handles
        // the next window shown.
        std::optional<ModalScript> script;
        bool chosen = false;

        switch (Case(kind)) {
        case TrashQuestion: {
            // The recording ends while the trash question is up; the removal then goes on.
            dialogs.onBox = [&](QMessageBox *box) {
                if (box->text().startsWith(QStringLiteral("Move this record to trash?")))
                    live.stop();
            };
            table->removeItems({live.item100()});
            // The record and its sidecar are both gone, and so is its item, while the Study folder
            // and its item remain in the rebuilt tree.
            QVERIFY(!QFileInfo::exists(live.record100));
            QVERIFY(!QFileInfo::exists(sidecar));
            QVERIFY(!live.item100());
            QVERIFY(QFileInfo::exists(records + QStringLiteral("Study")));
            QVERIFY(table->findItem(records + QStringLiteral("Study")));
            break;
        }
        case RenameDialog:
            // The name dialog ends the recording, then the name "Renamed" is given.
            script.emplace(QList<ModalScript::Step>{nameAfterStop(live, QStringLiteral("Renamed"))});
            RenameAction(live.item100(), table).trigger();
            // The rename keeps the ".edf" suffix and moves the sidecar along with the record.
            QVERIFY(QFileInfo::exists(records + QStringLiteral("Renamed.edf")));
            QVERIFY(QFileInfo::exists(records + QStringLiteral("Renamed.edf.settings")));
            QVERIFY(!QFileInfo::exists(live.record100));
            QVERIFY(table->findItem(records + QStringLiteral("Renamed.edf")));
            QVERIFY(!live.item100());
            break;
        case CreateFolderDialog:
            script.emplace(QList<ModalScript::Step>{nameAfterStop(live, QStringLiteral("New"))});
            // Creates the folder at the records root through its name dialog.
            CreateFolderAction(table->rootItem, table).trigger();
            QVERIFY(QFileInfo(records + QStringLiteral("New")).isDir());
            QVERIFY(dynamic_cast<FolderItem *>(table->findItem(records + QStringLiteral("New"))));
            break;
        case ZipImportFileDialog: {
            // Builds an archive outside the records folder holding one entry,
            // "Imported/imported.edf", made from a scratch file.
            const QString archive = live.rig.dir.path() + QStringLiteral("/import.zip");
            const QString scratch = live.rig.dir.path() + QStringLiteral("/imported.edf");
            QFile file(scratch);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("imported record") > 0);
            file.close();
            QVERIFY(ZipArchive::compressFiles(archive, {{scratch, QStringLiteral("Imported/imported.edf")}}));
            // The open-file hook ends the recording before returning the archive, so the import
            // runs in the rebuilt tree.
            UserDialogs::setOpenFileName([&live, archive](QWidget *, const QString &, const QString &, const QString &,
                                                          QString *, QFileDialog::Options) {
                live.stop();
                return archive;
            });
            ImportFromZipAction(table->rootItem, table).trigger();
            // The entry is extracted under the records folder with its folder kept, and is listed
            // as a file item.
            QVERIFY(QFileInfo::exists(records + QStringLiteral("Imported/imported.edf")));
            QVERIFY(dynamic_cast<FileItem *>(table->findItem(records + QStringLiteral("Imported/imported.edf"))));
            break;
        }
        case MenuAddSegment:
        case MenuCopy: {
            const bool copy = Case(kind) == MenuCopy;
            // The entry's text goes through translate with the action's own context, so it matches
            // the menu's text in whatever language is installed.
            const QString entry = copy ? QCoreApplication::translate("CopyAction", "Копировать")
                                       : QCoreApplication::translate("RecordsMenu", "Добавить отрезок");
            script.emplace(QList<ModalScript::Step>{chooseAfterStop(live, entry, &chosen)});
            table->tree->scrollToItem(live.item100());
            // Asks for the context menu at the centre of the item's rect, as a right click does;
            // the script's step handles the menu.
            emit table->tree->customContextMenuRequested(table->tree->visualItemRect(live.item100()).center());
            QVERIFY(chosen);
            if (copy) {
                // The copy is made beside the original with " (1)" added to its name.
                QVERIFY(QFileInfo::exists(records + QStringLiteral("100 (1).edf")));
                QVERIFY(table->findItem(records + QStringLiteral("100 (1).edf")));
            } else {
                // The segment was added once: two stored, and the rebuilt item shows the same two.
                QCOMPARE(storedSegmentNames(live.record100).size(), 2);
                QCOMPARE(shownSegmentNames(live.item100()), storedSegmentNames(live.record100));
            }
            break;
        }
        case MenuRemoveSegment: {
            // Both segments start at the record's first interval: the item
            // path alone does not tell them apart.
            table->addSegment(live.item100());
            // The names stored after the added segment: two of them, to compare against once one
            // is removed.
            QStringList names = storedSegmentNames(live.record100);
            QCOMPARE(names.size(), 2);
            BaseItem *second = nullptr;
            // Takes the child whose segment index is 1, so the menu is asked for on the second
            // segment rather than on the first; every child is taken to be a segment item.
            for (int i = 0; i < live.item100()->childCount(); ++i) {
                auto *segment = static_cast<SegmentItem *>(live.item100()->child(i));
                second = segment->segmentIndex() == 1 ? segment : second;
            }
            QVERIFY(second);
            const QString entry = QCoreApplication::translate("RecordsMenu", "Удалить отрезок");
            script.emplace(QList<ModalScript::Step>{chooseAfterStop(live, entry, &chosen)});
            table->tree->scrollToItem(second);
            emit table->tree->customContextMenuRequested(table->tree->visualItemRect(second).center());
            QVERIFY(chosen);
            // Only the second stored name goes; the first stays, both stored and shown.
            names.removeAt(1);
            QCOMPARE(storedSegmentNames(live.record100), names);
            QCOMPARE(shownSegmentNames(live.item100()), names);
            break;
        }
        case MenuCut: {
            const QString entry = QCoreApplication::translate("CutAction", "Вырезать");
            script.emplace(QList<ModalScript::Step>{chooseAfterStop(live, entry, &chosen)});
            table->tree->scrollToItem(live.item100());
            emit table->tree->customContextMenuRequested(table->tree->visualItemRect(live.item100()).center());
            QVERIFY(chosen);
            // After the rebuild, the cut list holds one entry, and it is record 100's new item.
            QCOMPARE(table->cutItems.size(), 1);
            QVERIFY(table->cutItems.contains(live.item100()));
            break;
        }
        case MenuPaste: {
            // The rebuilt tree forgets what was cut: the paste moves nothing.
            CutAction({live.item100()}, table).trigger();
            // The cut is in place before the menu; the rebuild during the menu must clear it.
            QCOMPARE(table->cutItems.size(), 1);
            // The Study folder's item, looked up before the menu, is the paste's target.
            BaseItem *study = table->findItem(records + QStringLiteral("Study"));
            const QString entry = QCoreApplication::translate("PasteAction", "Вставить");
            script.emplace(QList<ModalScript::Step>{chooseAfterStop(live, entry, &chosen)});
            table->tree->scrollToItem(study);
            emit table->tree->customContextMenuRequested(table->tree->visualItemRect(study).center());
            QVERIFY(chosen);
            // The record stays where it was and is still listed, and the cut list is empty.
            QVERIFY(QFileInfo::exists(live.record100));
            QVERIFY(live.item100());
            QVERIFY(table->cutItems.isEmpty());
            break;
        }
        case RightClickOnMissingRecord: {
            // A second record, listed, then removed from outside the program.
            const QString gone = records + QStringLiteral("gone.edf");
            // The copy and its sidecar are listed with one segment; then only the record file is
            // removed, leaving the sidecar.
            QVERIFY(QFile::copy(live.record100, gone));
            QVERIFY(QFile::copy(sidecar, gone + QStringLiteral(".settings")));
            table->refresh();
            table->tree->expandAll();
            BaseItem *item = table->findItem(gone);
            QVERIFY(item && item->childCount() == 1);
            QVERIFY(QFile::remove(gone));
            // The missing file's box ends the recording.
            dialogs.onBox = [&](QMessageBox *box) {
                if (box->text().startsWith(QStringLiteral("File does not exist")))
                    live.stop();
            };
            // A script with no steps: any modal window shown from here on is unexpected.
            script.emplace();
            table->tree->scrollToItem(item);
            emit table->tree->customContextMenuRequested(table->tree->visualItemRect(item).center());
            // Exactly one box, the missing file's, was shown.
            QCOMPARE(dialogs.boxes.size(), 1);
            // The item is gone with the rebuilt tree: no menu for it.
            QCOMPARE(script->unexpected(), 0);
            // The removed record is not listed in the rebuilt tree.
            QVERIFY(!table->findItem(gone));
            break;
        }
        case ReportPdfFileDialog: {
            QVERIFY(live.open100());
            const QString target = live.rig.dir.path() + QStringLiteral("/report.pdf");
            // The save-file hook ends the recording before returning the target, so the page's
            // record is gone when the export goes on.
            UserDialogs::setSaveFileName([&live, target](QWidget *, const QString &, const QString &, const QString &,
                                                         QString *, QFileDialog::Options) {
                live.stop();
                return target;
            });
            PageAmbrelViewRecord *page = live.page();
            // The export reports failure, writes nothing, and shows a single box saying why.
            QVERIFY(!RecordPageActions::exportReportPdf(page, page->recordPath(), page->openExperiment(), {}));
            QVERIFY(!QFileInfo::exists(target));
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes.first().text,
                     QStringLiteral("The record was closed meanwhile; nothing was written."));
            break;
        }
        case RRExportFileDialog: {
            // The export goes on with the records it was given, read from
            // their files.
            QVERIFY(live.open100());
            const QString target = live.rig.dir.path() + QStringLiteral("/100-RR.csv");
            UserDialogs::setSaveFileName([&live, target](QWidget *, const QString &, const QString &, const QString &,
                                                         QString *, QFileDialog::Options) {
                live.stop();
                return target;
            });
            // The page's "RR intervals to Excel".
            const QString entry = QCoreApplication::translate("PageAmbrelViewRecord", "RR intervals to Excel");
            QAction *rrExport = nullptr;
            // Finds the page's action by its text; the last match wins.
            for (QAction *action : live.page()->findChildren<QAction *>())
                rrExport = action->text() == entry ? action : rrExport;
            QVERIFY(rrExport);
            rrExport->trigger();
            // The page no longer holds the record, yet the export still wrote a non-empty file.
            QVERIFY(!live.page()->openExperiment());
            QVERIFY(QFileInfo(target).size() > 0);
            break;
        }
        case SignalPdfFileDialog: {
            QVERIFY(live.open100());
            const QString target = live.rig.dir.path() + QStringLiteral("/100-signal.pdf");
            UserDialogs::setSaveFileName([&live, target](QWidget *, const QString &, const QString &, const QString &,
                                                         QString *, QFileDialog::Options) {
                live.stop();
                return target;
            });
            const QString entry = QCoreApplication::translate("PageAmbrelViewRecord", "Signal to PDF");
            QAction *signalPdf = nullptr;
            for (QAction *action : live.page()->findChildren<QAction *>())
                signalPdf = action->text() == entry ? action : signalPdf;
            QVERIFY(signalPdf);
            signalPdf->trigger();
            QVERIFY(!QFileInfo::exists(target));
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(dialogs.boxes.first().text,
                     QStringLiteral("The record was closed meanwhile; nothing was written."));
            break;
        }
        case SaveChangesQuestion: {
            QVERIFY(live.open100());
            PageAmbrelViewRecord *page = live.page();
            page->openExperiment()->setHPF(0.5f); // a filtered copy to save
            // The record's bytes before the question, so that nothing written can be shown.
            const QByteArray before = hashOf(live.record100);
            // The question is answered with its accepting button.
            dialogs.setAnswerRole(QMessageBox::AcceptRole); // "Save"
            dialogs.onBox = [&](QMessageBox *box) {
                // The box with three buttons is the one taken as the save question; the recording
                // ends while it is up.
                if (box->buttons().size() == 3)
                    live.stop();
            };
            QVERIFY(RecordPageActions::saveRecordChanges(page, page->recordPath(), page->openExperiment()).isEmpty());
            QCOMPARE(hashOf(live.record100), before);
            // Two boxes: the question, then the notice that nothing was written.
            QCOMPARE(dialogs.boxes.size(), 2);
            QCOMPARE(dialogs.boxes.last().text,
                     QStringLiteral("The record was closed meanwhile; nothing was written."));
            break;
        }
        case RecalculationQuestion: {
            QVERIFY(live.open100());
            // The R peaks as stored before the question, read through a separate read-only
            // Experiment.
            Experiment peaks(live.record100, Experiment::Access::ReadOnly);
            peaks.reload();
            const QList<double> before = peaks.rPeaks();
            dialogs.onBox = [&](QMessageBox *box) {
                if (box->text().startsWith(QStringLiteral("All manually placed peaks will be lost")))
                    live.stop();
            };
            // As the popup's "Recalculate" asks.
            emit live.rig.settings()->changedECGTemplate(live.rig.settings()->getECGTemplate());
            // Only the question's box was shown.
            QCOMPARE(dialogs.boxes.size(), 1);
            // The record went with the rebuilt tree: nothing to recalculate.
            QVERIFY(!live.page()->openExperiment());
            // The page is back in view mode 0, with no record open.
            QCOMPARE(live.page()->viewMode(), 0);
            Experiment after(live.record100, Experiment::Access::ReadOnly);
            after.reload();
            // The stored peaks are unchanged, and the rebuilt item still shows the stored
            // segments.
            QCOMPARE(after.rPeaks(), before);
            QCOMPARE(shownSegmentNames(live.item100()), storedSegmentNames(live.record100));
            break;
        }
        }
        // Every row must end the recording while asked.
        QVERIFY(live.ended);
        // Each scripted step was used.
        if (script)
            QCOMPARE(script->stepsLeft(), 0);
    }
};

KR_TEST_MAIN(TestNestedLoops)
#include "tst_nestedloops.moc"
