// The renames of staged files: over the target, or to a name that must be
// new, each checked before and after against the file written.
#include "foundation/StagedFile.h"
#include "foundation/StagedFileShared.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

using namespace stagedfile;

namespace {

struct FileUtilitiesText
{
    Q_DECLARE_TR_FUNCTIONS(FileUtilities)
};

} // namespace

bool StagedFile::stillNamed(const QString &from, const QString &to, int descriptor, QString *error)
{
    if (descriptor < 0 || NameLock::namesFile(from, descriptor))
        return true;
    if (error)
        *error = FileUtilitiesText::tr(
                     "The temporary file %1 was replaced by another program while it was written; %2 is left "
                     "as it was.")
                     .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
    return false;
}

bool StagedFile::landed(const QString &to, int descriptor, QString *error)
{
    if (descriptor < 0 || NameLock::namesFile(to, descriptor))
        return true;
    if (error)
        *error = FileUtilitiesText::tr(
                     "%1 does not hold what was written: another program replaced the temporary file as it "
                     "took the file's place.")
                     .arg(QDir::toNativeSeparators(to));
    return false;
}

void StagedFile::releaseLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool StagedFile::renameOver(const QString &from, const QString &to, QString *error, int descriptor)
{
    if (const RenameHook &hook = renameHook())
        hook(from, to);
    if (!stillNamed(from, to, descriptor, error))
        return false;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int code = errno;
        if (error)
            *error = FileUtilities::systemText(code);
        return false;
    }
    syncFolderOf(to);
    return landed(to, descriptor, error);
}

namespace {

// Whether the empty file at the name was made to take the name for a rename
// (see StagedFile::renameToNew): it is made with no permission bits at all,
// in the same step that creates it, which no file a user makes has. Where
// the file system keeps no such bits of its own (FAT and exFAT drivers show
// every file alike), it cannot be told: a file of the user's own there is
// taken for one; those file systems keep no extended attributes either,
// which is how they are told apart.
bool madeToTakeTheName(const QByteArray &name, const struct stat &st)
{
    if ((st.st_mode & 07777) == 0)
        return true;
    char buffer[1];
    return ::lgetxattr(name.constData(), "user.ambrel.none", buffer, 0) < 0 &&
           (errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS);
}

// Whether the name holds the empty file of a rename that never came, while
// `held` is taken on it: the user's own, made for that (see above), and no
// writer holds it, or where the system gives no locks, nothing changed it
// for a day. Any other empty file (a colleague's, one the user made) is a
// file like any other.
bool leftByRename(const QByteArray &name, const NameLock &held)
{
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 || st.st_uid != ::geteuid() ||
        !madeToTakeTheName(name, st))
        return false;
    return held.isHeld() || (held.state() == NameLock::State::NoLocks &&
                             ::time(nullptr) - st.st_mtime >= kAbandonedAfterSeconds);
}

// Removes such a file, holding it while it checks and removes: a rename of
// another program that holds it now keeps it.
void freeNameLeftByRename(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const NameLock held(path);
    if (leftByRename(name, held) && ::unlink(name.constData()) == 0)
        qDebug() << "StagedFile: removed the empty file an interrupted rename left" << path;
}

} // namespace

bool StagedFile::isLeftByInterruptedRename(const QString &path)
{
    const NameLock held(path);
    return leftByRename(QFile::encodeName(path), held);
}

bool StagedFile::renameToNew(const QString &from, const QString &to, QString *error, int descriptor)
{
    if (const RenameHook &hook = renameHook())
        hook(from, to);
    return renameToNewNow(from, to, error, descriptor);
}

bool StagedFile::renameToNewNow(const QString &from, const QString &to, QString *error, int descriptor)
{
    if (!stillNamed(from, to, descriptor, error))
        return false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    freeNameLeftByRename(to);
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        syncFolderOf(to);
        return landed(to, descriptor, error);
    }
    int code = errno;
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP) {
        // The file system cannot rename without replacing. Where it has hard
        // links, the file gets its new name by a link, which the system
        // refuses where the name is taken, and then loses the old one.
        struct stat moved {};
        if (::lstat(source.constData(), &moved) == 0 && ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) == 0) {
            // The old name goes only while it still names the file linked.
            struct stat there {};
            if (::lstat(source.constData(), &there) == 0 && there.st_dev == moved.st_dev &&
                there.st_ino == moved.st_ino)
                ::unlink(source.constData());
            syncFolderOf(to);
            return landed(to, descriptor, error);
        }
        code = errno;
    }
    if (code == EPERM || code == EMLINK || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP ||
        code == EINVAL) {
        // No hard links either: the name is taken first with an empty file
        // of this program's own, held locked while the rename replaces it,
        // so that no other program takes it for one an interrupted rename
        // left. It has no permission bits, which tells it apart from any
        // file a user makes (see madeToTakeTheName()).
        const int fd = ::open(target.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0);
        code = fd < 0 ? errno : 0;
        if (fd >= 0) {
            const NameLock::State state = NameLock::lockOpenFile(fd, to);
            if (state != NameLock::State::Held && state != NameLock::State::NoLocks) {
                // Taken by another program meanwhile.
                code = EEXIST;
            } else if (!NameLock::namesFile(to, fd)) {
                // Another program renamed its file onto the name meanwhile:
                // it stays, and so does this one.
                code = EEXIST;
            } else if (::rename(source.constData(), target.constData()) == 0) {
                ::close(fd);
                syncFolderOf(to);
                return landed(to, descriptor, error);
            } else {
                code = errno;
                // Only the empty file made here goes.
                if (NameLock::namesFile(to, fd))
                    ::unlink(target.constData());
            }
            ::close(fd);
        }
    }
    if (error)
        *error = FileUtilities::systemText(code);
    return false;
}
