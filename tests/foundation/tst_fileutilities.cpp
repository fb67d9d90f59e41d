#include "KrAccounts.h"
#include "KrFileFaults.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrPlanted.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace {
void touch(const QString &path, qint64 size = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    if (size > 0)
        QVERIFY(f.resize(size)); // sparse where the file system allows it
}

// A group other than the file's that this user may give it (any for the
// superuser); -1 when there is none.
gid_t otherGroupFor(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return gid_t(-1);
    if (::geteuid() == 0)
        return st.st_gid == 4321 ? 4322 : 4321;
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] != st.st_gid)
            return groups[i];
    }
    return gid_t(-1);
}

gid_t groupOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}


// The ways the safe open finds a file: in one step where the system opens
// so (openat2), and name by name where it cannot: a kernel without openat2
// (ENOSYS), a filter of system calls that refuses it (EPERM).
struct DoorWay
{
    const char *name;
    int openat2; // the stand-in's answer; 0: the system's
};
const DoorWay kDoorWays[] = {{"in one step", 0}, {"without openat2", ENOSYS}, {"openat2 filtered", EPERM}};

// The reason with the path opened for %1 and the link on the way for %2.
QString namedIn(const QString &reason, const QString &path, const QString &link)
{
    return QString(reason).replace(QLatin1String("%1"), path).replace(QLatin1String("%2"), link);
}

// What the door answered to one open.
struct DoorAnswer
{
    bool opened = false;
    int code = 0;
    QString error;
    QByteArray bytes; // read through the descriptor (a read), or what it is (a folder's inode)
    quint64 inode = 0; // of what was opened
};

QDataStream &operator<<(QDataStream &out, const DoorAnswer &a)
{
    return out << a.opened << a.code << a.error << a.bytes << a.inode;
}
QDataStream &operator>>(QDataStream &in, DoorAnswer &a)
{
    return in >> a.opened >> a.code >> a.error >> a.bytes >> a.inode;
}

// Runs the opens as the records' owner (not the superuser, whose links are
// followed as her own would be), each with the stand-in's answer for
// openat2 as the way says; their answers in order, or an empty list when
// the child failed.
QList<DoorAnswer> doorAnswersAs(uid_t user, const DoorWay &way,
                                const QList<std::function<DoorAnswer()>> &opens)
{
    krtest::SystemAnswers answers;
    answers.openat2 = way.openat2;
    const krtest::AnswersSet set(answers);
    QByteArray said;
    const int status = krtest::runAs(
        user,
        [&opens](int out) {
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            for (const auto &open : opens)
                stream << open();
            return ::write(out, bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : 1;
        },
        &said);
    QList<DoorAnswer> result;
    if (status != 0)
        return result;
    QDataStream stream(said);
    while (!stream.atEnd()) {
        DoorAnswer answer;
        stream >> answer;
        result << answer;
    }
    return result;
}

// Opens with the door function given (a descriptor, -1 with the reason),
// reading what it opened (a file's bytes) or telling it (a folder's inode).
DoorAnswer doorAnswer(const std::function<int(QString *, int *)> &open)
{
    DoorAnswer answer;
    const int fd = open(&answer.error, &answer.code);
    answer.opened = fd >= 0;
    if (fd < 0)
        return answer;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        answer.inode = st.st_ino;
    if (S_ISDIR(st.st_mode)) {
        answer.bytes = "inode " + QByteArray::number(qulonglong(st.st_ino));
    } else {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        answer.bytes = QByteArray(buffer, int(qMax<ssize_t>(n, 0)));
    }
    ::close(fd);
    return answer;
}

// A folder that the records' owner shares with her clinic, and beside it
// a folder of hers, one of a colleague and one of the superuser, each with
// a file and a folder holding one, every file open to everyone's writes
// (a link followed where it must not be is seen so); the names the door
// tests open are planted in the shared folder. The superuser only.
class DoorTree
{
public:
    DoorTree()
    {
        const auto folder = [](const QString &path, uid_t owner, mode_t mode) {
            return QDir().mkpath(path) && krtest::setOwner(path, owner, owner == 0 ? 0 : krtest::kClinicGroup, mode);
        };
        const auto file = [](const QString &path, const QByteArray &bytes, uid_t owner) {
            return krtest::putBytes(path, bytes) &&
                   krtest::setOwner(path, owner, owner == 0 ? 0 : krtest::kClinicGroup, 0666);
        };
        m_ready = m_dir.isValid() && ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0;
        for (const auto &[name, owner, bytes] :
             {std::tuple{QStringLiteral("mine"), krtest::kOwner, QByteArray("SECRET")},
              std::tuple{QStringLiteral("hers"), krtest::kColleague, QByteArray("HERS")},
              std::tuple{QStringLiteral("roots"), uid_t(0), QByteArray("SECRET")}}) {
            const QString at = m_dir.filePath(name);
            m_ready = m_ready && folder(at + QStringLiteral("/inner"), owner, 0755) && folder(at, owner, 0755) &&
                      file(at + QStringLiteral("/file.settings"), bytes, owner) &&
                      file(at + QStringLiteral("/inner/rec.settings"), bytes, owner);
        }
        m_ready = m_ready && folder(shared(), krtest::kOwner, 02775);
    }
    bool isReady() const { return m_ready; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString shared() const { return path(QStringLiteral("shared")); }
    // The colleague's files, as they must stay.
    bool hersUntouched() const
    {
        return krtest::bytesOf(path(QStringLiteral("hers/file.settings"))) == "HERS" &&
               krtest::bytesOf(path(QStringLiteral("hers/inner/rec.settings"))) == "HERS";
    }
    // Puts what the row names at `leaf` in the shared folder: a file of the
    // owner's, a folder, a pipe, a device, a socket; a link of the owner
    // ("own"), of the superuser ("root's") or of the colleague ("her") to
    // a file of theirs (`toFolder`: to a folder), as the name itself or on
    // the way to it ("... on the way", the folder link "look"); a link to a
    // file that is not there ("dangling"), the owner's link to a pipe; a
    // path through a missing folder or through a file. The path to open, or
    // an empty one when it could not be planted.
    QString plant(const QString &what, const QString &leaf, bool toFolder) const
    {
        QString name = shared() + QLatin1Char('/') + leaf;
        const QString folderOf = what.startsWith(QLatin1String("own"))    ? QStringLiteral("mine")
                                 : what.startsWith(QLatin1String("root")) ? QStringLiteral("roots")
                                                                          : QStringLiteral("hers");
        const uid_t owner = folderOf == QLatin1String("mine")    ? krtest::kOwner
                            : folderOf == QLatin1String("roots") ? uid_t(0)
                                                                 : krtest::kColleague;
        bool planted = true;
        if (what == QLatin1String("a file")) {
            planted = krtest::putBytes(name, "SECRET") && krtest::setOwner(name, krtest::kOwner, krtest::kClinicGroup, 0644);
        } else if (what == QLatin1String("a pipe")) {
            planted = krtest::plant(krtest::Planted::Pipe, name);
        } else if (what == QLatin1String("a device")) {
            planted = krtest::plant(krtest::Planted::Device, name);
        } else if (what == QLatin1String("a socket")) {
            planted = krtest::plant(krtest::Planted::Socket, name);
        } else if (what == QLatin1String("a folder")) {
            planted = krtest::plant(krtest::Planted::Folder, name);
        } else if (what.startsWith(QLatin1String("root's 07"))) {
            // A folder of the superuser's that others may not search: 0700,
            // or 0744 (read, but not searched).
            planted = QDir().mkpath(name) && krtest::setOwner(name, 0, 0, mode_t(what.mid(7, 4).toUInt(nullptr, 8)));
        } else if (what == QLatin1String("missing folder")) {
            name = shared() + QStringLiteral("/gone/") + leaf;
        } else if (what == QLatin1String("through a file")) {
            planted = krtest::putBytes(shared() + QStringLiteral("/file"), "SECRET");
            name = shared() + QStringLiteral("/file/") + leaf;
        } else if (what == QLatin1String("own link to a pipe")) {
            planted = krtest::plant(krtest::Planted::Pipe, path(QStringLiteral("mine/pipe"))) &&
                      link(leaf, path(QStringLiteral("mine/pipe")), owner);
        } else if (what.endsWith(QLatin1String("dangling link"))) {
            planted = link(leaf, path(QStringLiteral("mine/missing.settings")), owner);
        } else if (what.endsWith(QLatin1String("link on the way"))) {
            planted = link(QStringLiteral("look"), path(folderOf + (toFolder ? QString() : QStringLiteral("/inner"))),
                           owner);
            name = shared() + QStringLiteral("/look/") + (toFolder ? QStringLiteral("inner") : leaf);
        } else if (what.endsWith(QLatin1String("link"))) {
            planted = link(leaf, path(folderOf + (toFolder ? QStringLiteral("/inner") : QStringLiteral("/file.settings"))),
                           owner);
        }
        return planted ? name : QString();
    }
    // A symbolic link of that user at the name in the shared folder.
    bool link(const QString &name, const QString &target, uid_t owner) const
    {
        const QByteArray at = QFile::encodeName(shared() + QLatin1Char('/') + name);
        return ::symlink(QFile::encodeName(target).constData(), at.constData()) == 0 &&
               ::lchown(at.constData(), owner, owner == 0 ? 0 : krtest::kClinicGroup) == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

} // namespace

class TestFileUtilities : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    QString m_tree; // absolute, no trailing slash

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_tree = m_tmp.filePath("tree");
        for (const char *f : {"a.edf", "B.EDF", "c.txt", ".hidden.edf", "sub/z.EDF", "sub/inner/file.edf",
                              "sub/notes.txt", ".hid/secret.edf"})
            touch(m_tree + "/" + f);
        QDir().mkpath(m_tree + "/x.edf");
        QDir().mkpath(m_tree + "/Zeta");
    }

    void folderSlash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("backslashes") << "C:\\data"
                                     << "C:/data/";
        QTest::newRow("already slashed") << "/a/b/"
                                         << "/a/b/";
        QTest::newRow("plain") << "/a/b"
                               << "/a/b/";
    }
    void folderSlash()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(FileUtilities::FolderSlash(path), expected);
    }

    void createIfNotExists()
    {
        const QString deep = m_tmp.filePath("new/one/two");
        QVERIFY(FileUtilities::createIfNotExists(deep));
        QVERIFY(QDir(deep).exists());
        QVERIFY(FileUtilities::createIfNotExists(deep));
        QVERIFY(!FileUtilities::createIfNotExists(m_tree + "/a.edf")); // a file of that name exists
    }

    void filesOfTypes_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("case-insensitive, folders match too")
            << QStringList{"EDF"} << false << QStringList{"a.edf", "B.EDF", "x.edf"};
        QTest::newRow("dot and star forms")
            << QStringList{"*.edf", ".txt"} << false << QStringList{"a.edf", "B.EDF", "c.txt", "x.edf"};
        QTest::newRow("recursive, depth first")
            << QStringList{"edf"} << true << QStringList{"a.edf", "B.EDF", "x.edf", "sub/z.EDF", "sub/inner/file.edf"};
        QTest::newRow("recursive txt") << QStringList{"txt"} << true << QStringList{"c.txt", "sub/notes.txt"};
        QTest::newRow("no match") << QStringList{"bdf"} << true << QStringList{};
    }
    void filesOfTypes()
    {
        QFETCH(QStringList, types);
        QFETCH(bool, recursive);
        QFETCH(QStringList, expected);
        QCOMPARE(FileUtilities::getFilesOfTypes(m_tree, types, recursive, false), expected);
        QStringList full;
        for (const QString &e : expected)
            full << QDir(m_tree).absolutePath() + "/" + e;
        QCOMPARE(FileUtilities::getFilesOfTypes(m_tree + "/", types, recursive, true), full);
        if (types.size() == 1)
            QCOMPARE(FileUtilities::getFilesOfType(m_tree, types.first(), recursive, false), expected);
    }

    void filesOfEmptyTypeListsEverything()
    {
        const QStringList all = FileUtilities::getFilesOfType(m_tree, "", false, false);
        for (const char *e : {".", "..", "a.edf", "B.EDF", "c.txt", "sub", "x.edf", "Zeta"})
            QVERIFY2(all.contains(e), e);
        QCOMPARE(all.size(), 8);
        QVERIFY(FileUtilities::getFilesOfType(m_tmp.filePath("missing"), "edf", true).isEmpty());
    }

    void subfolders()
    {
        QCOMPARE(FileUtilities::GetSubfolders(m_tree, false, false), QStringList({"sub/", "x.edf/", "Zeta/"}));
        QCOMPARE(FileUtilities::GetSubfolders(m_tree, false, true),
                 QStringList({"sub/", "sub/inner/", "x.edf/", "Zeta/"}));
        QCOMPARE(FileUtilities::GetSubfolders(m_tree, true, true).at(1), m_tree + "/sub/inner/");
        QVERIFY(FileUtilities::GetSubfolders(m_tmp.filePath("missing"), true, true).isEmpty());
    }

    void subfoldersSurviveLinkLoops()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("t/a"));
        QVERIFY(QFile::link(dir.filePath("t"), dir.filePath("t/a/back")));
        QCOMPARE(FileUtilities::GetSubfolders(dir.filePath("t"), false, true), QStringList({"a/", "a/back/"}));
    }

    // Another user's links in a folder are left out of its listings and of
    // a copy of it, whether they lead to a folder or to a file; the user's
    // own links and the superuser's are listed and copied as ever.
    void listingsLeaveOutAnotherUsersLinks_data()
    {
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<bool>("listed");
        QTest::newRow("a colleague's links") << uint(krtest::kOtherColleague) << false;
        QTest::newRow("the user's own links") << uint(::geteuid()) << true;
        QTest::newRow("the superuser's links") << 0u << true;
    }
    void listingsLeaveOutAnotherUsersLinks()
    {
        QFETCH(uint, linkOwner);
        QFETCH(bool, listed);
        if (::geteuid() != 0 && linkOwner != ::geteuid())
            QSKIP("links of other users need root");
        QTemporaryDir dir;
        const QString tree = dir.filePath("tree");
        const QString elsewhere = dir.filePath("private");
        touch(tree + "/own.edf");
        touch(elsewhere + "/inner/secret.edf");
        QVERIFY(krtest::putBytes(elsewhere + "/notes.edf", "SECRET"));
        for (const auto &[link, target] : {std::pair<QString, QString>{tree + "/look", elsewhere},
                                           std::pair<QString, QString>{tree + "/notes.edf", elsewhere + "/notes.edf"}}) {
            QVERIFY(QFile::link(target, link));
            QVERIFY(::lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner) == 0);
        }

        QCOMPARE(FileUtilities::getFilesOfType(tree, "edf", true, false),
                 listed ? QStringList({"notes.edf", "own.edf"}) : QStringList({"own.edf"}));
        QCOMPARE(FileUtilities::getFilesOfType(tree, "", false, false),
                 listed ? QStringList({".", "..", "look", "notes.edf", "own.edf"})
                        : QStringList({".", "..", "own.edf"}));
        QCOMPARE(FileUtilities::GetSubfolders(tree, false, true),
                 listed ? QStringList({"look/", "look/inner/"}) : QStringList());
        const QString copy = dir.filePath("copy");
        FileUtilities::CopyFolderStructure(tree, copy, true);
        QVERIFY(QFile::exists(copy + "/own.edf"));
        QCOMPARE(QDir(copy + "/look/inner").exists(), listed);
        QCOMPARE(krtest::bytesOf(copy + "/notes.edf"), listed ? QByteArray("SECRET") : QByteArray());
    }

    void copyFolderStructure()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath("rec") + "/";
        // The source's own path repeated inside it: only the leading folder may be mapped.
        const QString nested = src + "x" + src;
        touch(src + "top.edf");
        touch(src + "d/inner.edf");
        touch(nested + "deep.edf");
        const QString dst = dir.filePath("copy") + "/";

        FileUtilities::CopyFolderStructure(src, dst, false);
        QVERIFY(QDir(dst + "d").exists());
        QVERIFY(QDir(dst + "x" + src).exists());
        QVERIFY(!QFile::exists(dst + "top.edf"));

        FileUtilities::CopyFolderStructure(src, dst, true);
        QVERIFY(QFile::exists(dst + "top.edf"));
        QVERIFY(QFile::exists(dst + "d/inner.edf"));
        QVERIFY(QFile::exists(dst + "x" + src + "deep.edf"));
        QVERIFY(!QDir(dst + "x" + dst).exists());
    }

    // The files are copied through the safe open: another user's link in the
    // source is not followed (nothing of what it leads to is copied), the
    // user's own is; a file at a copy's name stays as it was.
    void copyFolderStructureFollowsOnlyTheUsersLinks_data()
    {
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<bool>("copied");
        QTest::newRow("another user's link") << 1002u << false;
        QTest::newRow("the user's own link") << uint(::geteuid()) << true;
    }
    void copyFolderStructureFollowsOnlyTheUsersLinks()
    {
        QFETCH(uint, linkOwner);
        QFETCH(bool, copied);
        if (linkOwner != ::geteuid() && ::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        QTemporaryDir dir;
        const QString src = dir.filePath("rec") + "/";
        const QString dst = dir.filePath("copy") + "/";
        touch(src + "own.edf");
        QVERIFY(krtest::putBytes(dir.filePath("private.edf"), "private"));
        QVERIFY(QFile::link(dir.filePath("private.edf"), src + "linked.edf"));
        QCOMPARE(::lchown(QFile::encodeName(src + "linked.edf").constData(), uid_t(linkOwner), gid_t(-1)), 0);
        QVERIFY(QDir().mkpath(dst) && krtest::putBytes(dst + "own.edf", "already there"));

        FileUtilities::CopyFolderStructure(src, dst, true);
        QCOMPARE(krtest::bytesOf(dst + "own.edf"), QByteArray("already there"));
        QCOMPARE(QFileInfo::exists(dst + "linked.edf"), copied);
        if (copied)
            QCOMPARE(krtest::bytesOf(dst + "linked.edf"), QByteArray("private"));
    }

    void nameParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("withExt");
        QTest::addColumn<QString>("withoutExt");
        QTest::addColumn<QString>("type");
        QTest::newRow("double suffix") << "/r/a.raw.bdf"
                                       << "a.raw.bdf"
                                       << "a.raw"
                                       << "bdf";
        QTest::newRow("no suffix") << "/r.d/readme"
                                   << "readme"
                                   << "readme"
                                   << "";
        QTest::newRow("bare") << "x.edf"
                              << "x.edf"
                              << "x"
                              << "edf";
        QTest::newRow("trailing dot") << "/r/a."
                                      << "a."
                                      << "a."
                                      << "";
    }
    void nameParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, withExt);
        QFETCH(QString, withoutExt);
        QFETCH(QString, type);
        QCOMPARE(FileUtilities::filename(path, true), withExt);
        QCOMPARE(FileUtilities::filename(path, false), withoutExt);
        QCOMPARE(FileUtilities::filetype(path), type);
    }

    void filesizeNice_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << qint64(0) << "0 B";
        QTest::newRow("1000") << qint64(1000) << "1000 B";
        QTest::newRow("1024 is still bytes") << qint64(1024) << "1024 B";
        QTest::newRow("1536") << qint64(1536) << "1.50 KB";
        QTest::newRow("1 MiB in KB") << qint64(1048576) << "1024.00 KB";
        QTest::newRow("1 MiB + 1") << qint64(1048577) << "1.00 MB";
        QTest::newRow("1.5 GiB") << qint64(1610612736) << "1.50 GB";
    }
    void filesizeNice()
    {
        QFETCH(qint64, size);
        QFETCH(QString, expected);
        const QString path = m_tmp.filePath(QString("size_%1").arg(size));
        touch(path, size);
        QCOMPARE(FileUtilities::filesizeNice(path), expected);
        QCOMPARE(FileUtilities::filesize(path), size);
        QFile::remove(path);
    }

    void missingFiles()
    {
        const QString missing = m_tmp.filePath("nope.edf");
        QCOMPARE(FileUtilities::filesizeNice(missing), QString());
        QCOMPARE(FileUtilities::filesize(missing), qint64(0));
        QVERIFY(!FileUtilities::removeFile(missing));
    }

    void removeFile()
    {
        const QString path = m_tmp.filePath("ro.edf");
        touch(path, 10);
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        QVERIFY(FileUtilities::removeFile(path));
        QVERIFY(!QFile::exists(path));
        // A folder is not a file: refused, and its permissions stay.
        const QString folder = m_tmp.filePath("keepme");
        QDir().mkpath(folder);
        const auto perms = QFile::permissions(folder);
        QVERIFY(!FileUtilities::removeFile(folder));
        QCOMPARE(QFile::permissions(folder), perms);
    }

    void replaceFileSuffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/data/rec.edf"
                               << "pdf"
                               << "/data/rec.pdf";
        QTest::newRow("suffix text in folder stays") << "/edf/rec.edf"
                                                     << "pdf"
                                                     << "/edf/rec.pdf";
        QTest::newRow("suffix text in name stays") << "/data/edf.edf"
                                                   << "pdf"
                                                   << "/data/edf.pdf";
        QTest::newRow("last suffix only") << "/r/a.raw.bdf"
                                          << "edf"
                                          << "/r/a.raw.edf";
        QTest::newRow("no suffix") << "/data/readme"
                                   << "pdf"
                                   << "";
        QTest::newRow("dot in folder only") << "/a.b/c"
                                            << "pdf"
                                            << "";
    }
    void replaceFileSuffix()
    {
        QFETCH(QString, path);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QCOMPARE(FileUtilities::replaceFileSuffix(path, suffix), expected);
    }

    void acceptableFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "Record 1" << true;
        QTest::newRow("pipe") << "a|b" << true;
        QTest::newRow("cyrillic") << QString::fromUtf8("Запись") << true;
        QTest::newRow("dots inside") << "a..b" << true;
        for (const char *bad : {"a/b", "a\\b", "a:b", "a*b", "a?b", "a<b", "a>b", "a\"b"})
            QTest::newRow(bad) << QString(bad) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dotdot") << ".." << false;
        QTest::newRow("newline") << "a\nb" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("nul") << QString(QChar(0)) + "a" << false;
        QTest::newRow("del") << QString("a") + QChar(0x7f) << false;
    }
    void acceptableFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(FileUtilities::acceptableFileName(name), ok);
    }

    void clearFolderRefuses_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << "";
        QTest::newRow("relative") << "some/dir";
        QTest::newRow("dot") << ".";
        QTest::newRow("root") << "/";
        QTest::newRow("root, uncleaned") << "/tmp/..";
        QTest::newRow("home") << QDir::homePath();
        QTest::newRow("home with slash") << QDir::homePath() + "/";
        QTest::newRow("parent of home") << QFileInfo(QDir::homePath()).absolutePath();
    }
    void clearFolderRefuses()
    {
        QFETCH(QString, folder);
        const QString marker = QDir::homePath() + "/marker.txt";
        touch(marker);
        QVERIFY(!FileUtilities::clearFolder(folder, true));
        QVERIFY(!FileUtilities::clearFolder(folder, false));
        QVERIFY(QFile::exists(marker));
    }

    void clearFolder()
    {
        const QString folder = m_tmp.filePath("clear/me");
        touch(folder + "/a/b.edf");
        QVERIFY(FileUtilities::clearFolder(folder, false));
        QVERIFY(QDir(folder).exists());
        QVERIFY(QDir(folder).isEmpty());
        QVERIFY(FileUtilities::clearFolder(folder, true));
        QVERIFY(!QDir(folder).exists());
        QVERIFY(!FileUtilities::clearFolder(folder, false));
        QVERIFY(!QDir(folder).exists());
    }

    void base64()
    {
        QCOMPARE(FileUtilities::base64_encode(QString("a")), QString("YQ=="));
        QCOMPARE(FileUtilities::base64_encode(QString::fromUtf8("ж")), QString("0LY="));
        QCOMPARE(FileUtilities::base64_encode(QByteArray("\xfb\xff", 2)), QString("+/8="));
        QCOMPARE(FileUtilities::base64_decode(QString("0LY=")), QString::fromUtf8("ж"));
        QCOMPARE(FileUtilities::base64_decode(QByteArray("Y Q\n==")), QByteArray("a"));
        QCOMPARE(FileUtilities::base64_decode_as_bytes("+/8="), QByteArray("\xfb\xff", 2));
        QCOMPARE(FileUtilities::base64_decodeFromPercentEncoding(QString("YQ%3D%3D")), QString("a"));
        QCOMPARE(FileUtilities::base64_decodeFromPercentEncoding(QByteArray("%2B%2F8%3D")),
                 QString::fromUtf8(QByteArray("\xfb\xff", 2)));
        // Lower-case escapes stay: "%" is skipped and "3d" read as Base64 characters.
        QCOMPARE(FileUtilities::base64_decodeFromPercentEncoding(QString("YQ%3d%3d")),
                 FileUtilities::base64_decode(QString("YQ3d3d")));
    }

    // A write that the disk cannot hold fails with the system's reason and
    // leaves the earlier file and no temporary one; small writes (which a
    // buffer would hold until the end) as well as large ones.
    void writeFileAtomicallyOnAFullDisk_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("2 KB") << 2048;
        QTest::newRow("100 KB") << 100 * 1024;
    }
    void writeFileAtomicallyOnAFullDisk()
    {
        QFETCH(int, size);
        const QString folder = m_tmp.filePath(QStringLiteral("full-%1").arg(size));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/Settings.xml";
        QVERIFY(FileUtilities::writeFileAtomically(file, "earlier"));
        QString error;
        bool written = true;
        {
            krtest::FileSizeLimit limit(size / 2);
            QVERIFY(limit.isActive());
            written = FileUtilities::writeFileAtomically(file, QByteArray(size, 'x'), &error);
        }
        QVERIFY(!written);
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), QByteArray("earlier"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.xml"});
    }

    void writeFailureText()
    {
        for (int code : {ENOSPC, EFBIG, EDQUOT, EIO, EROFS})
            QCOMPARE(FileUtilities::writeFailureText(code), QString::fromLocal8Bit(std::strerror(code)));
        for (int code : {0, ENOENT, EEXIST, EINVAL, EACCES})
            QVERIFY(FileUtilities::writeFailureText(code).isEmpty());
    }

    // The reason a file of a size is refused in a folder, found by writing
    // one there; nothing is left of it.
    void refusalOfSize()
    {
        const QString folder = m_tmp.filePath("refusal");
        QVERIFY(QDir().mkpath(folder));
        QString fits, tooLarge;
        {
            krtest::FileSizeLimit limit(3000);
            QVERIFY(limit.isActive());
            fits = FileUtilities::refusalOfSize(folder, 3000);
            tooLarge = FileUtilities::refusalOfSize(folder, 3001);
        }
        QVERIFY2(fits.isEmpty(), qPrintable(fits));
        QCOMPARE(tooLarge, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(FileUtilities::refusalOfSize(folder + "/missing", 1).size() > 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void keepDamagedCopy()
    {
        const QString folder = m_tmp.filePath("damaged");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/Settings.xml";
        const QByteArray bytes("<Settings><Label>a & b</Label>", 30);
        QVERIFY(FileUtilities::writeFileAtomically(file, bytes));
        // The first copy takes the plain name, later ones are numbered; none
        // replaces an earlier copy, and the file itself is left alone.
        const QStringList expected{file + ".damaged", file + ".damaged.2", file + ".damaged.3"};
        for (const QString &name : expected) {
            QCOMPARE(FileUtilities::keepDamagedCopy(file), name);
            QFile copy(name);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), bytes);
        }
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), bytes);

        QString error;
        QVERIFY(FileUtilities::keepDamagedCopy(folder + "/missing.xml", &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void stagedFile()
    {
        const QString folder = m_tmp.filePath("staged");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/report.pdf";
        QVERIFY(FileUtilities::writeFileAtomically(target, "earlier"));

        // Committed: the target holds the new bytes and nothing else is left.
        {
            StagedFile staged(target);
            QVERIFY(QFileInfo(staged.path()).fileName().startsWith('.'));
            QCOMPARE(QFileInfo(staged.path()).absolutePath(), folder);
            QVERIFY(FileUtilities::writeTemporary(staged, "new"));
            QVERIFY(staged.commit());
        }
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        file.close();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});

        // Not committed, or a commit that cannot happen: the target stays and
        // the temporary file is gone.
        {
            StagedFile staged(target);
            QVERIFY(FileUtilities::writeTemporary(staged, "half"));
        }
        {
            StagedFile staged(folder + "/no such folder/x.pdf");
            QString error;
            QVERIFY(!staged.commit(&error));
            QVERIFY(!error.isEmpty());
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});
    }

    // Every staged write keeps the file as the user set it up: the bytes
    // reach the file a link leads to (the link stays), the replaced file's
    // mode is kept, a read-only file is left alone with the reason, a long
    // name gets a temporary name the system takes; nothing is left beside.
    // Written as the settings are (writeFileAtomically) and as a library
    // writes a staged path of its own (a plain C stream).
    void stagedWriteKeepsTheSetUp_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<bool>("byLibrary");
        const auto setups = krtest::fileSetups(true);
        for (const auto &setup : setups) {
            QTest::addRow("%s, atomic write", setup.first) << int(setup.second) << false;
            QTest::addRow("%s, library write", setup.first) << int(setup.second) << true;
        }
    }
    void stagedWriteKeepsTheSetUp()
    {
        QFETCH(int, setup);
        QFETCH(bool, byLibrary);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("records"));
        const krtest::SetUpFile file(krtest::FileSetup(setup), folder, QStringLiteral("100.edf.settings"), "earlier");
        KR_VERIFY_SETUP(file);
        // A group the user gave the file (a shared folder's group, say).
        const gid_t group = file.writable() ? otherGroupFor(file.real()) : gid_t(-1);
        if (group != gid_t(-1))
            QVERIFY(::chown(QFile::encodeName(file.real()).constData(), uid_t(-1), group) == 0);
        const QByteArray bytes("new bytes of the file");
        QString error;
        bool written = false;
        if (byLibrary) {
            StagedFile staged(file.path);
            if (staged.isReady()) {
                QVERIFY(QFile::encodeName(QFileInfo(staged.path()).fileName()).size() <= 255);
                std::FILE *stream = std::fopen(QFile::encodeName(staged.path()).constData(), "wb");
                QVERIFY(stream);
                QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream), size_t(bytes.size()));
                QCOMPARE(std::fclose(stream), 0);
                written = staged.commit(&error);
            } else {
                error = staged.error();
            }
        } else {
            written = FileUtilities::writeFileAtomically(file.path, bytes, &error);
        }
        QCOMPARE(written, file.writable());
        if (file.writable()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            file.verifyWritten(bytes);
            file.verifyReaders();
            if (group != gid_t(-1))
                QCOMPARE(groupOf(file.real()), group);
        } else {
            QCOMPARE(error, QStringLiteral("The file %1 is read-only.").arg(file.path));
            file.verifyWritten("earlier");
        }
        QCOMPARE(krtest::hiddenEntries(folder), QStringList());
        QCOMPARE(krtest::hiddenEntries(QFileInfo(file.real()).absolutePath()), QStringList());
    }

    // Long names that differ only at their end get temporary names of their
    // own, each within the limit.
    void longNamesStageApart()
    {
        QTemporaryDir dir;
        const QString common = krtest::longName(240, QString());
        const QString a = dir.filePath(common + QStringLiteral("a.edf.settings"));
        const QString b = dir.filePath(common + QStringLiteral("b.edf.settings"));
        StagedFile first(a);
        StagedFile second(b);
        QVERIFY(first.isReady() && second.isReady());
        QVERIFY(StagedFile::stagingPrefix(a) != StagedFile::stagingPrefix(b));
        for (const StagedFile *staged : {&first, &second})
            QVERIFY(QFile::encodeName(QFileInfo(staged->path()).fileName()).size() <= 255);
    }

    // A copy of a damaged file is no more readable than the file: its mode,
    // its group and its access control list (the mode shows the list's
    // mask) are the file's.
    void damagedCopyKeepsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("acl");
        QTest::newRow("0600") << 0600 << QString();
        QTest::newRow("0640") << 0640 << QString();
        QTest::newRow("0644") << 0644 << QString();
        QTest::newRow("ACL u:1001:r, group none") << 0600 << "u::rw-,u:1001:r--,g::---,m::r--,o::---";
        QTest::newRow("ACL masked") << 0660 << "u::rw-,u:1001:rw-,g::rw-,m::r--,o::---";
    }
    void damagedCopyKeepsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, acl);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Settings.xml"));
        QVERIFY(krtest::putBytes(file, "<Settings><Name>a & b</Name>"));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
        const gid_t group = otherGroupFor(file);
        if (group != gid_t(-1))
            QCOMPARE(::chown(QFile::encodeName(file).constData(), uid_t(-1), group), 0);
        if (!acl.isEmpty() && !krtest::setAcl(file, acl.toLatin1().constData())) {
            if (errno == EOPNOTSUPP)
                QSKIP("the file system here keeps no access control lists");
            QFAIL("the access control list cannot be set");
        }
        const QString copy = FileUtilities::keepDamagedCopy(file);
        QCOMPARE(copy, file + QStringLiteral(".damaged"));
        QCOMPARE(krtest::modeOf(copy), krtest::modeOf(file));
        QCOMPARE(krtest::aclOf(copy), krtest::aclOf(file));
        QCOMPARE(groupOf(copy), groupOf(file));
        QCOMPARE(krtest::bytesOf(copy), QByteArray("<Settings><Name>a & b</Name>"));
        if (::geteuid() == 0) {
            for (const uid_t colleague : {krtest::kNamedColleague, krtest::kOtherColleague})
                QCOMPARE(krtest::readableAs(copy, colleague, groupOf(file)),
                         krtest::readableAs(file, colleague, groupOf(file)));
        }
    }

    // A folder's default access control list names a colleague: a file
    // there that has no list of its own (moved in, or its list removed)
    // gets none from the folder when it is written.
    void folderDefaultListAddsNoEntry()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(folder));
        acl_t defaults = acl_from_text("u::rwx,u:1001:r--,g::r-x,m::r-x,o::---");
        QVERIFY(defaults);
        const int set = acl_set_file(QFile::encodeName(folder).constData(), ACL_TYPE_DEFAULT, defaults);
        const int code = errno;
        acl_free(defaults);
        if (set != 0 && code == EOPNOTSUPP)
            QSKIP("the file system here keeps no access control lists");
        QCOMPARE(set, 0);
        const QString file = folder + QStringLiteral("/100.edf.settings");
        QVERIFY(krtest::putBytes(file, "earlier"));
        QVERIFY(krtest::setAcl(file, "u::rw-,g::r--,o::---"));
        QCOMPARE(krtest::aclOf(file), QString());
        QVERIFY(FileUtilities::writeFileAtomically(file, "new"));
        QCOMPARE(krtest::bytesOf(file), QByteArray("new"));
        QCOMPARE(krtest::modeOf(file), 0640);
        QCOMPARE(krtest::aclOf(file), QString());
    }

    // Where a write lands: as the system finds the file (compared with
    // realpath where it exists), through a linked folder and a relative
    // ".." link in it, absolute links, a chain of links; a link to a file
    // not there yet in a folder that is creates the file. A link into a
    // missing folder is refused naming that folder, a loop as a loop.
    // Paths are relative to the test's folder; "" for a refused write.
    void writeDestinationFollowsLinks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("refusal"); // "<dir>" stands for the test's folder
        const QString folderMissing = QStringLiteral("No file can be created in the folder %1: %2");
        QTest::newRow("plain file") << "Records/plain.settings"
                                    << "Records/plain.settings" << "";
        QTest::newRow("new file") << "Records/new.settings"
                                  << "Records/new.settings" << "";
        QTest::newRow("relative '..' link in a linked folder") << "Records/ext/100.edf.settings"
                                                                << "disk/a/sidecars/100.edf.settings" << "";
        QTest::newRow("'..' after a linked folder") << "Records/ext/../sidecars/100.edf.settings"
                                                    << "disk/a/sidecars/100.edf.settings" << "";
        QTest::newRow("new file in a linked folder") << "Records/ext/new.settings"
                                                     << "disk/a/b/new.settings" << "";
        QTest::newRow("absolute link") << "Records/absolute.settings"
                                       << "disk/a/sidecars/100.edf.settings" << "";
        QTest::newRow("chain of links") << "Records/chain.settings"
                                        << "disk/a/sidecars/100.edf.settings" << "";
        QTest::newRow("link to a file not there yet") << "Records/dangling.settings"
                                                      << "disk/a/later.settings" << "";
        QTest::newRow("link into a missing folder")
            << "Records/astray.settings"
            << "" << folderMissing.arg(QStringLiteral("<dir>/disk/missing"), qt_error_string(ENOENT));
        QTest::newRow("missing folder in the path")
            << "Records/ext/missing/x.settings"
            << "" << folderMissing.arg(QStringLiteral("<dir>/disk/a/b/missing"), qt_error_string(ENOENT));
        QTest::newRow("loop") << "Records/loop.settings"
                              << "" << QStringLiteral("The file <dir>/Records/loop.settings cannot be written: %1")
                                           .arg(qt_error_string(ELOOP));
        // A name that ends in "/" is a folder's, as the system takes it.
        QTest::newRow("path ending in /")
            << "Records/plain.settings/"
            << "" << QStringLiteral("The file <dir>/Records/plain.settings/ cannot be written: %1")
                         .arg(qt_error_string(EISDIR));
    }
    void writeDestinationFollowsLinks()
    {
        QFETCH(QString, path);
        QFETCH(QString, destination);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString root = dir.path();
        const auto link = [&root](const char *target, const char *name) {
            const QByteArray to =
                QByteArray(target).startsWith('/') ? QFile::encodeName(root) + target : QByteArray(target);
            return ::symlink(to.constData(), QFile::encodeName(root + QLatin1Char('/') + name).constData()) == 0;
        };
        QVERIFY(QDir().mkpath(root + "/Records") && QDir().mkpath(root + "/disk/a/b") &&
                QDir().mkpath(root + "/disk/a/sidecars"));
        QVERIFY(krtest::putBytes(root + "/Records/plain.settings", "plain"));
        QVERIFY(krtest::putBytes(root + "/disk/a/sidecars/100.edf.settings", "the sidecar"));
        QVERIFY(link("/disk/a/b", "Records/ext"));
        QVERIFY(link("../sidecars/100.edf.settings", "disk/a/b/100.edf.settings"));
        QVERIFY(link("/disk/a/sidecars/100.edf.settings", "Records/absolute.settings"));
        QVERIFY(link("chain-2.settings", "Records/chain.settings"));
        QVERIFY(link("ext/100.edf.settings", "Records/chain-2.settings"));
        QVERIFY(link("../disk/a/later.settings", "Records/dangling.settings"));
        QVERIFY(link("../disk/missing/x.settings", "Records/astray.settings"));
        QVERIFY(link("loop-2.settings", "Records/loop.settings"));
        QVERIFY(link("loop.settings", "Records/loop-2.settings"));
        const QString given = root + QLatin1Char('/') + path;

        const QString found = FileUtilities::writeDestination(given);
        QCOMPARE(found, destination.isEmpty() ? QString() : root + QLatin1Char('/') + destination);
        char real[PATH_MAX];
        if (::realpath(QFile::encodeName(given).constData(), real))
            QCOMPARE(found, QFile::decodeName(real));

        const bool wasLink = QFileInfo(given).isSymLink();
        QString error;
        const bool written = FileUtilities::writeFileAtomically(given, "new bytes", &error);
        QCOMPARE(written, refusal.isEmpty());
        if (written) {
            QCOMPARE(krtest::bytesOf(found), QByteArray("new bytes"));
            QCOMPARE(krtest::bytesOf(given), QByteArray("new bytes"));
            QCOMPARE(QFileInfo(given).isSymLink(), wasLink);
        } else {
            QCOMPARE(error, QString(refusal).replace(QStringLiteral("<dir>"), root));
        }
        // Nothing is written anywhere else: not where a text-cleaned path
        // would lead ("Records/sidecars"), nor beside the files.
        QVERIFY(!QFileInfo::exists(root + "/Records/sidecars"));
        QCOMPARE(krtest::hiddenEntries(root + "/Records"), QStringList());
        QCOMPARE(krtest::hiddenEntries(root + "/disk/a/b"), QStringList());
        QCOMPARE(krtest::hiddenEntries(root + "/disk/a/sidecars"), QStringList());
    }

    // A write killed just before its rename leaves its temporary file; the
    // next write of the same target removes it (killed or not, so they never
    // pile up), and the target holds the earlier bytes until one completes.
    void interruptedWriteIsClearedByTheNext_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short name") << QStringLiteral("report.pdf");
        QTest::newRow("240-byte name") << krtest::longName(236, QStringLiteral(".pdf"));
    }
    void interruptedWriteIsClearedByTheNext()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        QVERIFY(FileUtilities::writeFileAtomically(target, "earlier"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(krtest::killedBeforeRename([&] { FileUtilities::writeFileAtomically(target, "killed"); }));
        QCOMPARE(krtest::hiddenEntries(dir.path()).size(), 1);
        QCOMPARE(krtest::bytesOf(target), QByteArray("earlier"));

        QVERIFY(FileUtilities::writeFileAtomically(target, "complete"));
        QCOMPARE(krtest::bytesOf(target), QByteArray("complete"));
        QCOMPARE(krtest::hiddenEntries(dir.path()), QStringList());
    }

    // A file named as another target's temporary file that carries no mark,
    // and the temporary file of a write still going on, are no leftovers.
    void leftoversAreOnlyThoseOfTheTarget()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a.edf"));
        const QString other = dir.filePath(QStringLiteral(".a.edf.settings.0.part"));
        QVERIFY(krtest::putBytes(other, "another target's"));
        StagedFile going(target);
        QVERIFY(going.isReady());
        QVERIFY(FileUtilities::writeFileAtomically(target, "written meanwhile"));
        QVERIFY(QFileInfo::exists(going.path()));
        QVERIFY(QFileInfo::exists(other));
    }

    // The temporary file of a write going on in another program is no
    // leftover either: that program's write of the same target leaves it,
    // and the write goes on to its end. (The other program is made before
    // the write begins, so it knows nothing of it.)
    void otherProgramsWriteIsNoLeftover()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a.edf.settings"));
        QVERIFY(krtest::putBytes(target, "earlier"));
        int go[2] = {-1, -1};
        QVERIFY(::pipe(go) == 0);
        const pid_t other = krtest::forkAlone();
        if (other == 0) {
            ::close(go[1]);
            char c = 0;
            const bool told = ::read(go[0], &c, 1) == 1;
            ::_exit(told && FileUtilities::writeFileAtomically(target, "the other program's") ? 0 : 1);
        }
        ::close(go[0]);
        QVERIFY(other > 0);
        StagedFile going(target);
        QVERIFY(going.isReady());
        QVERIFY(krtest::putBytes(going.path(), "this program's"));
        QCOMPARE(::write(go[1], "g", 1), ssize_t(1));
        ::close(go[1]);
        int status = -1;
        QCOMPARE(::waitpid(other, &status, 0), other);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(krtest::bytesOf(target), QByteArray("the other program's"));
        QVERIFY(QFileInfo::exists(going.path()));
        QString error;
        QVERIFY2(going.commit(&error), qPrintable(error));
        QCOMPARE(krtest::bytesOf(target), QByteArray("this program's"));
        QCOMPARE(krtest::hiddenEntries(dir.path()), QStringList());
    }

    // A folder that takes no new files is named as the cause, with the
    // system's reason, also where the file itself could be written.
    void folderThatTakesNoNewFiles()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("closed"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/export.csv");
        QVERIFY(krtest::putBytes(target, "earlier"));
        QString error;
        {
            krtest::WriteFault fault(krtest::WriteFault::UnwritableFolder, folder);
            QVERIFY(fault.isActive());
            QVERIFY(!FileUtilities::writeFileAtomically(target, "new", &error));
        }
        QCOMPARE(error, QStringLiteral("No file can be created in the folder %1: %2")
                            .arg(folder, qt_error_string(EACCES)));
        QCOMPARE(krtest::bytesOf(target), QByteArray("earlier"));
    }

    // The write guard is asked for the path as named and for the file a link
    // leads to, on the window's thread also for a write on a worker; a
    // refused write changes nothing and gives the guard's text.
    void guardRefusesAWrite()
    {
        QTemporaryDir dir;
        const QString held = dir.filePath(QStringLiteral("held.edf"));
        const QString link = dir.filePath(QStringLiteral("link.edf"));
        QVERIFY(krtest::putBytes(held, "recorded"));
        QVERIFY(QFile::link(held, link));
        FileUtilities::setWriteGuard([held](const QString &path) {
            return path == held ? QStringLiteral("held by a writer") : QString();
        });
        for (const QString &path : {held, link}) {
            QString error;
            QVERIFY(!FileUtilities::writeFileAtomically(path, "other", &error));
            QCOMPARE(error, QStringLiteral("held by a writer"));
            StagedFile staged(path);
            QVERIFY(!staged.isReady());
            QVERIFY(!staged.commit(&error));
            QCOMPARE(error, QStringLiteral("held by a writer"));
        }
        // A write on a worker thread: the guard is asked on the window's
        // thread (what it looks at lives there), which waits in an event loop.
        QThread *asked = nullptr;
        FileUtilities::setWriteGuard([held, &asked](const QString &path) {
            asked = QThread::currentThread();
            return path == held ? QStringLiteral("held by a writer") : QString();
        });
        QString workerError;
        bool workerWrote = true;
        QThread *worker = QThread::create([&] { workerWrote = FileUtilities::writeFileAtomically(link, "other", &workerError); });
        QEventLoop loop;
        connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        worker->wait();
        delete worker;
        QVERIFY(!workerWrote);
        QCOMPARE(workerError, QStringLiteral("held by a writer"));
        QCOMPARE(asked, QThread::currentThread());
        FileUtilities::setWriteGuard({});
        QCOMPARE(krtest::bytesOf(held), QByteArray("recorded"));
        QCOMPARE(krtest::hiddenEntries(dir.path()), QStringList());
        QVERIFY(FileUtilities::writeFileAtomically(link, "free again"));
        QCOMPARE(krtest::bytesOf(held), QByteArray("free again"));
    }

    // The names of the staged writes' temporary files, which only they make
    // and only they take for their own: hidden, the target's name, eight
    // hexadecimal digits (or the count of earlier versions), ".part". A
    // user's file is never taken for one, whatever it holds in its name.
    void temporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");
        QTest::newRow("a staged write") << ".100.edf.0a1b2c3d.part" << true;
        QTest::newRow("of an earlier version") << ".100.edf.settings.12.part" << true;
        QTest::newRow("not hidden") << "100.edf.0a1b2c3d.part" << false;
        QTest::newRow("no tag") << ".100.edf.part" << false;
        QTest::newRow("capitals") << ".100.edf.0A1B2C3D.part" << false;
        QTest::newRow("another ending") << ".100.edf.0a1b2c3d.parts" << false;
        QTest::newRow("a user's copy named as earlier copies were") << "100.edf.temp.Xq71Ld.edf" << false;
        QTest::newRow("a user's file named as a filtered copy") << "100.edf.temp.filtered.edf" << false;
        QTest::newRow("a report") << "report.edf.temp.pdf" << false;
        QTest::newRow("a journal of an earlier version") << ".100.edf.save-journal" << false;
    }
    void temporaryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, temporary);
        QCOMPARE(StagedFile::isTemporaryName(name), temporary);
        // The clean-up of the next write of 100.edf removes none of them: a
        // file the program did not make (no mark) stays, whatever its name.
        QTemporaryDir dir;
        QVERIFY(krtest::putBytes(dir.filePath(name), "a file"));
        StagedFile::removeAbandonedTemporaries(dir.filePath(QStringLiteral("100.edf")));
        QVERIFY(QFileInfo::exists(dir.filePath(name)));
    }

    // A symbolic link of another user is not followed for a write of the
    // user's data, whatever folder it lies in (also one only its owner
    // writes: hers to fill with links): as the file's own name, the link is
    // replaced by a file of the user's own; on the way to the file, the write
    // is refused with the reason. A link of the user's own is followed. The user is not the
    // superuser; the link leads to the other user's file.
    void linkOfAnotherUserIsNotFollowed_data()
    {
        QTest::addColumn<bool>("lastName");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("usersOwn");
        QTest::addColumn<QString>("outcome"); // "followed", "replaced", "refused"
        for (const bool lastName : {true, false}) {
            const char *where = lastName ? "the file's name" : "a folder on the way";
            QTest::addRow("%s, group folder 2775", where) << lastName << 02775 << false
                                                           << QString(lastName ? "replaced" : "refused");
            QTest::addRow("%s, sticky folder 1777", where) << lastName << 01777 << false
                                                            << QString(lastName ? "replaced" : "refused");
            QTest::addRow("%s, the user's own link", where) << lastName << 02775 << true << QStringLiteral("followed");
            QTest::addRow("%s, folder 0755 of the link's owner", where) << lastName << 0755 << false
                                                                         << QString(lastName ? "replaced" : "refused");
        }
    }
    void linkOfAnotherUserIsNotFollowed()
    {
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        QFETCH(bool, lastName);
        QFETCH(int, folderMode);
        QFETCH(bool, usersOwn);
        QFETCH(QString, outcome);
        constexpr uid_t user = 1000, colleague = 1001;
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString shared = dir.filePath(QStringLiteral("shared"));
        const QString hers = dir.filePath(QStringLiteral("hers"));
        QVERIFY(QDir().mkpath(shared + QStringLiteral("/sub")) && QDir().mkpath(hers));
        QVERIFY(krtest::putBytes(hers + QStringLiteral("/notes.txt"), "her notes"));
        const uid_t linkOwner = usersOwn ? user : colleague;
        // The folder belongs to the link's owner (a 0755 folder only its
        // owner writes) or to the superuser (the shared ones).
        const uid_t folderOwner = folderMode == 0755 ? linkOwner : 0;
        for (const QString &path : {hers, hers + QStringLiteral("/notes.txt")})
            QVERIFY(::chown(QFile::encodeName(path).constData(), colleague, colleague) == 0);
        QVERIFY(::chmod(QFile::encodeName(hers + QStringLiteral("/notes.txt")).constData(), 0666) == 0 &&
                ::chmod(QFile::encodeName(hers).constData(), 0777) == 0);
        const QString link = shared + (lastName ? QStringLiteral("/rec.edf.settings") : QStringLiteral("/linked"));
        QVERIFY(QFile::link(lastName ? hers + QStringLiteral("/notes.txt") : hers, link));
        QVERIFY(::lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner) == 0);
        QVERIFY(::chown(QFile::encodeName(shared).constData(), folderOwner,
                        folderOwner == 0 ? krtest::kClinicGroup : folderOwner) == 0 &&
                ::chmod(QFile::encodeName(shared).constData(), mode_t(folderMode)) == 0);
        const QString target = lastName ? link : link + QStringLiteral("/notes.txt");

        int pipeEnds[2] = {-1, -1};
        QVERIFY(::pipe(pipeEnds) == 0);
        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            ::close(pipeEnds[0]);
            const gid_t group = krtest::kClinicGroup;
            if (::setgroups(1, &group) != 0 || ::setresgid(user, user, user) != 0 ||
                ::setresuid(user, user, user) != 0)
                ::_exit(90);
            QString error;
            const bool written = FileUtilities::writeFileAtomically(target, "the user's data", &error);
            const QByteArray said = (written ? "written\n" : "refused\n") + error.toUtf8();
            ::_exit(::write(pipeEnds[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 91);
        }
        ::close(pipeEnds[1]);
        QByteArray said;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, int(n));
        ::close(pipeEnds[0]);
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const QByteArray theirs = krtest::bytesOf(hers + QStringLiteral("/notes.txt"));
        if (outcome == QLatin1String("followed")) {
            QVERIFY2(said.startsWith("written"), said.constData());
            QCOMPARE(theirs, QByteArray("the user's data"));
            QVERIFY(QFileInfo(link).isSymLink());
        } else if (outcome == QLatin1String("replaced")) {
            // Where the user may not create files (her 0755 folder, a sticky
            // folder's link of hers), nothing is written at all.
            QVERIFY2(said.startsWith("written") || folderMode != 02775, said.constData());
            QCOMPARE(theirs, QByteArray("her notes"));
            if (said.startsWith("written")) {
                QVERIFY(!QFileInfo(link).isSymLink());
                QCOMPARE(krtest::bytesOf(link), QByteArray("the user's data"));
                QCOMPARE(QFileInfo(link).ownerId(), user);
            }
        } else {
            QVERIFY2(said.startsWith("refused"), said.constData());
            QVERIFY2(said.contains("is another user's link; it is not followed"),
                     said.constData());
            QCOMPARE(theirs, QByteArray("her notes"));
        }
    }

    // What a read finds at a name that another user may have put there in
    // a shared folder: a regular file is read, the user's own links and the
    // superuser's are followed; another user's link (as the name or on the
    // way), a pipe, a folder or a device is refused at once, never waited on
    // and never followed.
    void openForReadingRefusesPlantedNames_data()
    {
        QTest::addColumn<QString>("planted"); // what stands at the name read
        QTest::addColumn<int>("code");         // 0: opened and read
        QTest::addColumn<QString>("words");    // what the reason calls it
        QTest::newRow("regular file") << "file" << 0 << "";
        QTest::newRow("the user's own link") << "own link" << 0 << "";
        QTest::newRow("the superuser's link to a device") << "root link to /dev/zero" << int(EINVAL) << "a device";
        QTest::newRow("a colleague's link to a private file") << "colleague link" << FileUtilities::kUntrustedLink
                                                              << "another user's link";
        QTest::newRow("a colleague's link to a folder on the way") << "colleague folder link"
                                                                   << FileUtilities::kUntrustedLink
                                                                   << "another user's link";
        QTest::newRow("a colleague's link to /dev/zero") << "colleague link to /dev/zero"
                                                         << FileUtilities::kUntrustedLink << "another user's link";
        QTest::newRow("a pipe") << "fifo" << int(EINVAL) << "a pipe";
        QTest::newRow("a socket") << "socket" << int(EINVAL) << "a socket";
        QTest::newRow("a folder") << "folder" << int(EISDIR) << "a folder";
        QTest::newRow("nothing") << "nothing" << int(ENOENT) << qt_error_string(ENOENT);
    }
    void openForReadingRefusesPlantedNames()
    {
        QFETCH(QString, planted);
        QFETCH(int, code);
        QFETCH(QString, words);
        constexpr uid_t colleague = 1001;
        const bool asColleague = planted.startsWith(QLatin1String("colleague")) || planted.startsWith("root");
        if (asColleague && ::geteuid() != 0)
            QSKIP("links of other users need root");
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared"));
        const QString privateDir = dir.filePath(QStringLiteral("private"));
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(privateDir + QStringLiteral("/inner")));
        QVERIFY(krtest::putBytes(privateDir + QStringLiteral("/secret.settings"), "SECRET"));
        QVERIFY(krtest::putBytes(privateDir + QStringLiteral("/inner/rec.settings"), "SECRET"));
        QVERIFY(::chmod(QFile::encodeName(privateDir).constData(), 0700) == 0);
        QString name = shared + QStringLiteral("/rec.settings");
        const auto plantLink = [&](const QString &target, const QString &at, uid_t owner) {
            QVERIFY(QFile::link(target, at));
            QVERIFY(::lchown(QFile::encodeName(at).constData(), owner, owner) == 0);
        };
        if (planted == QLatin1String("file")) {
            QVERIFY(krtest::putBytes(name, "SECRET"));
        } else if (planted == QLatin1String("own link")) {
            plantLink(privateDir + QStringLiteral("/secret.settings"), name, ::geteuid());
        } else if (planted == QLatin1String("root link to /dev/zero")) {
            plantLink(QStringLiteral("/dev/zero"), name, 0);
        } else if (planted == QLatin1String("colleague link")) {
            plantLink(privateDir + QStringLiteral("/secret.settings"), name, colleague);
        } else if (planted == QLatin1String("colleague folder link")) {
            plantLink(privateDir + QStringLiteral("/inner"), shared + QStringLiteral("/look"), colleague);
            name = shared + QStringLiteral("/look/rec.settings");
        } else if (planted == QLatin1String("colleague link to /dev/zero")) {
            plantLink(QStringLiteral("/dev/zero"), name, colleague);
        } else if (planted == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(name).constData(), 0666) == 0);
        } else if (planted == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(name));
        } else if (planted == QLatin1String("socket")) {
            QVERIFY(krtest::plant(krtest::Planted::Socket, name));
        }
        QVERIFY(::chown(QFile::encodeName(shared).constData(), ::geteuid(), krtest::kClinicGroup) == 0 || !asColleague);
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 02775) == 0);

        QString error;
        int got = 0;
        QElapsedTimer took;
        took.start();
        const int fd = FileUtilities::openForReading(name, &error, &got);
        QVERIFY2(took.elapsed() < 2000, "a planted name was waited on");
        if (code == 0) {
            QVERIFY2(fd >= 0, qPrintable(error));
            char bytes[16] = {};
            QCOMPARE(::read(fd, bytes, sizeof bytes), ssize_t(6));
            QCOMPARE(QByteArray(bytes), QByteArray("SECRET"));
            ::close(fd);
            return;
        }
        QCOMPARE(fd, -1);
        QCOMPARE(got, code);
        QVERIFY(error.contains(QDir::toNativeSeparators(code == FileUtilities::kUntrustedLink
                                                            ? (planted.contains("folder") ? shared + "/look" : name)
                                                            : name)));
        // The reason says what stands there, never the system's bare number.
        QVERIFY2(error.contains(words), qPrintable(error));
        for (const char *other : {"a pipe", "a socket", "a folder", "a device", "another user's link"}) {
            if (words != QLatin1String(other))
                QVERIFY2(!error.contains(QLatin1String(other)), qPrintable(error));
        }
        for (const int bare : {EINVAL, ENXIO, EISDIR, ELOOP})
            QVERIFY2(!error.contains(qt_error_string(bare)), qPrintable(error));
    }


    // The safe open gives the same answers whichever way it finds the file:
    // in one step where no link stands, or name by name (where a link
    // stands, and always where the system has no openat2 or a filter
    // refuses it). The user's own links and the superuser's are followed,
    // on the way and as the last name; a colleague's is refused, naming it;
    // what is no regular file is named. Opened to write, the same answers in
    // the words of a write, and nothing is written through a refused name.
    // Through a "." or "..", a file read or made and a folder opened or held
    // are the ones the system finds, or the system's refusal.
    void doorAnswersTheSameEveryWay_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<int>("code");       // 0: opened
        QTest::addColumn<QString>("reason"); // %1: the name opened, %2: the link on the way
        // "read and write": the planted name, read and written in place;
        // "read", "folder" (also held, HeldFolder), "create" (written,
        // O_CREAT): the path, opened so.
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("path");  // <shared>: the shared folder's path
        QTest::addColumn<QString>("lands"); // what is opened, below the tree ("+": made there)
        const QString readText = QStringLiteral("The file %1 cannot be read: ");
        const QString herLink = QStringLiteral("%1 is another user's link; it is not followed.");
        const QString herLinkOnTheWay = QStringLiteral("%2 is another user's link; it is not followed.");
        const QString inPlace = QStringLiteral("read and write");
        QTest::newRow("a file") << "a file" << 0 << QString() << inPlace << QString() << QString();
        QTest::newRow("own link") << "own link" << 0 << QString() << inPlace << QString() << QString();
        QTest::newRow("own link on the way")
            << "own link on the way" << 0 << QString() << inPlace << QString() << QString();
        QTest::newRow("root's link") << "root's link" << 0 << QString() << inPlace << QString() << QString();
        QTest::newRow("root's link on the way")
            << "root's link on the way" << 0 << QString() << inPlace << QString() << QString();
        QTest::newRow("her link") << "her link" << FileUtilities::kUntrustedLink << herLink << inPlace << QString()
                                  << QString();
        QTest::newRow("her link on the way")
            << "her link on the way" << FileUtilities::kUntrustedLink
            << QStringLiteral("%2 is another user's link; it is not followed.") << inPlace << QString() << QString();
        QTest::newRow("a pipe") << "a pipe" << int(EINVAL) << "%1 is a pipe, not a file; it is not read." << inPlace
                                << QString() << QString();
        QTest::newRow("own link to a pipe")
            << "own link to a pipe" << int(EINVAL) << "%1 is a pipe, not a file; it is not read." << inPlace
            << QString() << QString();
        QTest::newRow("a device") << "a device" << int(EINVAL) << "%1 is a device, not a file; it is not read."
                                  << inPlace << QString() << QString();
        QTest::newRow("a socket") << "a socket" << int(EINVAL) << "%1 is a socket, not a file; it is not read."
                                  << inPlace << QString() << QString();
        QTest::newRow("a folder") << "a folder" << int(EISDIR) << "%1 is a folder, not a file; it is not read."
                                  << inPlace << QString() << QString();
        QTest::newRow("a missing file") << "nothing" << int(ENOENT) << readText + qt_error_string(ENOENT) << inPlace
                                        << QString() << QString();
        QTest::newRow("a missing folder on the way")
            << "missing folder" << int(ENOENT) << readText + qt_error_string(ENOENT) << inPlace << QString()
            << QString();
        QTest::newRow("through a file as a folder")
            << "through a file" << int(ENOTDIR) << readText + qt_error_string(ENOTDIR) << inPlace << QString()
            << QString();

        // A "." or ".." is looked up in the folder reached before it, as the
        // system does: after a link, up from where the link leads; after a
        // folder that she may not search, nowhere. "folder" is what the row
        // planted in the shared folder, "look" the link on the way (it makes
        // the open walk in every way); her own file "file.settings" lies
        // beside them.
        const QString writeText = QStringLiteral("The file %1 cannot be written: ");
        const QString folderText = QStringLiteral("The folder %1 cannot be opened: ");
        const QString denied = qt_error_string(EACCES);
        const auto dots = [](const char *row, const char *planted, const char *door, const char *path, int code,
                             const QString &reason, const char *lands) {
            QTest::newRow(row) << planted << code << reason << door << path << lands;
        };
        const int refused = FileUtilities::kUntrustedLink;
        dots("read '..' after root's 0700 folder", "root's 0700 folder", "read", "<shared>/folder/../file.settings",
             EACCES, readText + denied, "");
        dots("read '..' after root's 0700 folder, past own link", "own link on the way and root's 0700 folder", "read",
             "<shared>/look/../../shared/folder/../file.settings", EACCES, readText + denied, "");
        dots("read '..' after a folder", "a folder", "read", "<shared>/folder/../file.settings", 0, QString(),
             "shared/file.settings");
        dots("read '..' past the root", "nothing", "read", "/../../..<shared>/file.settings", 0, QString(),
             "shared/file.settings");
        dots("read '..' after own link", "own link on the way", "read", "<shared>/look/../file.settings", 0, QString(),
             "mine/file.settings");
        dots("read '..' after root's link", "root's link on the way", "read", "<shared>/look/../file.settings", 0,
             QString(), "roots/file.settings");
        dots("read '..' after her link", "her link on the way", "read", "<shared>/look/../file.settings", refused,
             herLinkOnTheWay, "");
        dots("folder '..' after root's 0700 folder", "root's 0700 folder", "folder", "<shared>/folder/..", EACCES,
             folderText + denied, "");
        dots("folder '..' after root's 0700 folder, past own link", "own link on the way and root's 0700 folder",
             "folder", "<shared>/look/../../shared/folder/..", EACCES, folderText + denied, "");
        dots("folder '.' after root's 0744 folder", "root's 0744 folder", "folder", "<shared>/folder/.", EACCES,
             folderText + denied, "");
        dots("folder '..' after a folder", "a folder", "folder", "<shared>/folder/..", 0, QString(), "shared");
        dots("folder '..' past the root", "nothing", "folder", "/../../..<shared>", 0, QString(), "shared");
        dots("folder '..' after own link", "own link on the way", "folder", "<shared>/look/..", 0, QString(), "mine");
        dots("folder '..' after root's link", "root's link on the way", "folder", "<shared>/look/..", 0, QString(),
             "roots");
        dots("folder '..' after her link", "her link on the way", "folder", "<shared>/look/..", refused,
             herLinkOnTheWay, "");
        dots("create '..' after root's 0700 folder", "root's 0700 folder", "create", "<shared>/folder/../new.settings",
             EACCES, writeText + denied, "");
        dots("create '..' after root's 0700 folder, past own link", "own link on the way and root's 0700 folder",
             "create", "<shared>/look/../../shared/folder/../new.settings", EACCES, writeText + denied, "");
        dots("create '..' after a folder", "a folder", "create", "<shared>/folder/../new.settings", 0, QString(),
             "+shared/new.settings");
        dots("create '..' past the root", "nothing", "create", "/../../..<shared>/new.settings", 0, QString(),
             "+shared/new.settings");
        dots("create '..' after own link", "own link on the way", "create", "<shared>/look/../new.settings", 0,
             QString(), "+mine/new.settings");
        dots("create '..' after root's link", "root's link on the way", "create", "<shared>/look/../new.settings",
             EACCES, writeText + denied, "");
        dots("create '..' after her link", "her link on the way", "create", "<shared>/look/../new.settings", refused,
             herLinkOnTheWay, "");
    }
    void doorAnswersTheSameEveryWay()
    {
        if (::geteuid() != 0)
            QSKIP("links of other users need root");
        QFETCH(QString, planted);
        QFETCH(int, code);
        QFETCH(QString, reason);
        QFETCH(QString, door);
        DoorTree tree;
        QVERIFY(tree.isReady());
        const QString look = tree.shared() + QStringLiteral("/look");
        if (door != QLatin1String("read and write")) {
            QFETCH(QString, path);
            QFETCH(QString, lands);
            QVERIFY(!tree.plant(QStringLiteral("a file"), QStringLiteral("file.settings"), false).isEmpty());
            for (const QString &what : planted.split(QStringLiteral(" and ")))
                QVERIFY(!tree.plant(what, QStringLiteral("folder"), false).isEmpty());
            const QString name = QString(path).replace(QLatin1String("<shared>"), tree.shared());
            const bool makes = lands.startsWith(QLatin1Char('+'));
            const QString landed = lands.isEmpty() ? QString() : tree.path(lands.mid(makes ? 1 : 0));
            const QString top = QFileInfo(tree.shared()).path();
            const QMap<QString, QByteArray> before = krtest::folderSnapshot(top);
            QList<std::function<DoorAnswer()>> opens;
            if (door == QLatin1String("read")) {
                opens << [&name] {
                    return doorAnswer(
                        [&name](QString *error, int *got) { return FileUtilities::openForReading(name, error, got); });
                };
            } else if (door == QLatin1String("create")) {
                opens << [&name] {
                    return doorAnswer([&name](QString *error, int *got) {
                        return FileUtilities::openForWriting(name, O_WRONLY | O_CREAT, error, got);
                    });
                };
            } else {
                opens << [&name] {
                    return doorAnswer(
                        [&name](QString *error, int *got) { return FileUtilities::openFolder(name, error, got); });
                };
                opens << [&name] {
                    const HeldFolder held(name);
                    DoorAnswer answer;
                    answer.opened = held.isOpen();
                    answer.code = held.code();
                    answer.error = held.error();
                    struct stat st {};
                    if (held.isOpen() && ::fstat(held.descriptor(), &st) == 0)
                        answer.inode = st.st_ino;
                    return answer;
                };
            }
            for (const DoorWay &way : kDoorWays) {
                const QList<DoorAnswer> answers = doorAnswersAs(krtest::kOwner, way, opens);
                QVERIFY2(answers.size() == opens.size(), way.name);
                struct stat st {};
                const bool there = !landed.isEmpty() && ::stat(QFile::encodeName(landed).constData(), &st) == 0;
                for (const DoorAnswer &answer : answers) {
                    const char *opener = &answer == &answers.last() && opens.size() > 1 ? "held" : "opened";
                    QVERIFY2(answer.opened == !landed.isEmpty(),
                             qPrintable(QStringLiteral("%1, %2: %3").arg(way.name, opener, answer.error)));
                    if (answer.opened) {
                        QVERIFY2(there && answer.inode == quint64(st.st_ino),
                                 qPrintable(QStringLiteral("%1, %2: not %3").arg(way.name, opener, landed)));
                    } else {
                        QCOMPARE(answer.code, code);
                        QCOMPARE(answer.error, namedIn(reason, name, look));
                    }
                }
                // A file is made only where the system makes it, and nothing else changes.
                if (makes)
                    QVERIFY(QFile::remove(landed));
                QCOMPARE(krtest::folderSnapshot(top), before);
            }
            QVERIFY(tree.hersUntouched());
            return;
        }
        const QString name = tree.plant(planted, QStringLiteral("rec.settings"), false);
        QVERIFY(!name.isEmpty());
        const QString expected = namedIn(reason, name, look);

        QList<DoorAnswer> first;
        for (const DoorWay &way : kDoorWays) {
            const QList<DoorAnswer> answers =
                doorAnswersAs(krtest::kOwner, way,
                              {[&name] {
                                   return doorAnswer([&name](QString *error, int *got) {
                                       return FileUtilities::openForReading(name, error, got);
                                   });
                               },
                               [&name] {
                                   DoorAnswer answer = doorAnswer([&name](QString *error, int *got) {
                                       return FileUtilities::openForWriting(name, O_WRONLY, error, got);
                                   });
                                   answer.bytes.clear(); // a write's descriptor reads nothing
                                   return answer;
                               }});
            QVERIFY2(answers.size() == 2, way.name);
            const DoorAnswer &read = answers.at(0);
            const DoorAnswer &write = answers.at(1);
            QVERIFY2(read.opened == (code == 0), qPrintable(QStringLiteral("%1: %2").arg(way.name, read.error)));
            if (code == 0) {
                QCOMPARE(read.bytes, QByteArray("SECRET"));
                QVERIFY2(write.opened, qPrintable(write.error));
            } else {
                QCOMPARE(read.code, code);
                QCOMPARE(read.error, expected);
                QCOMPARE(write.code, code);
                QCOMPARE(write.error,
                         QString(expected)
                             .replace(QLatin1String("cannot be read"), QLatin1String("cannot be written"))
                             .replace(QLatin1String("it is not read."), QLatin1String("it is not written.")));
                QVERIFY(!write.opened);
            }
            if (first.isEmpty())
                first = answers;
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(answers.at(i).opened, first.at(i).opened);
                QCOMPARE(answers.at(i).code, first.at(i).code);
                QCOMPARE(answers.at(i).error, first.at(i).error);
            }
        }
        QVERIFY(tree.hersUntouched());
        QCOMPARE(krtest::bytesOf(tree.path("mine/file.settings")), QByteArray("SECRET"));
    }

    // A folder is opened by the same rule for links, every way: the user's
    // own links and the superuser's are followed, a colleague's is not (at
    // the end or on the way), and what is no folder is named.
    void openFolderFollowsOnlyTrustedLinks_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("opens");  // the folder opened, below the tree; empty: none
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason"); // %1: the path, %2: the link on the way
        const QString herLink = QStringLiteral("%1 is another user's link; it is not followed.");
        QTest::newRow("a folder") << "a folder" << "shared/folder" << 0 << QString();
        QTest::newRow("a folder named with a slash") << "a folder/" << "shared/folder" << 0 << QString();
        QTest::newRow("own link") << "own link" << "mine/inner" << 0 << QString();
        QTest::newRow("own link on the way") << "own link on the way" << "mine/inner" << 0 << QString();
        QTest::newRow("root's link") << "root's link" << "roots/inner" << 0 << QString();
        QTest::newRow("her link") << "her link" << "" << FileUtilities::kUntrustedLink << herLink;
        QTest::newRow("her link on the way") << "her link on the way" << "" << FileUtilities::kUntrustedLink
                                             << QStringLiteral("%2 is another user's link; it is not followed.");
        QTest::newRow("a file") << "a file" << "" << int(ENOTDIR) << "%1 is a file, not a folder.";
        QTest::newRow("own link to a file") << "own link to a file" << "" << int(ENOTDIR)
                                            << "%1 is a file, not a folder.";
        QTest::newRow("a pipe") << "a pipe" << "" << int(ENOTDIR) << "%1 is a pipe, not a file; it is not read.";
        QTest::newRow("nothing") << "nothing" << "" << int(ENOENT)
                                 << QStringLiteral("The folder %1 cannot be opened: ") + qt_error_string(ENOENT);
    }
    void openFolderFollowsOnlyTrustedLinks()
    {
        if (::geteuid() != 0)
            QSKIP("links of other users need root");
        QFETCH(QString, planted);
        QFETCH(QString, opens);
        QFETCH(int, code);
        QFETCH(QString, reason);
        DoorTree tree;
        QVERIFY(tree.isReady());
        const bool slash = planted.endsWith(QLatin1Char('/'));
        const bool toFile = planted == QLatin1String("own link to a file");
        const QString name = tree.plant(toFile ? QStringLiteral("own link") : slash ? planted.chopped(1) : planted,
                                        QStringLiteral("folder"), !toFile) +
                             (slash ? QStringLiteral("/") : QString());
        QVERIFY(name != QLatin1String("/"));
        const QString look = tree.shared() + QStringLiteral("/look");
        QByteArray folderInode;
        if (!opens.isEmpty()) {
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(tree.path(opens)).constData(), &st) == 0);
            folderInode = "inode " + QByteArray::number(qulonglong(st.st_ino));
        }
        for (const DoorWay &way : kDoorWays) {
            const QList<DoorAnswer> answers =
                doorAnswersAs(krtest::kOwner, way, {[&name] {
                                  return doorAnswer([&name](QString *error, int *got) {
                                      return FileUtilities::openFolder(name, error, got);
                                  });
                              }});
            QVERIFY2(answers.size() == 1, way.name);
            const DoorAnswer &answer = answers.first();
            QVERIFY2(answer.opened == !opens.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(way.name, answer.error)));
            if (answer.opened) {
                QCOMPARE(answer.bytes, folderInode);
                continue;
            }
            QCOMPARE(answer.code, code);
            QCOMPARE(answer.error, namedIn(reason, name, look));
        }
    }

    // A new file of its own (O_CREAT with O_EXCL): nothing may stand at the
    // name, not even the user's own link, which is never followed; only the
    // folder is walked, by the rule for links. Nothing is written through
    // what stands there.
    void newFileOfItsOwn_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("made"); // the file made, below the tree; empty: none
        QTest::addColumn<int>("code");
        QTest::newRow("a new name") << "nothing" << "shared/new.settings" << 0;
        QTest::newRow("a new name through her own folder link") << "own link on the way" << "mine/inner/new.settings"
                                                                << 0;
        QTest::newRow("a new name through her colleague's folder link")
            << "her link on the way" << "" << FileUtilities::kUntrustedLink;
        QTest::newRow("an existing file") << "a file" << "" << int(EEXIST);
        QTest::newRow("her link") << "her link" << "" << int(EEXIST);
        QTest::newRow("her dangling link") << "her dangling link" << "" << int(EEXIST);
        QTest::newRow("own link") << "own link" << "" << int(EEXIST);
        QTest::newRow("own dangling link") << "own dangling link" << "" << int(EEXIST);
        QTest::newRow("a pipe") << "a pipe" << "" << int(EEXIST);
    }
    void newFileOfItsOwn()
    {
        if (::geteuid() != 0)
            QSKIP("links of other users need root");
        QFETCH(QString, planted);
        QFETCH(QString, made);
        QFETCH(int, code);
        const uid_t owner = krtest::kOwner;
        for (const DoorWay &way : kDoorWays) {
            DoorTree tree;
            QVERIFY(tree.isReady());
            const QString shared = tree.shared();
            const QString name = tree.plant(planted, QStringLiteral("new.settings"), false);
            QVERIFY(!name.isEmpty());
            const QString missing = tree.path("mine/missing.settings");
            struct stat before {};
            QCOMPARE(::lstat(QFile::encodeName(name).constData(), &before) == 0, code == int(EEXIST));
            const QList<DoorAnswer> answers = doorAnswersAs(owner, way, {[&name] {
                                                                DoorAnswer answer;
                                                                const int fd = FileUtilities::openForWriting(
                                                                    name, O_WRONLY | O_CREAT | O_EXCL, &answer.error,
                                                                    &answer.code);
                                                                answer.opened = fd >= 0;
                                                                if (fd >= 0 && ::write(fd, "MINE", 4) != 4)
                                                                    answer.error = QStringLiteral("not written");
                                                                if (fd >= 0)
                                                                    ::close(fd);
                                                                return answer;
                                                            }});
            QVERIFY2(answers.size() == 1, way.name);
            const DoorAnswer &answer = answers.first();
            QVERIFY2(answer.opened == !made.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(way.name, answer.error)));
            if (answer.opened) {
                QVERIFY2(answer.error.isEmpty(), qPrintable(answer.error));
                const QString file = tree.path(made);
                QVERIFY(!QFileInfo(file).isSymLink());
                QCOMPARE(krtest::bytesOf(file), QByteArray("MINE"));
                QCOMPARE(QFileInfo(file).ownerId(), owner);
            } else {
                QCOMPARE(answer.code, code);
                QCOMPARE(answer.error,
                         code == int(EEXIST)
                             ? QStringLiteral("The file %1 cannot be written: %2").arg(name, qt_error_string(EEXIST))
                             : QStringLiteral("%1 is another user's link; it is not followed.")
                                   .arg(shared + QStringLiteral("/look")));
                // What stood at the name stands there still, as it was.
                struct stat after {};
                if (code == int(EEXIST)) {
                    QVERIFY(::lstat(QFile::encodeName(name).constData(), &after) == 0);
                    QCOMPARE(after.st_ino, before.st_ino);
                    QCOMPARE(after.st_mode, before.st_mode);
                }
            }
            QVERIFY(tree.hersUntouched());
            QCOMPARE(krtest::bytesOf(tree.path("mine/file.settings")), QByteArray("SECRET"));
            QVERIFY(!QFileInfo::exists(missing) && !QFileInfo::exists(tree.path("hers/inner/new.settings")));
            if (planted == QLatin1String("a file"))
                QCOMPARE(krtest::bytesOf(name), QByteArray("SECRET"));
        }
    }

    void cleanImage()
    {
        QVERIFY(ImageUtilities::cleanImage(0, 5, Qt::red, QImage::Format_ARGB32).isNull());
        QVERIFY(ImageUtilities::cleanImage(5, 0, Qt::red, QImage::Format_ARGB32).isNull());
        const QImage img = ImageUtilities::cleanImage(3, 2, QColor(10, 20, 30), QImage::Format_RGB32);
        QCOMPARE(img.size(), QSize(3, 2));
        QCOMPARE(img.format(), QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(img.pixelColor(x, y), QColor(10, 20, 30));
    }

    void extensionLists()
    {
        QCOMPARE(IMAGE_EXTENSIONS, QStringList({"jpg", "png", "jpeg", "bmp"}));
        QCOMPARE(VIDEO_EXTENSIONS, QStringList({"avi", "mpg", "mpeg", "mp4", "mkv"}));
    }
};

KR_TEST_MAIN(TestFileUtilities)
#include "tst_fileutilities.moc"
