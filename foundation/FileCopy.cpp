#include "foundation/FileCopy.h"

#include "foundation/FileAccess.h"
#include "foundation/FileUtilities.h"
#include "foundation/MadeFileRemoval.h"
#include "foundation/StagedFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileUtilitiesText
{
    Q_DECLARE_TR_FUNCTIONS(FileUtilities)
};

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Opens the file `name` of the held folder for reading as the safe open
// does (a regular file only, never waited on): right in the folder, or,
// where a link stands at the name, by the rule for links from there.
int openIn(const HeldFolder &folder, const QString &name, QString *error)
{
    const QString shown = QDir::toNativeSeparators(folder.path() + QLatin1Char('/') + name);
    int fd = -1;
    do
        fd = ::openat(folder.descriptor(), QFile::encodeName(name).constData(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP)
        return FileUtilities::openForReading(folder.pathOf(name), error);
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        fail(error, FileUtilitiesText::tr("The file %1 cannot be read: %2").arg(shown, FileUtilities::systemText(code)));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(error, FileUtilities::notAFileReason(shown, st.st_mode, st.st_uid));
        return -1;
    }
    ::fcntl(fd, F_SETFL, 0);
    return fd;
}

// Whether the name in the held folder names the file open as `fd`.
bool names(const HeldFolder &folder, const QString &name, int fd)
{
    struct stat there
    {
    };
    struct stat open
    {
    };
    return ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && there.st_dev == open.st_dev && there.st_ino == open.st_ino;
}

// Copies the open file `in` (named `source` in messages) to the new file
// `newName` in the held folder (see FileCopy::toNewFileIn); `in` stays open.
bool copyInto(int in, const QString &source, const HeldFolder &to, const QString &newName, QString *error,
              FileCopy::Made *made)
{
    const QString target = to.path() + QLatin1Char('/') + newName;
    const QString shownTarget = QDir::toNativeSeparators(target);
    const auto cannotWrite = [&](const QString &reason) {
        return fail(error, FileUtilitiesText::tr("The copy %1 cannot be written: %2").arg(shownTarget, reason));
    };
    if (!to.isOpen())
        return fail(error, to.error());
    QString refusal = FileUtilities::writeRefusal(target);
    if (!refusal.isEmpty())
        return fail(error, refusal);
    // What killed writes left in the folder goes first, as before every
    // staged write into it.
    StagedFile::removeAbandonedIn(to.descriptor());
    QString part;
    int code = 0;
    const int out = StagedFile::makeTemporaryIn(to.descriptor(), newName, &part, &code);
    if (out < 0)
        return fail(error, FileUtilitiesText::tr("No file can be created in the folder %1: %2")
                               .arg(QDir::toNativeSeparators(to.path()), FileUtilities::systemText(code)));
    // The temporary file goes on failure, by the folder held, and only as
    // the file made: another's file put at its name meanwhile stays.
    const auto failWith = [&](const QString &reason) {
        MadeFileRemoval::remove(to.descriptor(), QFile::encodeName(part), out);
        ::close(out);
        return cannotWrite(reason);
    };
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(in, buffer.data(), size_t(buffer.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int readCode = errno;
            failWith(QString());
            return fail(error, FileUtilitiesText::tr("The file %1 cannot be read: %2")
                                   .arg(QDir::toNativeSeparators(source), FileUtilities::systemText(readCode)));
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = ::write(out, buffer.constData() + done, size_t(n - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return failWith(FileUtilities::systemText(written < 0 ? errno : EIO));
            done += written;
        }
        at += n;
    }
    // Its access and its data on the disk first; then the name, which it
    // takes only while nothing is there, and only the file made here.
    QString reason;
    if (!FileAccess::of(in).forCopy().applyTo(out, &reason))
        return failWith(reason);
    if (::fsync(out) != 0 && errno != EINVAL)
        return failWith(FileUtilities::systemText(errno));
    refusal = FileUtilities::writeRefusal(target);
    if (!refusal.isEmpty()) {
        failWith(refusal);
        return fail(error, refusal);
    }
    if (!names(to, part, out))
        return failWith(FileUtilitiesText::tr("The temporary file %1 was replaced by another program while it was written; %2 "
                                 "is left as it was.")
                            .arg(QDir::toNativeSeparators(to.path() + QLatin1Char('/') + part), shownTarget));
    int renamed = 0;
    if (!HeldFolder::renameToNew(to, part, to, newName, &renamed))
        return failWith(FileUtilities::systemText(renamed));
    to.sync();
    if (!names(to, newName, out)) {
        ::close(out);
        return cannotWrite(FileUtilitiesText::tr("%1 does not hold what was written: another program replaced the temporary file "
                                    "as it took the file's place.")
                               .arg(shownTarget));
    }
    StagedFile::unmarkTemporary(out);
    struct stat st
    {
    };
    ::fstat(out, &st);
    if (made)
        *made = {st.st_dev, st.st_ino};
    ::close(out);
    return true;
}

} // namespace

bool FileCopy::toNewFile(const QString &source, const QString &target, QString *error)
{
    QString why;
    const int fd = FileUtilities::openForReading(source, &why);
    if (fd < 0)
        return fail(error, why);
    const bool copied = toNewFile(fd, source, target, error);
    ::close(fd);
    return copied;
}

bool FileCopy::toNewFile(int fd, const QString &source, const QString &target, QString *error)
{
    // In the target's folder as held, whatever its path leads to meanwhile.
    const QFileInfo info(target);
    const HeldFolder to(info.absolutePath());
    if (!to.isOpen())
        return fail(error, to.error());
    return copyInto(fd, source, to, info.fileName(), error, nullptr);
}

bool FileCopy::toNewFileIn(const HeldFolder &from, const QString &name, const HeldFolder &to, const QString &newName,
                           QString *error, Made *made)
{
    if (!from.isOpen())
        return fail(error, from.error());
    QString why;
    const int in = openIn(from, name, &why);
    if (in < 0)
        return fail(error, why);
    const bool copied = copyInto(in, from.path() + QLatin1Char('/') + name, to, newName, error, made);
    ::close(in);
    return copied;
}

bool FileCopy::removeMade(const HeldFolder &folder, const QString &name, const Made &made)
{
    if (!folder.isOpen() || MadeFileRemoval::removeIdentified(folder.descriptor(), QFile::encodeName(name), made.device,
                                                              made.inode) != MadeFileRemoval::Outcome::Removed)
        return false;
    folder.sync();
    return true;
}
