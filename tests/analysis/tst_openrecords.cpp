// Opening records on the record page: the records table's check boxes, files
// that are missing or cannot be read, the open dialog with the conversion of
// text data files and the copy into the records folder, a file dropped on the
// main window, the end of a recording (also while a record's peaks are
// detected), the question before the R peaks are detected again and a table
// rebuilt meanwhile.

#include "AnalysisTestUtil.h"
#include "KrFileFaults.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "MitBihFixture.h"
#include "ModalScript.h"
#include "RecordPageRig.h"
#include "ScriptedDialogs.h"

#include "analysis/BackgroundWork.h"
#include "analysis/Experiment.h"
#include "analysis/OverallTable.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "app/window/CorvaneMainWindow.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "core/RizevuCore.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"
#include "records/tdf/TDFConverter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>

#include <unistd.h>

using analysistest::RecordPageRig;
using analysistest::sha256;

class TestOpenRecords : public QObject
{
    Q_OBJECT

    // The segment items of the record, in list order.
    static QList<BaseItem *> segmentItems(PageAmbrelViewRecord *page, const QString &record)
    {
        QList<BaseItem *> items;
        BaseItem *file = page->recordsTable()->findItem(record);
        if (!file)
            return items;
        for (int i = 0; i < file->childCount(); ++i)
            items << static_cast<BaseItem *>(file->child(i));
        std::sort(items.begin(), items.end(), [](BaseItem *a, BaseItem *b) {
            return static_cast<SegmentItem *>(a)->segmentIndex() < static_cast<SegmentItem *>(b)->segmentIndex();
        });
        return items;
    }

    // Right-clicks the item and chooses the menu entry; whether it was there.
    static bool chooseMenuEntry(RecordsTableWidget *table, BaseItem *item, const char *entry)
    {
        const QString text = QCoreApplication::translate("RecordsMenu", entry);
        bool triggered = false;
        ModalScript script({[&](QWidget *window) {
            auto *menu = qobject_cast<QMenu *>(window);
            QAction *chosen = nullptr;
            for (QAction *action : menu ? menu->actions() : QList<QAction *>())
                chosen = action->text() == text ? action : chosen;
            if (menu)
                menu->hide();
            if (chosen) {
                chosen->trigger();
                triggered = true;
            }
        }});
        if (item->parent())
            item->parent()->setExpanded(true);
        table->tree->scrollToItem(item);
        emit table->tree->customContextMenuRequested(table->tree->visualItemRect(item).center());
        return triggered;
    }

    // Gives the record a second segment from its 501st accepted interval.
    static void addSecondSegment(const QString &record)
    {
        Experiment e(record);
        e.reload();
        e.segments() = {Segment{QStringLiteral("Rest"), 0}, Segment{QStringLiteral("Load"), 500}};
        e.saveRRDataAndSegments();
    }

    // The statistics a fresh model gives the record's segment.
    static QStringList statisticsOf(const QString &record, int segment)
    {
        Experiment e(record, Experiment::Access::ReadOnly);
        e.reload();
        e.setCurrentSegment(segment);
        e.recalculate(AmbrelCommon::currentDimensionRR);
        return texts(e.statValues());
    }
    static QStringList texts(const QList<StatValue> &values)
    {
        QStringList list;
        for (const StatValue &v : values)
            list << v.name + QLatin1Char('=') + QString::number(double(v.value), 'g', 9);
        return list;
    }

    static void useOpenDialogAnswer(const QString &path)
    {
        UserDialogs::setOpenFileName([path](QWidget *, const QString &, const QString &, const QString &, QString *,
                                            QFileDialog::Options) { return path; });
    }

private slots:
    void initTestCase() { analysistest::installEnglishLook(); }

    void cleanup()
    {
        AppHelper::setDialogAnswerer({});
        UserDialogs::setOpenFileName({});
        PageFactories::setRecordPageFactory({});
    }

    // One checked segment opens its record with that segment, another
    // segment of the open record switches the analysis to it, two segments
    // show the summary, none closes the record; every release writes the
    // sidecar at once, so that the rebuilt tree shows a segment just added.
    void selection()
    {
        RecordPageRig rig;
        const QString a = rig.record100(QStringLiteral("a.edf"));
        const QString b = rig.record100(QStringLiteral("b.edf"));
        addSecondSegment(a);
        PageAmbrelViewRecord *page = rig.page;
        page->recordsTable()->refresh();
        QList<BaseItem *> segmentsA = segmentItems(page, a);
        QCOMPARE(segmentsA.size(), 2);
        // The tree lists "Rest" below "Load": a segment's row is not its index.
        QCOMPARE(page->recordsTable()->findItem(a)->child(0), segmentsA.at(1));

        page->selectRecords({segmentsA.at(0)});
        QCOMPARE(page->viewMode(), 1);
        Experiment *open = page->openExperiment();
        QVERIFY(open);
        QCOMPARE(open->recordPath(), a);
        QCOMPARE(open->currentSegment(), 0);
        QCOMPARE(page->m_rrOffsetBox->value(), 1);
        QVERIFY(!page->m_rrOffsetBar->isHidden());

        page->selectRecords({segmentsA.at(1)});
        QCOMPARE(page->openExperiment(), open); // not opened again
        QCOMPARE(open->currentSegment(), 1);
        QCOMPARE(page->m_rrOffsetBox->value(), 501);
        QCOMPARE(texts(open->statValues()), statisticsOf(a, 1));
        QVERIFY(texts(open->statValues()) != statisticsOf(a, 0));

        const QList<BaseItem *> segmentsB = segmentItems(page, b);
        page->selectRecords({segmentsA.at(0), segmentsB.at(0)});
        QCOMPARE(page->viewMode(), 2);
        QVERIFY(!page->openExperiment());
        QVERIFY(page->m_summary->isVisibleTo(page));
        QVERIFY(page->m_rrOffsetBar->isHidden());

        page->selectRecords({segmentsB.at(0)});
        QCOMPARE(page->openExperiment()->recordPath(), b);
        // Segments added to or removed from another record leave the open one as it is.
        page->recordsTable()->addSegment(page->recordsTable()->findItem(a));
        QCOMPARE(page->openExperiment()->segments().size(), 1);
        page->recordsTable()->removeSegment(segmentItems(page, a).at(0));
        QCOMPARE(page->openExperiment()->segments().size(), 1);
        page->recordsTable()->addSegment(page->recordsTable()->findItem(b));
        QCOMPARE(page->openExperiment()->segments().size(), 2);
        page->selectRecords({});
        QCOMPARE(page->viewMode(), 0);
        QVERIFY(!page->openExperiment());
        // Written before selectRecords returned.
        Experiment saved(b, Experiment::Access::ReadOnly);
        saved.reload();
        QCOMPARE(saved.segments().size(), 2);

        // A rebuild of the tree releases the open record before it reads the sidecars.
        page->selectRecords({segmentItems(page, a).at(0)});
        page->recordsTable()->addSegment(page->recordsTable()->findItem(a));
        page->recordsTable()->refresh();
        QVERIFY(!page->openExperiment());
        QCOMPARE(page->viewMode(), 0);
        QCOMPARE(page->recordsTable()->findItem(a)->childCount(), 3);
    }

    // Segments added or removed through the tree's menu reach the record's
    // sidecar whether or not the page has the record open (a right click on
    // an unchecked record checks all its segments, which releases it), and
    // nothing else in the sidecar changes; the rebuilt tree shows what was
    // stored.
    void segmentsEditedFromTheTree()
    {
        RecordPageRig rig;
        const QString a = rig.record100(QStringLiteral("a.edf"));
        const QString single = rig.record100(QStringLiteral("single.edf"));
        {
            Experiment e(a);
            e.reload();
            e.setPatientName(QStringLiteral("Ivanova A. A."));
            e.setHPF(0.5f);
            e.segments() = {Segment{QStringLiteral("Rest"), 0}, Segment{QStringLiteral("Load"), 500}};
            e.saveRRDataAndSegments();
        }
        PageAmbrelViewRecord *page = rig.page;
        RecordsTableWidget *table = page->recordsTable();
        table->refresh();
        auto storedSegments = [](const QString &record) {
            Experiment e(record, Experiment::Access::ReadOnly);
            e.reload();
            QStringList names;
            for (const Segment &s : e.segments())
                names << s.name;
            return names;
        };
        auto treeSegments = [page](const QString &record) {
            QStringList names;
            for (BaseItem *item : segmentItems(page, record))
                names << item->text(0);
            return names;
        };
        // The sidecar without its segments.
        auto otherKeys = [](const QString &record) {
            QString text = QString::fromUtf8(analysistest::readAll(record + QStringLiteral(".settings")));
            const int from = text.indexOf(QStringLiteral("<SegmentsData>"));
            const int to = text.indexOf(QStringLiteral("</SegmentsData>"));
            return from < 0 || to < from ? text : text.remove(from, to - from);
        };
        auto menuEntry = [table](BaseItem *item, const char *entry) { return chooseMenuEntry(table, item, entry); };
        page->resize(1600, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto newName = [](int number) {
            return QCoreApplication::translate("RecordsTableWidget", "Отрезок") + QLatin1Char(' ') +
                   QString::number(number);
        };
        const QString added = newName(3);

        // Added while one of the record's segments is open: the right click
        // checks the record and both its segments, which releases the record.
        emit table->tree->itemClicked(segmentItems(page, a).at(0), 0);
        QCOMPARE(page->viewMode(), 1);
        QCOMPARE(page->openExperiment()->recordPath(), a);
        const QString before = otherKeys(a);
        QVERIFY(menuEntry(table->findItem(a), "Добавить отрезок"));
        QCOMPARE(page->viewMode(), 2);
        QVERIFY(!page->openExperiment());
        QCOMPARE(storedSegments(a), QStringList({QStringLiteral("Rest"), QStringLiteral("Load"), added}));
        QCOMPARE(otherKeys(a), before);
        table->refresh();
        QCOMPARE(treeSegments(a), QStringList({QStringLiteral("Rest"), QStringLiteral("Load"), added}));

        // Removed while all the record's segments are checked: the summary
        // shows the two that are left, not the removed one.
        emit table->tree->itemClicked(table->findItem(a), 0);
        QCOMPARE(page->viewMode(), 2);
        auto *summary = page->findChild<OverallTable *>();
        QVERIFY(summary);
        const int rows = summary->rowCount(); // a row per segment and rows of the whole
        QVERIFY(menuEntry(segmentItems(page, a).at(1), "Удалить отрезок"));
        QCOMPARE(storedSegments(a), QStringList({QStringLiteral("Rest"), added}));
        QCOMPARE(page->viewMode(), 2);
        QCOMPARE(summary->rowCount(), rows - 1);
        QCOMPARE(otherKeys(a), before);
        table->refresh();
        QCOMPARE(treeSegments(a), QStringList({QStringLiteral("Rest"), added}));

        // The open record: its model takes the segment and stores it at once.
        emit table->tree->itemClicked(segmentItems(page, single).at(0), 0);
        QPointer<Experiment> open = page->openExperiment();
        QVERIFY(open);
        QCOMPARE(open->recordPath(), single);
        QVERIFY(menuEntry(table->findItem(single), "Добавить отрезок"));
        QCOMPARE(page->openExperiment(), open.data()); // one segment checked: the record stays open
        QCOMPARE(open->segments().size(), 2);
        QCOMPARE(storedSegments(single).size(), 2);
        // The shown segment removed: the open model stores the removal, and
        // with no segment checked any more the page lets the record go
        // instead of showing a segment that is gone.
        QVERIFY(menuEntry(segmentItems(page, single).at(0), "Удалить отрезок"));
        QCOMPARE(storedSegments(single), QStringList{newName(2)});
        QVERIFY(!open);
        QCOMPARE(page->viewMode(), 0);
        QCOMPARE(treeSegments(single), QStringList{newName(2)});
        table->refresh();
        QCOMPARE(treeSegments(single), QStringList{newName(2)});
    }

    // The tree shows a segment change only once the record's sidecar holds
    // it. In a folder that cannot be written, or with a sidecar that can be
    // read only in part, "Add segment" and "Remove segment" through the
    // tree's menu change neither the sidecar nor the tree (no new item, no
    // renumbering), an open record keeps its segments, and the user is told
    // each time which file and why.
    void segmentEditsThatCannotBeStored_data()
    {
        QTest::addColumn<bool>("damaged"); // else the folder cannot be written
        QTest::addColumn<bool>("open");    // the record is open on the page
        QTest::newRow("unwritable folder") << false << false;
        QTest::newRow("unwritable folder, record open") << false << true;
        QTest::newRow("unescaped ampersand after the segments") << true << false;
    }
    void segmentEditsThatCannotBeStored()
    {
        QFETCH(bool, damaged);
        QFETCH(bool, open);
        RecordPageRig rig;
        const QString folder = rig.recordsFolder() + QStringLiteral("Locked");
        const QString a = rig.record100(QStringLiteral("a.edf"), folder);
        const QString sidecar = a + QStringLiteral(".settings");
        const QStringList stored = open ? QStringList{QStringLiteral("Rest")}
                                        : QStringList{QStringLiteral("Rest"), QStringLiteral("Load")};
        {
            Experiment e(a);
            e.reload();
            e.segments().clear();
            for (int i = 0; i < stored.size(); ++i)
                e.segments().append(Segment{stored.at(i), 500 * i});
            e.saveRRDataAndSegments();
        }
        PageAmbrelViewRecord *page = rig.page;
        RecordsTableWidget *table = page->recordsTable();
        table->refresh();
        page->resize(1600, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        table->tree->expandAll();
        QCoreApplication::processEvents();
        auto treeSegments = [page, a] {
            QStringList names;
            const QList<BaseItem *> items = segmentItems(page, a);
            for (int i = 0; i < items.size(); ++i) {
                names << items.at(i)->text(0);
                if (static_cast<SegmentItem *>(items.at(i))->segmentIndex() != i)
                    names << QStringLiteral("index %1").arg(static_cast<SegmentItem *>(items.at(i))->segmentIndex());
            }
            return names;
        };
        QCOMPARE(treeSegments(), stored);
        QPointer<Experiment> model;
        if (open) {
            emit table->tree->itemClicked(segmentItems(page, a).at(0), 0);
            model = page->openExperiment();
            QVERIFY(model);
        } else {
            emit table->tree->itemClicked(table->findItem(a), 0); // the record and its segments
            QCOMPARE(page->viewMode(), 2);
        }
        // A hand edit after the segments (the tree has read them).
        if (damaged) {
            QByteArray bytes = analysistest::readAll(sidecar);
            bytes.replace("</Experiment>", "<Note>Rest & load</Note>\n</Experiment>");
            QVERIFY(analysistest::writeAll(sidecar, bytes));
        }
        const QByteArray before = analysistest::readAll(sidecar);

        ScriptedDialogs dialogs;
        {
            krtest::ObeyFilePermissions obey;
            if (!damaged)
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(chooseMenuEntry(table, table->findItem(a), "Добавить отрезок"));
            QCOMPARE(treeSegments(), stored);
            if (!open) {
                QVERIFY(chooseMenuEntry(table, segmentItems(page, a).at(1), "Удалить отрезок"));
                QCOMPARE(treeSegments(), stored);
            }
            QCoreApplication::processEvents();
            if (!damaged)
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QCOMPARE(analysistest::readAll(sidecar), before);
        QVERIFY(!QFile::exists(sidecar + QStringLiteral(".damaged")));
        if (open) {
            QCOMPARE(page->openExperiment(), model.data());
            QCOMPARE(model->segments().size(), 1);
        }
        QCOMPARE(dialogs.boxes.size(), open ? 1 : 2);
        for (const ScriptedDialogs::Box &box : std::as_const(dialogs.boxes))
            QVERIFY2(box.text.contains(QDir::toNativeSeparators(sidecar) + QLatin1Char('\n')), qPrintable(box.text));
        table->refresh();
        table->tree->expandAll();
        QCoreApplication::processEvents();
        QCOMPARE(treeSegments(), stored);
        if (damaged)
            return;

        // Once the folder can be written, the same entry stores and shows the segment.
        QVERIFY(chooseMenuEntry(table, table->findItem(a), "Добавить отрезок"));
        const QString added = QCoreApplication::translate("RecordsTableWidget", "Отрезок") + QLatin1Char(' ') +
                              QString::number(stored.size() + 1);
        QCOMPARE(treeSegments(), stored + QStringList{added});
        Experiment back(a, Experiment::Access::ReadOnly);
        QVERIFY(back.reload());
        QCOMPARE(back.segments().size(), stored.size() + 1);
    }

    // A missing file is reported and keeps the open record; a file that
    // cannot be read is reported and leaves no record open.
    void unreadableFiles()
    {
        RecordPageRig rig;
        ScriptedDialogs dialogs;
        const QString record = rig.record100();
        rig.page->openFile(record);
        QVERIFY(rig.page->openExperiment());

        const QString missing = rig.recordsFolder() + QStringLiteral("missing.edf");
        rig.page->openFile(missing);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.at(0).text, QStringLiteral("File does not exist:\n\"%1\"").arg(missing));
        QCOMPARE(dialogs.boxes.at(0).icon, QMessageBox::Warning);
        QVERIFY(rig.page->openExperiment());
        QCOMPARE(rig.page->openExperiment()->recordPath(), record);
        QCOMPARE(rig.page->viewMode(), 1);
        QCOMPARE(rig.page->recordPath(), missing);

        const QString truncated = rig.recordsFolder() + QStringLiteral("truncated.edf");
        QVERIFY(analysistest::writeAll(truncated, analysistest::readAll(record).left(100)));
        rig.page->openFile(truncated);
        QCOMPARE(dialogs.boxes.size(), 2);
        QCOMPARE(dialogs.boxes.at(1).text, QStringLiteral("File could not be open:\n\"%1\"").arg(truncated));
        QVERIFY(!rig.page->openExperiment());
        QVERIFY(rig.page->recordPath().isEmpty());
        QVERIFY(rig.page->m_infoLabel->text().isEmpty()); // the released record is not named any more
        QVERIFY(rig.page->m_patientLabel->isHidden());
        QVERIFY(!QFile::exists(truncated + QStringLiteral(".settings")));
        // The record that was open saved its sidecar on the way out.
        QVERIFY(QFile::exists(record + QStringLiteral(".settings")));
    }

    // A text data file is converted beside itself under the first free name:
    // an EDF of the same name (a recording's own) stays as it is.
    void textDataFile()
    {
        RecordPageRig rig;
        ScriptedDialogs dialogs;
        const QString outside = rig.dir.path() + QStringLiteral("/export.tdf/");
        QVERIFY(QDir().mkpath(outside));
        const QString edf = outside + QStringLiteral("base.edf");
        QVERIFY(analysistest::writeSyntheticRecord(edf, 250, 60, 1));
        const QString tdf = outside + QStringLiteral("base.TDF");
        QVERIFY(TDFConverter::convertEDFToTDF(edf, tdf));
        const QByteArray before = sha256(edf);

        useOpenDialogAnswer(tdf);
        dialogs.setConfirm(true);
        // Convert: yes; copy into the records folder: no.
        int asked = 0;
        dialogs.onBox = [&](QMessageBox *) {
            if (++asked == 2)
                dialogs.setConfirm(false);
        };
        QString start, target;
        rig.page->showOpenDialog(start, target);
        QCOMPARE(dialogs.boxes.size(), 2);
        QCOMPARE(dialogs.boxes.at(0).text, QStringLiteral("This file will be converted to EDF.\r\nContinue?"));
        QCOMPARE(sha256(edf), before);
        const QString converted = outside + QStringLiteral("base(2).edf");
        QVERIFY(QFile::exists(converted));
        QVERIFY(rig.page->openExperiment());
        QCOMPARE(rig.page->openExperiment()->recordPath(), converted);
        QVERIFY(QDir(rig.recordsFolder()).entryList(QDir::Files).isEmpty());

        // A conversion that fails is reported and opens nothing.
        const QString broken = outside + QStringLiteral("broken.tdf");
        QVERIFY(analysistest::writeAll(broken, QByteArrayLiteral("not a text data file")));
        useOpenDialogAnswer(broken);
        dialogs.boxes.clear();
        dialogs.onBox = {};
        dialogs.setConfirm(true);
        rig.page->showOpenDialog(start, target);
        QCOMPARE(dialogs.boxes.size(), 2);
        QCOMPARE(dialogs.boxes.at(1).title, QStringLiteral("Error"));
        QCOMPARE(dialogs.boxes.at(1).text, QStringLiteral("Conversion error for file:\r\n") + broken);
        QCOMPARE(rig.page->openExperiment()->recordPath(), converted);
        useOpenDialogAnswer(tdf);

        // A refused conversion changes nothing.
        dialogs.boxes.clear();
        asked = 0;
        dialogs.setConfirm(false);
        dialogs.onBox = {};
        rig.page->showOpenDialog(start, target);
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(!QFile::exists(outside + QStringLiteral("base(3).edf")));
        QCOMPARE(rig.page->openExperiment()->recordPath(), converted);
    }

    // A link that leads nowhere (a colleague's, into the owner's private
    // folder) takes its name: the text data file is converted under the
    // next free name, the link stays, and nothing is made where it leads.
    void textDataFileBesideALinkLeadingNowhere()
    {
        RecordPageRig rig;
        ScriptedDialogs dialogs;
        const QString shared = rig.dir.path() + QStringLiteral("/shared/");
        const QString priv = rig.dir.path() + QStringLiteral("/private");
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(priv));
        const QString source = shared + QStringLiteral("source.edf");
        QVERIFY(analysistest::writeSyntheticRecord(source, 250, 20, 1));
        const QString tdf = shared + QStringLiteral("base.tdf");
        QVERIFY(TDFConverter::convertEDFToTDF(source, tdf));
        const QString link = shared + QStringLiteral("base.edf");
        const QString nowhere = priv + QStringLiteral("/none.edf");
        QVERIFY(QFile::link(nowhere, link));
        if (::geteuid() == 0)
            QVERIFY(::lchown(QFile::encodeName(link).constData(), 1002, 1003) == 0);

        useOpenDialogAnswer(tdf);
        dialogs.setConfirm(true);
        // Convert: yes; copy into the records folder: no.
        int asked = 0;
        dialogs.onBox = [&](QMessageBox *) {
            if (++asked == 2)
                dialogs.setConfirm(false);
        };
        QString start, target;
        rig.page->showOpenDialog(start, target);
        QVERIFY(!QFileInfo::exists(nowhere));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), nowhere);
        QVERIFY(rig.page->openExperiment());
        QCOMPARE(rig.page->openExperiment()->recordPath(), shared + QStringLiteral("base(2).edf"));
    }

    // Yes to the copy offer copies the file into the records folder under
    // the first free name and opens the copy there.
    void copyIntoRecords()
    {
        RecordPageRig rig;
        ScriptedDialogs dialogs(true);
        const QString outside = rig.dir.path() + QStringLiteral("/outside/");
        QVERIFY(QDir().mkpath(outside));
        const QString chosen = outside + QStringLiteral("x.edf");
        QVERIFY(analysistest::writeSyntheticRecord(chosen, 250, 60, 1));
        QVERIFY(QFile::copy(chosen, rig.recordsFolder() + QStringLiteral("x.edf")));
        useOpenDialogAnswer(chosen);

        const QStringList expected = {QStringLiteral("x(2).edf"), QStringLiteral("x(3).edf")};
        for (const QString &name : expected) {
            QString start, target;
            rig.page->showOpenDialog(start, target);
            const QString copy = rig.recordsFolder() + name;
            QVERIFY2(QFile::exists(copy), qPrintable(name));
            QCOMPARE(sha256(copy), sha256(chosen));
            QCOMPARE(rig.page->openExperiment()->recordPath(), copy);
            QVERIFY(rig.page->recordsTable()->findItem(copy));
            QCOMPARE(rig.page->viewMode(), 1);
        }
        QCOMPARE(
            dialogs.boxes.at(0).text,
            QStringLiteral("Copy this file to the records directory?\r\nOtherwise it will be viewed just this time"));
        // Nothing else was written beside the chosen file.
        QCOMPARE(QDir(outside).entryList(QDir::Files).size(), 1);

        // Added to a folder of the tree: copied there and listed under it.
        const QString sub = rig.recordsFolder() + QStringLiteral("Sub");
        QVERIFY(QDir().mkpath(sub));
        rig.page->recordsTable()->refresh();
        emit rig.page->recordsTable()->onAddRecord(sub);
        const QString inSub = sub + QStringLiteral("/x.edf");
        QCOMPARE(rig.page->openExperiment()->recordPath(), inSub);
        BaseItem *listed = rig.page->recordsTable()->findItem(inSub);
        QVERIFY(listed);
        QCOMPARE(RecordsTableWidget::itemPath(listed->parent()), sub);

        // A copy that fails is reported, and the record open stays open.
        const QString folder = outside + QStringLiteral("folder.edf");
        QVERIFY(QDir().mkpath(folder));
        useOpenDialogAnswer(folder);
        dialogs.boxes.clear();
        QString start, target;
        rig.page->showOpenDialog(start, target);
        QCOMPARE(dialogs.boxes.size(), 2);
        // With the reason, which names the chosen file.
        const QString told = dialogs.boxes.at(1).text;
        QVERIFY2(told.startsWith(QStringLiteral("The file could not be copied to:\r\n") + rig.recordsFolder() +
                                 QStringLiteral("folder.edf\r\n\r\n")) &&
                     told.contains(folder),
                 qPrintable(told));
        QCOMPARE(rig.page->openExperiment()->recordPath(), inSub);
    }

    // A chosen file that is another user's link is not copied into the
    // records folder: nothing is read through it, and the user is told.
    void copyIntoRecordsFollowsNoOtherUsersLink()
    {
        if (::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        RecordPageRig rig;
        ScriptedDialogs dialogs(true);
        const QString outside = rig.dir.path() + QStringLiteral("/outside/");
        QVERIFY(QDir().mkpath(outside));
        const QString record = outside + QStringLiteral("record.edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 60, 1));
        const QString link = outside + QStringLiteral("hers.edf");
        QVERIFY(QFile::link(record, link));
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), 1002, 1002), 0);
        useOpenDialogAnswer(link);
        QString start, target;
        rig.page->showOpenDialog(start, target);
        QVERIFY(!QFileInfo::exists(rig.recordsFolder() + QStringLiteral("hers.edf")));
        QCOMPARE(dialogs.boxes.size(), 2);
        const QString told = dialogs.boxes.at(1).text;
        QVERIFY2(told.startsWith(QStringLiteral("The file could not be copied to:\r\n") + rig.recordsFolder() +
                                 QStringLiteral("hers.edf\r\n\r\n")) &&
                     told.contains(QStringLiteral("another user's link")),
                 qPrintable(told));
    }

    // One EDF dropped on the main window opens on the record page.
    void dropOnMainWindow()
    {
        RecordPageRig rig(false);
        const QString record = rig.record100();
        PageFactories::setRecordPageFactory([](CorvaneModel *m) { return new PageAmbrelViewRecord(m, nullptr); });
        auto *window = new CorvaneMainWindow(rig.model.release(), nullptr);
        QCoreApplication::processEvents();
        auto *page = qobject_cast<PageAmbrelViewRecord *>(window->recordPage());
        QVERIFY(page);

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(record)});
        const QPoint at = window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QCoreApplication::processEvents();
        QVERIFY(page->openExperiment());
        QCOMPARE(page->openExperiment()->recordPath(), record);
        QCOMPARE(page->viewMode(), 1);
        delete window; // and the model with it
    }

    // The end of a recording inside the records folder (in any letter case)
    // rebuilds the table, which closes the open record; outside it nothing happens.
    void recordStopped_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("records folder") << QStringLiteral("records") << true;
        QTest::newRow("records folder, upper case") << QStringLiteral("upper") << true;
        QTest::newRow("outside") << QStringLiteral("outside") << false;
    }
    void recordStopped()
    {
        QFETCH(QString, where);
        QFETCH(bool, refreshed);
        RecordPageRig rig;
        const QString record = rig.record100();
        rig.page->openFile(record);
        QVERIFY(rig.page->openExperiment());
        QString path = rig.recordsFolder() + QStringLiteral("Sub/new.edf");
        if (where == QLatin1String("upper"))
            path = path.toUpper();
        else if (where == QLatin1String("outside"))
            path = rig.dir.path() + QStringLiteral("/Elsewhere/new.edf");
        QSignalSpy cleared(rig.page->recordsTable(), &RecordsTableWidget::cleared);
        emit rig.model->core()->recordStopped({path}, 12.0f);
        QCOMPARE(cleared.size(), refreshed ? 1 : 0);
        QCOMPARE(rig.page->openExperiment() != nullptr, !refreshed);
        QCOMPARE(rig.page->viewMode(), refreshed ? 0 : 1);
    }

    // The end of a recording and a dropped file that arrive while a record
    // opens and its peaks are detected wait until it is open, then run in
    // their order: the rebuilt table releases it, the dropped file opens.
    void deliveredWhileDetecting_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("end of a recording") << true << false;
        QTest::newRow("dropped file") << false << true;
        QTest::newRow("end of a recording, then a dropped file") << true << true;
    }
    void deliveredWhileDetecting()
    {
        QFETCH(bool, stopped);
        QFETCH(bool, dropped);
        RecordPageRig rig;
        const QString other = rig.record100();
        const QString record = rig.recordsFolder() + QStringLiteral("detect.edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 600));
        rig.page->recordsTable()->refresh();
        QSignalSpy cleared(rig.page->recordsTable(), &RecordsTableWidget::cleared);

        bool busy = false;
        bool untouched = false;
        QTimer::singleShot(0, rig.page, [&] {
            busy = BackgroundWork::isBusy();
            if (stopped)
                emit rig.model->core()->recordStopped({rig.recordsFolder() + QStringLiteral("new.edf")}, 12.0f);
            if (dropped)
                QMetaObject::invokeMethod(rig.page, "openFile", Q_ARG(QString, other));
            untouched = cleared.isEmpty() && !rig.page->openExperiment() && rig.page->recordPath() == record;
        });
        rig.page->openFile(record);
        QVERIFY(busy);
        QVERIFY(untouched);
        QVERIFY(rig.page->openExperiment());
        QCOMPARE(rig.page->openExperiment()->recordPath(), record);
        QVERIFY(!rig.page->openExperiment()->rPeaks().isEmpty());
        QCOMPARE(rig.page->viewMode(), 1);
        QVERIFY(cleared.isEmpty());

        QTRY_COMPARE(cleared.size(), stopped ? 1 : 0);
        if (dropped) {
            QTRY_VERIFY(rig.page->openExperiment() && rig.page->openExperiment()->recordPath() == other);
            QCOMPARE(rig.page->viewMode(), 1);
            QCOMPARE(rig.page->recordPath(), other);
        } else {
            QCOMPARE(rig.page->openExperiment() != nullptr, !stopped);
            QCOMPARE(rig.page->viewMode(), stopped ? 0 : 1);
        }
        QCOMPARE(cleared.size(), stopped ? 1 : 0);
        // The released record kept its detected peaks.
        Experiment reread(record, Experiment::Access::ReadOnly);
        reread.reload();
        QVERIFY(!reread.rPeaks().isEmpty());
    }

    // A table rebuilt while the open record's peaks are detected again
    // releases the record only once they are found; the sidecar keeps them.
    void tableRebuiltWhileRedetecting()
    {
        RecordPageRig rig;
        ScriptedDialogs dialogs(true);
        const QString record = rig.record100();
        rig.page->openFile(record);
        QPointer<Experiment> e = rig.page->openExperiment();
        QVERIFY(e);
        const QList<double> reference = e->rPeaks();

        bool kept = false;
        QTimer::singleShot(0, rig.page, [&] {
            rig.page->recordsTable()->refresh();
            kept = e && rig.page->openExperiment() == e;
        });
        rig.page->confirmRecalculation();
        QVERIFY(kept);
        QVERIFY(e);
        QVERIFY(!e->rPeaks().isEmpty());
        QVERIFY(e->rPeaks() != reference);
        const QList<double> detected = e->rPeaks();
        QTRY_VERIFY(!e);
        QCOMPARE(rig.page->viewMode(), 0);
        Experiment reread(record, Experiment::Access::ReadOnly);
        reread.reload();
        QCOMPARE(reread.rPeaks(), detected);
    }

    // The question before the peaks are detected again: nothing without a
    // record; "No" keeps peaks and segments; "Yes" resets the segments and
    // detects anew. A new ECG template asks the same.
    void recalculation()
    {
        RecordPageRig rig;
        ScriptedDialogs dialogs(false);
        rig.page->confirmRecalculation();
        QVERIFY(dialogs.boxes.isEmpty());

        const QString record = rig.record100();
        addSecondSegment(record);
        rig.page->recordsTable()->refresh();
        emit rig.page->recordsTable()->tree->itemClicked(segmentItems(rig.page, record).at(1), 0);
        Experiment *e = rig.page->openExperiment();
        QVERIFY(e);
        const QList<double> reference = e->rPeaks();

        rig.settings()->setECGTemplate(AmbrelCommon::Rodent);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.at(0).text, QStringLiteral("All manually placed peaks will be lost.\r\nContinue?"));
        QCOMPARE(e->rPeaks(), reference);
        QCOMPARE(e->segments().size(), 2);
        QCOMPARE(e->currentSegment(), 1);
        rig.settings()->setECGTemplate(AmbrelCommon::Human);

        dialogs.setConfirm(true);
        rig.page->confirmRecalculation();
        QCOMPARE(rig.page->openExperiment(), e);
        QCOMPARE(e->currentSegment(), 0);
        QCOMPARE(e->segments().size(), 1); // the table's new first segment
        QVERIFY(!e->rPeaks().isEmpty());
        QVERIFY(e->rPeaks() != reference);
        QCOMPARE(rig.page->recordsTable()->findItem(record)->childCount(), 1);
    }
};

QTEST_MAIN(TestOpenRecords)
#include "tst_openrecords.moc"
