// The records table: building the tree, its order, file groups, click rules,
// finding items by path, segments and the patient columns.
#include "KrTest.h"
#include "KrUiTest.h"
#include "ModalScript.h"
#include "RecordsFixture.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "records/RecordFileGroup.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>

#include <memory>

using Payloads = QList<QStringList>;

class TestRecordsTable : public QObject, RecordsTableHarness
{
    Q_OBJECT

    QStringList checkedPaths() const
    {
        QList<BaseItem *> all;
        // Gathers the items of every set in table->checkedSets into one list, so an item held by
        // two sets shows up twice; the expected lists in clickRules are sorted, so these
        // comparisons rely on relativePaths giving an order that does not depend on set iteration.
        for (const QSet<BaseItem *> *set : table->checkedSets)
            all += set->values();
        return relativePaths(table.get(), all);
    }

    // Segment items are addressed as their record's path plus their start offset, so ("a.edf", {0,
    // 120}) gives "a.edf/0" and "a.edf/120".
    static QStringList segmentPaths(const QString &record, const QList<int> &offsets)
    {
        QStringList result;
        for (int offset : offsets)
            result << record + QLatin1Char('/') + QString::number(offset);
        return result;
    }

    // Gives 0, 50, … 500; init uses it for the eleven segments of deep.edf and clickRules uses it
    // for their expected paths, so both sides must come from here to agree.
    static QList<int> elevenOffsets()
    {
        QList<int> offsets;
        for (int i = 0; i < 11; ++i)
            offsets << i * 50;
        return offsets;
    }

    // Scrolls first so an item below the visible area gets a real rectangle, then clicks the
    // centre of the cell in the given column; column 3 is the box column, which clickRules shows
    // acts like a Ctrl click.
    void click(const QString &relative, Qt::KeyboardModifiers modifiers, int column)
    {
        BaseItem *target = item(relative);
        QVERIFY(target);
        table->tree->scrollToItem(target);
        const QRect rect = table->tree->visualRect(table->tree->indexFromItem(target, column));
        QTest::mouseClick(table->tree->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

private slots:
    // Runs once before all tests; iconsFollowTheTheme switches to dark and back, so later tests
    // still see the light theme.
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
    }

    // Each test gets a fresh fixture and table, so clicks, renames and written files never carry
    // over between tests.
    void init()
    {
        fixture = std::make_unique<RecordsFixture>();
        // "Отрезок 10" sorts by text between "Отрезок 1" and "Отрезок 2", which itemOrder relies
        // on; the offsets 0, 120, 300 become the segment paths.
        fixture->summaries["a.edf"] = {"Ivanova A.", "rest",
                                       segmentsNamed({"Отрезок 1", "Отрезок 2", "Отрезок 10"}, {0, 120, 300})};
        fixture->summaries["Study/x.EDF"] = {"Petrov P.", "after load",
                                             segmentsNamed({"Отрезок 1", "Отрезок 2", "Отрезок 3"}, {0, 40, 80})};
        QStringList eleven;
        for (int i = 1; i <= 11; ++i)
            eleven << QString("Отрезок %1").arg(i);
        // Eleven segments let removeSegmentReportsItsListIndex remove the tenth and eleventh and
        // still have a two-digit name to sort.
        fixture->summaries["Study/Deep/Deeper/deep.edf"] = {"Deep", "", segmentsNamed(eleven, elevenOffsets())};
        makeTable();
    }

    void cleanup()
    {
        // Destroys the table and fixture from init, so each test starts from a fresh init.
        release();
    }

    // In every pair of rows the ascending list is exactly the reverse of the initial (descending)
    // one, so the indicator alone flips the order.
    void itemOrder_data()
    {
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QStringList>("children");
        QTest::newRow("root, initial indicator")
            << Qt::DescendingOrder << "" << QStringList{"Study", "a", "Архив", "2024.03.01-10.15.30.123", "a", "a.b"};
        QTest::newRow("root, ascending indicator")
            << Qt::AscendingOrder << "" << QStringList{"a.b", "a", "2024.03.01-10.15.30.123", "Архив", "a", "Study"};
        QTest::newRow("segments, initial indicator")
            << Qt::DescendingOrder << "a.edf" << QStringList{"Отрезок 1", "Отрезок 10", "Отрезок 2"};
        QTest::newRow("segments, ascending indicator")
            << Qt::AscendingOrder << "a.edf" << QStringList{"Отрезок 2", "Отрезок 10", "Отрезок 1"};
        // x.EDF is listed as "x": an upper-case suffix still makes the file a record and is
        // stripped from its name.
        QTest::newRow("upper-case suffix listed") << Qt::DescendingOrder << "Study" << QStringList{"Deep", "a", "x"};
        // Both case twins C and c are listed separately, and names with "*" or brackets are not
        // treated as patterns.
        QTest::newRow("special characters")
            << Qt::DescendingOrder << "Архив" << QStringList{"C", "b*", "bx", "c", "запись [1]"};
    }
    void itemOrder()
    {
        QFETCH(Qt::SortOrder, order);
        QFETCH(QString, parent);
        QFETCH(QStringList, children);
        // Changing the indicator re-sorts the tree at once, before any refresh.
        table->tree->header()->setSortIndicator(0, order);
        QCOMPARE(childTexts(item(parent)), children);
        // A rebuild keeps the chosen order.
        table->refresh();
        QCOMPARE(childTexts(item(parent)), children);
    }

    void refreshBuildsItemsOnce()
    {
        // The tree always has one top-level item, the root, which can be neither selected nor
        // checked.
        QCOMPARE(table->tree->topLevelItemCount(), 1);
        QVERIFY(table->rootItem->isExpanded());
        QVERIFY(!(table->rootItem->flags() & Qt::ItemIsSelectable));
        QVERIFY(!table->rootItem->hasCheckBox());
        // Record items: texts from the reader, key the file name, a box, unchecked.
        BaseItem *a = item("a.edf");
        QCOMPARE(a->text(0), QString("a"));
        QCOMPARE(a->text(1), QString("Ivanova A."));
        QCOMPARE(a->text(2), QString("rest"));
        QCOMPARE(a->key(), QString("a.edf"));
        for (int i = 0; i < a->childCount(); ++i) {
            auto *segment = dynamic_cast<BaseItem *>(a->child(i));
            QVERIFY(segment->hasCheckBox());
            QVERIFY(!segment->isBoxChecked());
        }
        // A records folder that is empty, missing or not given at all gives
        // the root item alone.
        QTemporaryDir empty;
        // With the working directory set to a folder full of records, an empty folder name must
        // still give no children, so the table does not fall back to the working directory.
        QVERIFY(QDir::setCurrent(fixture->root()));
        for (const QString &folder : {empty.path(), empty.path() + "/missing", QString()}) {
            table->setRootFolder(folder);
            // A non-empty folder is stored with a trailing slash, e.g. "/tmp/x/missing" becomes
            // "/tmp/x/missing/"; an empty one stays empty.
            QCOMPARE(table->rootFolder, folder.isEmpty() ? folder : folder + "/");
            QCOMPARE(table->tree->topLevelItemCount(), 1);
            QCOMPARE(table->rootItem->childCount(), 0);
            QVERIFY(table->rootItem->isExpanded());
            // itemPath of the root gives the folder as passed in, without the added slash.
            QCOMPARE(RecordsTableWidget::itemPath(table->rootItem), folder);
        }
    }

    void panelButtons()
    {
        // The table must be shown so the buttons have positions to sort by and clicks reach them.
        QVERIFY(showTable());
        auto buttons = table->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2);
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
        QCOMPARE(buttons[0]->toolTip(), QString("Refresh records list"));
        QCOMPARE(buttons[1]->toolTip(), QString("Open record file"));
        QCOMPARE(table->findChild<QLabel *>()->text(), QString("Records"));
        int opened = 0;
        // The open button only emits openRecord; the file written just before appears only after
        // the refresh button rebuilds the tree, and refreshing emits no openRecord.
        connect(table.get(), &RecordsTableWidget::openRecord, this, [&opened]() { ++opened; });
        fixture->write("Study/new.edf", "a new record");
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QCOMPARE(opened, 1);
        QCOMPARE(item("Study/new.edf"), nullptr);
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        QVERIFY(item("Study/new.edf"));
        QCOMPARE(opened, 1);
    }

    void contextMenuRequestClicksAnUnselectedItem()
    {
        QVERIFY(showTable());
        click("a.edf", Qt::KeyboardModifiers(), 0);
        // Drops the payload of the setup click so only the effects of the two requests are
        // counted.
        payloads.clear();
        // A menu opens for each request, even the one that changes nothing, hence the count of
        // two.
        ModalScript menus; // closes each menu the request opens
        auto requestOn = [this](const QString &relative) {
            table->tree->scrollToItem(item(relative));
            emit table->tree->customContextMenuRequested(table->tree->visualItemRect(item(relative)).center());
        };
        // a.edf/120 was checked along with its record by the plain click, so the request leaves
        // the checked set and payloads as they are.
        requestOn("a.edf/120"); // selected with its record: nothing changes
        QCOMPARE(payloads, Payloads{});
        requestOn("Study/x.EDF"); // not selected: a plain click on it
        // The request over the unselected record replaces a's record and segments with x and its
        // three segments.
        QCOMPARE(checkedPaths(), (QStringList{"Study/x.EDF", "Study/x.EDF/0", "Study/x.EDF/40", "Study/x.EDF/80"}));
        QCOMPARE(payloads.size(), 1);
        QCOMPARE(menus.unexpected(), 2); // a menu opened each time
    }

    void groups_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("members");
        // Files that share the "a" prefix, such as a.b.edf, a-bp.csv or a-signal.pdf, belong to
        // other groups or none; members are listed in the order names() returns them.
        QTest::newRow("a: not a.b, not -bp.csv, not -signal.pdf, not the filtered copy")
            << "a.edf"
            << QStringList{"a.edf", "a.edf.settings", "a.cnd", "a.log", "a.pdf", "a.raw.bdf", "a.raw.bdf.settings",
                           "a.tdf"};
        QTest::newRow("a.b") << "a.b.edf" << QStringList{"a.b.edf", "a.b.edf.settings", "a.b.log"};
        // Members keep the case found on disk, e.g. x.LOG.
        QTest::newRow("x.EDF, names in other case")
            << "Study/x.EDF" << QStringList{"x.EDF", "x.EDF.settings", "x.LOG", "x.tdf"};
        QTest::newRow("wildcard character") << "Архив/b*.edf" << QStringList{"b*.edf", "b*.edf.settings", "b*.log"};
        QTest::newRow("brackets and Cyrillic")
            << "Архив/запись [1].edf"
            << QStringList{"запись [1].edf", "запись [1].edf.settings", "запись [1].log"};
        QTest::newRow("case twin C") << "Архив/C.edf" << QStringList{"C.edf", "C.edf.settings", "C.log"};
        QTest::newRow("case twin c") << "Архив/c.edf" << QStringList{"c.edf", "c.edf.settings", "c.log"};
    }
    void groups()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, members);
        // The group is built from the record item's absolute path, not from its relative key.
        const RecordFileGroup group(RecordsTableWidget::itemPath(item(record)));
        QCOMPARE(group.names(), members);
        QStringList recorded = members;
        // recordedDataNames is names() without the .pdf entries, e.g. for a.edf the eight names
        // become seven once a.pdf is dropped.
        recorded.removeIf([](const QString &name) { return name.endsWith(".pdf"); });
        QCOMPARE(group.recordedDataNames(), recorded);
    }

    // An empty first path means no setup click; each payload is the list of segment paths sent by
    // one emission, and both checked and payload lists are sorted to match the sorted comparison.
    void clickRules_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<Payloads>("expectedPayloads");

        const QString a = "a.edf", x = "Study/x.EDF";
        const QStringList aSegments = segmentPaths(a, {0, 120, 300});
        const QStringList xSegments = segmentPaths(x, {0, 40, 80});
        auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        const QStringList aChecked = sorted(QStringList{a} + aSegments);
        const QStringList xChecked = sorted(QStringList{x} + xSegments);
        const QStringList both = sorted(aChecked + xChecked);
        const QStringList bothSegments = sorted(aSegments + xSegments);

        // The record itself is checked but only its three segments go into the payload.
        QTest::newRow("plain") << "" << a << Qt::KeyboardModifiers() << 0 << aChecked << Payloads{aSegments};
        QTest::newRow("plain replaces") << a << x << Qt::KeyboardModifiers() << 0 << xChecked
                                        << Payloads{aSegments, xSegments};
        // Ctrl keeps a checked and adds x, so the second payload holds all six segments.
        QTest::newRow("Ctrl adds") << a << x << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << both
                                   << Payloads{aSegments, bothSegments};
        QTest::newRow("Shift adds") << a << x << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << both
                                    << Payloads{aSegments, bothSegments};
        QTest::newRow("box column adds") << a << x << Qt::KeyboardModifiers() << 3 << both
                                         << Payloads{aSegments, bothSegments};
        // Ctrl on a checked record unchecks it and its segments and still sends one payload, an
        // empty one.
        QTest::newRow("Ctrl unchecks") << a << a << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << QStringList{}
                                       << Payloads{aSegments, {}};
        // A plain click on the only checked record keeps it and sends the same three segments
        // again.
        QTest::newRow("plain on the checked item keeps it")
            << a << a << Qt::KeyboardModifiers() << 0 << aChecked << Payloads{aSegments, aSegments};
        QTest::newRow("one segment") << "" << "a.edf/120" << Qt::KeyboardModifiers() << 0
                                     << QStringList{"a.edf/120"} << Payloads{{"a.edf/120"}};
        const QString deep = "Study/Deep/Deeper/deep.edf";
        const QStringList deepSegments = sorted(segmentPaths(deep, elevenOffsets()));
        // A folder click checks the folder, its subfolder, the record and its eleven segments, yet
        // the payload holds only the segments.
        QTest::newRow("a folder checks everything below")
            << "" << "Study/Deep" << Qt::KeyboardModifiers() << 0
            << sorted(QStringList{"Study/Deep", "Study/Deep/Deeper", deep} + deepSegments) << Payloads{deepSegments};
        // Clicking the root changes nothing and sends no second payload.
        QTest::newRow("root does nothing") << a << "" << Qt::KeyboardModifiers() << 0 << aChecked
                                           << Payloads{aSegments};
    }
    void clickRules()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, column);
        QFETCH(QStringList, checked);
        QFETCH(Payloads, expectedPayloads);
        QVERIFY(showTable());
        // The setup click is always plain on column 0, so only the second click tests modifiers
        // and columns.
        if (!first.isEmpty())
            click(first, Qt::KeyboardModifiers(), 0);
        click(second, modifiers, column);
        QCOMPARE(checkedPaths(), checked);
        // The tree's selection must match the checked sets exactly.
        QCOMPARE(relativePaths(table.get(), table->tree->selectedItems()), checked);
        // Sorted in place because the order of segments within one payload is not under test.
        for (QStringList &payload : payloads)
            payload.sort();
        QCOMPARE(payloads, expectedPayloads);
        for (const QString &path : checked)
            QVERIFY2(item(path)->isBoxChecked(), qPrintable(path));
    }

    // "<root>" stands for the records folder without its trailing slash.
    void findItem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("expected");
        QTest::newRow("deep record") << "<root>/Study/Deep/Deeper/deep.edf" << true << "Study/Deep/Deeper/deep.edf";
        QTest::newRow("folder with a trailing slash") << "<root>/Study/" << true << "Study";
        QTest::newRow("the root folder") << "<root>" << true << "";
        QTest::newRow("segment") << "<root>/a.edf/120" << true << "a.edf/120";
        // A bare file name is taken as relative and yields the root item here, unlike
        // patientColumnsAndSelectionByPath, where it changes nothing.
        QTest::newRow("bare file name gives the root") << "deep.edf" << true << "";
        QTest::newRow("outside the records folder") << "/elsewhere/Study/x.EDF" << false << "";
        // A sibling folder whose name merely starts with the records folder's name must not match.
        QTest::newRow("a folder beside it with a longer name") << "<root>2/a.edf" << false << "";
        QTest::newRow("a folder that is not there") << "<root>/Study/Missing/x.EDF" << false << "";
        QTest::newRow("a record that is not there") << "<root>/Study/y.edf" << false << "";
        // Lookup is case-sensitive for folder names.
        QTest::newRow("other case") << "<root>/study/x.EDF" << false << "";
        // A path that climbs out with ".." is rejected even though it ends in a.edf.
        QTest::newRow("climbing out") << "<root>/Study/../../Records2/a.edf" << false << "";
    }
    void findItem()
    {
        QFETCH(QString, path);
        QFETCH(bool, found);
        QFETCH(QString, expected);
        // chopped(1) removes the trailing slash of the fixture root so "<root>/x" has one slash.
        BaseItem *result = table->findItem(path.replace("<root>", fixture->root().chopped(1)));
        QCOMPARE(result != nullptr, found);
        if (found)
            QCOMPARE(result, item(expected));
    }

    void patientColumnsAndSelectionByPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("the record") << "<root>/Study/a.edf" << QStringList{"Study/a.edf"};
        QTest::newRow("outside path") << "/elsewhere/a.edf" << QStringList{};
        // A bare name does not match the record of the same name inside the records folder.
        QTest::newRow("bare file name") << "a.edf" << QStringList{};
        QTest::newRow("a folder beside it with a longer name") << "<root>2/a.edf" << QStringList{};
        QTest::newRow("a folder that is not there") << "<root>/Missing/a.edf" << QStringList{};
    }
    void patientColumnsAndSelectionByPath()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, changed);
        path.replace("<root>", fixture->root().chopped(1));
        table->setPatientName(path, "New name");
        table->setPatientComment(path, "New comment");
        // The false argument is passed through unchanged; the expected results show selecting by
        // path also ticks the box and selects the item.
        table->selectFile(path, false);

        QList<QTreeWidgetItem *> named, commented, boxed;
        // Breadth-first walk over every item from the root, collecting those carrying the new
        // texts or a ticked box.
        QList<QTreeWidgetItem *> pending{table->rootItem};
        while (!pending.isEmpty()) {
            auto *current = static_cast<BaseItem *>(pending.takeFirst());
            if (current->text(1) == "New name")
                named << current;
            if (current->text(2) == "New comment")
                commented << current;
            if (current->isBoxChecked())
                boxed << current;
            for (int i = 0; i < current->childCount(); ++i)
                pending << current->child(i);
        }
        QCOMPARE(relativePaths(table.get(), named), changed);
        QCOMPARE(relativePaths(table.get(), commented), changed);
        QCOMPARE(relativePaths(table.get(), boxed), changed);
        QCOMPARE(relativePaths(table.get(), table->tree->selectedItems()), changed);
        // Marking by path leaves the checked sets alone.
        QCOMPARE(checkedPaths(), QStringList{});
        QVERIFY(payloads.isEmpty());
    }

    void addSegmentNumbersAfterTheChildren()
    {
        QList<RecordSegment> added;
        connect(table.get(), &RecordsTableWidget::segmentAdded, this,
                [&added](RecordSegment segment) { added << segment; });
        BaseItem *x = item("Study/x.EDF");
        // A record with three segments gets one named "Отрезок 4" at index 3, unchecked, and
        // segmentAdded reports it.
        table->addSegment(x);
        QCOMPARE(added, segmentsNamed({"Отрезок 4"}));
        QCOMPARE(x->childCount(), 4);
        SegmentItem *fourth = nullptr;
        for (int i = 0; i < x->childCount(); ++i) {
            if (x->child(i)->text(0) == "Отрезок 4")
                fourth = dynamic_cast<SegmentItem *>(x->child(i));
        }
        QVERIFY(fourth);
        QCOMPARE(fourth->segmentIndex(), 3);
        QVERIFY(fourth->hasCheckBox());
        QVERIFY(!fourth->isBoxChecked());
        // Only record items take segments.
        table->addSegment(item("Study"));
        table->addSegment(fourth);
        QCOMPARE(added.size(), 1);
    }

    void removeSegmentReportsItsListIndex_data()
    {
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::newRow("initial indicator") << Qt::DescendingOrder;
        QTest::newRow("ascending indicator") << Qt::AscendingOrder;
    }
    void removeSegmentReportsItsListIndex()
    {
        QFETCH(Qt::SortOrder, order);
        // The reported index must not depend on the sort indicator, so both orders give the same
        // numbers.
        table->tree->header()->setSortIndicator(0, order);
        QList<int> removed;
        connect(table.get(), &RecordsTableWidget::segmentRemovedAt, this,
                [&removed](int index) { removed << index; });
        BaseItem *deep = item("Study/Deep/Deeper/deep.edf");
        // Searches by text because the position among the children depends on the indicator.
        auto removeNamed = [deep, this](const QString &name) {
            for (int i = 0; i < deep->childCount(); ++i) {
                if (deep->child(i)->text(0) == name)
                    return table->removeSegment(static_cast<BaseItem *>(deep->child(i)));
            }
            QFAIL(qPrintable("no segment " + name));
        };
        // List after each removal: 1..9, 11 then 1..9 then 1, 3..9.
        removeNamed("Отрезок 10");
        removeNamed("Отрезок 11");
        removeNamed("Отрезок 2");
        // Indices are in the record's segment list: 10 sits at 9 of 1..11; after that 11 sits at 9
        // of 1..9, 11; then 2 sits at 1.
        QCOMPARE(removed, (QList<int>{9, 9, 1}));
        QCOMPARE(deep->childCount(), 8);
        QStringList remaining = childTexts(deep);
        remaining.sort();
        QCOMPARE(remaining, (QStringList{"Отрезок 1", "Отрезок 3", "Отрезок 4", "Отрезок 5", "Отрезок 6",
                                         "Отрезок 7", "Отрезок 8", "Отрезок 9"}));
    }

    void resetSegmentsLeavesOneFreshSegment()
    {
        QVERIFY(showTable());
        QList<RecordSegment> added;
        connect(table.get(), &RecordsTableWidget::segmentAdded, this,
                [&added](RecordSegment segment) { added << segment; });
        // Checks a and its three segments so the reset has something checked to act on.
        click("a.edf", Qt::KeyboardModifiers(), 0); // the record and its three segments
        payloads.clear();
        // Leaves the checked record one fresh segment, "Отрезок 1" at index 0, sends one payload
        // with it, then clears checks and selection.
        table->resetSegments();
        BaseItem *a = item("a.edf");
        QCOMPARE(childTexts(a), QStringList{"Отрезок 1"});
        QCOMPARE(static_cast<SegmentItem *>(a->child(0))->segmentIndex(), 0);
        QCOMPARE(added, segmentsNamed({"Отрезок 1"}));
        QCOMPARE(payloads, Payloads{{"a.edf/0"}});
        QCOMPARE(checkedPaths(), QStringList{});
        QVERIFY(table->tree->selectedItems().isEmpty());
        // With nothing checked it only unchecks.
        table->resetSegments();
        QCOMPARE(added.size(), 1);
    }

    void refreshForgetsItems()
    {
        QVERIFY(showTable());
        int cleared = 0;
        connect(table.get(), &RecordsTableWidget::cleared, this, [&cleared]() { ++cleared; });
        click("Study", Qt::KeyboardModifiers(), 0);
        // Puts an item into cutItems by hand so the test can see refresh empty it.
        table->cutItems.insert(item("Study/x.EDF"));
        // A rebuild replaces every item, so it emits cleared once and drops the checked sets, cut
        // items and selection that referred to them.
        table->refresh();
        QCOMPARE(cleared, 1);
        QVERIFY(table->cutItems.isEmpty());
        QCOMPARE(checkedPaths(), QStringList{});
        QVERIFY(table->tree->selectedItems().isEmpty());
    }

    void renameAndMoveItems()
    {
        BaseItem *study = item("Study");
        // Renaming a folder keeps the same item object and updates both path lookups.
        table->renameItem(study, "New.Folder");
        QCOMPARE(study->text(0), QString("New.Folder"));
        QCOMPARE(table->findItem(fixture->path("New.Folder")), study);
        QCOMPARE(table->findFolderItem("New.Folder/"), study);
        BaseItem *x = item("New.Folder/x.EDF");
        // Only the last suffix is stripped from the shown name, so "y.b.edf" shows as "y.b".
        table->renameItem(x, "y.b.edf");
        QCOMPARE(x->text(0), QString("y.b"));
        QCOMPARE(table->findItem(fixture->path("New.Folder/y.b.edf")), x);
        // Each rename sends one empty payload.
        QCOMPARE(payloads, (Payloads{{}, {}}));

        // Moves go only into a folder or the root item of this tree.
        for (const QString &outside : {QString("/elsewhere"), fixture->path("a.edf"), fixture->path("New.Folder/y.b.edf")}) {
            table->moveItem(x, outside);
            QCOMPARE(x->parent(), study);
        }
        // New.Folder/Deep lies inside study itself, so the move is refused and study stays under
        // the root.
        table->moveItem(study, fixture->path("New.Folder/Deep"));
        QCOMPARE(study->parent(), table->rootItem);
        // A record moved into another folder keeps its box and its three segments with theirs.
        table->moveItem(x, fixture->path("Архив"));
        QCOMPARE(x->parent(), item("Архив"));
        QVERIFY(x->hasCheckBox());
        QCOMPARE(x->childCount(), 3);
        for (int i = 0; i < x->childCount(); ++i)
            QVERIFY(static_cast<BaseItem *>(x->child(i))->hasCheckBox());
    }

    void iconsFollowTheTheme()
    {
        const QList<BaseItem *> items = {table->rootItem, item("Study"), item("a.edf"), item("a.edf/120")};
        QList<QColor> light;
        for (BaseItem *i : items)
            light << krtest::inkOf(i->icon(0));
        StyleHelper::Instance()->selectTheme("dark");
        for (int i = 0; i < items.size(); ++i) {
            const QColor dark = krtest::inkOf(items[i]->icon(0));
            // The icon ink must be dark (lightness below 60) in the light theme and light (above
            // 200) in the dark theme.
            QVERIFY2(dark.lightness() > 200 && light[i].lightness() < 60, qPrintable(items[i]->text(0)));
        }
        StyleHelper::Instance()->selectTheme("light");
        // Switching back restores the light-theme ink exactly.
        QCOMPARE(krtest::inkOf(items[1]->icon(0)), light[1]);
    }

    // Past the listing's depth bound a folder is shown without its contents
    // and says so: a note beside its name and the reason as its tool tip.
    // The folders above it show theirs, without a note.
    void folderPastTheDepthBoundSaysSo()
    {
        // Sets English so the note and tool tip texts match.
        LanguageContext::setLanguage("en_US");
        // "above" reaches 63 levels; L64 is the 64th and L65 lies past it.
        QString above; // L1/ ... L63/
        for (int level = 1; level <= 63; ++level)
            above += QStringLiteral("L%1/").arg(level);
        fixture->write(above + "2024.05.06-10.11.12.345.edf", "x");
        // This record sits inside L64, which is past the bound, so it must not be listed.
        fixture->write(above + "L64/2024.05.07-09.00.00.000.edf", "x");
        fixture->write(above + "L64/L65/2024.05.08-09.00.00.000.edf", "x");
        makeTable();
        BaseItem *last = item(above + "L64");
        QVERIFY(last);
        // The folder is shown but empty, with the note in column 1 and the reason in every
        // column's tool tip.
        QCOMPARE(last->childCount(), 0);
        QCOMPARE(last->text(1), QStringLiteral("Not listed"));
        for (int column = 0; column < 3; ++column) {
            QVERIFY2(last->toolTip(column).contains(QStringLiteral("64 levels below the records folder")),
                     qPrintable(last->toolTip(column)));
            QVERIFY(last->toolTip(column).contains(QStringLiteral("not listed")));
        }
        BaseItem *parent = item(above.chopped(1));
        QVERIFY(parent);
        // L63 still lists its contents: the L64 folder and its own record.
        QCOMPARE(childTexts(parent), QStringList({"L64", "2024.05.06-10.11.12.345"}));
        // No note: its tool tip is its whole name.
        QVERIFY(parent->text(1).isEmpty() && parent->toolTip(0) == parent->text(0));

        // As the user sees it: the tree scrolled to the folder, its tool tip
        // shown.
        QVERIFY(showTable());
        table->tree->scrollToItem(last, QAbstractItemView::PositionAtCenter);
        table->tree->setCurrentItem(last);
        const QRect rect = table->tree->visualItemRect(last);
        // A point 20 pixels into column 1 on the folder's row, where the tool tip is shown
        // directly with showText rather than by hovering.
        const QPoint at(table->tree->header()->sectionViewportPosition(1) + 20, rect.center().y());
        QToolTip::showText(table->tree->viewport()->mapToGlobal(at), last->toolTip(1), table->tree->viewport());
        // Waits because the tool tip can appear after showText returns.
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(krtest::saveScreenshots(table.get(), "records-table-depth-bound"));
        QToolTip::hideText();
    }

    void screenshot()
    {
        LanguageContext::setLanguage("en_US");
        // Clears summaries so only the records set up below show patient texts; the other files
        // from init stay on disk.
        fixture->summaries.clear();
        fixture->write("Holter ward 3/2024.02.12-09.41.07.215.edf", "x");
        fixture->write("Holter ward 3/2024.02.12-10.15.30.123.edf", "x");
        fixture->write("Holter ward 3/Follow-up/2024.03.04-08.02.51.004.edf", "x");
        fixture->summaries["Holter ward 3/2024.02.12-09.41.07.215.edf"] = {
            "Ivanova A. S.", "Rest, supine", segmentsNamed({"Baseline", "Tilt test", "Recovery"}, {0, 310, 620})};
        fixture->summaries["Holter ward 3/2024.02.12-10.15.30.123.edf"] = {
            "Petrov P. I.", "After 5 km run", segmentsNamed({"Segment 1"})};
        fixture->summaries["Holter ward 3/Follow-up/2024.03.04-08.02.51.004.edf"] = {
            "Ivanova A. S.", "Follow-up, 4 weeks", segmentsNamed({"Morning", "Evening"}, {0, 2400})};
        fixture->summaries["2024.03.01-10.15.30.123.edf"] = {"Сидоров С. В.", "Проба с нагрузкой",
                                                            segmentsNamed({"Отрезок 1", "Отрезок 2"}, {0, 150})};
        fixture->summaries["a.edf"] = {"Kuznetsova E.", "Sleep study", segmentsNamed({"Night"})};
        makeTable();
        QVERIFY(showTable());
        // Collapses the fixture folders so the new records fit in the screenshot.
        item("Архив")->setExpanded(false);
        item("Study/Deep")->setExpanded(false);
        // A plain click on one segment, then a Ctrl click adds a whole record, so both kinds of
        // check appear.
        click("Holter ward 3/2024.02.12-09.41.07.215.edf/310", Qt::KeyboardModifiers(), 0);
        click("2024.03.01-10.15.30.123.edf", Qt::ControlModifier, 0);
        table->tree->scrollToTop();
        QVERIFY(krtest::saveScreenshots(table.get(), "records-table"));
    }
};

KR_TEST_MAIN(TestRecordsTable)
#include "tst_recordstable.moc"
