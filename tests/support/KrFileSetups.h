#pragma once
// Files set up as users set them up (private, group-shared, read-only,
// reached through a symbolic link, with a long name, with an access control
// list, reached through a linked folder and a relative link in it), for the
// tests of every write that replaces such a file, and a write killed just
// before its rename. Linux only; elsewhere the set-ups are plain files.

#include "KrFileBytes.h"

#include "foundation/FileUtilities.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <functional>
#include <memory>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krtest {

enum class FileSetup
{
    New,        // no file there yet
    Private,    // 0600
    Shared,     // 0664
    ReadOnly,   // 0444: the user protected it
    Link,       // a symbolic link to a 0640 file in a folder beside
    LongName,   // 0644, its name 240 bytes long (118 Cyrillic letters and a suffix)
    AclUser,    // 0600 and then "u:1001:r" (the mode shows 0640: the mask), the owning group none
    AclMasked,  // "g::rw-", "u:1001:rw-" and a mask "r--" (the mode shows 0640)
    LinkedFolder // the folder is a link to <disk>/a/b, the file there a link "../sidecars/<name>" to a 0640 file
};

// The group of the shared folder in the ACL set-ups (given to the file when
// the tests run as the superuser), and two of its members: one named in the
// list, one not.
constexpr gid_t kClinicGroup = 1003;
constexpr uid_t kNamedColleague = 1001;
constexpr uid_t kOtherColleague = 1002;

// The set-ups of a file that is there already, with their row names; with
// `withNew`, a new file first.
inline QList<QPair<const char *, FileSetup>> fileSetups(bool withNew = false)
{
    QList<QPair<const char *, FileSetup>> setups{{"0600", FileSetup::Private},
                                                 {"0664", FileSetup::Shared},
                                                 {"0444", FileSetup::ReadOnly},
                                                 {"link", FileSetup::Link},
                                                 {"240-byte name", FileSetup::LongName},
                                                 {"ACL u:1001:r, group none", FileSetup::AclUser},
                                                 {"ACL masked", FileSetup::AclMasked},
                                                 {"relative link in a linked folder", FileSetup::LinkedFolder}};
    if (withNew)
        setups.prepend({"new file", FileSetup::New});
    return setups;
}

// A name of `bytes` bytes in UTF-8 (two-byte Cyrillic letters, padded with
// "x"), followed by the suffix: the suffix's bytes are not counted.
inline QString longName(int bytes, const QString &suffix)
{
    QString name;
    while (QFile::encodeName(name).size() + 2 <= bytes)
        name += QChar(0x0436); // "ж"
    while (QFile::encodeName(name).size() < bytes)
        name += QLatin1Char('x');
    return name + suffix;
}

inline int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

inline bool isLink(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file's access control list in its long text form with numeric ids
// ("user::rw-", "user:1001:r--", ...); empty without one.
inline QString aclOf(const QString &path)
{
    return FileAccess::of(path).aclText();
}

// Gives the file the list (short text form, e.g. "u::rw-,u:1001:r--,g::---,m::r--,o::---");
// false with errno set when the file system keeps none (EOPNOTSUPP).
inline bool setAcl(const QString &path, const char *text)
{
    acl_t acl = acl_from_text(text);
    if (!acl)
        return false;
    const bool set = acl_set_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS, acl) == 0;
    const int code = errno;
    acl_free(acl);
    errno = code;
    return set;
}

inline gid_t groupOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

inline int readableAs(const QString &path, uid_t uid, gid_t gid);

// One target in `folder` set up as asked, with `earlier` as its bytes.
// `name` is the file's name; a long one is `longBytes` bytes long, made of
// Cyrillic letters followed by `name` (a record's file of a 240-byte record
// name is longer than 240 bytes). The file that writes reach is `real()`:
// the link's target, else the file.
struct SetUpFile
{
    SetUpFile(FileSetup setup, const QString &folder, const QString &name, const QByteArray &earlier,
              int longBytes = 240)
        : setup(setup)
    {
        const QString fileName =
            setup == FileSetup::LongName ? longName(longBytes - int(QFile::encodeName(name).size()), name) : name;
        path = folder + QLatin1Char('/') + fileName;
        realPath = path;
        if (setup == FileSetup::LinkedFolder) {
            // <folder> -> <disk>/a/b, and in b: <name> -> ../sidecars/<name>.
            // The link's ".." is taken in <disk>/a: a text-cleaned path
            // would name <folder>/../sidecars, which does not exist.
            const QString disk = QFileInfo(folder).absolutePath() + QStringLiteral("/disk-") +
                                 QFileInfo(folder).fileName();
            ok = !QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink() &&
                 QDir().mkpath(disk + QStringLiteral("/a/b")) && QDir().mkpath(disk + QStringLiteral("/a/sidecars")) &&
                 ::symlink(QFile::encodeName(disk + QStringLiteral("/a/b")).constData(),
                           QFile::encodeName(folder).constData()) == 0 &&
                 ::symlink(QFile::encodeName(QStringLiteral("../sidecars/") + fileName).constData(),
                           QFile::encodeName(path).constData()) == 0;
            realPath = disk + QStringLiteral("/a/sidecars/") + fileName;
        } else {
            QDir().mkpath(folder);
        }
        if (setup == FileSetup::New)
            return;
        if (setup == FileSetup::Link) {
            const QString elsewhere = folder + QStringLiteral("/../linked-") + QFileInfo(folder).fileName();
            QDir().mkpath(elsewhere);
            realPath = QDir::cleanPath(elsewhere + QLatin1Char('/') + fileName);
        }
        ok = ok && putBytes(realPath, earlier);
        const int mode = setup == FileSetup::Private    ? 0600
                         : setup == FileSetup::Shared   ? 0664
                         : setup == FileSetup::ReadOnly ? 0444
                         : setup == FileSetup::LongName ? 0644
                         : setup == FileSetup::AclUser  ? 0600
                         : setup == FileSetup::AclMasked ? 0660
                                                         : 0640;
        ok = ok && ::chmod(QFile::encodeName(realPath).constData(), mode_t(mode)) == 0;
        if (setup == FileSetup::Link)
            ok = ok && QFile::link(realPath, path);
        earlierMode = mode;
        if (setup == FileSetup::AclUser || setup == FileSetup::AclMasked) {
            // A shared folder's group, as a colleague who is not named in
            // the list belongs to it.
            if (::geteuid() == 0)
                ok = ok && ::chown(QFile::encodeName(realPath).constData(), uid_t(-1), kClinicGroup) == 0;
            const char *acl = setup == FileSetup::AclUser ? "u::rw-,u:1001:r--,g::---,m::r--,o::---"
                                                          : "u::rw-,u:1001:rw-,g::rw-,m::r--,o::---";
            if (ok && !setAcl(realPath, acl)) {
                ok = false;
                if (errno == EOPNOTSUPP)
                    unsupported = QStringLiteral("the file system here keeps no access control lists");
            }
            earlierMode = 0640;
            earlierAcl = aclOf(realPath);
        }
    }
    ~SetUpFile()
    {
        // A read-only file must not stay in the way of the folder's removal.
        if (setup == FileSetup::ReadOnly)
            ::chmod(QFile::encodeName(realPath).constData(), 0644);
    }

    QString real() const { return realPath; }
    // Whether a write may replace it: all but the read-only one.
    bool writable() const { return setup != FileSetup::ReadOnly; }
    // The mode a replaced file keeps; for a new file the system's default
    // (0666 less the mask).
    int expectedMode() const
    {
        if (setup != FileSetup::New)
            return earlierMode;
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return int(0666 & ~mask);
    }
    // Checks, after a write of `bytes` (or a refused one): the bytes of the
    // real file and its access (see verifyAccess()).
    void verifyWritten(const QByteArray &bytes) const
    {
        QCOMPARE(bytesOf(realPath), bytes);
        verifyAccess();
    }
    // The mode and the access control list of the real file as set up (none
    // for a new file), and the links still links.
    void verifyAccess() const
    {
        QCOMPARE(QString::number(modeOf(realPath), 8), QString::number(expectedMode(), 8));
        QCOMPARE(aclOf(realPath), earlierAcl);
        if (setup == FileSetup::Link || setup == FileSetup::LinkedFolder)
            QVERIFY2(isLink(path), qPrintable(path + QStringLiteral(" is no link any more")));
    }
    // Who reads the real file: in the ACL set-ups the colleague named in the
    // list does, the other member of the group only where the list gives
    // the group read access. As the superuser only (the readers are
    // processes of those users); elsewhere nothing is checked.
    void verifyReaders() const
    {
        if (setup != FileSetup::AclUser && setup != FileSetup::AclMasked)
            return;
        QCOMPARE(readableAs(realPath, kNamedColleague, kNamedColleague), ::geteuid() == 0 ? 1 : -1);
        QCOMPARE(readableAs(realPath, kOtherColleague, groupOf(realPath)),
                 ::geteuid() != 0 ? -1 : setup == FileSetup::AclMasked ? 1 : 0);
    }

    FileSetup setup;
    QString path;
    QString realPath;
    int earlierMode = 0;
    QString earlierAcl;
    bool ok = true;
    // Why the set-up cannot be made here (no access control lists): the row
    // is skipped.
    QString unsupported;
};

// Skips the row when the set-up cannot be made here, else verifies it was.
#define KR_VERIFY_SETUP(file)                                                                                        \
    do {                                                                                                               \
        if (!(file).unsupported.isEmpty())                                                                             \
            QSKIP(qPrintable((file).unsupported));                                                                     \
        QVERIFY((file).ok);                                                                                            \
    } while (false)

// The hidden entries ("." and a name) of a folder: the temporary files a
// write leaves when it is not cleaned up.
inline QStringList hiddenEntries(const QString &folder)
{
    QStringList result;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.startsWith(QLatin1Char('.')))
            result << name;
    }
    return result;
}

// The threads of this process other than the caller and the test library's
// watchdog (which only sleeps while a test function runs).
inline int otherThreads()
{
    int others = 0;
    const QString self = QString::number(::gettid());
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self)
            continue;
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "QtTest Watchdog")
            continue;
        ++others;
    }
    return others;
}

// A child of this process that runs on alone. Only the thread calling fork
// goes on in the child, with every lock as the other threads held it then:
// a pool whose threads wait for work would take work there that no thread
// runs (the raster painter hands its fills to the global pool and waits for
// them), and a worker thread still on its way out may hold the allocator's
// lock. So the pool lets its threads go and the child is made once no other
// thread is left; -1 when they do not end.
inline pid_t forkAlone()
{
    QThreadPool::globalInstance()->waitForDone();
    for (int waited = 0; otherThreads() > 0; waited += 5) {
        if (waited >= 10000)
            return -1;
        QThread::msleep(5);
    }
    return ::fork();
}

// Whether a process of that user, in that group alone, can open the file
// for reading: 1 or 0; -1 when that cannot be tried (not the superuser, or
// no child process could be made). The folders on the way below the
// temporary folder are first opened to everyone's passage (not listing), as
// the folders of a shared records tree are: the file's own access decides.
inline int readableAs(const QString &path, uid_t uid, gid_t gid)
{
    if (::geteuid() != 0)
        return -1;
    const QString temporary = QDir(QDir::tempPath()).canonicalPath() + QLatin1Char('/');
    for (QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
         folder.startsWith(temporary); folder = QFileInfo(folder).absolutePath()) {
        struct stat st {};
        const QByteArray encoded = QFile::encodeName(folder);
        if (::stat(encoded.constData(), &st) == 0 && (st.st_mode & 0001) == 0)
            ::chmod(encoded.constData(), (st.st_mode & 07777) | 0001);
    }
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = forkAlone();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        const int fd = ::open(name.constData(), O_RDONLY);
        ::_exit(fd >= 0 ? 0 : errno == EACCES ? 1 : 3);
    }
    if (child < 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 0 ? 1 : WEXITSTATUS(status) == 1 ? 0 : -1;
}

// Runs `write` in a child process that is killed (SIGKILL) just before the
// rename that `killHere` picks (it is asked before every rename of a staged
// write with the temporary file and the destination), as a power cut or a
// killed program would end it. True when the child was killed there; false
// when it ended otherwise (the write never reached that rename).
inline bool killedBeforeRenameWhere(const std::function<bool(const QString &, const QString &)> &killHere,
                                    const std::function<void()> &write)
{
    const pid_t child = forkAlone();
    if (child == 0) {
        StagedFile::setBeforeRenameHook([killHere](const QString &from, const QString &to) {
            if (killHere(from, to))
                ::kill(::getpid(), SIGKILL);
        });
        write();
        ::_exit(0);
    }
    if (child < 0)
        return false;
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Killed just before the `renameNumber`-th rename (counting from 1).
inline bool killedBeforeRename(const std::function<void()> &write, int renameNumber = 1)
{
    auto renames = std::make_shared<int>(0);
    return killedBeforeRenameWhere(
        [renames, renameNumber](const QString &, const QString &) { return ++*renames == renameNumber; }, write);
}

// Killed just before the rename that replaces `destination` (the file a
// link leads to), whatever other files the write replaces before it (a
// sidecar saved on the way, say).
inline bool killedBeforeRenameOf(const QString &destination, const std::function<void()> &write)
{
    const QString wanted = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    return killedBeforeRenameWhere(
        [wanted](const QString &, const QString &to) {
            return QDir::cleanPath(QFileInfo(to).absoluteFilePath()) == wanted;
        },
        write);
}

// Every entry of a folder, hidden ones included, sorted by name.
inline QStringList allEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace krtest
