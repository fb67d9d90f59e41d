// Moving records and folders of the records table to the system trash.
#include "KrDesktopTrash.h"
#include "KrFileBytes.h"
#include "KrFileFaults.h"
#include "KrFileSetups.h"
#include "KrFuseMount.h"
#include "KrSmallFileSystem.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "kit/StyleHelper.h"
#include "records/RecordFileGroup.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// Qt test of moving records and folders to the desktop trash, either through the records table's
// removal (its question, error report and tree updates) or directly through record file groups
// sharing a batch. Each test starts from an emptied home trash and a fresh fixture and table, and
// afterwards compares the trash's files/ and info/ folders and a snapshot of the fixture against
// what should have moved. trashedPaths turns the trash's descriptions back into fixture-relative
// paths, and without trims a snapshot to the state expected once those paths are gone. cleanup
// undoes the permission and immutable faults that failedMoveKeepsTheRecord sets, whether that test
// passed, failed or skipped.
class TestRecordsTrash : public QObject, RecordsTableHarness
{
    Q_OBJECT

    static QString trash() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash"; }

    // The original paths (relative to the records folder) of everything in
    // the trash, read from the descriptions beside the trashed files.
    QStringList trashedPaths() const
    {
        QStringList result;
        // Names as stored in the trash, which can differ from the original names; the original
        // path is read from the description instead.
        const QStringList trashed = QDir(trash() + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString &name : trashed) {
            // Each trashed entry is described by info/<name>.trashinfo; a missing one is listed as
            // a marked entry, so comparisons fail rather than silently dropping the file.
            QFile info(trash() + "/info/" + name + ".trashinfo");
            if (!info.open(QIODevice::ReadOnly)) {
                result << "(no description) " + name;
                continue;
            }
            for (const QByteArray &line : info.readAll().split('\n')) {
                if (line.startsWith("Path=")) {
                    // mid(5) skips "Path=", and the value is percent-encoded; paths outside the
                    // fixture root stay as written.
                    const QString path = QUrl::fromPercentEncoding(line.mid(5));
                    result << (path.startsWith(fixture->root()) ? path.mid(fixture->root().size()) : path);
                }
            }
        }
        // Sorted so comparisons do not depend on the order of the directory listing.
        result.sort();
        return result;
    }

    // The snapshot without the entries below the given relative paths.
    QMap<QString, QByteArray> without(QMap<QString, QByteArray> snapshot, const QStringList &gone) const
    {
        // The snapshot is taken by value, so the caller's copy stays intact.
        for (const QString &path : gone) {
            snapshot.removeIf([&path](const QMap<QString, QByteArray>::iterator it) {
                // The '/' keeps siblings sharing a prefix: removing "a.edf" drops "a.edf" and
                // "a.edf/…" but leaves "a.edf.settings".
                return it.key() == path || it.key().startsWith(path + '/');
            });
        }
        return snapshot;
    }

    // Removes the record at the path through a table of its own over the
    // folder `root`, answering its question: whether it was listed and
    // nothing but the question was asked.
    static bool removedThroughTableOver(const QString &root, const QString &record)
    {
        // A table of its own with no parent, living only for this call, so the harness table is
        // untouched.
        RecordsTableWidget other(nullptr);
        other.setRootFolder(root);
        // The record is looked up by its full path under root, as the callers pass it.
        BaseItem *item = other.findItem(record);
        if (!item)
            return false;
        ScriptedDialogs dialogs;
        other.removeItems({item});
        // Exactly one box means the question was shown and no failure report followed.
        return dialogs.boxes.size() == 1;
    }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
    }

    void init()
    {
        // Emptied before each test so trashedPaths and the listings see only this test's moves.
        QDir(trash()).removeRecursively();
        fixture = std::make_unique<RecordsFixture>();
        makeTable();
        // Expanded before any lookup; tests that write new files refresh and expand again.
        table->tree->expandAll();
    }

    void cleanup()
    {
        // failedMoveKeepsTheRecord may leave Study read-only; owner rwx again lets the fixture be
        // removed.
        QFile::setPermissions(fixture->path("Study"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Clears the flag the "immutable" case may set; done unconditionally, since clearing an
        // unset flag is harmless to the check.
        krtest::setImmutable(fixture->path("Study/x.LOG"), false);
        release();
    }

    void question_data()
    {
        // Paths relative to the records folder; "" is the root item and "x/0" a segment of record
        // x.
        QTest::addColumn<QStringList>("selected");
        // Heading, blank line, then one line per collected item with its last suffix cut, joined
        // by CRLF: "a.b.edf" shows as "a.b".
        QTest::addColumn<QString>("text");
        QTest::newRow("one record") << QStringList{"a.edf"} << "Move this record to trash?\r\n\r\na";
        QTest::newRow("two records") << QStringList{"a.edf", "Study/x.EDF"}
                                     << "Move these records to trash?\r\n\r\na\r\nStudy/x";
        QTest::newRow("same name in two folders")
            << QStringList{"a.edf", "Study/a.edf"} << "Move these records to trash?\r\n\r\na\r\nStudy/a";
        QTest::newRow("one folder") << QStringList{"Архив"} << "Move this folder to trash?\r\n\r\nАрхив";
        QTest::newRow("one-character folder") << QStringList{"a"} << "Move this folder to trash?\r\n\r\na";
        QTest::newRow("two folders") << QStringList{"Архив", "Study/Deep"}
                                     << "Move these folders to trash?\r\n\r\nАрхив\r\nStudy/Deep";
        QTest::newRow("a mix") << QStringList{"Архив", "a.b.edf"}
                               << "Move these files and folders to trash?\r\n\r\nАрхив\r\na.b";
        // Items below a chosen folder are dropped from the list, since they go with it.
        QTest::newRow("what lies inside a chosen folder goes with it")
            << QStringList{"Study/x.EDF", "Study", "Study/Deep"} << "Move this folder to trash?\r\n\r\nStudy";
        // Segments of a chosen record fold into it and add no lines.
        QTest::newRow("a record with its segments")
            << QStringList{"a.edf", "a.edf/0", "Study/x.EDF/0"} << "Move this record to trash?\r\n\r\na";
        // With nothing but segments chosen, no item is listed, and the heading falls back to the
        // mixed wording.
        QTest::newRow("segments alone are not collected")
            << QStringList{"a.edf/0", "Study/x.EDF/0"} << "Move these files and folders to trash?\r\n\r\n";
        QTest::newRow("the root item is not collected")
            << QStringList{"", "a.b.edf"} << "Move this record to trash?\r\n\r\na.b";
    }
    void question()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, text);
        const auto before = fixture->snapshot();
        // Constructed with false, the question is declined, as the checks below expect.
        ScriptedDialogs dialogs(false);
        table->removeItems(items(selected));
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].title, QString("Remove records"));
        QCOMPARE(dialogs.boxes[0].text, text);
        QCOMPARE(dialogs.boxes[0].icon, QMessageBox::Information);
        // Declined: nothing changes.
        QCOMPARE(fixture->snapshot(), before);
        // Every selected item, segments included, is still in the tree.
        for (const QString &path : selected)
            QVERIFY(item(path));
        // A completed removal records one empty payload list (see
        // recordGoesToTheTrashWithItsGroup); a declined one records none.
        QVERIFY(payloads.isEmpty());
    }

    // Records whose base names are the same up to the case claim the same
    // names ("r.log" for "r.edf" and "r.EDF" alike): those are no one's, and
    // trashing one record leaves them and the other record's files.
    void twinTakesOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QStringList>("files"); // in the folder "Twins"
        QTest::addColumn<QString>("trashed");   // the record moved to the trash
        QTest::addColumn<QStringList>("gone");
        // Names that all base-name variants claim; none of them is in any row's gone list.
        const QStringList shared = {"r.log", "r.raw.bdf", "r.tdf", "r.LOG", "r.pdf", "r-bp.csv"};
        QTest::newRow("r.EDF beside r.edf")
            << (QStringList{"r.edf", "r.edf.settings", "r.EDF", "r.EDF.settings"} + shared) << "r.EDF"
            << QStringList{"r.EDF", "r.EDF.settings"};
        QTest::newRow("r.edf beside r.EDF")
            << (QStringList{"r.edf", "r.edf.settings", "r.EDF", "r.EDF.settings"} + shared) << "r.edf"
            << QStringList{"r.edf", "r.edf.settings"};
        QTest::newRow("r.edf beside the BDF record r.bdf") << (QStringList{"r.edf", "r.edf.settings", "r.bdf"} + shared)
                                                           << "r.edf" << QStringList{"r.edf", "r.edf.settings"};
        // R.log is in R's own case and goes with it, while R.TDF stays beside the twin.
        QTest::newRow("R.edf beside r.edf: names in its own case are its own")
            << QStringList{"r.edf", "r.edf.settings", "r.log", "R.edf", "R.edf.settings", "R.log", "R.TDF"} << "R.edf"
            << QStringList{"R.edf", "R.edf.settings", "R.log"};
        // Without a twin, case variants of the base name go with the record, while r-bp.csv stays.
        QTest::newRow("alone, every case is its own")
            << QStringList{"r.edf", "r.EDF.SETTINGS", "r.LOG", "R.tdf", "r-bp.csv"} << "r.edf"
            << QStringList{"r.edf", "r.EDF.SETTINGS", "r.LOG", "R.tdf"};
    }
    void twinTakesOnlyItsOwnFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, trashed);
        QFETCH(QStringList, gone);
        for (const QString &file : files)
            fixture->write("Twins/" + file, "content of " + file.toUtf8());
        // The files are written after the table was built, so it is refreshed and expanded again
        // to list the Twins folder.
        table->refresh();
        table->tree->expandAll();
        const auto before = fixture->snapshot();
        ScriptedDialogs dialogs;
        table->removeItems(items({"Twins/" + trashed}));
        QCOMPARE(dialogs.boxes.size(), 1); // the question
        QStringList trashedFiles;
        for (const QString &file : gone)
            trashedFiles << "Twins/" + file;
        trashedFiles.sort();
        QCOMPARE(trashedPaths(), trashedFiles);
        // Only the gone files left the disk; every other twin and shared file is still in the
        // snapshot.
        QCOMPARE(fixture->snapshot(), without(before, trashedFiles));
    }

    void recordGoesToTheTrashWithItsGroup()
    {
        const auto before = fixture->snapshot();
        // Both items are marked cut; after the removal only the surviving one is left in cutItems.
        table->cutItems.insert(item("a.edf"));
        table->cutItems.insert(item("a.b.edf"));
        ScriptedDialogs dialogs;
        table->removeItems(items({"a.edf"}));
        // The group takes the record's own settings, log, pdf, cnd, tdf and raw BDF files, but not
        // a-bp.csv, checked below.
        const QStringList group = {"a.cnd", "a.edf", "a.edf.settings", "a.log", "a.pdf",
                                   "a.raw.bdf", "a.raw.bdf.settings", "a.tdf"};
        QCOMPARE(trashedPaths(), group);
        QCOMPARE(fixture->snapshot(), without(before, group));
        QVERIFY(QFile::exists(fixture->path("a-bp.csv")));
        QCOMPARE(item("a.edf"), nullptr);
        // The root's remaining children, in the order the tree shows them.
        QCOMPARE(childTexts(table->rootItem), (QStringList{"Study", "a", "Архив", "2024.03.01-10.15.30.123", "a.b"}));
        QCOMPARE(table->cutItems, QSet<BaseItem *>{item("a.b.edf")});
        QCOMPARE(payloads, QList<QStringList>{{}});
        QCOMPARE(dialogs.boxes.size(), 1);
    }

    void sameNamedRecordsInTwoFoldersAreBothMoved()
    {
        const auto before = fixture->snapshot();
        ScriptedDialogs dialogs;
        table->removeItems(items({"a.edf", "Study/a.edf"}));
        // Each folder's group is taken from its own folder: Study/a.edf's three files beside the
        // top-level record's eight.
        const QStringList gone = {"Study/a.edf", "Study/a.edf.settings", "Study/a.log", "a.cnd", "a.edf",
                                  "a.edf.settings", "a.log", "a.pdf", "a.raw.bdf", "a.raw.bdf.settings", "a.tdf"};
        QCOMPARE(trashedPaths(), gone);
        QCOMPARE(fixture->snapshot(), without(before, gone));
        QCOMPARE(item("a.edf"), nullptr);
        QCOMPARE(item("Study/a.edf"), nullptr);
    }

    void folderGoesToTheTrashWithItsContent()
    {
        const auto before = fixture->snapshot();
        table->cutItems.insert(item("Study/Deep/Deeper/deep.edf"));
        ScriptedDialogs dialogs;
        // The segment and the nested record lie inside Study and fold into it, so the trash holds
        // the one entry "Study".
        table->removeItems(items({"Study/x.EDF/0", "Study", "Study/Deep/Deeper/deep.edf"}));
        QCOMPARE(trashedPaths(), QStringList{"Study"});
        QVERIFY(QFile::exists(trash() + "/files/Study/Deep/Deeper/deep.edf"));
        QCOMPARE(fixture->snapshot(), without(before, {"Study"}));
        QCOMPARE(item("Study"), nullptr);
        // The cut record lay inside the trashed folder and is no longer listed as cut.
        QVERIFY(table->cutItems.isEmpty());
    }

    void failedMoveKeepsTheRecord_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("trashed");
        QTest::addColumn<QString>("message");
        // Study is made read-only, so only a.b.edf's group moves and Study/x.EDF is reported with
        // the system's error text.
        QTest::newRow("read-only folder")
            << "read-only" << QStringList{"a.b.edf", "Study/x.EDF"}
            << QStringList{"a.b.edf", "a.b.edf.settings", "a.b.log"}
            << "These files could not be moved to the trash:\r\n\r\nStudy/x.EDF (Permission denied)";
        // x.LOG is immutable; though members before it could move, the whole group stays, so
        // nothing is in the trash.
        QTest::newRow("a member that cannot move, after two that could")
            << "immutable" << QStringList{"Study/x.EDF"} << QStringList{}
            << "These files could not be moved to the trash:\r\n\r\nStudy/x.LOG (Operation not permitted)";
    }
    void failedMoveKeepsTheRecord()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, trashed);
        QFETCH(QString, message);
        const auto before = fixture->snapshot();
        ScriptedDialogs dialogs;
        int cleared = 0;
        // Counts how often the table clears itself; once is expected, as the tree reloads from
        // disk after the failure.
        connect(table.get(), &RecordsTableWidget::cleared, this, [&cleared]() { ++cleared; });
        {
            krtest::ObeyFilePermissions obey;
            if (fault == "read-only") {
                QVERIFY(QFile::setPermissions(fixture->path("Study"), QFile::ReadOwner | QFile::ExeOwner));
                // If the probe can still be created, the read-only mode is not enforced here, so
                // the probe is deleted and the case skipped.
                QFile probe(fixture->path("Study/probe"));
                if (probe.open(QIODevice::WriteOnly)) {
                    probe.remove();
                    QSKIP("folder permissions are not obeyed here");
                }
            } else if (!krtest::setImmutable(fixture->path("Study/x.LOG"), true)) {
                QSKIP("files cannot be made immutable here");
            }
            table->removeItems(items(selected));
        }
        QCOMPARE(trashedPaths(), trashed);
        // As many descriptions as trashed files: the failed members leave no descriptions behind.
        QCOMPARE(QDir(trash() + "/info").entryList(QDir::Files).size(), trashed.size());
        QCOMPARE(fixture->snapshot(), without(before, trashed));
        // The question, then the failure report.
        QCOMPARE(dialogs.boxes.size(), 2);
        QCOMPARE(dialogs.boxes[1].title, QString("Remove records"));
        QCOMPARE(dialogs.boxes[1].text, message);
        // The tree shows the disk again.
        QCOMPARE(cleared, 1);
        QVERIFY(item("Study/x.EDF"));
        // The kept record still has its one segment.
        QCOMPARE(childTexts(item("Study/x.EDF")), QStringList{"Отрезок 1"});
        // In the read-only case a.b.edf was trashed, so its item is gone; in the immutable case it
        // was not selected and stays.
        QCOMPARE(item("a.b.edf") != nullptr, trashed.isEmpty());
    }

    // A record on another file system goes to the trash at the top of that
    // file system (".Trash-<uid>"), its descriptions naming it relative to
    // that top, and nothing to the home trash.
    void recordOnAnotherFileSystemGoesToItsOwnTrash()
    {
        QTemporaryDir place;
        const QString top = place.path() + "/disk";
        // An exFAT file system at top, owned by the effective user and group; when it cannot be
        // mounted the test is skipped with the reason.
        krtest::FuseMount disk(krtest::FuseMount::ExFat, top, ::geteuid(), ::getegid());
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        QVERIFY(QDir().mkpath(top + "/Study"));
        for (const char *name : {"/Study/r.edf", "/Study/r.edf.settings", "/Study/r.log"}) {
            QFile file(top + name);
            // Each file holds its own path, so the trashed copies can be matched to their origins.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(name) > 0);
        }
        QVERIFY(removedThroughTableOver(top, top + "/Study/r.edf"));
        // The per-user trash at the top of the mounted file system, named with the effective uid.
        const QString own = top + QStringLiteral("/.Trash-%1").arg(::geteuid());
        const QStringList names = {"r.edf", "r.edf.settings", "r.log"};
        QCOMPARE(krtest::allEntries(own + "/files"), names);
        for (const QString &name : names) {
            QCOMPARE(krtest::bytesOf(own + "/files/" + name), "/Study/" + name.toUtf8());
            const QByteArray info = krtest::bytesOf(own + "/info/" + name + ".trashinfo");
            // The description's Path is relative to the file system's top, not absolute.
            QVERIFY2(info.startsWith("[Trash Info]\nPath=Study/" + name.toUtf8() + "\nDeletionDate="), info);
        }
        QCOMPARE(krtest::allEntries(top + "/Study"), QStringList());
        // The home trash was never created.
        QVERIFY(!QFileInfo::exists(trash() + "/files"));
    }

    // His records folder is his link to a folder of another disk: the
    // record is described where it really lies on that disk, and the
    // desktop's own tools list it there and put it back there.
    void recordBehindTheUsersLinkComesBackWhereItWas()
    {
        QTemporaryDir place;
        // A file system of 8 << 20 = 8388608 bytes at place/disk.
        krtest::SmallFileSystem disk(place.path() + "/disk", 8 << 20);
        if (!disk.isMounted())
            QSKIP("a file system of the test's own needs the superuser and mount(2)");
        // Mode 01777, writable by all with the sticky bit, so the test user can create grp and the
        // per-user trash in it.
        QVERIFY(::chmod(QFile::encodeName(disk.folder()).constData(), 01777) == 0);
        const QString grp = disk.folder() + "/grp";
        const QStringList names = {"100.edf", "100.edf.settings", "100.log"};
        QVERIFY(QDir().mkpath(grp));
        for (const QString &name : names)
            QVERIFY(krtest::putBytes(grp + "/" + name, "bytes of " + name.toUtf8()));
        const QString link = QDir::homePath() + "/Recs";
        // A link left by an earlier run is removed first, or QFile::link would fail.
        QFile::remove(link);
        QVERIFY(QFile::link(grp, link));
        // The table is rooted at the link, and the record is named through it.
        QVERIFY(removedThroughTableOver(link, link + "/100.edf"));
        const QString own = disk.folder() + QStringLiteral("/.Trash-%1").arg(::geteuid());
        QCOMPARE(krtest::allEntries(own + "/files"), names);
        for (const QString &name : names) {
            const QByteArray info = krtest::bytesOf(own + "/info/" + name + ".trashinfo");
            // The description names grp/, where the files really lie relative to the disk's top,
            // not the link's path in the home folder.
            QVERIFY2(info.startsWith("[Trash Info]\nPath=grp/" + name.toUtf8() + "\nDeletionDate="), info);
        }
        QCOMPARE(krtest::allEntries(grp), QStringList());

        // The trash checks above have already run; only the desktop tools' part is skipped.
        if (!krtest::hasDesktopTrashTools())
            QSKIP("the desktop's trash tools (trash-cli) are not installed");
        // The desktop's tool lists the records by their absolute paths under grp.
        QCOMPARE(krtest::desktopTrashList(disk.folder()),
                 (QStringList{grp + "/100.edf", grp + "/100.edf.settings", grp + "/100.log"}));
        QVERIFY(krtest::desktopTrashRestore(grp, int(names.size())));
        for (const QString &name : names)
            QCOMPARE(krtest::bytesOf(grp + "/" + name), "bytes of " + name.toUtf8());
        // Nothing was restored to a "Recs" at the disk's top.
        QVERIFY(!QFileInfo::exists(disk.folder() + "/Recs"));
        RecordsTableWidget his(nullptr);
        his.setRootFolder(link);
        // A new table over the link lists the record again.
        QVERIFY(his.findItem(link + "/100.edf"));
        QFile::remove(link);
    }

    // The record's folder moves away while its files are described and
    // comes back before they move: the descriptions written meanwhile name
    // a place where it no longer lies, so nothing moves, and the user is
    // told why.
    void folderMovedWhileDescribedStopsTheRemoval()
    {
        const auto before = fixture->snapshot();
        const QByteArray study = QFile::encodeName(fixture->path("Study"));
        const QByteArray moved = QFile::encodeName(fixture->path("Moved"));
        bool away = false;
        bool back = false;
        krtest::SystemAnswers answers;
        // Runs after each file the removal creates: x.EDF's description moves Study away, and the
        // later x.tdf description moves it back.
        answers.afterCreate = [&](const char *path) {
            const QString name = QFileInfo(QFile::decodeName(path)).fileName();
            if (!away && name == "x.EDF.trashinfo")
                away = ::rename(study.constData(), moved.constData()) == 0;
            else if (away && !back && name == "x.tdf.trashinfo")
                back = ::rename(moved.constData(), study.constData()) == 0;
        };
        ScriptedDialogs dialogs;
        {
            // The hook is active only inside this scope.
            const krtest::AnswersSet paused(answers);
            table->removeItems(items({"Study/x.EDF"}));
        }
        // Both renames must have happened, or the scenario did not occur.
        QVERIFY(away && back);
        QCOMPARE(dialogs.boxes.size(), 2);
        QCOMPARE(dialogs.boxes[1].text,
                 QString("These files could not be moved to the trash:\r\n\r\nStudy (this folder "
                         "was moved or replaced while its record was being moved to the "
                         "trash; the record was not moved)"));
        // The disk is unchanged, and both trash folders are empty: the descriptions written
        // meanwhile were removed.
        QCOMPARE(fixture->snapshot(), before);
        QCOMPARE(krtest::allEntries(trash() + "/files"), QStringList());
        QCOMPARE(krtest::allEntries(trash() + "/info"), QStringList());
    }

    // A removal of records and a folder of two folders as one batch: the
    // trash's "files" and the two folders wait for one sync each, at its end.
    void batchedRemovalSyncsEachFolderOnce()
    {
        const auto before = fixture->snapshot();
        // One batch shared by both groups and the folder removal, so their syncs are collected
        // rather than run per move.
        RecordFileGroup::Batch batch;
        RecordFileGroup ab(fixture->path("a.b.edf"), &batch);
        RecordFileGroup x(fixture->path("Study/x.EDF"), &batch);
        QVERIFY(ab.moveToTrash());
        QVERIFY(x.moveToTrash());
        QStringList failed;
        // Failures would be appended to failed; the batch collects the folder move's sync as well.
        QVERIFY(trashFolder(fixture->path("Study/Deep"), &failed, &batch));
        // Three pending syncs: the trash's files, the records folder and Study, each counted once
        // although several moves touched them.
        QCOMPARE(batch.syncs().pending(), 3);
        batch.sync();
        // The batch's sync runs them all, leaving none pending.
        QCOMPARE(batch.syncs().pending(), 0);
        const QStringList gone = {"Study/Deep",  "Study/x.EDF", "Study/x.EDF.settings", "Study/x.LOG",
                                  "Study/x.tdf", "a.b.edf",     "a.b.edf.settings",     "a.b.log"};
        QCOMPARE(trashedPaths(), gone);
        QCOMPARE(fixture->snapshot(), without(before, gone));
    }

    // Records described in the trash first and moved then (a removal of
    // many records): their descriptions take their names in the trash
    // before any file moves; a record whose move does not come (a removal
    // cancelled) loses its descriptions at the batch's end and keeps its
    // files.
    void recordsDescribedFirstMoveThen()
    {
        const auto before = fixture->snapshot();
        RecordFileGroup::Batch batch;
        RecordFileGroup ab(fixture->path("a.b.edf"), &batch);
        RecordFileGroup x(fixture->path("Study/x.EDF"), &batch);
        RecordFileGroup c(fixture->path("Архив/C.edf"), &batch);
        for (RecordFileGroup *group : {&ab, &x, &c})
            QVERIFY(group->describeInTrash());
        // 3 for a.b.edf, 4 for x.EDF and so 3 for C.edf: 3 + 4 + 3 = 10.
        QCOMPARE(QDir(trash() + "/info").entryList(QDir::Files).size(), 10);
        QCOMPARE(krtest::allEntries(trash() + "/files"), QStringList());
        // The fixture is unchanged and the trash's files empty while only descriptions exist.
        QCOMPARE(fixture->snapshot(), before);
        QVERIFY(ab.moveToTrash());
        // C.edf is never moved, standing for a cancelled removal.
        QVERIFY(x.moveToTrash());
        // The batch's end removes C.edf's three descriptions, leaving 10 − 3 = 7.
        batch.sync();
        const QStringList gone = {"Study/x.EDF", "Study/x.EDF.settings", "Study/x.LOG", "Study/x.tdf",
                                  "a.b.edf",     "a.b.edf.settings",     "a.b.log"};
        QCOMPARE(trashedPaths(), gone);
        QCOMPARE(QDir(trash() + "/info").entryList(QDir::Files).size(), gone.size());
        QCOMPARE(fixture->snapshot(), without(before, gone));
    }

    // A record whose name reaches the file system's limit goes to the trash
    // whole (its names there cut where their descriptions' names would pass
    // the limit), and the desktop's restore puts every file back whole.
    void longNamedRecordGoesWhole_data()
    {
        // The base name without suffix; its byte length decides which members can exist.
        QTest::addColumn<QString>("base");
        // 242 + ".edf" (4) = 246 bytes; ".edf.settings" gives 255, so all three members exist.
        QTest::newRow("ASCII, 246 bytes") << QString(242, 'r');
        // 251 + 4 = 255 bytes for ".edf" and ".log"; ".edf.settings" would reach 264 and is left
        // out.
        QTest::newRow("ASCII, 255 bytes") << QString(251, 'r');
        QTest::newRow("two-byte letters, 255 bytes") << krtest::longName(251, QString());
        // A four-byte sequence repeated 62 times is 248 bytes, 252 with ".edf".
        QTest::newRow("four-byte letters, 252 bytes") << QString::fromUtf8(QByteArray("\xF0\x9F\x98\x80").repeated(62));
    }
    void longNamedRecordGoesWhole()
    {
        QFETCH(QString, base);
        QStringList members;
        for (const char *suffix : {".edf", ".edf.settings", ".log"}) {
            // Names above 255 bytes cannot exist on the file system, so such members are not
            // written.
            if (QFile::encodeName(base + suffix).size() <= 255)
                members << "Long/" + base + suffix;
        }
        for (const QString &member : std::as_const(members))
            fixture->write(member, "content of " + member.toUtf8());
        table->refresh();
        table->tree->expandAll();
        const auto before = fixture->snapshot();
        ScriptedDialogs dialogs;
        // The default dialogs accept the question.
        table->removeItems(items({"Long/" + base + ".edf"}));
        QCOMPARE(dialogs.boxes.size(), 1); // the question
        members.sort();
        QCOMPARE(trashedPaths(), members);
        QCOMPARE(fixture->snapshot(), without(before, members));

        if (!krtest::hasDesktopTrashTools())
            QSKIP("the desktop's trash tools (trash-cli) are not installed");
        // Restore puts every member back under its whole original name, so the snapshot matches
        // the one taken before.
        QVERIFY(krtest::desktopTrashRestore(fixture->path("Long"), int(members.size())));
        QCOMPARE(fixture->snapshot(), before);
    }
};

KR_TEST_MAIN(TestRecordsTrash)
#include "tst_recordstrash.moc"
