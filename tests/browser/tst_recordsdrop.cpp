// Moving records and folders by dropping them on a folder of the records tree.
#include "KrFileFaults.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "kit/StyleHelper.h"

#include <QMimeData>

#include <memory>

class TestRecordsDrop : public QObject, RecordsTableHarness
{
    Q_OBJECT

    // The snapshot with every path below `from` moved below `to` ("" for the records folder).
    static QMap<QString, QByteArray> moved(const QMap<QString, QByteArray> &snapshot, const QStringList &from,
                                          const QString &to)
    {
        // Every key at or below one of `from` is rekeyed under `to`, keeping its last component of
        // the matched path and what lies below it. Example: from {"Study/Deep"}, to "" turns
        // "Study/Deep/Deeper/deep.edf" into "Deep/Deeper/deep.edf"; with to "Архив" it becomes
        // "Архив/Deep/Deeper/deep.edf". Unmatched keys and all values are kept, so the comparison
        // also checks that content did not change.
        QMap<QString, QByteArray> result;
        for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
            QString key = it.key();
            for (const QString &path : from) {
                // The "/" keeps "a.edf" from matching "a.edf.settings", which is why every member
                // of a record's group must be listed in `from`.
                if (key == path || key.startsWith(path + '/')) {
                    const QString name = key.mid(path.lastIndexOf('/') + 1);
                    key = to.isEmpty() ? name : to + '/' + name;
                }
            }
            result.insert(key, it.value());
        }
        return result;
    }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
    }

    void init()
    {
        // Each test function and each data row gets its own fixture and table, so every drop
        // starts from the same disk.
        fixture = std::make_unique<RecordsFixture>();
        makeTable();
        QVERIFY(showTable());
    }

    void cleanup()
    {
        // This runs after every test; it clears the flag that failedMoveLeavesTheWholeGroup may
        // set on a.log, before release.
        krtest::setImmutable(fixture->path("a.log"), false);
        release();
    }

    void dropMovesFilesAndItems_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("movedPaths"); // files and folders that move, relative
        QTest::addColumn<QString>("movedItem");      // the item that lands below the target
        // Only a.edf is selected, yet its whole group of sidecar files moves with it.
        QTest::newRow("a record with its group onto a sub-folder")
            << QStringList{"a.edf"} << "Study/Deep"
            << QStringList{"a.edf", "a.edf.settings", "a.cnd", "a.log", "a.pdf", "a.raw.bdf", "a.raw.bdf.settings",
                           "a.tdf"}
            << "a.edf";
        QTest::newRow("a folder with its content onto the root")
            << QStringList{"Study/Deep"} << "" << QStringList{"Study/Deep"} << "Deep";
        // Only "Study" is listed as moving, because x.EDF lies below it and moves with the folder.
        QTest::newRow("a folder and one of its records: the folder carries it")
            << QStringList{"Study/x.EDF", "Study"} << "Архив" << QStringList{"Study"} << "Study";
        // Selecting segments along with their record moves the record's group once; the segments
        // are not moved on their own.
        QTest::newRow("a record with its segments selected")
            << QStringList{"Study/x.EDF", "Study/x.EDF/0"} << "a"
            << QStringList{"Study/x.EDF", "Study/x.EDF.settings", "Study/x.LOG", "Study/x.tdf"} << "x.EDF";
    }
    void dropMovesFilesAndItems()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, target);
        QFETCH(QStringList, movedPaths);
        QFETCH(QString, movedItem);
        const auto before = fixture->snapshot();
        // This collects any message box shown during the drop; a successful drop must show none.
        ScriptedDialogs dialogs;
        select(selected);
        const auto data = ownData();
        const QPoint pos = positionOn(target);
        // Enter, move and drop are sent in the order a real drag delivers them, and each must be
        // accepted.
        QVERIFY(dragEnterAccepted(pos, data.get()));
        QVERIFY(dragMoveAccepted(pos, data.get()));
        QVERIFY(drop(pos, data.get()));

        // Same files, same content, new place; "-bp.csv" and the rest stay.
        QCOMPARE(fixture->snapshot(), moved(before, movedPaths, target));
        QVERIFY(dialogs.boxes.isEmpty());
        // The item with all below it is under the target, with fresh, unchecked boxes.
        BaseItem *landed = item(target.isEmpty() ? movedItem : target + '/' + movedItem);
        QVERIFY(landed);
        QCOMPARE(landed->parent(), item(target));
        // This walks the landed item and every item below it, breadth first; each must have a
        // check box, and none may be checked.
        QList<QTreeWidgetItem *> pending{landed};
        while (!pending.isEmpty()) {
            auto *current = static_cast<BaseItem *>(pending.takeFirst());
            QVERIFY(current->hasCheckBox());
            QVERIFY(!current->isBoxChecked());
            for (int i = 0; i < current->childCount(); ++i)
                pending << current->child(i);
        }
        // The page is told exactly once, with an empty list.
        QCOMPARE(payloads, QList<QStringList>{{}});
        QVERIFY(table->tree->selectedItems().isEmpty());
        // A successful drop also clears the selection and all three checked sets.
        QVERIFY(table->checkedFiles.isEmpty() && table->checkedFolders.isEmpty() && table->checkedSegments.isEmpty());
    }

    void refusedDrops_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("ownData");
        QTest::newRow("onto a record") << QStringList{"a.edf"} << "a.b.edf" << "centre" << true;
        QTest::newRow("onto a segment") << QStringList{"a.edf"} << "Study/x.EDF/0" << "centre" << true;
        QTest::newRow("between items, upper edge of a folder") << QStringList{"a.edf"} << "Архив" << "upper edge"
                                                               << true;
        QTest::newRow("between items, lower edge of a folder") << QStringList{"a.edf"} << "Архив" << "lower edge"
                                                               << true;
        // A drop where an item would stay in its own folder is refused. The next row shows this
        // refuses the whole selection, including a.edf, which could have moved.
        QTest::newRow("onto the folder that holds it") << QStringList{"Study/x.EDF"} << "Study" << "centre" << true;
        QTest::newRow("a selection with one item already there")
            << QStringList{"a.edf", "Study/x.EDF"} << "Study" << "centre" << true;
        QTest::newRow("a folder onto itself") << QStringList{"Study"} << "Study" << "centre" << true;
        QTest::newRow("a folder into its own sub-folder") << QStringList{"Study"} << "Study/Deep" << "centre" << true;
        QTest::newRow("only segments selected") << QStringList{"Study/x.EDF/0"} << "Архив" << "centre" << true;
        QTest::newRow("data from elsewhere") << QStringList{"a.edf"} << "Архив" << "centre" << false;
    }
    void refusedDrops()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, target);
        QFETCH(QString, where);
        QFETCH(bool, ownData);
        const auto before = fixture->snapshot();
        // The children of the root and of three folders are recorded so that the tree can be shown
        // to be unchanged afterwards.
        QMap<QString, QStringList> children;
        for (const QString &folder : QStringList{"", "Study", "Архив", "Study/Deep"})
            children[folder] = childTexts(item(folder));
        ScriptedDialogs dialogs;
        select(selected);
        auto data = this->ownData();
        // The foreign data has the same formats and bytes as the table's own data. Only the object
        // differs, so that is what the table must tell apart.
        if (!ownData) {
            auto foreign = std::make_unique<QMimeData>();
            for (const QString &format : data->formats())
                foreign->setData(format, data->data(format));
            data = std::move(foreign);
        }
        const QPoint pos = positionOn(target, where);
        // Foreign data is refused at enter, so move and drop are never sent for it. Own data
        // passes enter and is refused at move and at drop, where the position is known.
        QCOMPARE(dragEnterAccepted(pos, data.get()), ownData);
        if (ownData) {
            QVERIFY(!dragMoveAccepted(pos, data.get()));
            QVERIFY(!drop(pos, data.get()));
        }
        QCOMPARE(fixture->snapshot(), before);
        for (auto it = children.cbegin(); it != children.cend(); ++it)
            QCOMPARE(childTexts(item(it.key())), it.value());
        QVERIFY(payloads.isEmpty());
        QVERIFY(dialogs.boxes.isEmpty());
    }

    void failedMoveLeavesTheWholeGroup_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("listed");
        QTest::newRow("the target already holds the .log")
            << "taken" << "Архив/a.log (already there: a record never takes a file it did not bring)";
        QTest::newRow("the .log cannot move, after three members did")
            << "immutable" << "a.log (Operation not permitted)";
    }
    void failedMoveLeavesTheWholeGroup()
    {
        QFETCH(QString, fault);
        QFETCH(QString, listed);
        // "taken" puts a different a.log in the target. Otherwise a.log is made immutable, and the
        // test is skipped where the file system cannot do that.
        if (fault == "taken")
            fixture->write("Архив/a.log", "another record's log");
        else if (!krtest::setImmutable(fixture->path("a.log"), true))
            QSKIP("files cannot be made immutable here");
        const auto before = fixture->snapshot();
        ScriptedDialogs dialogs;
        int cleared = 0;
        // The number of times the table is cleared is counted; after a failure it must be rebuilt
        // exactly once.
        connect(table.get(), &RecordsTableWidget::cleared, this, [&cleared]() { ++cleared; });
        // The group of a.b moves whole; the group of a stays whole.
        select({"a.b.edf", "a.edf"});
        const auto data = ownData();
        QVERIFY(dragEnterAccepted(positionOn("Архив"), data.get()));
        // No drag-move is sent here; enter followed by drop is enough to move.
        QVERIFY(drop(positionOn("Архив"), data.get()));

        // The a.b group moves whole, while the a group ends where it began. In the immutable case
        // this holds even though three of its members had already moved.
        QCOMPARE(fixture->snapshot(), moved(before, {"a.b.edf", "a.b.edf.settings", "a.b.log"}, "Архив"));
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].title, QString("Move records"));
        // The box holds a heading, a blank line made of two CRLF pairs, and then one line per file
        // that failed.
        QCOMPARE(dialogs.boxes[0].text, "These files could not be moved:\r\n\r\n" + listed);
        // Rebuilt from the disk.
        QCOMPARE(cleared, 1);
        // Because the tree is rebuilt from the disk, a.edf is back under the root.
        QCOMPARE(item("a.edf")->parent(), table->rootItem);
        QCOMPARE(item("Архив/a.b.edf")->parent(), item("Архив"));
    }

    void pressOnASelectedItemKeepsTheSelection()
    {
        select({"a.edf", "Study/x.EDF"});
        // Pressing on an item that is already selected must keep the whole selection, so that a
        // drag can start from several items. The release is made at (1, 1), away from the items.
        QTest::mousePress(table->tree->viewport(), Qt::LeftButton, Qt::NoModifier, positionOn("a.edf"));
        QCOMPARE(relativePaths(table.get(), table->tree->selectedItems()), (QStringList{"Study/x.EDF", "a.edf"}));
        QTest::mouseRelease(table->tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        // A press on an item that was not selected toggles as usual.
        QTest::mousePress(table->tree->viewport(), Qt::LeftButton, Qt::NoModifier, positionOn("a.b.edf"));
        QCOMPARE(relativePaths(table.get(), table->tree->selectedItems()),
                 (QStringList{"Study/x.EDF", "a.b.edf", "a.edf"}));
        QTest::mouseRelease(table->tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    }
};

KR_TEST_MAIN(TestRecordsDrop)
#include "tst_recordsdrop.moc"
