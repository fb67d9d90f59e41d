// The records tree follows the disk while other programs change it: a
// record copied in, removed, renamed, moved in from outside, put back by the
// desktop's trash-restore, a folder made, moved in, renamed or removed, each
// shows a moment later without Refresh, and only what changed changes: the
// open record (the checked segment the record page opened), the checked
// records and the cut ones stay, and the page is told nothing. One watch
// instance for the whole tree and one watch a folder, also over many
// folders and after rebuilds; the program's own paste of many records is
// followed by one look at its two folders, not a look or a read per record.
// Where the system's limits refuse the watches, Refresh still shows the
// disk and the user is told once.
//
// Names too long for their column are cut in the middle, so that a copy's
// "(2)" at the end stays: a copy never reads as its original, and the tool
// tip holds the whole name.
#include "KrDesktopTrash.h"
#include "KrFileBytes.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsFollower.h"
#include "browser/RecordsProgress.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "browser/RecordsWatcher.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"

#include <QDir>
#include <QDirIterator>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPaintEngine>
#include <QPainterPath>
#include <QProcess>
#include <QSignalSpy>
#include <QToolTip>

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <climits>
#include <cstdio>
#include <thread>
#include <vector>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// The safety net of a wait for the tree to follow the disk: far beyond the
// moment it takes.
constexpr int kPatience = 30000;

// The role of a test's mark on an item.
constexpr int kMark = Qt::UserRole + 40;

// Records and folders below the folder as the tree lists them (hidden names
// left out), relative to it, sorted.
QStringList onDisk(const QString &root)
{
    QStringList listed;
    QDirIterator it(root, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size());
        if (relative.startsWith('.') || relative.contains("/."))
            continue;
        if (it.fileInfo().isDir() || relative.endsWith(".edf", Qt::CaseInsensitive))
            listed << relative;
    }
    listed.sort();
    return listed;
}

// The same as the tree shows them.
QStringList inTree(const RecordsTableWidget *table)
{
    QStringList shown;
    QList<const QTreeWidgetItem *> todo = {table->rootItem};
    while (!todo.isEmpty()) {
        const QTreeWidgetItem *item = todo.takeFirst();
        if (item != table->rootItem)
            shown << relativePath(table, item);
        if (dynamic_cast<const FileItem *>(item))
            continue;
        for (int i = 0; i < item->childCount(); ++i)
            todo << item->child(i);
    }
    shown.sort();
    return shown;
}

// The process's inotify instances and the watches they hold.
struct Watching
{
    int instances = 0;
    int watches = 0;
};
Watching watching()
{
    Watching seen;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        if (::readlink(link.constData(), target, sizeof target - 1) < 0 || QByteArray(target) != "anon_inode:inotify")
            continue;
        ++seen.instances;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (info.open(QIODevice::ReadOnly))
            seen.watches += int(info.readAll().count("inotify wd:"));
    }
    return seen;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Records the texts a widget draws, as it draws them (cut to fit or not).
class DrawnTexts : public QPaintDevice
{
public:
    explicit DrawnTexts(const QSize &size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    QSize m_size;
    mutable Engine m_engine;
};

} // namespace

class TestRecordsFollow : public QObject, RecordsTableHarness
{
    Q_OBJECT

    QString outside() const { return QDir::homePath() + "/Outside/"; }

    // Waits until the tree shows what `shows` asks, each time it followed
    // the disk; false when it still did not after the safety net.
    bool followed(const std::function<bool()> &shows)
    {
        QSignalSpy follows(table.get(), &RecordsTableWidget::diskFollowed);
        while (!shows()) {
            if (!follows.wait(kPatience))
                return shows();
        }
        return true;
    }
    bool followedToDisk()
    {
        return followed([this] { return inTree(table.get()) == onDisk(fixture->root()); });
    }

    QStringList checkedPaths() const
    {
        QList<BaseItem *> all;
        for (const QSet<BaseItem *> *set : table->checkedSets)
            all += set->values();
        return relativePaths(table.get(), all);
    }

    void click(const QString &relative, Qt::KeyboardModifiers modifiers)
    {
        BaseItem *target = item(relative);
        QVERIFY(target);
        table->tree->scrollToItem(target);
        QTest::mouseClick(table->tree->viewport(), Qt::LeftButton, modifiers,
                          table->tree->visualItemRect(target).center());
    }

    // The text the tree draws for the item's name.
    QString drawnName(BaseItem *target)
    {
        table->tree->scrollToItem(target);
        const QRect cell = table->tree->visualRect(table->tree->indexFromItem(target, 0));
        DrawnTexts drawn(table->tree->viewport()->size());
        table->tree->viewport()->render(&drawn, QPoint(), QRegion(cell));
        const QString start = target->text(0).left(2);
        for (const QString &text : drawn.texts()) {
            if (text.startsWith(start))
                return text;
        }
        return QStringLiteral("(not drawn: %1)").arg(drawn.texts().join(" | "));
    }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
        QVERIFY(krtest::hasDesktopTrashTools());
    }

    void init()
    {
        QDir(outside()).removeRecursively();
        QVERIFY(QDir().mkpath(outside()));
        fixture = std::make_unique<RecordsFixture>();
        makeTable();
    }

    void cleanup()
    {
        RecordsWatcher::setTestLimits(false, -1);
        RecordsProgress::setHook(nullptr);
        release();
    }

    void followsOtherPrograms_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QStringList>("shown"); // items shown afterwards
        QTest::addColumn<QStringList>("gone");  // items gone afterwards
        QTest::addColumn<QString>("then");      // a record written there afterwards, shown too
        QTest::addColumn<QStringList>("cut");   // the cut items afterwards
        const QStringList cut{"Архив/bx.edf"};
        QTest::newRow("a record copied in by cp")
            << "copy" << QStringList{"Study/copied.edf"} << QStringList{} << "" << cut;
        QTest::newRow("a record removed") << "remove" << QStringList{} << QStringList{"Архив/C.edf"} << "" << cut;
        QTest::newRow("a record renamed: the same item")
            << "rename" << QStringList{"Архив/d.edf"} << QStringList{"Архив/c.edf"} << "" << cut;
        QTest::newRow("the cut record renamed: still cut")
            << "rename cut" << QStringList{"Архив/by.edf"} << QStringList{"Архив/bx.edf"} << ""
            << QStringList{"Архив/by.edf"};
        QTest::newRow("a record renamed in from outside")
            << "move in" << QStringList{"Study/Deep/in.edf"} << QStringList{} << "" << cut;
        QTest::newRow("a folder with records moved in")
            << "folder in" << QStringList{"Ward", "Ward/Night", "Ward/Night/n.edf"} << QStringList{}
            << "Ward/Night/later.edf" << cut;
        QTest::newRow("a folder made with a record in it")
            << "folder made" << QStringList{"Made", "Made/m.edf"} << QStringList{} << "Made/later.edf" << cut;
        QTest::newRow("a folder renamed: its watches go along")
            << "folder rename" << QStringList{"Study/Moved/Deeper/deep.edf"} << QStringList{"Study/Deep"}
            << "Study/Moved/Deeper/later.edf" << cut;
        QTest::newRow("a folder removed") << "folder remove" << QStringList{} << QStringList{"a"} << "" << cut;
        QTest::newRow("a record put in the trash, then back by trash-restore")
            << "trash and restore" << QStringList{"Архив/запись [1].edf"} << QStringList{} << "" << cut;
    }
    void followsOtherPrograms()
    {
        QFETCH(QString, act);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, gone);
        QFETCH(QString, then);
        QFETCH(QStringList, cut);
        QVERIFY(showTable());
        // The record page's state: a record open by its segment, another
        // record checked, one cut.
        click("a.edf/0", Qt::NoModifier);
        click("Study/x.EDF", Qt::ControlModifier);
        table->cutItems.insert(item("Архив/bx.edf"));
        // The looks at the disk that the show and the clicks asked for are
        // over before the other program acts.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QStringList checked = checkedPaths();
        const QList<QTreeWidgetItem *> selected = table->tree->selectedItems();
        // Items that stay are the same items (a mark on each tells them
        // from new ones at the same address).
        for (const QString &path : QStringList{"a.edf", "a.edf/0", "Study/x.EDF", "Архив/c.edf", "Study/Deep/Deeper/deep.edf"})
            item(path)->setData(0, kMark, path);
        const auto keeps = [this](const QString &now, const QString &before) {
            return item(now) && item(now)->data(0, kMark).toString() == before;
        };
        payloads.clear();

        const QString root = fixture->root();
        if (act == "copy") {
            QVERIFY(run("cp", {root + "a.edf", root + "Study/copied.edf"}));
        } else if (act == "remove") {
            for (const char *name : {"Архив/C.edf", "Архив/C.edf.settings", "Архив/C.log"})
                QVERIFY(QFile::remove(root + name));
        } else if (act == "rename") {
            QVERIFY(run("mv", {root + "Архив/c.edf", root + "Архив/d.edf"}));
        } else if (act == "rename cut") {
            QVERIFY(run("mv", {root + "Архив/bx.edf", root + "Архив/by.edf"}));
        } else if (act == "move in") {
            fixture->write("../Outside/in.edf", "a record from elsewhere");
            QVERIFY(run("mv", {outside() + "in.edf", root + "Study/Deep/in.edf"}));
        } else if (act == "folder in") {
            fixture->write("../Outside/Ward/Night/n.edf", "a night's record");
            QVERIFY(run("mv", {outside() + "Ward", root + "Ward"}));
        } else if (act == "folder made") {
            QVERIFY(run("mkdir", {"-p", root + "Made"}));
            QVERIFY(run("cp", {root + "a.edf", root + "Made/m.edf"}));
        } else if (act == "folder rename") {
            QVERIFY(run("mv", {root + "Study/Deep", root + "Study/Moved"}));
        } else if (act == "folder remove") {
            QVERIFY(run("rm", {"-r", root + "a"}));
        } else if (act == "trash and restore") {
            QVERIFY(run("trash-put", {root + "Архив/запись [1].edf"}));
            QVERIFY(followed([this] { return !item("Архив/запись [1].edf"); }));
            QVERIFY(krtest::desktopTrashRestore(root + "Архив", 1));
        }
        QVERIFY2(followedToDisk(), qPrintable(inTree(table.get()).join('\n')));
        for (const QString &path : shown)
            QVERIFY2(item(path), qPrintable(path));
        for (const QString &path : gone)
            QVERIFY2(!item(path), qPrintable(path));
        if (!then.isEmpty()) {
            // The folder that came or moved is watched where it is now.
            fixture->write(then, "written later");
            QVERIFY2(followed([&] { return item(then) != nullptr; }), qPrintable(then));
            QVERIFY(followedToDisk());
        }
        if (act == "rename")
            QVERIFY(keeps("Архив/d.edf", "Архив/c.edf"));
        if (act == "folder rename")
            QVERIFY(keeps("Study/Moved/Deeper/deep.edf", "Study/Deep/Deeper/deep.edf"));

        // Only what changed changed.
        for (const QString &path : QStringList{"a.edf", "a.edf/0", "Study/x.EDF"})
            QVERIFY2(keeps(path, path), qPrintable(path));
        QCOMPARE(checkedPaths(), checked);
        QCOMPARE(relativePaths(table.get(), table->tree->selectedItems()), relativePaths(table.get(), selected));
        QCOMPARE(relativePaths(table.get(), table->cutItems.values()), cut);
        QCOMPARE(payloads, QList<QStringList>{});
        QVERIFY(item("a.edf/0")->isBoxChecked());
    }

    // A record another program wrote (copied over, or its sidecar) is read
    // again; a checked one that was renamed away leaves, and the page is
    // told (it lets go of what it opened).
    void writtenRecordsAreReadAgain()
    {
        QVERIFY(showTable());
        QCOMPARE(item("Архив/bx.edf")->text(1), QString());
        fixture->summaries["Архив/bx.edf"] = {"Sokolova M.", "after the run", segmentsNamed({"Rest", "Run"}, {0, 90})};
        table->setRecordReader(fixture->reader());
        fixture->write("Архив/bx.edf.settings", "written by another program");
        QVERIFY(followed([this] { return item("Архив/bx.edf")->text(1) == "Sokolova M."; }));
        QCOMPARE(childTexts(item("Архив/bx.edf")), (QStringList{"Rest", "Run"}));

        click("Study/x.EDF/0", Qt::NoModifier);
        payloads.clear();
        QVERIFY(run("mv", {fixture->path("Study/x.EDF"), fixture->path("Study/y.EDF")}));
        QVERIFY(followed([this] { return item("Study/y.EDF") && !item("Study/x.EDF"); }));
        QCOMPARE(payloads, QList<QStringList>{{}});
        QCOMPARE(checkedPaths(), QStringList{});
    }

    // Other programs that rename files in a watched folder without a pause
    // (a colleague's loop, a sync tool): the window goes on answering
    // meanwhile, and the tree shows the folder as it is once they stop.
    void renamesWithoutPauseKeepTheWindowAnswering()
    {
        // Each in a folder of its own, so that they rename side by side.
        constexpr int kRenamers = 8;
        for (int n = 0; n < kRenamers; ++n)
            QVERIFY(QDir().mkpath(fixture->path(QString("Flood %1").arg(n))) &&
                    krtest::putBytes(fixture->path(QString("Flood %1/a.txt").arg(n)), "x"));
        QVERIFY(showTable());
        std::atomic<bool> stop{false};
        std::atomic<int> running{kRenamers};
        std::vector<std::thread> renamers;
        for (int n = 0; n < kRenamers; ++n) {
            const QByteArray a = QFile::encodeName(fixture->path(QString("Flood %1/a.txt").arg(n)));
            const QByteArray b = QFile::encodeName(fixture->path(QString("Flood %1/b.txt").arg(n)));
            renamers.emplace_back([a, b, &stop, &running] {
                QElapsedTimer clock;
                clock.start();
                // The safety net: they stop on their own after a while.
                for (bool there = true; !stop && clock.elapsed() < 30000; there = !there)
                    std::rename(there ? a.constData() : b.constData(), there ? b.constData() : a.constData());
                --running;
            });
        }
        // A turn of the window's own a moment later, while they rename.
        QEventLoop loop;
        bool answeredMeanwhile = false;
        QTimer::singleShot(300, &loop, [&] {
            answeredMeanwhile = running == kRenamers;
            loop.quit();
        });
        loop.exec();
        stop = true;
        for (std::thread &renamer : renamers)
            renamer.join();
        QVERIFY2(answeredMeanwhile, "the window did not answer while other programs renamed");
        QVERIFY(followedToDisk());
    }

    // One instance, one watch a listed folder; no more after rebuilds; a
    // change deep among many folders shows.
    void manyFolders()
    {
        table.reset();
        const Watching before = watching();
        constexpr int kFolders = 200;
        for (int f = 1; f <= kFolders; ++f) {
            for (int r = 0; r < 3; ++r)
                fixture->write(QString("Wards/Ward %1/r%2.edf").arg(f).arg(r), "x");
        }
        int folders = 1; // the records folder
        for (const QString &path : onDisk(fixture->root()))
            folders += QFileInfo(fixture->path(path)).isDir() ? 1 : 0;
        makeTable();
        for (int rebuild = 0; rebuild < 3; ++rebuild) {
            const Watching now = watching();
            QCOMPARE(now.instances - before.instances, 1);
            QCOMPARE(now.watches - before.watches, folders);
            QCOMPARE(table->follower()->watchCount(), folders);
            table->refresh();
        }
        QVERIFY(showTable());
        fixture->write("Wards/Ward 200/late.edf", "x");
        QVERIFY(QDir().rename(fixture->path("Wards/Ward 7"), fixture->path("Wards/Ward 7 done")));
        QVERIFY(followedToDisk());
        QCOMPARE(watching().watches - before.watches, folders);
    }

    // The program's own paste of many records changes the tree once, when
    // it ends; the look after it lists the two folders once and reads no
    // record.
    void ownPasteIsNotListedAgain()
    {
        constexpr int kCount = 1000;
        for (int n = 0; n < kCount; ++n) {
            fixture->write(QString("From/r%1.edf").arg(n, 4, 10, QChar('0')), "x");
            fixture->write(QString("From/r%1.log").arg(n, 4, 10, QChar('0')), "x");
        }
        QVERIFY(QDir().mkpath(fixture->path("To")));
        int reads = 0;
        const RecordReader reader = fixture->reader();
        table->setRecordReader([&reads, reader](const QString &path) {
            ++reads;
            return reader(path);
        });
        table->refresh();
        QVERIFY(showTable());
        for (int i = 0; i < item("From")->childCount(); ++i)
            table->cutItems.insert(static_cast<BaseItem *>(item("From")->child(i)));
        const int looks = table->follower()->folderLooks();
        const int readsBefore = reads;
        // Half the records moved, the follower has its longest gather twice
        // over to look at what the disk told; it waits for the paste.
        int followsMidPaste = -1;
        RecordsProgress::setHook([&](int begun) {
            if (begun != kCount + kCount / 2)
                return;
            const int before = table->follower()->follows();
            // Ends early only when it looked.
            const bool looked = QTest::qWaitFor([&] { return table->follower()->follows() != before; },
                                                2 * RecordsFollower::kMostWaitMs);
            followsMidPaste = looked ? table->follower()->follows() - before : 0;
        });
        PasteAction(item("To"), table.get()).run();
        RecordsProgress::setHook(nullptr);
        QCOMPARE(followsMidPaste, 0);
        QCOMPARE(item("To")->childCount(), kCount);
        QTRY_VERIFY_WITH_TIMEOUT(!table->diskChangesPending(), kPatience);
        QCOMPARE(inTree(table.get()), onDisk(fixture->root()));
        const int looked = table->follower()->folderLooks() - looks;
        QVERIFY2(looked <= 4, qPrintable(QString::number(looked)));
        QCOMPARE(reads - readsBefore, 0);
    }

    void watchLimitIsToldOnce_data()
    {
        QTest::addColumn<bool>("refuseInstance");
        QTest::addColumn<int>("mostWatches");
        QTest::newRow("no instance left") << true << -1;
        QTest::newRow("the watches run out") << false << 3;
    }
    void watchLimitIsToldOnce()
    {
        QFETCH(bool, refuseInstance);
        QFETCH(int, mostWatches);
        LanguageContext::setLanguage("en_US");
        ScriptedDialogs dialogs;
        table.reset();
        RecordsWatcher::setTestLimits(refuseInstance, mostWatches);
        makeTable();
        QVERIFY(showTable());
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes.size(), 1, kPatience);
        QVERIFY2(dialogs.boxes.first().text.contains("show after Refresh"), qPrintable(dialogs.boxes.first().text));
        QCOMPARE(dialogs.boxes.first().icon, QMessageBox::Information);
        // Changes in a folder not watched show after Refresh.
        fixture->write("Архив/new.edf", "x");
        table->refresh();
        QVERIFY(item("Архив/new.edf"));
        QCOMPARE(inTree(table.get()), onDisk(fixture->root()));
        table->refresh();
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.boxes.size(), 1);
    }

    void namesCutInTheMiddle_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("copy");
        QTest::newRow("a dated record and its copy") << "2024.03.01-10.15.30.123" << "2024.03.01-10.15.30.123 (2)";
        QTest::newRow("a short name deep down") << "Study/Deep/Deeper/m0001" << "Study/Deep/Deeper/m0001 (2)";
        QTest::newRow("two copies of a long name")
            << "Holter ward 3 overnight follow-up after ablation (11)"
            << "Holter ward 3 overnight follow-up after ablation (12)";
    }
    void namesCutInTheMiddle()
    {
        QFETCH(QString, original);
        QFETCH(QString, copy);
        fixture->write(original + ".edf", "x");
        fixture->write(copy + ".edf", "x");
        table->refresh();
        QVERIFY(showTable());
        QCOMPARE(table->tree->columnWidth(0), 160);
        BaseItem *originalItem = item(original + ".edf");
        BaseItem *copyItem = item(copy + ".edf");
        const QString name = copy.section('/', -1);
        const QString shownCopy = drawnName(copyItem);
        const QString shownOriginal = drawnName(originalItem);
        QVERIFY2(shownCopy.endsWith(name.right(1)), qPrintable(shownCopy));
        QVERIFY2(shownCopy != shownOriginal, qPrintable(shownCopy + " / " + shownOriginal));
        // The whole name in the tool tip, as the user's pointer shows it.
        const QRect cell = table->tree->visualRect(table->tree->indexFromItem(copyItem, 0));
        QHelpEvent help(QEvent::ToolTip, cell.center(), table->tree->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(table->tree->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), name);
        QToolTip::hideText();
        QCOMPARE(table->tree->columnWidth(0), 160);
    }

    void screenshot()
    {
        LanguageContext::setLanguage("en_US");
        fixture->summaries.clear();
        const QStringList names = {"Holter ward 3/2024.02.12-09.41.07.215",
                                   "Holter ward 3/2024.02.12-09.41.07.215 (2)",
                                   "Holter ward 3/2024.02.12-09.41.07.215 (3)",
                                   "Holter ward 3/Night study after ablation, second follow-up visit",
                                   "2024.03.01-10.15.30.123 (2)",
                                   "m0001",
                                   "m0001 (2)"};
        for (const QString &name : names) {
            fixture->write(name + ".edf", "x");
            fixture->summaries[name + ".edf"] = {"Ivanova A. S.", "Rest, supine", segmentsNamed({"Baseline"})};
        }
        fixture->write("Holter ward 3 with a folder name too long for the column/2024.05.01-08.00.00.000.edf", "x");
        makeTable();
        QVERIFY(showTable());
        item("Study")->setExpanded(false);
        item("Архив")->setExpanded(false);
        table->tree->scrollToTop();
        QVERIFY(krtest::saveScreenshots(table.get(), "records-tree-long-names"));
    }
};

KR_TEST_MAIN(TestRecordsFollow)
#include "tst_recordsfollow.moc"
