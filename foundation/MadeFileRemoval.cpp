#include "foundation/MadeFileRemoval.h"

#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// How often the file made is looked for at its name again after another's
// file was found there and put back, and how often a name taken meanwhile
// is tried again.
constexpr int kTries = 8;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int renameNew(int folderFd, const QByteArray &from, const QByteArray &to)
{
    for (;;) {
        if (::syscall(SYS_renameat2, folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

QString shown(int folderFd, const QByteArray &name)
{
    return FileUtilities::descriptorPath(folderFd) + QLatin1Char('/') + QFile::decodeName(name);
}

// Another's file taken from `name` to `temporary` goes back, never over
// anything: false when something stands at its name by now each time.
bool putBack(int folderFd, const QByteArray &temporary, const QByteArray &name)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const int code = renameNew(folderFd, temporary, name);
        if (code == 0)
            return true;
        if (code != EEXIST)
            break;
        QThread::yieldCurrentThread();
    }
    return false;
}

// The answers of a file system that has no rename that keeps what stands
// at the new name.
bool noSuchRename(int code)
{
    return code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP;
}

// Whether no other user may put anything into the open folder: it is this
// user's, and neither its group nor others may write there (with an access
// control list, the group's bits are its mask: no entry of it may write
// either). Only the superuser could rename a file onto a name there.
bool onlyThisUserWrites(int folderFd)
{
    struct stat st
    {
    };
    return ::fstat(folderFd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A file made that already lies at a temporary name of the program's own
// (a staged write's, a probe's), on a file system without such a rename: it
// goes by that name after a look, as it would go from the fresh temporary
// name above. Left there, it would stay for good, since no clean-up could
// take it away either. So does a file in a folder where no other user may
// put a file at its name, and one whose caller has no other way there.
MadeFileRemoval::Outcome removeByNameAfterLook(int folderFd, const QByteArray &name, const struct stat &made)
{
    struct stat named
    {
    };
    if (::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, made))
        return MadeFileRemoval::Outcome::NotThere;
    if (::unlinkat(folderFd, name.constData(), 0) == 0)
        return MadeFileRemoval::Outcome::Removed;
    qDebug().noquote() << "Left as it is:" << shown(folderFd, name) << FileUtilities::systemText(errno);
    return MadeFileRemoval::Outcome::Left;
}

// Runs `removal` in the folder of the path, opened by the rule for links
// (the user's own links and the superuser's followed, no other user's).
template <typename Removal> MadeFileRemoval::Outcome inFolderOf(const QString &path, const Removal &removal)
{
    const QFileInfo info(path);
    QString why;
    const int folderFd = FileUtilities::openFolder(info.absolutePath(), &why);
    if (folderFd < 0) {
        qDebug().noquote() << "Left as it is:" << path << why;
        return MadeFileRemoval::Outcome::Left;
    }
    const MadeFileRemoval::Outcome outcome = removal(folderFd, QFile::encodeName(info.fileName()));
    ::close(folderFd);
    return outcome;
}

} // namespace

MadeFileRemoval::Outcome MadeFileRemoval::remove(int folderFd, const QByteArray &name, int fd, bool byNameWhereUnsafe)
{
    struct stat made
    {
    };
    if (folderFd < 0 || fd < 0 || ::fstat(fd, &made) != 0)
        return Outcome::Left;
    // A temporary file of the program's own keeps the mark it has, should
    // it stay at its name.
    const QByteArray mark = StagedFile::markOf(fd);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // A name that does not look like the file made is not touched.
        struct stat named
        {
        };
        if (::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, made))
            return Outcome::NotThere;
        const QByteArray temporary =
            QFile::encodeName(StagedFile::markForTemporaryName(folderFd, QFile::decodeName(name), fd));
        const int code = renameNew(folderFd, name, temporary);
        if (code != 0) {
            StagedFile::restoreMark(fd, mark);
            if (code == EEXIST)
                continue; // the temporary name is taken: another one
            if (code == ENOENT)
                return Outcome::NotThere;
            if (noSuchRename(code) && (byNameWhereUnsafe || StagedFile::isTemporaryName(QFile::decodeName(name)) ||
                                       onlyThisUserWrites(folderFd)))
                return removeByNameAfterLook(folderFd, name, made);
            qDebug().noquote() << "Left as it is:" << shown(folderFd, name)
                               << "(it cannot be taken from its name without replacing anything there:"
                               << FileUtilities::systemText(code) + QLatin1Char(')');
            return Outcome::Left;
        }
        struct stat taken
        {
        };
        if (::fstatat(folderFd, temporary.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(taken, made)) {
            if (::unlinkat(folderFd, temporary.constData(), 0) == 0) {
                // A file that lives on at another name (the name of a move
                // kept) keeps the mark it had.
                struct stat after
                {
                };
                if (::fstat(fd, &after) == 0 && after.st_nlink > 0)
                    StagedFile::restoreMark(fd, mark);
                return Outcome::Removed;
            }
            // Marked: the next clean-up of the folder removes it.
            qDebug().noquote() << "Left as" << shown(folderFd, temporary) << FileUtilities::systemText(errno);
            return Outcome::Left;
        }
        StagedFile::restoreMark(fd, mark);
        // Not the file made: someone else's, put at the name meanwhile.
        if (!putBack(folderFd, temporary, name)) {
            qDebug().noquote() << "Another's file that was put at" << shown(folderFd, name) << "is left at"
                               << shown(folderFd, temporary) << "(something else stands at its name now)";
            return Outcome::Left;
        }
    }
    qDebug().noquote() << "Left as it is:" << shown(folderFd, name)
                       << "(other files kept being put at its name while it was removed)";
    return Outcome::Left;
}

MadeFileRemoval::Outcome MadeFileRemoval::removeAt(const QString &path, int fd)
{
    return inFolderOf(path, [fd](int folderFd, const QByteArray &name) { return remove(folderFd, name, fd); });
}

MadeFileRemoval::Outcome MadeFileRemoval::removeIdentifiedAt(const QString &path, dev_t device, ino_t inode)
{
    return inFolderOf(path, [device, inode](int folderFd, const QByteArray &name) {
        return removeIdentified(folderFd, name, device, inode);
    });
}

MadeFileRemoval::Outcome MadeFileRemoval::removeIdentified(int folderFd, const QByteArray &name, dev_t device,
                                                           ino_t inode, bool byNameWhereUnsafe)
{
    struct stat st
    {
    };
    if (folderFd < 0 || ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device ||
        st.st_ino != inode)
        return Outcome::NotThere;
    int fd = -1;
    do
        fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT || code == ELOOP)
            return Outcome::NotThere;
        qDebug().noquote() << "Left as it is:" << shown(folderFd, name) << FileUtilities::systemText(code);
        return Outcome::Left;
    }
    const Outcome outcome = ::fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode
                                ? remove(folderFd, name, fd, byNameWhereUnsafe)
                                : Outcome::NotThere;
    ::close(fd);
    return outcome;
}
