// Records moved on a full disk: no entry fits into the folder they are
// pasted or dropped into, so every one of them stays where it was, whole.
// The box that lists them says why, with the system's reason once for all
// of them, not once per record.

#include "KrFolderSnapshot.h"
#include "KrFullDisk.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"

#include "browser/FailedLines.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "records/MoveJournal.h"

#include <QTemporaryDir>

class TestFullDiskMoves : public QObject, RecordsTableHarness
{
    Q_OBJECT

    QTemporaryDir m_data;

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        MoveJournal::setDataFolder(m_data.path());
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
        LanguageContext::setLanguage("en_US");
    }

    void cleanup() { release(); }

    // The lines of such a box: one reason shared by all is said once, and
    // the lines name the paths alone; reasons that differ, or a line
    // without one, leave every line as it is. A path's own parentheses are
    // the path's.
    void sharedReasonIsSaidOnce_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("listed");
        const QStringList full = {"Ward/r1.edf (No space left on device)", "Ward/r (2).edf (No space left on device)"};
        QTest::newRow("one reason") << full << "No space left on device"
                                    << QStringList{"Ward/r1.edf", "Ward/r (2).edf"};
        const QStringList differ = {"Ward/r1.edf (No space left on device)", "Ward/r2.edf (Permission denied)"};
        QTest::newRow("reasons differ") << differ << QString() << differ;
        const QStringList without = {"Ward/r1.edf (No space left on device)", "Ward/r2.edf"};
        QTest::newRow("a line without one") << without << QString() << without;
        const QStringList single = {"Ward/r1.edf (No space left on device)"};
        QTest::newRow("a single line") << single << QString() << single;
        const QStringList nested = {"Ward/a (x (y))", "Ward/b (x (y))"};
        QTest::newRow("a reason with parentheses") << nested << "x (y)" << QStringList{"Ward/a", "Ward/b"};
    }
    void sharedReasonIsSaidOnce()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, reason);
        QFETCH(QStringList, listed);
        const FailedLines::Folded folded = FailedLines::fold(lines);
        QCOMPARE(folded.reason, reason);
        QCOMPARE(folded.lines, listed);
    }

    void movedOntoAFullDiskTellsWhyOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("paste") << "paste";
        QTest::newRow("drop") << "drop";
    }
    void movedOntoAFullDiskTellsWhyOnce()
    {
        QFETCH(QString, action);
        fixture = std::make_unique<RecordsFixture>();
        krtest::FullDisk disk(fixture->path("Disk"));
        if (!disk.isMounted())
            QSKIP("a disk of the test's own needs the superuser, mkfs.ext4 and a loop device");
        for (const char *name : {"Disk/Ward/r1.edf", "Disk/Ward/r1.log", "Disk/Ward/r2.edf", "Disk/Ward/r2.log"})
            fixture->write(name, QByteArray("record file ") + name);
        QVERIFY(QDir().mkpath(fixture->path("Disk/Full")));
        QVERIFY(disk.fill(fixture->path("Disk/Full")));
        makeTable();
        QVERIFY(showTable());
        const QMap<QString, QByteArray> before = krtest::folderSnapshot(fixture->path("Disk/Ward"));

        ScriptedDialogs dialogs;
        dialogs.onBox = [action](QMessageBox *box) {
            if (action == "paste")
                krtest::saveScreenshots(box, "records-paste-full-disk");
        };
        if (action == "paste") {
            table->cutItems.insert(item("Disk/Ward/r1.edf"));
            table->cutItems.insert(item("Disk/Ward/r2.edf"));
            PasteAction(item("Disk/Full"), table.get()).trigger();
        } else {
            select({"Disk/Ward/r1.edf", "Disk/Ward/r2.edf"});
            const auto data = ownData();
            QVERIFY(dragEnterAccepted(positionOn("Disk/Full"), data.get()));
            QVERIFY(drop(positionOn("Disk/Full"), data.get()));
        }

        // Both records stay whole where they were.
        QCOMPARE(krtest::folderSnapshot(fixture->path("Disk/Ward")), before);
        QVERIFY(item("Disk/Ward/r1.edf") && item("Disk/Ward/r2.edf"));
        QCOMPARE(dialogs.boxes.size(), 1);
        const QString text = dialogs.boxes.first().text;
        const QString full = FileUtilities::systemText(ENOSPC);
        QCOMPARE(text.count(full), 1);
        // The action's words, the reason, the records left behind (each
        // named once, without the reason again).
        const QStringList parts = text.split("\r\n\r\n");
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts.at(0), action == "paste" ? QString("These files and folders could not be moved:")
                                                : QString("These files could not be moved:"));
        QCOMPARE(parts.at(1), "The same reason for all of them: " + full);
        const QStringList lines = parts.at(2).split("\r\n");
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith("Disk/Ward/r1.") && lines.at(1).startsWith("Disk/Ward/r2."), qPrintable(text));
        QVERIFY2(!lines.at(0).contains('(') && !lines.at(1).contains('('), qPrintable(text));
    }
};

KR_TEST_MAIN(TestFullDiskMoves)
#include "tst_fulldiskmoves.moc"
