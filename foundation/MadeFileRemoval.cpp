#include "foundation/MadeFileRemoval.h"

#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"

#include <QDebug>
#include <QFile>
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

} // namespace

MadeFileRemoval::Outcome MadeFileRemoval::remove(int folderFd, const QByteArray &name, int fd)
{
    struct stat made
    {
    };
    if (folderFd < 0 || fd < 0 || ::fstat(fd, &made) != 0)
        return Outcome::Left;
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
            StagedFile::unmarkTemporary(fd);
            if (code == EEXIST)
                continue; // the temporary name is taken: another one
            if (code == ENOENT)
                return Outcome::NotThere;
            qDebug().noquote() << "Left as it is:" << shown(folderFd, name)
                               << "(it cannot be taken from its name without replacing anything there:"
                               << FileUtilities::systemText(code) + QLatin1Char(')');
            return Outcome::Left;
        }
        struct stat taken
        {
        };
        if (::fstatat(folderFd, temporary.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(taken, made)) {
            if (::unlinkat(folderFd, temporary.constData(), 0) == 0)
                return Outcome::Removed;
            // Marked: the next clean-up of the folder removes it.
            qDebug().noquote() << "Left as" << shown(folderFd, temporary) << FileUtilities::systemText(errno);
            return Outcome::Left;
        }
        StagedFile::unmarkTemporary(fd);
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
