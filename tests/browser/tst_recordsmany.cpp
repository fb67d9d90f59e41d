// Many records at once in the records table. A paste, a drop and a removal
// to the trash of hundreds of records tell the tree's view once, not row by
// row, and end with the tree a fresh listing shows. Work that takes long
// shows its progress, whose Cancel stops it between two records: what was
// done stays done, the rest is untouched, and the user is told which. The
// question before a removal fits the screen whatever the number of records.
// Records and folders that another program moved away or removed leave the
// tree at the next look: the window activated, the table shown, a click.
#include "KrFileBytes.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsProgress.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "browser/RecordsWatcher.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "records/MoveJournal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <utility>

using Snapshot = QMap<QString, QByteArray>;

namespace {

// The name of the n-th record of a folder of many.
QString recordName(int n)
{
    return QStringLiteral("2024.05.%1-09.%2.%3.000")
        .arg(10 + n / 3600, 2, 10, QLatin1Char('0'))
        .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(n % 60, 2, 10, QLatin1Char('0'));
}

// What the tree shows, item by item in its order: the path relative to the
// records folder, the texts and whether the box is checked.
QStringList shapeOf(const RecordsTableWidget *table)
{
    QStringList shape;
    QList<const QTreeWidgetItem *> todo = {table->rootItem};
    while (!todo.isEmpty()) {
        const QTreeWidgetItem *item = todo.takeFirst();
        const auto *base = static_cast<const BaseItem *>(item);
        shape << relativePath(table, item) + " | " + item->text(0) + " | " + item->text(1) + " | " +
                     (base->hasCheckBox() ? (base->isBoxChecked() ? "[x]" : "[ ]") : "");
        for (int i = 0; i < item->childCount(); ++i)
            todo << item->child(i);
    }
    return shape;
}

// Counts what the tree's model tells its view of rows coming and going.
struct RowNotices
{
    explicit RowNotices(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, [this] { ++removed; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, [this] { ++inserted; });
    }
    int removed = 0;
    int inserted = 0;
};

QString trash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
}

} // namespace

class TestRecordsMany : public QObject, RecordsTableHarness
{
    Q_OBJECT

    // `count` records in "Many" (each its EDF file and its log) and an empty
    // folder "Target"; the table shown.
    void makeMany(int count)
    {
        for (int n = 0; n < count; ++n) {
            fixture->write("Many/" + recordName(n) + ".edf", "record " + QByteArray::number(n));
            fixture->write("Many/" + recordName(n) + ".log", "log " + QByteArray::number(n));
        }
        QVERIFY(QDir().mkpath(fixture->path("Target")));
        makeTable();
        QVERIFY(showTable());
    }

    QStringList manyPaths(int count) const
    {
        QStringList paths;
        for (int n = 0; n < count; ++n)
            paths << "Many/" + recordName(n) + ".edf";
        return paths;
    }

    // Moves or removes the records at the paths as the user does: "paste"
    // (cut, then pasted on "Target"), "drop" (dragged onto "Target") or
    // "remove" (removed and the question answered yes).
    void act(const QString &action, const QStringList &paths)
    {
        if (action == "paste") {
            for (const QString &path : paths)
                table->cutItems.insert(item(path));
            PasteAction(item("Target"), table.get()).run();
        } else if (action == "drop") {
            select(paths);
            const std::unique_ptr<QMimeData> data = ownData();
            const QPoint on = positionOn("Target");
            QVERIFY(dragEnterAccepted(on, data.get()));
            QVERIFY(drop(on, data.get()));
        } else {
            table->removeItems(items(paths));
        }
    }

    // The snapshot after the records at the paths went: into "Target", or
    // to the trash.
    static Snapshot after(const Snapshot &before, const QString &action, const QStringList &paths)
    {
        Snapshot expected = before;
        for (const QString &path : paths) {
            for (const QString &file : {path, path.chopped(4) + ".log"}) {
                const QByteArray content = expected.take(file);
                if (action != "remove")
                    expected.insert("Target/" + file.mid(file.lastIndexOf('/') + 1), content);
            }
        }
        return expected;
    }

    // The tree is what a fresh listing of the disk shows.
    void verifyFreshListing()
    {
        const QStringList shown = shapeOf(table.get());
        table->refresh();
        table->tree->expandAll();
        QCOMPARE(shown, shapeOf(table.get()));
    }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
    }

    void init()
    {
        QDir(trash()).removeRecursively();
        fixture = std::make_unique<RecordsFixture>();
    }

    void cleanup()
    {
        RecordsProgress::setClock(nullptr);
        RecordsProgress::setHook(nullptr);
        RecordsWatcher::setTestLimits(false, -1);
        release();
    }

    void manyAtOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("paste") << "paste";
        QTest::newRow("drop") << "drop";
        QTest::newRow("remove") << "remove";
    }
    // 300 records leave their folder, and come into another one, each as one
    // notice to the view; the files are where the action put them; the tree
    // is a fresh listing's, every folder still expanded, nothing checked.
    void manyAtOnce()
    {
        QFETCH(QString, action);
        constexpr int kCount = 300;
        makeMany(kCount);
        const QStringList paths = manyPaths(kCount);
        const Snapshot before = fixture->snapshot();
        ScriptedDialogs dialogs;
        RowNotices notices(table->tree->model());
        payloads.clear();
        act(action, paths);

        QCOMPARE(fixture->snapshot(), after(before, action, paths));
        QVERIFY2(notices.removed <= 1, qPrintable(QString::number(notices.removed)));
        QVERIFY2(notices.inserted <= (action == "remove" ? 0 : 1), qPrintable(QString::number(notices.inserted)));
        QCOMPARE(dialogs.boxes.size(), action == "remove" ? 1 : 0);
        QCOMPARE(item("Many")->childCount(), 0);
        QCOMPARE(item("Target")->childCount(), action == "remove" ? 0 : kCount);
        QVERIFY(item("Study")->isExpanded() && item("Study/Deep/Deeper")->isExpanded());
        QVERIFY(payloads.contains(QStringList()));
        QVERIFY(table->checkedFiles.isEmpty() && table->tree->selectedItems().isEmpty());
        verifyFreshListing();
    }

    // The rows of the other records and folders of the folder the records
    // leave stay as they were: expanded, selected and checked.
    void othersInTheFolderKeepTheirState()
    {
        makeMany(40);
        fixture->write("Many/Kept/k.edf", "kept");
        table->refresh();
        QVERIFY(showTable());
        emit table->tree->itemClicked(item("Many/Kept"), 0);
        QVERIFY(item("Many/Kept")->isExpanded() && item("Many/Kept/k.edf")->isBoxChecked());
        QList<BaseItem *> records;
        for (const QString &path : manyPaths(40))
            records << item(path);
        table->removeTreeItems(records);
        QCOMPARE(childTexts(item("Many")), QStringList{"Kept"});
        QVERIFY(item("Many/Kept")->isExpanded());
        QVERIFY(item("Many/Kept/k.edf")->isSelected() && item("Many/Kept/k.edf")->isBoxChecked());
        QCOMPARE(relativePaths(table.get(), table->checkedFiles.values()), QStringList{"Many/Kept/k.edf"});
    }

    void removalQuestion_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("text"); // its start, or "" for: all the names, one a line
        QTest::newRow("12 records: all named") << 12 << 0 << "";
        QTest::newRow("13 records: the first 10 and how many more")
            << 13 << 0 << "Move these 13 records to trash?\r\n\r\nMany/" + recordName(0) + "\r\nMany/" + recordName(1);
        QTest::newRow("200 records") << 200 << 0 << "Move these 200 records to trash?\r\n\r\n";
        QTest::newRow("30 folders") << 0 << 30 << "Move these 30 folders to trash?\r\n\r\n";
        QTest::newRow("a mix") << 20 << 5 << "Move these files and folders to trash? Records: 20, folders: 5.\r\n\r\n";
    }
    // The box says how many and names the first ones, and its buttons are on
    // a 1600 x 1000 screen however many records it asks about.
    void removalQuestion()
    {
        QFETCH(int, records);
        QFETCH(int, folders);
        QFETCH(QString, text);
        LanguageContext::setLanguage("en_US");
        const auto russian = qScopeGuard([] { LanguageContext::setLanguage("ru_RU"); });
        makeMany(records);
        QStringList selected = manyPaths(records);
        for (int n = 0; n < folders; ++n) {
            QVERIFY(QDir().mkpath(fixture->path(QString("Folders/Folder %1").arg(n, 2, 10, QChar('0')))));
            selected << QString("Folders/Folder %1").arg(n, 2, 10, QChar('0'));
        }
        table->refresh();
        const Snapshot before = fixture->snapshot();
        ScriptedDialogs dialogs(false);
        QSize size;
        QList<QRect> buttons;
        dialogs.onBox = [&](QMessageBox *box) {
            // As shown: laid out at the size it takes.
            box->layout()->activate();
            size = box->size();
            for (QAbstractButton *button : box->buttons())
                buttons << QRect(button->mapTo(box, QPoint(0, 0)), button->size());
            if (records == 200)
                krtest::saveScreenshots(box, "records-remove-question-many");
        };
        table->removeItems(items(selected));

        QCOMPARE(dialogs.boxes.size(), 1);
        const QString shown = dialogs.boxes.first().text;
        const QStringList lines = shown.split("\r\n");
        if (text.isEmpty()) {
            QStringList names;
            for (const QString &path : manyPaths(records))
                names << path.chopped(4);
            QCOMPARE(shown, "Move these records to trash?\r\n\r\n" + names.join("\r\n"));
        } else {
            QVERIFY2(shown.startsWith(text), qPrintable(shown));
            QCOMPARE(lines.size(), 2 + RecordsTableWidget::kMostLines - 1);
            QCOMPARE(lines.last(), QString("...and %1 more").arg(records + folders - 10));
        }
        QVERIFY2(size.height() < 1000 && size.width() < 1600,
                 qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
        QCOMPARE(buttons.size(), 2);
        for (const QRect &button : std::as_const(buttons))
            QVERIFY(QRect(QPoint(0, 0), size).contains(button));
        QCOMPARE(fixture->snapshot(), before); // declined
    }

    void progressAndCancel_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("msPerRecord");
        QTest::addColumn<int>("cancelAt"); // the step of the work at which Cancel is clicked; -1: never
        QTest::addColumn<int>("done");     // how many records the action took by then
        QTest::addColumn<bool>("shown");
        // The records are looked at first (60 steps), then moved; a removal
        // describes them all in the trash between the two (60 more).
        QTest::newRow("paste, long, cancelled") << "paste" << 40 << 80 << 20 << true;
        QTest::newRow("drop, long, cancelled") << "drop" << 40 << 80 << 20 << true;
        QTest::newRow("remove, long, cancelled") << "remove" << 40 << 140 << 20 << true;
        QTest::newRow("remove, cancelled while described") << "remove" << 40 << 90 << 0 << true;
        QTest::newRow("paste, long, to the end") << "paste" << 40 << -1 << 60 << true;
        QTest::newRow("paste, short: no progress") << "paste" << 1 << -1 << 60 << false;
        QTest::newRow("remove, short: no progress") << "remove" << 1 << -1 << 60 << false;
    }
    // Each record takes its time on the work's clock. Long work shows its
    // progress; a Cancel stops it before the next record: those done are
    // where the action put them, the others untouched, both in the tree as a
    // fresh listing shows them, and one box says how many and names the rest.
    void progressAndCancel()
    {
        QFETCH(QString, action);
        QFETCH(int, msPerRecord);
        QFETCH(int, cancelAt);
        QFETCH(int, done);
        QFETCH(bool, shown);
        constexpr int kCount = 60;
        LanguageContext::setLanguage("en_US");
        const auto russian = qScopeGuard([] { LanguageContext::setLanguage("ru_RU"); });
        makeMany(kCount);
        const QStringList paths = manyPaths(kCount);
        const Snapshot before = fixture->snapshot();
        qint64 clock = 0;
        bool seen = false;
        bool shot = false;
        RecordsProgress::setClock([&clock] { return clock; });
        RecordsProgress::setHook([&](int begun) {
            clock += msPerRecord;
            QProgressDialog *dialog = RecordsProgress::runningDialog();
            seen = seen || (dialog && dialog->isVisible());
            if (begun == cancelAt && dialog) {
                if (!shot && action == "paste")
                    shot = krtest::saveScreenshots(dialog, "records-paste-progress");
                dialog->findChild<QPushButton *>()->click();
            }
        });
        ScriptedDialogs dialogs;
        act(action, paths);
        RecordsProgress::setHook(nullptr);

        QCOMPARE(seen, shown);
        QCOMPARE(fixture->snapshot(), after(before, action, paths.mid(0, done)));
        // No description in the trash is left without its file.
        if (action == "remove")
            QCOMPARE(QDir(trash() + "/info").entryList(QDir::Files).size(), 2 * done);
        QCOMPARE(item("Many")->childCount(), kCount - done);
        QCOMPARE(item("Target")->childCount(), action == "remove" ? 0 : done);
        const int questions = action == "remove" ? 1 : 0;
        QCOMPARE(dialogs.boxes.size(), questions + (cancelAt < 0 ? 0 : 1));
        if (cancelAt >= 0) {
            const ScriptedDialogs::Box &told = dialogs.boxes.last();
            QCOMPARE(told.icon, QMessageBox::Information);
            QVERIFY2(told.text.contains(QString(": %1 of %2 records and folders were moved").arg(done).arg(kCount)),
                     qPrintable(told.text));
            QVERIFY2(told.text.contains("\r\nMany/" + recordName(done) + ".edf\r\n"), qPrintable(told.text));
            QVERIFY2(told.text.endsWith(QString("...and %1 more").arg(kCount - done - 10)), qPrintable(told.text));
            if (action == "paste")
                QVERIFY(shot);
        }
        verifyFreshListing();
    }

    // The window's close while the work runs stops it before its next
    // record, as a Cancel does, before its progress window shows as well as
    // after, and nothing is told: the program is ending. The progress
    // window's own close is a Cancel, told as one.
    void closeStopsTheWork_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("closed"); // "window" or "progress"
        QTest::addColumn<int>("closeAt");    // the step of the work at which it closes
        QTest::addColumn<int>("done");       // how many records the action took by then
        // As in progressAndCancel: 60 steps of looks first, and a removal's
        // 60 descriptions between them and the moves.
        QTest::newRow("paste, the window closed") << "paste" << "window" << 80 << 20;
        QTest::newRow("drop, the window closed") << "drop" << "window" << 80 << 20;
        QTest::newRow("remove, the window closed") << "remove" << "window" << 140 << 20;
        QTest::newRow("paste, the window closed before the progress shows") << "paste" << "window" << 3 << 0;
        QTest::newRow("paste, the progress window closed") << "paste" << "progress" << 80 << 20;
    }
    void closeStopsTheWork()
    {
        QFETCH(QString, action);
        QFETCH(QString, closed);
        QFETCH(int, closeAt);
        QFETCH(int, done);
        constexpr int kCount = 60;
        makeMany(kCount);
        const QStringList paths = manyPaths(kCount);
        const Snapshot before = fixture->snapshot();
        qint64 clock = 0;
        bool closedYet = false;
        bool shownAtClose = false;
        RecordsProgress::setClock([&clock] { return clock; });
        RecordsProgress::setHook([&](int begun) {
            clock += 40;
            QProgressDialog *dialog = RecordsProgress::runningDialog();
            // Stopped, the work goes on asking at that step for the rest.
            if (begun != closeAt || !dialog || std::exchange(closedYet, true))
                return;
            shownAtClose = dialog->isVisible();
            if (closed == "window")
                table->window()->close();
            else
                dialog->close();
        });
        ScriptedDialogs dialogs;
        act(action, paths);
        RecordsProgress::setHook(nullptr);

        QCOMPARE(shownAtClose, closeAt > 10);
        QCOMPARE(fixture->snapshot(), after(before, action, paths.mid(0, done)));
        QCOMPARE(item("Target")->childCount(), action == "remove" ? 0 : done);
        // The question before a removal; after a Cancel, what was not moved.
        QCOMPARE(dialogs.boxes.size(), (action == "remove" ? 1 : 0) + (closed == "progress" ? 1 : 0));
        QCOMPARE(table->isVisible(), closed == "progress");
        verifyFreshListing();
    }

    // While the work runs the user's clicks and keys reach neither the tree
    // nor anything else of the window, before its progress window shows
    // and after: a click on a record neither selects nor checks it, a key
    // moves no current item. They reach the progress window (its Cancel
    // stops the paste) and a message box the work opens.
    void inputDuringTheWork_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("at"); // the step of the work at which it comes
        QTest::addColumn<int>("done");
        QTest::newRow("a click on a record, before the progress shows") << "click" << 3 << 60;
        QTest::newRow("a click on a record, the progress shown") << "click" << 80 << 60;
        QTest::newRow("a key in the tree") << "key" << 80 << 60;
        QTest::newRow("a click on Cancel") << "cancel" << 80 << 20;
        QTest::newRow("a click in a message box") << "box" << 80 << 60;
    }
    void inputDuringTheWork()
    {
        QFETCH(QString, input);
        QFETCH(int, at);
        QFETCH(int, done);
        constexpr int kCount = 60;
        makeMany(kCount);
        fixture->write("Kept/k.edf", "kept");
        table->refresh();
        QVERIFY(showTable());
        const QStringList paths = manyPaths(kCount);
        const Snapshot before = fixture->snapshot();
        payloads.clear();
        // What the tree does at once with a click or a key that reaches it.
        QSignalSpy pressed(table->tree, &QTreeWidget::itemPressed);
        QSignalSpy moved(table->tree->selectionModel(), &QItemSelectionModel::currentChanged);
        qint64 clock = 0;
        bool came = false;
        bool keyMoved = false;
        QMessageBox::StandardButton answered = QMessageBox::NoButton;
        RecordsProgress::setClock([&clock] { return clock; });
        RecordsProgress::setHook([&](int begun) {
            clock += 40;
            QProgressDialog *dialog = RecordsProgress::runningDialog();
            if (begun != at || !dialog || std::exchange(came, true))
                return;
            QWidget *viewport = table->tree->viewport();
            if (input == "click") {
                QTest::mouseClick(viewport, Qt::LeftButton, {},
                                  table->tree->visualItemRect(item("Kept/k.edf")).center());
            } else if (input == "key") {
                const qsizetype before = moved.size();
                QTest::keyClick(table->tree, Qt::Key_Down);
                keyMoved = moved.size() != before;
            } else if (input == "cancel") {
                QPushButton *cancel = dialog->findChild<QPushButton *>();
                QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
            } else {
                QMessageBox box(QMessageBox::Question, "Question", "Go on?", QMessageBox::Yes | QMessageBox::No);
                QTimer::singleShot(0, &box,
                                   [&box] { QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton); });
                answered = QMessageBox::StandardButton(box.exec());
            }
        });
        ScriptedDialogs dialogs;
        act("paste", paths);
        RecordsProgress::setHook(nullptr);

        QVERIFY(came);
        QCOMPARE(fixture->snapshot(), after(before, "paste", paths.mid(0, done)));
        QCOMPARE(pressed.size(), 0);
        QVERIFY(!keyMoved);
        QCOMPARE(payloads, QList<QStringList>{{}}); // the paste's own: no record checked
        QCOMPARE(answered, input == "box" ? QMessageBox::Yes : QMessageBox::NoButton);
        QCOMPARE(dialogs.boxes.size(), input == "cancel" ? 1 : 0);
    }

    void describedAhead_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("fewestAhead"); // the records described ahead of their moves at one time, at least
        QTest::newRow("remove: every record described first") << "remove" << 100;
        QTest::newRow("paste: its next moves described at once") << "paste" << 10;
    }
    // The descriptions that must reach the disk before a record's files move
    // (a removal's in the trash, a paste's in the move journal) are written
    // for many records ahead of their moves, with one sync for them, not
    // one sync for each record. Seen between the work's steps: records
    // described but not yet moved. Nothing is left described at the end.
    void describedAhead()
    {
        QFETCH(QString, action);
        QFETCH(int, fewestAhead);
        QTemporaryDir data;
        MoveJournal::setDataFolder(data.path());
        const auto undescribed = qScopeGuard([] { MoveJournal::setDataFolder(QString()); });
        constexpr int kCount = 100;
        makeMany(kCount);
        const QStringList paths = manyPaths(kCount);
        const Snapshot before = fixture->snapshot();
        // Records described, and moved (each record is two files).
        const auto described = [&action] {
            if (action == "remove")
                return QDir(trash() + "/info").entryList(QDir::Files).size() / 2;
            qsizetype moves = 0;
            for (const QString &name : QDir(MoveJournal::folder()).entryList({"*.move"}, QDir::Files)) {
                for (const QByteArray &line : krtest::bytesOf(MoveJournal::folder() + '/' + name).split('\n'))
                    moves += line.startsWith("begin ");
            }
            return moves;
        };
        const auto moved = [this, &action] {
            return action == "remove" ? QDir(trash() + "/files").entryList(QDir::Files).size() / 2
                                      : QDir(fixture->path("Target")).entryList({"*.edf"}, QDir::Files).size();
        };
        qsizetype mostAhead = 0;
        RecordsProgress::setHook([&](int) { mostAhead = std::max(mostAhead, described() - moved()); });
        ScriptedDialogs dialogs;
        act(action, paths);
        RecordsProgress::setHook(nullptr);

        QVERIFY2(mostAhead >= fewestAhead, qPrintable(QString::number(mostAhead)));
        QCOMPARE(fixture->snapshot(), after(before, action, paths));
        QCOMPARE(described(), action == "remove" ? kCount : 0);
        QCOMPARE(item("Many")->childCount(), 0);
    }

    void goneRecordsLeaveAtTheNextLook_data()
    {
        QTest::addColumn<QString>("look");      // "activate", "show" or "click"
        QTest::addColumn<QString>("gone");      // what another program moves away or removes
        QTest::addColumn<bool>("removed");      // removed (else moved into "Elsewhere")
        QTest::addColumn<QStringList>("leave"); // the items that leave
        QTest::newRow("a record moved away, the window activated")
            << "activate"
            << "Study/x.EDF" << false << QStringList{"Study/x.EDF"};
        QTest::newRow("a record removed, the table shown") << "show"
                                                           << "a.b.edf" << true << QStringList{"a.b.edf"};
        QTest::newRow("a folder moved away, the window activated")
            << "activate"
            << "Study/Deep" << false << QStringList{"Study/Deep"};
        QTest::newRow("a record moved away, another record of its folder clicked")
            << "click"
            << "Архив/bx.edf" << false << QStringList{"Архив/bx.edf"};
        QTest::newRow("a checked record moved away, the window activated") << "activate"
                                                                           << "a.edf" << false << QStringList{"a.edf"};
    }
    // Only what went leaves: a record's other files, the pulse-range file
    // or the sidecar moved away leave the record where it is. Where the
    // system refuses to watch the folders (its box answered), the looks
    // alone take them out.
    void goneRecordsLeaveAtTheNextLook()
    {
        QFETCH(QString, look);
        QFETCH(QString, gone);
        QFETCH(bool, removed);
        QFETCH(QStringList, leave);
        QVERIFY(QDir().mkpath(fixture->path("Elsewhere")));
        ScriptedDialogs dialogs;
        RecordsWatcher::setTestLimits(true, -1);
        makeTable();
        QVERIFY(showTable());
        if (gone == "a.edf")
            emit table->tree->itemClicked(item("a.edf/0"), 0);
        const QStringList before = shapeOf(table.get());
        payloads.clear();
        // Another program's doing, beside the record's name.
        QVERIFY(QFile::rename(fixture->path("a.b.edf.settings"), fixture->path("Elsewhere/a.b.edf.settings")));
        if (removed)
            QVERIFY(QFile::remove(fixture->path(gone)));
        else
            QVERIFY(QDir().rename(fixture->path(gone), fixture->path("Elsewhere/" + gone.section('/', -1))));
        if (look == "activate") {
            table->hide();
            QVERIFY(showTable());
            QApplication::setActiveWindow(nullptr);
            QCoreApplication::processEvents();
            QApplication::setActiveWindow(table.get());
        } else if (look == "show") {
            table->hide();
            QCoreApplication::processEvents();
            table->show();
        } else {
            emit table->tree->itemClicked(item("Архив/c.edf"), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!item(leave.first()), 60000);
        QStringList expected;
        for (const QString &line : before) {
            const QString path = line.section(" | ", 0, 0);
            bool goes = false;
            for (const QString &going : leave)
                goes = goes || path == going || path.startsWith(going + '/');
            if (!goes)
                expected << line;
        }
        QStringList now = shapeOf(table.get());
        if (look == "click") {
            // The click checked the record it was on.
            now.replaceInStrings("Архив/c.edf | c |  | [x]", "Архив/c.edf | c |  | [ ]");
            now.replaceInStrings(QRegularExpression("^(Архив/c.edf/\\d+ .*)\\[x\\]$"), "\\1[ ]");
        }
        QCOMPARE(now, expected);
        if (gone == "a.edf")
            QCOMPARE(payloads.last(), QStringList()); // the checked segment went with it
        QVERIFY(table->checkedFiles.isEmpty() || look == "click");
    }
};

KR_TEST_MAIN(TestRecordsMany)
#include "tst_recordsmany.moc"
