// Zip export of checked records and import of archives into the records tree.
#include "KrFileFaults.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrFuseMount.h"
#include "KrRecord100.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "KrZipSpec.h"
#include "ModalScript.h"
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "browser/ZipActions.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"
#include "records/RecordFileGroup.h"
#include "records/providers/EDFDataProvider.h"
#include "records/zip/ZipArchive.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTextCodec>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#ifndef RENAME_EXCHANGE
// RENAME_EXCHANGE is the renameat2 flag that swaps two existing paths in one step. It is defined
// here for system headers that lack it, and importStopsWhenAFolderIsExchanged uses it to swap a
// folder with a link in the middle of an import.
#define RENAME_EXCHANGE (1 << 1)
#endif

using Snapshot = QMap<QString, QByteArray>;

namespace {

// Every item below (and with) an item, as relative paths, sorted.
QStringList itemTree(const RecordsTableWidget *table, const QTreeWidgetItem *top)
{
    // Walks the items breadth first, using pending as a queue that starts with top, so top itself
    // is listed along with every item below it.
    QStringList result;
    QList<const QTreeWidgetItem *> pending{top};
    while (!pending.isEmpty()) {
        const QTreeWidgetItem *current = pending.takeFirst();
        result << relativePath(table, current);
        for (int i = 0; i < current->childCount(); ++i)
            pending << current->child(i);
    }
    // Sorting makes the list independent of the order the tree holds its children in, so two
    // snapshots of the tree compare equal whenever they hold the same items.
    result.sort();
    return result;
}

} // namespace

// The file dialogs are replaced with recorders. Each call is appended to m_saveCalls or
// m_openCalls and answered with m_saveAnswer or m_openAnswer. A test therefore sets the answer
// before triggering an action, and afterwards checks the caption, starting folder and filter the
// action asked with. The table, the fixture and item() come from RecordsTableHarness.
class TestZipActions : public QObject, RecordsTableHarness
{
    Q_OBJECT

    struct DialogCall
    {
        // The arguments one file dialog call received, kept so that a test can compare them with
        // the texts it expects.
        QString caption;
        QString dir;
        QString filter;
    };
    // Both call lists are cleared in init, so a test's size checks count only the dialogs its own
    // actions opened.
    QList<DialogCall> m_saveCalls;
    QList<DialogCall> m_openCalls;
    // The path the save dialog returns. An empty QString stands for a cancelled dialog. init
    // resets it to Exports/out.zip before every test.
    QString m_saveAnswer;
    // The path the open dialog returns. importInto sets it just before it triggers the import.
    QString m_openAnswer;

    // Joins the home folder and the relative path with '/' and does no cleaning. For example,
    // home("Exports/out.zip") gives <home>/Exports/out.zip.
    QString home(const QString &relative) const { return QDir::homePath() + '/' + relative; }

    // Marks each listed item, given relative to the records folder, as checked. Exports pack what
    // is checked when they are triggered, so this call comes before exportChecked.
    void check(const QStringList &relatives)
    {
        for (const QString &relative : relatives)
            item(relative)->setCheckedState(true);
    }

    // Builds the action on the stack and triggers it, so the whole export, including its dialogs
    // and messages, has finished when this returns.
    void exportChecked()
    {
        ExportToZipAction action(table.get());
        action.trigger();
    }

    // The open-dialog answer is set first because the action asks that dialog for the archive. An
    // empty relative path names the records folder itself, as the tests that import into "" show.
    void importInto(const QString &relative, const QString &archive)
    {
        m_openAnswer = archive;
        ImportFromZipAction action(item(relative), table.get());
        action.trigger();
    }

    // The children of the root item and of the folders, by text, for comparing the tree.
    QStringList visibleTree() const { return itemTree(table.get(), table->rootItem); }

private slots:
    // Every test builds archives with krtest helpers that depend on python3, so the whole case is
    // skipped without it. The dialog hooks installed here capture this, and cleanupTestCase
    // removes them.
    void initTestCase()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
        // Records the call and returns the scripted answer, so no real dialog ever opens.
        UserDialogs::setSaveFileName([this](QWidget *, const QString &caption, const QString &dir,
                                            const QString &filter, QString *, QFileDialog::Options) {
            m_saveCalls.append({caption, dir, filter});
            return m_saveAnswer;
        });
        UserDialogs::setOpenFileName([this](QWidget *, const QString &caption, const QString &dir,
                                            const QString &filter, QString *, QFileDialog::Options) {
            m_openCalls.append({caption, dir, filter});
            return m_openAnswer;
        });
    }

    // Clearing both hooks keeps lambdas that capture this from outliving the test object.
    void cleanupTestCase()
    {
        UserDialogs::setSaveFileName({});
        UserDialogs::setOpenFileName({});
    }

    // Each test gets a fresh records fixture and empty Exports and Archives folders. Checks such
    // as "Exports holds only out.zip" or "Exports is empty" depend on starting from nothing.
    void init()
    {
        fixture = std::make_unique<RecordsFixture>();
        QDir(home("Exports")).removeRecursively();
        QDir(home("Archives")).removeRecursively();
        QVERIFY(QDir().mkpath(home("Exports")));
        QVERIFY(QDir().mkpath(home("Archives")));
        m_saveCalls.clear();
        m_openCalls.clear();
        // The default target of an export. Tests that need another target overwrite it.
        m_saveAnswer = home("Exports/out.zip");
        // The table is made after the new fixture exists, so it shows this test's records.
        makeTable();
    }

    void cleanup()
    {
        // failedExportLeavesNoArchive removes write permission from Exports. This puts it back
        // even when that test stopped on a failed check, so the next init can empty the folder.
        QFile::setPermissions(home("Exports"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        release();
    }

    void exportPacksTheCheckedRecords_data()
    {
        // Each row gives the items checked, the folder and name the save dialog is expected to
        // propose, and the archive's entry names as entryNames reports them. Folder entries end
        // with '/', and there is one for every folder on a record's way.
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("proposal"); // relative to the records folder
        QTest::addColumn<QStringList>("entries");
        // A record at the top of the records folder gets no folder entry. Every file of its group
        // is packed, down to the raw data and its settings.
        QTest::newRow("one record directly in the records folder")
            << QStringList{"a.edf"} << "a.zip" << QStringList{"a.cnd", "a.edf",     "a.edf.settings",     "a.log",
                                                              "a.pdf", "a.raw.bdf", "a.raw.bdf.settings", "a.tdf"};
        // The proposal is x.zip beside x.EDF: the capitalised suffix is replaced all the same, so
        // the proposed name is not a record file.
        QTest::newRow("a record with its suffix in capitals: the proposal is no record file")
            << QStringList{"Study/x.EDF"} << "Study/x.zip"
            << QStringList{"Study/", "Study/x.EDF", "Study/x.EDF.settings", "Study/x.LOG", "Study/x.tdf"};
        // With two records checked, the proposal follows deep.edf, and the entries of both records
        // share one archive, each under its own folders.
        QTest::newRow("a deep record and a Cyrillic one")
            << QStringList{"Study/Deep/Deeper/deep.edf", "Архив/запись [1].edf"} << "Study/Deep/Deeper/deep.zip"
            << QStringList{"Study/",
                           "Study/Deep/",
                           "Study/Deep/Deeper/",
                           "Study/Deep/Deeper/deep.edf",
                           "Study/Deep/Deeper/deep.edf.settings",
                           "Архив/",
                           "Архив/запись [1].edf",
                           "Архив/запись [1].edf.settings",
                           "Архив/запись [1].log"};
        // A checked folder is packed with every record below it and is proposed as Study.zip,
        // beside the folder.
        QTest::newRow("a checked folder") << QStringList{"Study"} << "Study.zip"
                                          << QStringList{"Study/",
                                                         "Study/Deep/",
                                                         "Study/Deep/Deeper/",
                                                         "Study/Deep/Deeper/deep.edf",
                                                         "Study/Deep/Deeper/deep.edf.settings",
                                                         "Study/a.edf",
                                                         "Study/a.edf.settings",
                                                         "Study/a.log",
                                                         "Study/x.EDF",
                                                         "Study/x.EDF.settings",
                                                         "Study/x.LOG",
                                                         "Study/x.tdf"};
    }
    // Beyond the entries, the test checks the following. Exactly one save dialog is asked. Nothing
    // but out.zip stays in Exports, hidden files included, so no temporary file is left. The
    // launcher opens the Exports folder once. No message box appears. The locale codec is the one
    // in place before. The records folder is byte for byte unchanged.
    void exportPacksTheCheckedRecords()
    {
        QFETCH(QStringList, checked);
        QFETCH(QString, proposal);
        QFETCH(QStringList, entries);
        // Captured before the export so that any change the export makes to the locale codec and
        // does not undo shows up in the comparison below.
        QTextCodec *codec = QTextCodec::codecForLocale();
        RecordingLauncher launcher;
        ScriptedDialogs dialogs;
        // A snapshot taken before checking and exporting, compared at the end to prove the export
        // only reads the records.
        const Snapshot before = fixture->snapshot();
        check(checked);
        exportChecked();

        QCOMPARE(m_saveCalls.size(), 1);
        QCOMPARE(m_saveCalls.first().caption, QString("Экспорт в .ZIP"));
        QCOMPARE(m_saveCalls.first().dir, fixture->path(proposal));
        QCOMPARE(m_saveCalls.first().filter, QString("Архив (*.zip)"));
        QCOMPARE(entryNames(home("Exports/out.zip")), entries);
        QCOMPARE(QDir(home("Exports")).entryList(QDir::Files | QDir::Hidden), QStringList{"out.zip"});
        QCOMPARE(launcher.urls, QList<QUrl>{QUrl::fromLocalFile(home("Exports"))});
        QVERIFY(dialogs.boxes.isEmpty());
        QCOMPARE(QTextCodec::codecForLocale(), codec);
        QCOMPARE(fixture->snapshot(), before);
    }

    void exportEndsEarly_data()
    {
        // boxTitle and dialogCalls tell how far the export gets before it stops.
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("dialogCalls");
        QTest::addColumn<QString>("boxTitle"); // empty: no message
        // An empty folder has no record to pack, so the export warns before it asks for any file
        // name, and the save dialog is called zero times.
        QTest::newRow("only an empty folder checked") << QStringList{"a"} << "out.zip" << 0 << "Нет выбранных файлов!";
        // An empty answer stands for a cancelled dialog: one dialog call, and the export then
        // stops without a message.
        QTest::newRow("save dialog cancelled") << QStringList{"a.edf"} << "" << 1 << "";
    }
    void exportEndsEarly()
    {
        QFETCH(QStringList, checked);
        QFETCH(QString, answer);
        QFETCH(int, dialogCalls);
        QFETCH(QString, boxTitle);
        // An empty answer becomes a null QString, which is what the hook returns to stand for a
        // cancel.
        m_saveAnswer = answer.isEmpty() ? QString() : home("Exports/" + answer);
        RecordingLauncher launcher;
        ScriptedDialogs dialogs;
        check(checked);
        exportChecked();
        QCOMPARE(m_saveCalls.size(), dialogCalls);
        QCOMPARE(dialogs.boxes.size(), boxTitle.isEmpty() ? 0 : 1);
        if (!boxTitle.isEmpty()) {
            QCOMPARE(dialogs.boxes.first().title, boxTitle);
            QCOMPARE(dialogs.boxes.first().text, QString("Отметьте файлы для экспорта!"));
        }
        // Neither a partial archive nor an opened folder may follow an early stop.
        QVERIFY(QDir(home("Exports")).isEmpty());
        QVERIFY(launcher.urls.isEmpty());
    }

    void failedExportLeavesNoArchive_data()
    {
        // target is relative to the home folder, except when it starts with "./", where it stays
        // relative to the working folder. text is a part of the message expected.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        // Exports is made read-only in the test, so writing there fails. The rows below instead
        // point the archive at a file of the exported record itself.
        QTest::newRow("an unwritable folder") << "Exports/out.zip"
                                              << "The archive could not be written";
        QTest::newRow("a file of the exported record") << "Records/a.edf.settings"
                                                       << "cannot replace a file";
        // However its path is spelled ("RecordsLink" links to the records folder).
        QTest::newRow("its sidecar through a link to the records folder") << "RecordsLink/a.edf.settings"
                                                                          << "cannot replace a file";
        QTest::newRow("the record through a link to the records folder") << "RecordsLink/a.edf"
                                                                         << "cannot replace a file";
        // The ".." leads back out of Exports into the records folder, so the path names a.raw.bdf.
        QTest::newRow("its raw data through ..") << "Exports/../Records/a.raw.bdf"
                                                 << "cannot replace a file";
        // The working folder is set to home, so this relative path reaches the record's log.
        QTest::newRow("its log, relative") << "./Records/a.log"
                                           << "cannot replace a file";
        // The capitalised suffix is refused with the same message as the exact name.
        QTest::newRow("its text data in capitals") << "Records/a.TDF"
                                                   << "cannot replace a file";
    }
    // RecordsLink links to the records folder. The two scope guards remove it and restore the
    // working folder even when a check returns early. Exports is read-only for every row, so the
    // rows that target the records folder show that the export refuses the target itself, not
    // merely that Exports is read-only.
    void failedExportLeavesNoArchive()
    {
        QFETCH(QString, target);
        QFETCH(QString, text);
        QVERIFY(QFile::link(fixture->root(), home("RecordsLink")));
        const auto removeLink = qScopeGuard([this] { QFile::remove(home("RecordsLink")); });
        const QString working = QDir::currentPath();
        const auto restoreWorking = qScopeGuard([working] { QDir::setCurrent(working); });
        QVERIFY(QDir::setCurrent(QDir::homePath()));
        // Targets starting with "./" are handed to the export unchanged, so they resolve against
        // the working folder set just above.
        m_saveAnswer = target.startsWith("./") ? target : home(target);
        // The whole home folder is snapshotted, so that a stray temporary file or a changed record
        // file anywhere fails the comparison below.
        const Snapshot before = krtest::folderSnapshot(QDir::homePath());
        RecordingLauncher launcher;
        ScriptedDialogs dialogs;
        check({"a.edf"});
        {
            // Exports is made read-only, with owner read and execute only, inside the scope where
            // ObeyFilePermissions is in effect. cleanup gives write permission back.
            krtest::ObeyFilePermissions obey;
            QVERIFY(QFile::setPermissions(home("Exports"), QFile::ReadOwner | QFile::ExeOwner));
            exportChecked();
        }
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, QString("Экспорт в .ZIP"));
        QVERIFY2(dialogs.boxes.first().text.contains(text), qPrintable(dialogs.boxes.first().text));
        // A failed export leaves home exactly as it was and opens no folder.
        QCOMPARE(krtest::folderSnapshot(QDir::homePath()), before);
        QVERIFY(launcher.urls.isEmpty());
    }

    void hostileArchivesChangeNothing_data()
    {
        // entries describe the archive's members for krtest::makeZip. patch lists changes applied
        // to a member after packing. told is a part of the message expected.
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<QJsonArray>("patch");
        QTest::addColumn<QString>("told"); // a part of the message
        // Every archive starts with this valid record, so each refusal comes after an entry that
        // could have been written, and the test shows that even it is not left behind.
        const QJsonObject record = krtest::zipEntry("Пациент/r.edf", "a record that comes first");
        const QByteArray data = "never written";
        // A member stored as a symbolic link whose target is /etc.
        QJsonObject link = krtest::zipEntry("link", "/etc");
        link.insert("symlink", true);
        QTest::newRow("../evil") << QJsonArray{record, krtest::zipEntry("../evil", data)} << QJsonArray{}
                                 << "../evil: parent folder (..)";
        QTest::newRow("/tmp/abs") << QJsonArray{record, krtest::zipEntry("/tmp/abs", data)} << QJsonArray{}
                                  << "/tmp/abs: absolute path";
        QTest::newRow("a/../../b") << QJsonArray{record, krtest::zipEntry("a/../../b", data)} << QJsonArray{}
                                   << "a/../../b: parent folder (..)";
        QTest::newRow("symlink") << QJsonArray{record, link} << QJsonArray{} << "link: symbolic link";
        // The test makes Study/outside a link to home/Outside, so this entry would land outside
        // Study.
        QTest::newRow("through a link in the target") << QJsonArray{record, krtest::zipEntry("outside/x.edf", data)}
                                                      << QJsonArray{} << "outside leads outside the target folder";
        // The import places files only in the target's own folders, never
        // through a link, however near it leads.
        QTest::newRow("through a link in the target that leads into it")
            << QJsonArray{record, krtest::zipEntry("inside/x.edf", data)} << QJsonArray{}
            << "inside is a symbolic link in the target folder; it is not followed";
        // Study already holds a folder Deep, so a file entry of that name cannot be placed.
        QTest::newRow("a file where the target has a folder")
            << QJsonArray{record, krtest::zipEntry("Deep", data)} << QJsonArray{} << "a folder of this name exists";
        // The patch damages the checksum of entry 1, the second member, so the failure shows up
        // only after the first entry has been read.
        QTest::newRow("bad CRC after a good entry")
            << QJsonArray{record, krtest::zipEntry("crc.edf", data)}
            << QJsonArray{QJsonObject{{"entry", 1}, {"kind", "crc"}}} << "crc.edf: CRC error";
        // The patch on entry 1 makes its extra field reach past the end of the archive, and the
        // whole archive is then reported as damaged.
        QTest::newRow("an extra field past the end of the archive")
            << QJsonArray{record, krtest::zipEntry("x.edf", data)}
            << QJsonArray{QJsonObject{{"entry", 1}, {"kind", "extra"}}} << "is not a zip archive or is damaged";
    }
    // Imports into Study and expects the following: one open dialog with the import caption and
    // filter, one message box containing told, an unchanged home folder, an unchanged /tmp/abs and
    // an unchanged tree.
    void hostileArchivesChangeNothing()
    {
        QFETCH(QJsonArray, entries);
        QFETCH(QJsonArray, patch);
        QFETCH(QString, told);
        QVERIFY(krtest::makeZip(home("Archives/hostile.zip"), {{"entries", entries}, {"patch", patch}}));
        QVERIFY(QDir().mkpath(home("Outside")));
        QVERIFY(QFile::link(home("Outside"), fixture->path("Study/outside")));
        QVERIFY(QFile::link(fixture->path("Study/Deep"), fixture->path("Study/inside")));
        // The refresh lets the table see the two links just created, so treeBefore already
        // includes them.
        table->refresh();
        // /tmp/abs lies outside home, so whether it exists is recorded here and compared on its
        // own after the import.
        const bool absoluteExisted = QFileInfo::exists("/tmp/abs");
        const Snapshot before = krtest::folderSnapshot(QDir::homePath());
        const QStringList treeBefore = visibleTree();
        ScriptedDialogs dialogs;
        importInto("Study", home("Archives/hostile.zip"));

        QCOMPARE(m_openCalls.size(), 1);
        QCOMPARE(m_openCalls.first().caption, QString("Импорт из .ZIP"));
        QCOMPARE(m_openCalls.first().filter, QString("Архив (*.zip)"));
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, QString("Импорт из .ZIP"));
        QVERIFY2(dialogs.boxes.first().text.contains(told), qPrintable(dialogs.boxes.first().text));
        QCOMPARE(krtest::folderSnapshot(QDir::homePath()), before); // no staging folder left, nothing outside
        QCOMPARE(QFileInfo::exists("/tmp/abs"), absoluteExisted);
        QCOMPARE(visibleTree(), treeBefore);
    }

    void clashWithAnExistingSidecar_data()
    {
        // role is the button role the scripted message box answers with. replaced tells whether
        // the existing a.edf and its sidecar take the archive's bytes, and imported tells whether
        // new.edf arrives.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("imported");
        // Yes overwrites the clashing files, No keeps them and imports only the others, and Reject
        // imports nothing at all.
        QTest::newRow("overwrite") << int(QMessageBox::YesRole) << true << true;
        QTest::newRow("skip existing") << int(QMessageBox::NoRole) << false << true;
        QTest::newRow("cancel") << int(QMessageBox::RejectRole) << false << false;
    }
    // The archive holds a.edf and a.edf.settings, which the records folder already has, and
    // new.edf, which it lacks. Exactly one question lists the two clashing names, one per line
    // with CRLF between them. The expected snapshot is the old one with the hex SHA-256 of the new
    // bytes put in for each file that changes.
    void clashWithAnExistingSidecar()
    {
        QFETCH(int, role);
        QFETCH(bool, replaced);
        QFETCH(bool, imported);
        const QByteArray newRecord = "the archived record";
        const QByteArray newSidecar = "<archived sidecar/>";
        QVERIFY(krtest::makeZip(home("Archives/clash.zip"),
                                {{"entries", QJsonArray{krtest::zipEntry("a.edf", newRecord),
                                                        krtest::zipEntry("a.edf.settings", newSidecar),
                                                        krtest::zipEntry("new.edf", "a new record")}}}));
        // root() ends with '/', which chopped(1) removes before taking the snapshot.
        const Snapshot before = krtest::folderSnapshot(fixture->root().chopped(1));
        ScriptedDialogs dialogs;
        dialogs.setAnswerRole(QMessageBox::ButtonRole(role));
        importInto("", home("Archives/clash.zip"));

        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, QString("Импорт из .ZIP"));
        QVERIFY(dialogs.boxes.first().text.contains("a.edf\r\na.edf.settings"));
        Snapshot expected = before;
        if (replaced) {
            expected["a.edf"] = QCryptographicHash::hash(newRecord, QCryptographicHash::Sha256).toHex();
            expected["a.edf.settings"] = QCryptographicHash::hash(newSidecar, QCryptographicHash::Sha256).toHex();
        }
        if (imported)
            expected["new.edf"] = QCryptographicHash::hash("a new record", QCryptographicHash::Sha256).toHex();
        QCOMPARE(krtest::folderSnapshot(fixture->root().chopped(1)), expected);
        QCOMPARE(item("new.edf") != nullptr, imported);
        // The folder a and the record a.edf both show as "a". A count of 2 proves the import added
        // no second item for the replaced record.
        QCOMPARE(childTexts(table->rootItem).count("a"), 2); // the folder a and the record a, no second record
    }

    void recordsGetItemsUnderTheirOwnFolders_data()
    {
        // into is the target folder relative to the records folder, empty for the records folder
        // itself.
        QTest::addColumn<QString>("into");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("record"); // the item expected, relative to the records folder
        QTest::newRow("nested Cyrillic folders into a folder")
            << "Study" << QStringList{"Пациенты/Иванов И. И./запись.edf", "Пациенты/Иванов И. И./запись.edf.settings"}
            << "Study/Пациенты/Иванов И. И./запись.edf";
        // The archive's folder r holds a record also named r. The item must be r/r.edf, the record
        // under the folder.
        QTest::newRow("a folder named like the record") << "" << QStringList{"r/r.edf"} << "r/r.edf";
        // Study and Study/Deep are already shown, so only the record and its segment are new
        // items.
        QTest::newRow("into a folder the tree shows already")
            << "" << QStringList{"Study/Deep/new.edf", "Study/Deep/new.log"} << "Study/Deep/new.edf";
    }
    // Each file's content is "content of " plus its name, so every file's bytes are checked where
    // they land. Then the items added to the tree are compared with the record, its segment item
    // "/0" and each folder on its way that was not shown before.
    void recordsGetItemsUnderTheirOwnFolders()
    {
        QFETCH(QString, into);
        QFETCH(QStringList, files);
        QFETCH(QString, record);
        QJsonArray entries;
        for (const QString &file : files)
            entries << krtest::zipEntry(file, "content of " + file.toUtf8());
        QVERIFY(krtest::makeZip(home("Archives/records.zip"), {{"entries", entries}}));
        const QStringList treeBefore = visibleTree();
        ScriptedDialogs dialogs;
        importInto(into, home("Archives/records.zip"));
        QVERIFY(dialogs.boxes.isEmpty());
        for (const QString &file : files) {
            const QString path = fixture->path((into.isEmpty() ? QString() : into + '/') + file);
            QCOMPARE(RecordsFixture::sha256(path),
                     QCryptographicHash::hash("content of " + file.toUtf8(), QCryptographicHash::Sha256).toHex());
        }
        // The new items are the record and the folders on its way, each once.
        QStringList added = visibleTree();
        // removeOne takes away one occurrence per old path, so an item that appears twice after
        // the import would still show up in added.
        for (const QString &old : treeBefore)
            added.removeOne(old);
        QStringList expected{record + "/0"}; // with its segment
        // Walks from the record up through its folders and stops at the target. For record
        // Study/Пациенты/Иванов И. И./запись.edf with into Study, it adds the record, then
        // Study/Пациенты/Иванов И. И., then Study/Пациенты, and stops at Study. For a top-level
        // path, lastIndexOf gives -1, qMax turns it into 0, and left(0) is empty, which ends the
        // loop.
        for (QString path = record; !path.isEmpty() && path != into;
             path = path.left(qMax<qsizetype>(path.lastIndexOf('/'), 0))) {
            if (!treeBefore.contains(path))
                expected << path;
        }
        expected.sort();
        QCOMPARE(added, expected);
    }

    // A folder zipped by another tool while writes went on in it (a save
    // killed halfway, a record shown filtered) holds the temporary files of
    // those writes: they are left out. Every other file is the user's and
    // comes in, whatever its name looks like (files that earlier versions
    // of the program kept beside a record, names with ".edf.temp." in them),
    // and opening the imported record reads nothing but the record and its
    // sidecar: nothing in the folder or outside it changes.
    void importLeavesOutOnlyTemporaryFiles()
    {
        // victim.txt lies beside the records folder, outside it, and holds known bytes. The check
        // at the end shows that neither the import nor opening the record changes it.
        const QString victim = QDir::cleanPath(fixture->root() + QStringLiteral("../victim.txt"));
        QVERIFY(krtest::putBytes(victim, "a file outside the records"));
        const auto removeVictim = qScopeGuard([victim] { QFile::remove(victim); });
        // The journal's sidecar line names ../../victim.txt in percent-encoded form. From Rec's
        // folder, that path leads up to the victim.
        const QByteArray journal = "copy 1 2\nsidecar ..%2F..%2Fvictim.txt\n\n<Experiment/>\n";
        // Every name here must arrive unchanged, hidden names and names containing ".edf.temp."
        // included. The list is in sorted order and is compared as a whole with the folder's
        // entries.
        const QStringList kept = {".Rec.edf.before-save", ".Rec.edf.save-journal", ".notes", "Rec.edf",
                                  "Rec.edf.settings", "Rec.edf.temp.Ab12Cd.edf", "X.EDF.Temp.csv",
                                  "report.edf.temp.pdf"};
        QJsonArray entries;
        for (const QString &name : kept)
            entries << krtest::zipEntry("Rec/" + name, name.endsWith("journal") ? journal : "the file " + name.toUtf8());
        // Only these ".part" names are expected to be left out of the import.
        for (const char *temporary : {".Rec.edf.save-journal.0.part", ".Rec.edf.settings.3.part", ".Rec.edf.1a2b3c4d.part"})
            entries << krtest::zipEntry(QStringLiteral("Rec/") + temporary, "half a file");
        QVERIFY(krtest::makeZip(home("Archives/saved.zip"), {{"entries", entries}}));
        ScriptedDialogs dialogs;
        importInto("", home("Archives/saved.zip"));
        QVERIFY(dialogs.boxes.isEmpty());
        // The Rec folder holds exactly the kept names, so none of the three ".part" files was
        // written.
        QCOMPARE(krtest::allEntries(fixture->path("Rec")), kept);
        QVERIFY(item("Rec/Rec.edf") != nullptr);
        { EDFDataProvider opened(fixture->path("Rec/Rec.edf")); }
        // Constructing and destroying the provider in its own scope opens the record once. The
        // folder and the victim must be the same afterwards.
        QCOMPARE(krtest::allEntries(fixture->path("Rec")), kept);
        QCOMPARE(krtest::bytesOf(victim), QByteArray("a file outside the records"));
    }

    void exportThenImportReproducesEveryFile_data()
    {
        // added lists files written into the records folder before the export, each holding "the
        // file " plus its name. checked lists the items checked.
        QTest::addColumn<QStringList>("added"); // files written before the export, relative
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("records and folders")
            << QStringList{} << QStringList{"2024.03.01-10.15.30.123.edf", "a.edf", "a.b.edf", "Study", "Архив"};
        // Shown as "a" twice, written as "a.edf" and so on, and "a/".
        QTest::newRow("a record beside a folder of its name")
            << QStringList{"a/a.edf", "a/a.edf.settings", "a/b.edf"} << QStringList{"a.edf", "a"};
    }
    // The expected snapshot is built from each checked file's RecordFileGroup: every name of the
    // group, under the group's folder made relative to the records folder. The records folder is
    // then emptied, the archive is imported into it, and the result must match that snapshot
    // exactly. The .edf items shown must also equal the records that were exported.
    void exportThenImportReproducesEveryFile()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, checked);
        for (const QString &file : std::as_const(added))
            fixture->write(file, "the file " + file.toUtf8());
        table->refresh();
        check(checked);
        m_saveAnswer = home("Exports/all.zip");
        exportChecked();
        // What the records hold: every member of every record's group.
        Snapshot expected;
        const Snapshot all = fixture->snapshot();
        QStringList records;
        // checkedFiles is read after the export and gives the record items taken, including those
        // found under checked folders, as the comparison with the shown records relies on.
        for (const BaseItem *file : std::as_const(table->checkedFiles)) {
            const RecordFileGroup group(RecordsTableWidget::itemPath(file));
            // group.folder() begins with the root, which ends in '/', so mid leaves the folder
            // relative, empty for records at the top.
            const QString folder = group.folder().mid(fixture->root().size());
            records << relativePath(table.get(), file);
            for (const QString &name : group.names()) {
                const QString relative = folder.isEmpty() ? name : folder + '/' + name;
                expected.insert(relative, all.value(relative));
            }
        }
        records.sort();

        // Into an empty records folder.
        QDir(fixture->root()).removeRecursively();
        QVERIFY(QDir().mkpath(fixture->root()));
        table->refresh();
        ScriptedDialogs dialogs;
        importInto("", home("Exports/all.zip"));
        QVERIFY(dialogs.boxes.isEmpty());
        QCOMPARE(fixture->snapshot(), expected);
        QStringList shown;
        for (const QString &path : visibleTree()) {
            // Only record items are compared, and case-insensitively, so folders and segment items
            // are left aside.
            if (path.endsWith(".edf", Qt::CaseInsensitive))
                shown << path;
        }
        QCOMPARE(shown, records);
    }


    // An archive of no entries, as the program packs an empty folder and as
    // zipfile writes one, imports nothing and says nothing.
    void emptyArchiveImportsNothing_data()
    {
        // ours selects an archive written by ZipArchive::compressFolder from an empty folder.
        // Otherwise the archive comes from makeZip with no entries.
        QTest::addColumn<bool>("ours");
        QTest::newRow("an empty folder packed by the program") << true;
        QTest::newRow("zipfile's empty archive") << false;
    }
    void emptyArchiveImportsNothing()
    {
        QFETCH(bool, ours);
        const QString archive = home("Archives/empty.zip");
        if (ours) {
            QVERIFY(QDir().mkpath(home("Archives/Empty")));
            QString error;
            QVERIFY2(ZipArchive::compressFolder(archive, home("Archives/Empty"), &error), qPrintable(error));
        } else {
            QVERIFY(krtest::makeZip(archive, {{"entries", QJsonArray{}}}));
        }
        // 22 bytes is the size of a zip holding only its end-of-central-directory record, so both
        // ways must produce an archive with no entries at all.
        QCOMPARE(QFileInfo(archive).size(), 22);
        const Snapshot before = krtest::folderSnapshot(fixture->root().chopped(1));
        const QStringList treeBefore = visibleTree();
        ScriptedDialogs dialogs;
        importInto("Study", archive);
        // value(0) gives an empty box when there is none, so the failure text shows the unexpected
        // message only when one appeared.
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
        QCOMPARE(krtest::folderSnapshot(fixture->root().chopped(1)), before);
        QCOMPARE(visibleTree(), treeBefore);
    }

    // A real record (the EDF file, its sidecar with R peaks and its log)
    // exported onto the file systems of USB sticks, mounted with FUSE: the
    // export says nothing and opens the stick's folder, Info-ZIP tests the
    // archive without error, and the program's import of it into an empty
    // records folder gives every file back as it was.
    void exportOntoAStickImportsWhole_data()
    {
        // The FUSE file system to mount as the stick, passed as an int because it is fetched as
        // one.
        QTest::addColumn<int>("kind");
        QTest::newRow("FAT (fusefat)") << int(krtest::FuseMount::Fat);
        QTest::newRow("exFAT") << int(krtest::FuseMount::ExFat);
        QTest::newRow("NTFS") << int(krtest::FuseMount::Ntfs);
    }
    // A real record 100 is written into Holter, and the stick is mounted at home/Stick. If
    // mounting fails, the test is skipped with the reason the mount gives. The export must stay
    // silent and open the stick's folder. unzip -t, with its output merged and 60 seconds allowed,
    // must exit with 0 and report no errors. Importing from the stick into an emptied records
    // folder must then give back the three files byte for byte.
    void exportOntoAStickImportsWhole()
    {
        QFETCH(int, kind);
        QVERIFY(!krtest::writeRecord100(fixture->path("Holter")).isEmpty());
        table->refresh();
        const krtest::FuseMount stick(krtest::FuseMount::Kind(kind), home("Stick"), 0, 0);
        if (!stick.isMounted())
            QSKIP(qPrintable(stick.why()));
        Snapshot expected;
        const Snapshot all = fixture->snapshot();
        // Only the record's EDF file, sidecar and log are expected after the round trip.
        for (const char *name : {"Holter/100.edf", "Holter/100.edf.settings", "Holter/100.log"})
            expected.insert(name, all.value(name));
        m_saveAnswer = stick.path() + "/100.zip";
        {
            RecordingLauncher launcher;
            ScriptedDialogs dialogs;
            check({"Holter/100.edf"});
            exportChecked();
            QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
            QCOMPARE(launcher.urls, QList<QUrl>{QUrl::fromLocalFile(stick.path())});
        }
        QProcess unzip;
        unzip.setProcessChannelMode(QProcess::MergedChannels);
        unzip.start("unzip", {"-t", m_saveAnswer});
        QVERIFY(unzip.waitForFinished(60000));
        const QString tested = QString::fromUtf8(unzip.readAll());
        QVERIFY2(unzip.exitCode() == 0 && tested.contains("No errors detected"), qPrintable(tested));

        QDir(fixture->root()).removeRecursively();
        QVERIFY(QDir().mkpath(fixture->root()));
        table->refresh();
        ScriptedDialogs dialogs;
        importInto("", m_saveAnswer);
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
        QCOMPARE(fixture->snapshot(), expected);
        QVERIFY(item("Holter/100.edf") != nullptr);
    }

    // A device that keeps one byte of the archive other than it was given:
    // the export tells the user which part reads back damaged, leaves the
    // earlier archive as it was and opens no folder.
    void exportFindsADamagedArchive()
    {
        // Messages are compared word for word in English. The guard sets ru_RU back even when a
        // check returns early.
        LanguageContext::setLanguage("en_US");
        const auto russian = qScopeGuard([] { LanguageContext::setLanguage("ru_RU"); });
        QVERIFY(!krtest::writeRecord100(fixture->path("Holter")).isEmpty());
        table->refresh();
        // Known bytes are put at the target, so the end check shows the earlier archive is kept
        // when the new one reads back wrong.
        QVERIFY(krtest::putBytes(home("Exports/out.zip"), "earlier archive"));
        RecordingLauncher launcher;
        ScriptedDialogs dialogs;
        bool shot = false;
        // Each box shown is also saved as a screenshot, and shot records whether that succeeded.
        dialogs.onBox = [&shot](QMessageBox *box) { shot = krtest::saveScreenshots(box, "zip-export-damaged"); };
        check({"Holter/100.edf"});
        {
            // The answers damage one byte at offset 1000 in the file named by the fragment
            // /Exports/.out.zip., and only while the export runs. The message expected names the
            // entry whose bytes read back differently.
            krtest::SystemAnswers answers;
            answers.damagedFile = "/Exports/.out.zip.";
            answers.damagedOffset = 1000;
            const krtest::AnswersSet set(answers);
            exportChecked();
        }
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, QString("Export to .zip"));
        QCOMPARE(dialogs.boxes.first().text,
                 QString("The archive could not be written:\r\n\r\nThe archive %1 does not read back as it was "
                         "written: the bytes of Holter/100.edf differ from those written.")
                     .arg(home("Exports/out.zip")));
        QVERIFY(shot);
        QCOMPARE(krtest::bytesOf(home("Exports/out.zip")), QByteArray("earlier archive"));
        // Listing hidden entries too shows that no temporary file of the failed export is left
        // beside out.zip.
        QCOMPARE(QDir(home("Exports")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"out.zip"});
        QVERIFY(launcher.urls.isEmpty());
    }

    // What stands at a name of a record's files without being one of them
    // (another program's pipe at its log's name) is not packed, never waited
    // on, and the user is told which name and why.
    void exportLeavesOutWhatIsNoFileOfTheRecord()
    {
        LanguageContext::setLanguage("en_US");
        const auto russian = qScopeGuard([] { LanguageContext::setLanguage("ru_RU"); });
        // The log is replaced by a FIFO with mode 0644. Opening a FIFO for reading blocks until a
        // writer appears, so an export that opened it would hang rather than finish.
        QVERIFY(QFile::remove(fixture->path("Study/a.log")));
        QCOMPARE(::mkfifo(QFile::encodeName(fixture->path("Study/a.log")).constData(), 0644), 0);
        table->refresh();
        RecordingLauncher launcher;
        ScriptedDialogs dialogs;
        bool shot = false;
        dialogs.onBox = [&shot](QMessageBox *box) { shot = krtest::saveScreenshots(box, "zip-export-left-out"); };
        check({"Study/a.edf"});
        exportChecked();
        // Only the record and its sidecar are packed, under their folder.
        QCOMPARE(entryNames(home("Exports/out.zip")), (QStringList{"Study/", "Study/a.edf", "Study/a.edf.settings"}));
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, QString("Export to .zip"));
        QCOMPARE(dialogs.boxes.first().text,
                 QString("The archive holds the records without these files: they are not files of the records and "
                         "are not read.\r\n\r\nStudy/a.log (a pipe)"));
        QVERIFY(shot);
        // Leaving a file out is reported but does not stop the export, so the folder is still
        // opened.
        QCOMPARE(launcher.urls, QList<QUrl>{QUrl::fromLocalFile(home("Exports"))});
    }

    // An archive whose entry declares more than the largest file taken is
    // refused with the reason before anything is written.
    void importRefusesAnEntryLargerThanAnyRecordFile()
    {
        // The entry declares 100000000000 bytes but holds only a short text, so only the declared
        // size can cause the refusal shown in the message.
        QVERIFY(krtest::putBytes(home("Archives/big.zip"),
                                 krtest::zipDeclaringSize("Пациент/r.edf", "a small record", 100000000000ull)));
        LanguageContext::setLanguage("en_US");
        const auto russian = qScopeGuard([] { LanguageContext::setLanguage("ru_RU"); });
        const Snapshot before = krtest::folderSnapshot(QDir::homePath());
        const QStringList treeBefore = visibleTree();
        ScriptedDialogs dialogs;
        bool shot = false;
        dialogs.onBox = [&shot](QMessageBox *box) { shot = krtest::saveScreenshots(box, "zip-import-too-large"); };
        importInto("Study", home("Archives/big.zip"));
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, QString("Import from .zip"));
        QCOMPARE(dialogs.boxes.first().text,
                 QString("The archive was not imported.\r\n\r\nThe archive holds entries that cannot be imported."
                         "\r\n\r\nПациент/r.edf: larger than 4.29 GB, the largest file that is unpacked"));
        QVERIFY(shot);
        // The refusal happens before anything is written, so home and the tree match their earlier
        // state.
        QCOMPARE(krtest::folderSnapshot(QDir::homePath()), before);
        QCOMPARE(visibleTree(), treeBefore);
    }

    // A folder of the target that another program exchanges with a link to
    // a folder outside while the import moves the files into place: the
    // import stops, names the folder and puts everything back; nothing is
    // written outside, and the tree is as it was.
    void importStopsWhenAFolderIsExchanged()
    {
        // The archive puts two files into Deep, which Study already holds. Study/.alt is a link to
        // home/Outside, which contains keep.txt. While the import renames new.edf into place, the
        // hook swaps Study/Deep with that link, so Deep then leads outside. The import must stop,
        // report Deep and put everything back.
        LanguageContext::setLanguage("en_US");
        const auto russian = qScopeGuard([] { LanguageContext::setLanguage("ru_RU"); });
        QVERIFY(krtest::makeZip(home("Archives/deep.zip"),
                                {{"entries", QJsonArray{krtest::zipEntry("Deep/new.edf", "a new record"),
                                                        krtest::zipEntry("Deep/new.edf.settings", "its sidecar")}}}));
        QVERIFY(QDir().mkpath(home("Outside")));
        QVERIFY(krtest::putBytes(home("Outside/keep.txt"), "outside the records"));
        QVERIFY(QFile::link(home("Outside"), fixture->path("Study/.alt")));
        // The message expected names Deep by its canonical path.
        const QString deepPath = QFileInfo(fixture->path("Study/Deep")).canonicalFilePath();
        const QByteArray deep = QFile::encodeName(deepPath);
        const QByteArray alt = QFile::encodeName(fixture->path("Study/.alt"));
        const Snapshot before = krtest::folderSnapshot(QDir::homePath());
        const QStringList treeBefore = visibleTree();
        bool exchanged = false;
        krtest::SystemAnswers answers;
        // Runs before each rename with its source name. On the first rename of new.edf, it swaps
        // Deep and .alt in one step. exchanged stops a second swap, and records whether the swap
        // succeeded.
        answers.beforeRenameAt = [&](int, const char *from, int, const char *) {
            if (!exchanged && QFileInfo(QFile::decodeName(from)).fileName() == "new.edf")
                exchanged = ::renameat2(AT_FDCWD, deep.constData(), AT_FDCWD, alt.constData(), RENAME_EXCHANGE) == 0;
        };
        ScriptedDialogs dialogs;
        bool shot = false;
        dialogs.onBox = [&shot](QMessageBox *box) { shot = krtest::saveScreenshots(box, "zip-import-folder-exchanged"); };
        {
            const krtest::AnswersSet set(answers);
            importInto("Study", home("Archives/deep.zip"));
        }
        QVERIFY(exchanged);
        // Swapping back restores the original layout before the snapshot comparison. Its success
        // also shows both names still exist after the import.
        QCOMPARE(::renameat2(AT_FDCWD, deep.constData(), AT_FDCWD, alt.constData(), RENAME_EXCHANGE), 0);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, QString("Import from .zip"));
        QCOMPARE(dialogs.boxes.first().text,
                 QString("The archive was not imported; the folder is unchanged.\r\n\r\nAnother program moved or "
                         "replaced the folder %1 during the import.")
                     .arg(deepPath));
        QVERIFY(shot);
        QCOMPARE(krtest::folderSnapshot(QDir::homePath()), before);
        QCOMPARE(visibleTree(), treeBefore);
    }

    // The overwrite question comes from a.edf.settings clashing with an existing file. The refusal
    // comes from the hostile archive's parent-folder and absolute names. RejectRole cancels the
    // question, so nothing is imported. name is set before each import so that onBox saves that
    // box under it. written must list both names in order, which shows each import showed its box.
    // The language is set back to ru_RU at the end because the other tests compare Russian texts.
    void screenshots()
    {
        LanguageContext::setLanguage("en_US");
        QVERIFY(krtest::makeZip(home("Archives/clash.zip"),
                                {{"entries", QJsonArray{krtest::zipEntry("2024.03.01-10.15.30.123.edf", "x"),
                                                        krtest::zipEntry("2024.03.01-10.15.30.123.edf.settings", "y"),
                                                        krtest::zipEntry("a.edf.settings", "z")}}}));
        QVERIFY(krtest::makeZip(
            home("Archives/hostile.zip"),
            {{"entries", QJsonArray{krtest::zipEntry("Пациент/r.edf", "x"), krtest::zipEntry("../../.bashrc", "y"),
                                    krtest::zipEntry("/etc/cron.d/job", "z")}}}));
        ScriptedDialogs dialogs;
        dialogs.setAnswerRole(QMessageBox::RejectRole);
        QStringList written;
        QString name;
        dialogs.onBox = [&written, &name](QMessageBox *box) {
            if (krtest::saveScreenshots(box, name))
                written << name;
        };
        name = "zip-import-overwrite-question";
        importInto("", home("Archives/clash.zip"));
        name = "zip-import-refused";
        importInto("", home("Archives/hostile.zip"));
        QCOMPARE(written, (QStringList{"zip-import-overwrite-question", "zip-import-refused"}));
        LanguageContext::setLanguage("ru_RU");
    }
};

KR_TEST_MAIN(TestZipActions)
#include "tst_zipactions.moc"
