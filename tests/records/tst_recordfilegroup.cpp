// The files of one recording and moving them as one.
#include "KrFileBytes.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "records/RecordFileGroup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Qt test class whose slots each work in one temporary folder; the init slot rebuilds the same
// tree before every test function, so no test sees another's leftovers.
class TestRecordFileGroup : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Creates any missing parent folders, then writes the relative path itself as the file's
    // content, so a later byte check can tell which file ended up where; the path is returned even
    // if the open fails.
    QString make(const QString &relative)
    {
        const QString path = dir.path() + '/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(relative.toUtf8());
        return path;
    }
    // QDir::System makes pipes, sockets and links that lead nowhere show up beside regular files,
    // and sorting by name fixes the order the comparisons expect: "r-bp.csv" sorts before "r.edf"
    // because '-' comes before '.'.
    QStringList filesIn(const QString &relative) const
    {
        return QDir(dir.path() + '/' + relative).entryList(QDir::Files | QDir::System, QDir::Name);
    }

private slots:
    // Wipes and recreates the tree, so every test starts with src holding r.edf, its sidecar,
    // r.log and r-bp.csv, and dst holding only keep.txt.
    void init()
    {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        for (const char *name : {"src/r.edf", "src/r.edf.settings", "src/r.log", "src/r-bp.csv", "dst/keep.txt"})
            make(name);
    }

    // r-bp.csv stays in src, so it is not one of the group's files, while keep.txt in dst is left
    // alone; afterwards the group reports its new folder and record path.
    void moveToAnotherFolder()
    {
        RecordFileGroup group(dir.path() + "/src/r.edf");
        QStringList failed;
        QVERIFY(group.moveTo(dir.path() + "/dst", &failed));
        QVERIFY(failed.isEmpty());
        QCOMPARE(filesIn("dst"), (QStringList{"keep.txt", "r.edf", "r.edf.settings", "r.log"}));
        QCOMPARE(filesIn("src"), QStringList{"r-bp.csv"});
        QCOMPARE(group.folder(), dir.path() + "/dst");
        QCOMPARE(group.paths().first(), dir.path() + "/dst/r.edf");
    }

    // Each row names the target below the temporary folder, an optional setup step, and the file
    // names the failure list must hold; a missing target fails every member, and a link that leads
    // nowhere still counts as a taken name.
    void refusedMoves_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QStringList>("failedNames");
        QTest::newRow("target missing") << "missing" << "" << QStringList{"r.edf", "r.edf.settings", "r.log"};
        QTest::newRow("a name taken") << "dst" << "dst/r.log" << QStringList{"r.log"};
        QTest::newRow("a link that leads nowhere") << "dst" << "link" << QStringList{"r.edf.settings"};
        QTest::newRow("record file gone") << "dst" << "gone" << QStringList{"r.edf"};
    }
    void refusedMoves()
    {
        QFETCH(QString, target);
        QFETCH(QString, prepare);
        QFETCH(QStringList, failedNames);
        // "link" plants a link that leads nowhere at the sidecar's new name, "gone" deletes the
        // record file itself, and any other non-empty value is made as an ordinary file.
        if (prepare == "link")
            QVERIFY(QFile::link(dir.path() + "/nowhere", dir.path() + "/dst/r.edf.settings"));
        else if (prepare == "gone")
            QVERIFY(QFile::remove(dir.path() + "/src/r.edf"));
        else if (!prepare.isEmpty())
            make(prepare);
        // Both listings are taken after the setup, so the checks at the end prove that a refused
        // move changed nothing on either side.
        const QStringList srcBefore = filesIn("src");
        const QStringList dstBefore = filesIn("dst");
        RecordFileGroup group(dir.path() + "/src/r.edf");
        QStringList failed;
        QVERIFY(!group.moveTo(dir.path() + '/' + target, &failed));
        QStringList names;
        // Each line names the file, and where the destination is gone, why.
        for (const QString &line : failed) {
            // The path is the part before " ("; for the missing target, what follows it must be
            // exactly the reason text.
            const QString path = line.section(QStringLiteral(" ("), 0, 0);
            names << QFileInfo(path).fileName();
            if (target == QLatin1String("missing"))
                QCOMPARE(line.mid(path.size()), QStringLiteral(" (the destination folder is gone)"));
        }
        QCOMPARE(names, failedNames);
        QCOMPARE(filesIn("src"), srcBefore);
        QCOMPARE(filesIn("dst"), dstBefore);
        // After a refused move the group still points at its old folder.
        QCOMPARE(group.folder(), dir.path() + "/src");
    }

    // A trailing slash on its own folder is still taken as the same folder: the call succeeds,
    // accepts a null failure list, and every file stays.
    void moveIntoItsOwnFolderDoesNothing()
    {
        RecordFileGroup group(dir.path() + "/src/r.edf");
        QVERIFY(group.moveTo(dir.path() + "/src/", nullptr));
        QCOMPARE(filesIn("src"), (QStringList{"r-bp.csv", "r.edf", "r.edf.settings", "r.log"}));
    }

    // What stands at a name of the group: a regular file, or a link of the
    // user's own or the superuser's to one, is a member; anything else is
    // left out with the reason and stays where it is when the record moves
    // (another user's link needs the superuser to be made).
    void onlyRegularFilesAreMembers_data()
    {
        // name is the group member whose place is taken, kind selects what gets made there, and
        // reason is the expected left-out text.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: a member
        QTest::newRow("a pipe at the sidecar's name") << "r.edf.settings" << "pipe" << "a pipe";
        QTest::newRow("a socket at the text data's name") << "r.tdf" << "socket" << "a socket";
        QTest::newRow("a folder at the log's name") << "r.log" << "folder" << "a folder";
        QTest::newRow("a link to a device at the table's name") << "r.cnd" << "device" << "a device";
        QTest::newRow("an own link that leads nowhere") << "r.pdf" << "nowhere" << "a link that leads nowhere";
        QTest::newRow("an own link to a regular file") << "r.log" << "own link" << "";
        QTest::newRow("another user's link to a regular file")
            << "r.edf.settings" << "other's link" << "another user's link, which is not followed";
        QTest::newRow("an own link through another user's link")
            << "r.edf.settings" << "own link through other's" << "a link through another user's link, which is not followed";
        // A chain is judged link by link: the user's own link that leads to
        // another user's link ends there, whatever lies behind hers.
        const QString hers = "another user's link, which is not followed";
        QTest::newRow("an own link to another user's link to a regular file")
            << "r.edf.settings" << "own link to other's link to a file" << hers;
        QTest::newRow("an own link to another user's link to itself")
            << "r.log" << "own link to other's link to a loop" << hers;
        QTest::newRow("an own link to another user's link to a pipe")
            << "r.edf.settings" << "own link to other's link to a pipe" << hers;
        QTest::newRow("an own link to another user's link to a folder")
            << "r.tdf" << "own link to other's link to a folder" << hers;
    }
    void onlyRegularFilesAreMembers()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = dir.path() + "/src/" + name;
        const QByteArray encoded = QFile::encodeName(path);
        // Clears the slot so the chosen kind can be made there; for names init never made, such as
        // r.tdf, the remove simply finds nothing.
        QFile::remove(path);
        // elsewhere/file is the regular file the own links point at, and elsewhere is the folder
        // the folder cases use.
        make("elsewhere/file");
        const QString elsewhere = dir.path() + "/elsewhere";
        if (kind == "pipe") {
            QCOMPARE(::mkfifo(encoded.constData(), 0644), 0);
        } else if (kind == "socket") {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path has a fixed size, so the encoded path plus its terminating zero must fit
            // before it is copied.
            QVERIFY(size_t(encoded.size()) < sizeof address.sun_path);
            qstrcpy(address.sun_path, encoded.constData());
            // Binding creates the socket entry in the folder; it stays there after the descriptor
            // is closed.
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ::close(fd);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "device") {
            // The link itself belongs to the user, but what it leads to is a device, so the reason
            // names the device.
            QVERIFY(QFile::link("/dev/null", path));
        } else if (kind == "nowhere") {
            QVERIFY(QFile::link(dir.path() + "/nowhere", path));
        } else if (kind == "own link") {
            QVERIFY(QFile::link(elsewhere + "/file", path));
        } else if (kind.startsWith("own link to other's link")) {
            // lchown to a different owner needs the superuser, so the test is skipped for anyone
            // else.
            if (::geteuid() != 0)
                QSKIP("another user's link needs the superuser");
            const QString hers = dir.path() + "/her-link";
            QString behind = elsewhere + "/file";
            if (kind.endsWith("loop")) {
                // In the loop case her link points at itself, so following it could never end.
                behind = hers;
            } else if (kind.endsWith("pipe")) {
                behind = elsewhere + "/pipe";
                QCOMPARE(::mkfifo(QFile::encodeName(behind).constData(), 0644), 0);
            } else if (kind.endsWith("folder")) {
                behind = elsewhere;
            }
            QVERIFY(QFile::link(behind, hers));
            // Gives her link the owner 1002, which differs from the running superuser, so it
            // counts as another user's link.
            QCOMPARE(::lchown(QFile::encodeName(hers).constData(), 1002, 1002), 0);
            QVERIFY(QFile::link(hers, path));
        } else {
            if (::geteuid() != 0)
                QSKIP("another user's link needs the superuser");
            // Hers: a link to the file, or a folder link on the way to it.
            const QString hers = kind == "other's link" ? path : dir.path() + "/her-folder";
            QVERIFY(QFile::link(kind == "other's link" ? elsewhere + "/file" : elsewhere, hers));
            QCOMPARE(::lchown(QFile::encodeName(hers).constData(), 1002, 1002), 0);
            if (hers != path)
                QVERIFY(QFile::link(hers + "/file", path));
        }

        RecordFileGroup group(dir.path() + "/src/r.edf");
        QCOMPARE(group.names().contains(name), reason.isEmpty());
        QStringList leftOut;
        for (const RecordFileGroup::LeftOut &entry : group.leftOut())
            leftOut << entry.name + ": " + entry.reason;
        QCOMPARE(leftOut, reason.isEmpty() ? QStringList() : QStringList{name + ": " + reason});
        // leftOut carries the bare name with its reason, while leftOutLines gives the full path
        // with the reason in brackets.
        QCOMPARE(group.leftOutLines(),
                 reason.isEmpty() ? QStringList() : QStringList{path + " (" + reason + ")"});

        // A move takes the members and leaves the rest as it stands.
        struct stat before {};
        // The inode is recorded before the move so that, for a left-out entry, the check after it
        // proves the same entry is still there and was not replaced.
        QCOMPARE(::lstat(encoded.constData(), &before), 0);
        QStringList failed;
        QVERIFY2(group.moveTo(dir.path() + "/dst", &failed), qPrintable(failed.join('\n')));
        struct stat after {};
        // Something remains at the old name only when it was left out.
        QCOMPARE(::lstat(encoded.constData(), &after) == 0, !reason.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(after.st_ino, before.st_ino);
        // exists() follows links, so isSymLink also catches a moved link whose target cannot be
        // reached.
        QCOMPARE(QFileInfo(dir.path() + "/dst/" + name).exists() || QFileInfo(dir.path() + "/dst/" + name).isSymLink(),
                 reason.isEmpty());
        QVERIFY(QFileInfo::exists(dir.path() + "/dst/r.edf"));
    }

    // A name that is left out counts when the record moves: at the other
    // place it would become the record's file. Nothing moves then, and what
    // stands there is named.
    void aLeftOutNameTakenAtTheTargetStopsTheMove()
    {
        // The sidecar becomes a pipe and is left out, yet dst already holds a file by that name,
        // so the whole move is refused and only that destination path is reported.
        QVERIFY(QFile::remove(dir.path() + "/src/r.edf.settings"));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.path() + "/src/r.edf.settings").constData(), 0644), 0);
        make("dst/r.edf.settings");
        RecordFileGroup group(dir.path() + "/src/r.edf");
        QStringList failed;
        QVERIFY(!group.moveTo(dir.path() + "/dst", &failed));
        QCOMPARE(failed, QStringList{dir.path() + "/dst/r.edf.settings"});
        QCOMPARE(filesIn("src"), (QStringList{"r-bp.csv", "r.edf", "r.edf.settings", "r.log"}));
    }

    // What appears at a new name between the check and the move (another
    // program's file) is never replaced, also where the file system has no
    // rename that keeps what stands at the new name: nothing of the record
    // moves, it stays whole, and the path in the way is named. Without
    // such a file the move and the rename go through there too and leave
    // nothing behind.
    void aNameThatAppearsMeanwhileIsKept_data()
    {
        QTest::addColumn<QString>("operation");
        // The pair of loops yields eight rows: move or rename, with or without a no-replace
        // rename, and with or without a file appearing.
        QTest::addColumn<bool>("renameKeepsNames"); // false: EINVAL for RENAME_NOREPLACE
        QTest::addColumn<bool>("appears");
        for (const char *operation : {"move", "rename"}) {
            for (const bool keeps : {true, false}) {
                for (const bool appears : {true, false})
                    QTest::addRow("%s, %s, %s", operation,
                                  keeps ? "a rename that keeps names" : "a file system without one",
                                  appears ? "the log's new name taken meanwhile" : "nothing appears")
                        << QString(operation) << keeps << appears;
            }
        }
    }
    void aNameThatAppearsMeanwhileIsKept()
    {
        QFETCH(QString, operation);
        QFETCH(bool, renameKeepsNames);
        QFETCH(bool, appears);
        const bool move = operation == "move";
        const QString inTheWay = dir.path() + (move ? "/dst/r.log" : "/src/q.log");
        bool planted = false;
        krtest::SystemAnswers answers;
        // EINVAL for the no-replace rename stands for a file system without that rename, which
        // forces the other route through the code.
        answers.noReplaceRename = renameKeepsNames ? 0 : EINVAL;
        // Runs before each renameat and plants the foreign file once, just before r.log is
        // renamed; the names passed to it are compared as bare file names.
        answers.beforeRenameAt = [&](int, const char *from, int, const char *) {
            if (appears && !planted && QByteArray(from) == "r.log") {
                planted = true;
                QFile file(inTheWay);
                // 17 is the length of "another program's", so a short write fails the test.
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write("another program's") == 17);
            }
        };
        RecordFileGroup group(dir.path() + "/src/r.edf");
        QStringList failed;
        QStringList taken;
        bool done = false;
        {
            // The braces end set's lifetime right after the call, so the checks below run outside
            // it.
            const krtest::AnswersSet set(answers);
            // taken collects paths that something else occupies, kept apart from failed.
            done = move ? group.moveTo(dir.path() + "/dst", &failed, &taken) : group.renameTo("q", &failed, &taken);
        }
        QCOMPARE(planted, appears);
        if (!appears) {
            QVERIFY2(done, qPrintable(failed.join('\n')));
            QCOMPARE(filesIn(move ? "dst" : "src"), move ? QStringList({"keep.txt", "r.edf", "r.edf.settings", "r.log"})
                                                          : QStringList({"q.edf", "q.edf.settings", "q.log", "r-bp.csv"}));
            QCOMPARE(group.recordPath(), dir.path() + (move ? "/dst/r.edf" : "/src/q.edf"));
            return;
        }
        // When the file appears, the call fails, reports only the occupied path in taken, and
        // leaves failed empty.
        QVERIFY(!done);
        QCOMPARE(taken, QStringList{inTheWay});
        QCOMPARE(failed, QStringList());
        // The foreign content is unchanged, so it was neither replaced nor overwritten.
        QCOMPARE(krtest::bytesOf(inTheWay), QByteArray("another program's"));
        // src is as before, apart from the planted q.log in the rename case, and r.log still holds
        // its original content, so the record stays whole.
        QCOMPARE(filesIn("src"), move ? QStringList({"r-bp.csv", "r.edf", "r.edf.settings", "r.log"})
                                      : QStringList({"q.log", "r-bp.csv", "r.edf", "r.edf.settings", "r.log"}));
        QCOMPARE(krtest::bytesOf(dir.path() + "/src/r.log"), QByteArray("src/r.log"));
        // In dst the move case leaves only keep.txt and the planted r.log.
        QCOMPARE(filesIn("dst"), move ? QStringList({"keep.txt", "r.log"}) : QStringList{"keep.txt"});
    }
};

KR_TEST_MAIN(TestRecordFileGroup)
#include "tst_recordfilegroup.moc"
