// The desktop's trash as the program fills it: which trash takes an entry,
// what its description says, and that the desktop's own tools list it where
// it was and put it back there. Another file system is a tmpfs of the
// test's own (mounting needs the superuser; elsewhere those rows skip).
#include "KrDesktopTrash.h"
#include "KrFileBytes.h"
#include "KrFileFaults.h"
#include "KrFileSetups.h"
#include "KrSmallFileSystem.h"
#include "KrTest.h"
#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"
#include "foundation/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// Each slot runs between init and cleanup, so every row starts with an empty home trash, no "Recs"
// link in the home and a fresh temporary place. A disk, when a row mounts one, is dropped in
// cleanup before that place.
class TestTrash : public QObject
{
    Q_OBJECT

    static QString homeTrash()
    {
        // The rows expect "{home}/.local/share/Trash", which matches this only where the generic
        // data location is "{home}/.local/share".
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    }
    // The effective uid as text names both the per-user trash ".Trash-<uid>" and the user's folder
    // inside an administrator's ".Trash".
    static QString uid() { return QString::number(::geteuid()); }

    // The "Path=" of a description, as written and decoded.
    static QByteArray describedPath(const QString &info, QByteArray *raw = nullptr)
    {
        // The whole description is read, and the first line starting with "Path=" wins. Its value
        // is what follows those five bytes.
        for (const QByteArray &line : krtest::bytesOf(info).split('\n')) {
            if (line.startsWith("Path=")) {
                // The raw, still percent-encoded value is handed back only when asked for, so a
                // row can check how the path was written as well as what it means.
                if (raw)
                    *raw = line.mid(5);
                return QByteArray::fromPercentEncoding(line.mid(5));
            }
        }
        // With no Path line, the returned text names the description, so a failing comparison
        // shows which file lacked it instead of an empty value.
        return "(no Path in " + QFile::encodeName(info) + ")";
    }

    static bool makeLink(const QString &link, const QString &target)
    {
        // symlink(2) takes the target first. A relative target such as "everyone" or "grp/2024" is
        // resolved from the link's own folder, not the current one. Any failure, such as the link
        // name already being taken, gives false.
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
    }

    // "{home}" and "{place}" in the text for the test's home and place.
    QString expand(QString text) const
    {
        // Every occurrence of each placeholder is replaced, and "{place}" is the temporary folder
        // made in init, so this needs init to have run. For example, "{place}/disk/grp" becomes
        // "<temp>/disk/grp".
        return text.replace("{home}", QDir::homePath()).replace("{place}", m_place->path());
    }

    // A file system of the test's own at "{place}/disk", its top open to
    // every user as a shared disk's is (mode 1777).
    bool mountDisk()
    {
        // Any earlier disk is replaced. A false result, whether from a failed mount or a failed
        // chmod, is what the callers turn into a skip. Mode 01777 lets anyone make folders at the
        // top, and the sticky bit keeps users from removing each other's.
        m_disk = std::make_unique<krtest::SmallFileSystem>(m_place->path() + "/disk", 8 << 20);
        return m_disk->isMounted() && ::chmod(QFile::encodeName(disk()).constData(), 01777) == 0;
    }
    // The same path the disk was made at; this does not check that it is mounted.
    QString disk() const { return m_place->path() + "/disk"; }

    std::unique_ptr<QTemporaryDir> m_place;
    // Declared after m_place, but cleanup resets it first, because its mount point lies inside
    // that place.
    std::unique_ptr<krtest::SmallFileSystem> m_disk;

private slots:
    void init()
    {
        // The home trash is removed whole, so no entry left by an earlier row can take a name: a
        // leftover "100.edf" would push the next one to another name.
        QDir(homeTrash()).removeRecursively();
        // Removes the user's link made by an earlier row; makeLink fails while the name is taken.
        QFile::remove(QDir::homePath() + "/Recs");
        m_place = std::make_unique<QTemporaryDir>();
        // Every later path is built on this folder, so nothing can run if it was not made.
        QVERIFY(m_place->isValid());
    }

    void cleanup()
    {
        // The disk is let go first, since it is held at "<place>/disk" and the place is removed
        // after it.
        m_disk.reset();
        m_place.reset();
    }

    // The description names the entry where it really lies, whatever link
    // the user reached its folder through: absolute in the home trash,
    // relative to the top in the trash of another file system. The
    // desktop's tools list it there and put it back there.
    void descriptionNamesTheRealPlace_data()
    {
        QTest::addColumn<bool>("onDisk");         // the folders on a file system of their own
        QTest::addColumn<QStringList>("folders"); // made
        QTest::addColumn<QStringList>("links");   // link, target, link, target...
        QTest::addColumn<QString>("reachedAs");   // the folder as the user reaches it
        // The folder as it really lies, where the record is written and to which the desktop's
        // restore must bring it back.
        QTest::addColumn<QString>("realFolder");
        // The trash whose files and info folders must receive the entry.
        QTest::addColumn<QString>("trash");
        QTest::addColumn<QString>("described"); // the description's Path

        // On the home's file system, the description is the absolute real path, never the
        // "{home}/Recs" the folder was reached through.
        QTest::newRow("the home's file system, through the user's link")
            << false << QStringList{"{place}/real/grp"} << QStringList{"{home}/Recs", "{place}/real/grp"}
            << "{home}/Recs"
            << "{place}/real/grp"
            << "{home}/.local/share/Trash"
            << "{place}/real/grp/100.edf";
        // In another file system's trash the Path is relative to that file system's top, so only
        // "grp/100.edf" is written.
        QTest::newRow("another file system, through the user's link")
            << true << QStringList{"{place}/disk/grp"} << QStringList{"{home}/Recs", "{place}/disk/grp"}
            << "{home}/Recs"
            << "{place}/disk/grp"
            << "{place}/disk/.Trash-" + uid() << "grp/100.edf";
        // Two links are followed: the relative "latest" to "grp/2024" inside the disk, and the
        // home's link to it. The description names neither.
        QTest::newRow("another file system, through links on both")
            << true << QStringList{"{place}/disk/grp/2024"}
            << QStringList{"{place}/disk/latest", "grp/2024", "{home}/Recs", "{place}/disk/latest"} << "{home}/Recs"
            << "{place}/disk/grp/2024"
            << "{place}/disk/.Trash-" + uid() << "grp/2024/100.edf";
        // The entry lies at the top itself, so its relative path is just its name.
        QTest::newRow("another file system, its top through the user's link")
            << true << QStringList{} << QStringList{"{home}/Recs", "{place}/disk"} << "{home}/Recs"
            << "{place}/disk"
            << "{place}/disk/.Trash-" + uid() << "100.edf";
        // ".." is taken after the link is resolved, so it leads from "disk/grp/sub" up to
        // "disk/grp" and not to the home's parent.
        QTest::newRow("another file system, a '..' after the user's link")
            << true << QStringList{"{place}/disk/grp/sub"} << QStringList{"{home}/Recs", "{place}/disk/grp/sub"}
            << "{home}/Recs/.."
            << "{place}/disk/grp"
            << "{place}/disk/.Trash-" + uid() << "grp/100.edf";
        // A space and non-ASCII letters test the encoding: the raw Path must be the
        // percent-encoded bytes of the name, while the decoded one must match it exactly.
        QTest::newRow("another file system, names with spaces and Cyrillic letters")
            << true << QStringList{"{place}/disk/Группа 1"} << QStringList{"{home}/Recs", "{place}/disk/Группа 1"}
            << "{home}/Recs"
            << "{place}/disk/Группа 1"
            << "{place}/disk/.Trash-" + uid() << "Группа 1/100.edf";
    }
    void descriptionNamesTheRealPlace()
    {
        QFETCH(bool, onDisk);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, links);
        QFETCH(QString, reachedAs);
        QFETCH(QString, realFolder);
        QFETCH(QString, trash);
        QFETCH(QString, described);
        // Only rows on a disk of their own need mounting; the home row runs without the superuser.
        if (onDisk && !mountDisk())
            QSKIP("a file system of the test's own needs the superuser and mount(2)");
        for (const QString &folder : folders)
            QVERIFY(QDir().mkpath(expand(folder)));
        // The list is read in (link, target) pairs, and any odd last item is ignored. Targets
        // without placeholders, such as "grp/2024", stay relative.
        for (qsizetype i = 0; i + 1 < links.size(); i += 2)
            QVERIFY(makeLink(expand(links[i]), expand(links[i + 1])));
        realFolder = expand(realFolder);
        trash = expand(trash);
        // The record is written through its real folder, so its presence does not depend on the
        // links.
        QVERIFY(krtest::putBytes(realFolder + "/100.edf", "the record's bytes"));

        // The folder is opened by the name the user reaches it by, so the real place must be
        // worked out from the held folder and not from this text.
        const HeldFolder folder(expand(reachedAs));
        QVERIFY2(folder.isOpen(), qPrintable(folder.error()));
        Trash into(folder);
        QVERIFY2(into.isOpen(), qPrintable(into.error()));
        Trash::Trashed trashed;
        int code = 0;
        // The system's error number comes back through code and is turned into text only for the
        // failure message.
        QVERIFY2(into.moveIn(folder, "100.edf", &trashed, &code), qPrintable(FileUtilities::systemText(code)));
        QCOMPARE(trashed.name, QString("100.edf"));
        QByteArray raw;
        QCOMPARE(QString::fromUtf8(describedPath(trash + "/info/100.edf.trashinfo", &raw)), expand(described));
        // toPercentEncoding("/") leaves slashes bare and escapes the space, for example "Группа 1"
        // gains "%20". The description must be written exactly so.
        QCOMPARE(raw, QFile::encodeName(expand(described)).toPercentEncoding("/"));
        QCOMPARE(krtest::bytesOf(trash + "/files/100.edf"), QByteArray("the record's bytes"));
        // The trash the object reports must be the one the row expects, checked before the desktop
        // tools are asked.
        QCOMPARE(into.filesPath(), trash + "/files");

        // All the checks above hold without trash-cli; only the listing and the restore need it.
        if (!krtest::hasDesktopTrashTools())
            QSKIP("the desktop's trash tools (trash-cli) are not installed");
        // The desktop's tool must list the entry under its real folder, not through the user's
        // link.
        QCOMPARE(krtest::desktopTrashList(m_place->path()), QStringList{realFolder + "/100.edf"});
        QVERIFY(krtest::desktopTrashRestore(realFolder, 1));
        QCOMPARE(krtest::bytesOf(realFolder + "/100.edf"), QByteArray("the record's bytes"));
        // After the restore, both halves of the trash are empty: the restore took the description
        // along with the entry.
        QCOMPARE(krtest::allEntries(trash + "/files"), QStringList());
        QCOMPARE(krtest::allEntries(trash + "/info"), QStringList());
        // Nothing was made where the link's text would have led.
        QVERIFY(!QFileInfo::exists(m_place->path() + "/disk/Recs"));
    }

    // An administrator's "<top>/.Trash" (a folder with the sticky bit, not a
    // link) holds the user's trash "<uid>", made for him alone when missing;
    // a ".Trash" that fails the checks is passed over for ".Trash-<uid>".
    void administratorsTrash_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("trash"); // below the top

        // The user's folder is missing, so it must be made, private and the user's own (checked
        // after the move).
        QTest::newRow("sticky .Trash: the user's folder made in it") << "sticky"
                                                                     << ".Trash/" + uid();
        QTest::newRow("sticky .Trash with the user's folder") << "sticky, own"
                                                              << ".Trash/" + uid();
        // A ".Trash" that is open to all (0777) but lacks the sticky bit is passed over.
        QTest::newRow(".Trash without the sticky bit") << "not sticky"
                                                       << ".Trash-" + uid();
        // A link is passed over even when it leads to a sticky folder, since links are not
        // followed.
        QTest::newRow(".Trash a link to a sticky folder") << "link"
                                                          << ".Trash-" + uid();
        QTest::newRow(".Trash a file") << "file"
                                       << ".Trash-" + uid();
        // The user's folder exists with mode 0700 but belongs to another user, so the shared trash
        // is passed over.
        QTest::newRow("sticky .Trash: the user's folder another user's") << "sticky, another's"
                                                                         << ".Trash-" + uid();
        // The user's folder under a sticky ".Trash" is a link to "../mine", and that too is passed
        // over.
        QTest::newRow("sticky .Trash: the user's folder a link") << "sticky, link"
                                                                 << ".Trash-" + uid();
    }
    void administratorsTrash()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, trash);
        if (!mountDisk())
            QSKIP("a file system of the test's own needs the superuser and mount(2)");
        const QString top = disk();
        const QString shared = top + "/.Trash";
        const QByteArray sharedName = QFile::encodeName(shared);
        if (setUp == "link") {
            QVERIFY(QDir().mkpath(top + "/everyone"));
            QVERIFY(::chmod(QFile::encodeName(top + "/everyone").constData(), 01777) == 0);
            // "everyone" is resolved from the top, so ".Trash" leads to a sticky folder that would
            // pass the checks if the link were followed.
            QVERIFY(makeLink(shared, "everyone"));
        } else if (setUp == "file") {
            QVERIFY(krtest::putBytes(shared, "not a folder"));
        } else {
            QVERIFY(QDir().mkpath(shared));
            // Every other set-up gets a real ".Trash": sticky (01777) except in the "not sticky"
            // row.
            QVERIFY(::chmod(sharedName.constData(), setUp == "not sticky" ? 0777 : 01777) == 0);
        }
        // The user's folder inside ".Trash"; it is made beforehand only in the "own" and
        // "another's" rows.
        const QString users = shared + "/" + uid();
        if (setUp == "sticky, own" || setUp == "sticky, another's") {
            QVERIFY(QDir().mkpath(users));
            QVERIFY(::chmod(QFile::encodeName(users).constData(), 0700) == 0);
        }
        // The folder keeps mode 0700 but is handed to krtest::kNamedColleague, so only its owner
        // disqualifies it.
        if (setUp == "sticky, another's")
            QVERIFY(::chown(QFile::encodeName(users).constData(), krtest::kNamedColleague, krtest::kNamedColleague) ==
                    0);
        if (setUp == "sticky, link") {
            QVERIFY(QDir().mkpath(top + "/mine"));
            // Resolved from ".Trash", "../mine" leads to "<top>/mine", a real folder.
            QVERIFY(makeLink(users, "../mine"));
        }
        QVERIFY(QDir().mkpath(top + "/grp"));
        QVERIFY(krtest::putBytes(top + "/grp/100.edf", "the record's bytes"));
        // The top's entries before the move, so the fallback rows can show that exactly
        // ".Trash-<uid>" was added.
        const auto before = krtest::allEntries(top);

        const HeldFolder folder(top + "/grp");
        Trash into(folder);
        QVERIFY2(into.isOpen(), qPrintable(into.error()));
        // The trashed entry's details are not wanted here.
        QVERIFY(into.moveIn(folder, "100.edf", nullptr));
        QCOMPARE(into.filesPath(), top + "/" + trash + "/files");
        QCOMPARE(krtest::bytesOf(top + "/" + trash + "/files/100.edf"), QByteArray("the record's bytes"));
        // Whichever trash takes the entry, the Path is relative to the same top.
        QCOMPARE(describedPath(top + "/" + trash + "/info/100.edf.trashinfo"), QByteArray("grp/100.edf"));
        const QString own = top + "/" + trash;
        if (trash.startsWith(".Trash/")) {
            // A user's folder made inside the shared trash is private and owned by the effective
            // user, and the fallback is not made as well.
            QCOMPARE(krtest::modeOf(own), 0700);
            QCOMPARE(QFileInfo(own).ownerId(), ::geteuid());
            QVERIFY(!QFileInfo::exists(top + "/.Trash-" + uid()));
        } else {
            // What was passed over is as it was.
            QStringList made = QStringList(before) << ".Trash-" + uid();
            // Sorted so the comparison does not depend on where ".Trash-<uid>" falls among the
            // earlier entries.
            made.sort();
            QCOMPARE(krtest::allEntries(top), made);
            // Nothing was made where the passed-over links lead, nor inside a ".Trash" without the
            // sticky bit.
            if (setUp == "link")
                QCOMPARE(krtest::allEntries(top + "/everyone"), QStringList());
            if (setUp == "sticky, link")
                QCOMPARE(krtest::allEntries(top + "/mine"), QStringList());
            if (setUp == "not sticky")
                QCOMPARE(krtest::allEntries(shared), QStringList());
        }

        if (!krtest::hasDesktopTrashTools())
            QSKIP("the desktop's trash tools (trash-cli) are not installed");
        // The desktop's tool finds the entry through the disk's own trash and lists it under its
        // real folder.
        QCOMPARE(krtest::desktopTrashList(top), QStringList{top + "/grp/100.edf"});
        QVERIFY(krtest::desktopTrashRestore(top + "/grp", 1));
        QCOMPARE(krtest::bytesOf(top + "/grp/100.edf"), QByteArray("the record's bytes"));
    }

    // A trash that cannot be made or opened is told with the system's
    // reason, naming it, and nothing moves.
    void refusalToldWithTheSystemsReason_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");

        // "{top}" stays a placeholder here and is replaced by the disk's path when compared.
        const QString own = "{top}/.Trash-" + uid();
        QTest::newRow("a top the user may not write")
            << "top not writable"
            << "The trash folder " + own +
                   " cannot be made: Permission denied. Nothing was moved; you need the right to write in {top}, or "
                   "a trash folder made for you there.";
        // With the shared ".Trash" unusable as well, the message still names ".Trash-<uid>", the
        // trash that could not be made.
        QTest::newRow("a sticky .Trash and a top the user may not write")
            << "top and .Trash not writable"
            << "The trash folder " + own +
                   " cannot be made: Permission denied. Nothing was moved; you need the right to write in {top}, or "
                   "a trash folder made for you there.";
        QTest::newRow("the user's trash a link")
            << "trash a link"
            << "The trash folder " + own +
                   " cannot be opened: it is a link, which is not followed. Nothing was moved; the trash folder must "
                   "be a folder of yours that you may open.";
        QTest::newRow("its files folder closed to the user")
            << "files closed"
            << "The trash folder " + own +
                   "/files cannot be opened: Permission denied. Nothing was moved; the trash folder must be a folder "
                   "of yours that you may open.";
        // This refusal comes from ownership, not from a failed open, so its message has a form of
        // its own.
        QTest::newRow("another user's trash")
            << "another's trash"
            << "The trash " + own + " is not the user's own; nothing is moved into it.";
    }
    void refusalToldWithTheSystemsReason()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        // The superuser is needed both to mount the disk and to hand folders to another user.
        if (::geteuid() != 0 || !mountDisk())
            QSKIP("a file system of the test's own and another user's folders need the superuser");
        const QString top = disk();
        const QByteArray topName = QFile::encodeName(top);
        const QString own = top + "/.Trash-" + uid();
        const uid_t other = krtest::kNamedColleague;
        QVERIFY(QDir().mkpath(top + "/grp"));
        QVERIFY(krtest::putBytes(top + "/grp/100.edf", "the record's bytes"));
        if (setUp.startsWith("top")) {
            // The top is handed to the colleague with 0755, so the user may enter it but not write
            // in it.
            QVERIFY(::chown(topName.constData(), other, other) == 0 && ::chmod(topName.constData(), 0755) == 0);
        }
        if (setUp == "top and .Trash not writable") {
            QVERIFY(QDir().mkpath(top + "/.Trash"));
            const QByteArray shared = QFile::encodeName(top + "/.Trash");
            // A sticky ".Trash" of the colleague's, 01755, in which no user folder can be made
            // either.
            QVERIFY(::chown(shared.constData(), other, other) == 0 && ::chmod(shared.constData(), 01755) == 0);
        }
        if (setUp == "trash a link") {
            QVERIFY(QDir().mkpath(top + "/elsewhere"));
            // ".Trash-<uid>" is a link to a real folder "elsewhere" and must be refused as a link.
            QVERIFY(makeLink(own, "elsewhere"));
        }
        if (setUp == "files closed" || setUp == "another's trash") {
            QVERIFY(QDir().mkpath(own + "/files"));
            // Another user's trash is open to him, so that its owner tells.
            const bool files = setUp == "files closed";
            // In "files closed" only the files folder is the colleague's (0700). In "another's
            // trash" the trash itself is the colleague's but open (0755), so ownership is what
            // refuses it.
            const QByteArray closed = QFile::encodeName(files ? own + "/files" : own);
            QVERIFY(::chown(closed.constData(), other, other) == 0 &&
                    ::chmod(closed.constData(), files ? 0700 : 0755) == 0);
        }
        // Recorded so that it can be shown afterwards that the refusal made nothing at the top.
        const auto before = krtest::allEntries(top);

        const HeldFolder folder(top + "/grp");
        std::unique_ptr<Trash> into;
        {
            // Only the trash's construction runs inside this scope; the checks after it run
            // outside.
            krtest::ObeyFilePermissions obey;
            into = std::make_unique<Trash>(folder);
        }
        QVERIFY(!into->isOpen());
        QCOMPARE(into->error(), QString(message).replace("{top}", top));
        // A trash that failed to open refuses to move, and the record stays with its bytes.
        QVERIFY(!into->moveIn(folder, "100.edf", nullptr));
        QCOMPARE(krtest::bytesOf(top + "/grp/100.edf"), QByteArray("the record's bytes"));
        QCOMPARE(krtest::allEntries(top), before);
    }

    // A name up to the file system's limit goes to the trash: its name there
    // is cut (on a character's boundary, its suffix kept) where its
    // description's name would pass the limit, and stays unique; the
    // description keeps the whole path, and the desktop's restore puts the
    // entry back under its whole name.
    void longNamesGoAndComeBackWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix"); // kept in the trash

        // Sizes: 242 + 4 = 246 and 251 + 4 = 255 bytes. The letter rows come to 125 × 2 + 4 = 254,
        // 83 × 3 + 4 = 253 and 62 × 4 + 4 = 252 bytes.
        QTest::newRow("ASCII, 246 bytes") << QString(242, 'a') + ".edf"
                                          << ".edf";
        QTest::newRow("ASCII, 250 bytes") << QString(246, 'a') + ".log"
                                          << ".log";
        QTest::newRow("ASCII, 255 bytes") << QString(251, 'a') + ".edf"
                                          << ".edf";
        QTest::newRow("two-byte letters, 255 bytes") << krtest::longName(251, ".edf") << ".edf";
        QTest::newRow("two-byte letters, cut inside one") << QString(125, QChar(0x0436)) + ".edf"
                                                          << ".edf";
        QTest::newRow("three-byte letters, cut inside one") << QString(83, QChar(0x20AC)) + ".edf"
                                                            << ".edf";
        QTest::newRow("four-byte letters, cut inside one")
            << QString::fromUtf8(QByteArray("\xF0\x9F\x98\x80").repeated(62)) + ".edf"
            << ".edf";
        // 241 + 13 = 254 bytes; only the last suffix, ".settings", must be kept.
        QTest::newRow("a sidecar's two suffixes") << QString(241, 'a') + ".edf.settings"
                                                  << ".settings";
        QTest::newRow("no suffix, 255 bytes") << QString(255, 'a') << "";
        // "a." plus 253 bytes is 255 bytes, and its 254-byte suffix cannot be kept within the
        // limit.
        QTest::newRow("a suffix too long to keep") << "a." + QString(253, 's') << "";
    }
    void longNamesGoAndComeBackWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        // A precondition on the row itself: every name lies between 246 and 255 bytes.
        QVERIFY(QFile::encodeName(name).size() >= 246 && QFile::encodeName(name).size() <= 255);
        // The same name in two folders: two entries in the trash.
        const QStringList folders = {m_place->path() + "/one", m_place->path() + "/two"};
        QStringList names;
        for (const QString &path : folders) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(krtest::putBytes(path + "/" + name, "bytes of " + QFile::encodeName(path)));
            const HeldFolder folder(path);
            Trash into(folder);
            QVERIFY2(into.isOpen(), qPrintable(into.error()));
            Trash::Trashed trashed;
            int code = 0;
            QVERIFY2(into.moveIn(folder, name, &trashed, &code), qPrintable(FileUtilities::systemText(code)));
            const QByteArray bytes = QFile::encodeName(trashed.name);
            // The trash name plus ".trashinfo" (10 bytes) must fit in 255, so a 255-byte name is
            // cut to at most 245 bytes.
            QVERIFY2(bytes.size() + 10 <= 255, bytes);
            // Whole characters only.
            QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
            QVERIFY(!trashed.name.contains(QChar::ReplacementCharacter));
            QVERIFY2(trashed.name.endsWith(suffix), bytes);
            // The same name from the second folder must get a trash name of its own.
            QVERIFY(!names.contains(trashed.name));
            names << trashed.name;
            // The bytes name their folder, so the entry in the trash is shown to come from this
            // folder.
            QCOMPARE(krtest::bytesOf(homeTrash() + "/files/" + trashed.name), "bytes of " + QFile::encodeName(path));
            QCOMPARE(QString::fromUtf8(describedPath(homeTrash() + "/info/" + trashed.name + ".trashinfo")),
                     path + "/" + name);
            // The folder is left empty: the entry moved and was not copied.
            QCOMPARE(krtest::allEntries(path), QStringList());
        }

        if (!krtest::hasDesktopTrashTools())
            QSKIP("the desktop's trash tools (trash-cli) are not installed");
        QCOMPARE(krtest::desktopTrashList(m_place->path()),
                 (QStringList{folders[0] + "/" + name, folders[1] + "/" + name}));
        // Both entries are restored, each to its own folder under its whole name.
        QVERIFY(krtest::desktopTrashRestore(m_place->path(), 2));
        for (const QString &path : folders)
            QCOMPARE(krtest::bytesOf(path + "/" + name), "bytes of " + QFile::encodeName(path));
        QCOMPARE(krtest::allEntries(homeTrash() + "/files"), QStringList());
    }

    // Descriptions written first (many entries described, then moved) claim
    // their names; an entry moves under its claimed name, or, where
    // something without a description took that name meanwhile, under the
    // next one, described anew. A description whose entry does not come is
    // removed, and only that one.
    void describedFirstMovedThen()
    {
        const QString path = m_place->path() + "/grp";
        QVERIFY(QDir().mkpath(path));
        for (const char *name : {"a.edf", "a.log", "b.edf"})
            QVERIFY(krtest::putBytes(path + "/" + name, QByteArray("bytes of ") + name));
        const HeldFolder folder(path);
        Trash into(folder);
        QVERIFY2(into.isOpen(), qPrintable(into.error()));
        Trash::Described a, log, b;
        // Describing only writes the descriptions: each claims its name in info, and nothing
        // reaches files yet.
        QVERIFY(into.describe(folder, "a.edf", &a));
        QVERIFY(into.describe(folder, "a.log", &log));
        QVERIFY(into.describe(folder, "b.edf", &b));
        QCOMPARE(krtest::allEntries(homeTrash() + "/info"),
                 (QStringList{"a.edf.trashinfo", "a.log.trashinfo", "b.edf.trashinfo"}));
        QCOMPARE(krtest::allEntries(homeTrash() + "/files"), QStringList());

        // Another program's entry without a description at the name claimed.
        QVERIFY(krtest::putBytes(homeTrash() + "/files/a.edf", "another program's"));
        Trash::Trashed trashed;
        // The claimed name is taken, so a moves under the next one, "a.2.edf", and is described
        // anew; its first description is gone.
        QVERIFY(into.move(folder, &a, &trashed));
        QCOMPARE(trashed.name, QString("a.2.edf"));
        QVERIFY(into.move(folder, &log, &trashed));
        QCOMPARE(trashed.name, QString("a.log"));
        // b never moved, so forgetting it removes its description, and "b.edf" stays in its
        // folder.
        into.forget(&b);
        into.forget(&log); // moved: its description stays
        // The other program's "a.edf" is left in place with its own bytes.
        QCOMPARE(krtest::allEntries(homeTrash() + "/files"), (QStringList{"a.2.edf", "a.edf", "a.log"}));
        QCOMPARE(krtest::allEntries(homeTrash() + "/info"), (QStringList{"a.2.edf.trashinfo", "a.log.trashinfo"}));
        QCOMPARE(krtest::bytesOf(homeTrash() + "/files/a.edf"), QByteArray("another program's"));
        // The new description still names where the entry came from, "a.edf" in the folder.
        QCOMPARE(describedPath(homeTrash() + "/info/a.2.edf.trashinfo"), QFile::encodeName(path + "/a.edf"));
        QCOMPARE(krtest::allEntries(path), QStringList{"b.edf"});
    }
};

KR_TEST_MAIN(TestTrash)
#include "tst_trash.moc"
