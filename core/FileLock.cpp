#include "core/FileLock.h"

#include "foundation/FileUtilities.h"
#include "foundation/MadeFileRemoval.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Identity = QPair<dev_t, ino_t>;

// The files this process holds locks on, as device and inode.
QMutex &heldMutex()
{
    // Never destroyed (see app/ProgramEnding.h).
    static QMutex &mutex = *new QMutex;
    return mutex;
}

QList<Identity> &heldHere()
{
    // Never destroyed (see app/ProgramEnding.h).
    static QList<Identity> &held = *new QList<Identity>;
    return held;
}

struct flock lockOf(short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length; // 0: to the end, however the file grows
    lock.l_pid = 0;      // required for open-file-description locks
    return lock;
}

// Whether a write lock of exactly the recording's range is held on the open
// file. Asked as a read lock, so that the shared locks other programs hold
// are never reported; a write lock of another shape that the system reports
// in the way (a whole-file lock, or one a file server maps a client's lock
// to) is not the recording's.
bool recordingLockOn(int fd)
{
    struct flock lock = lockOf(F_RDLCK, FileLock::kRecordingLockStart, FileLock::kRecordingLockLength);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK &&
           lock.l_start == FileLock::kRecordingLockStart && lock.l_len == FileLock::kRecordingLockLength;
}

// Whether the recording's lock is held on the file at the path; false when
// the file cannot be asked. `identity` gets the file's.
bool recordingLockAt(const QString &path, Identity *identity)
{
    // Not blocking on a named pipe, a regular file only, and never through
    // another user's link: what her link leads to is not this user's record.
    const int fd = FileUtilities::openForReading(path);
    if (fd < 0)
        return false;
    bool locked = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        locked = recordingLockOn(fd);
        *identity = {st.st_dev, st.st_ino};
    }
    ::close(fd);
    return locked;
}

// Opens the file for reading and writing; `created` tells whether this open
// made it. A file that stands at the name is opened through the safe open: a
// regular file only (a pipe is never waited on), never through another
// user's link.
int openOrCreate(const QString &path, bool *created, int *code)
{
    QString error;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = FileUtilities::openForWriting(path, O_RDWR | O_CREAT | O_EXCL, &error, code);
        if (fd >= 0) {
            *created = true;
            return fd;
        }
        if (*code != EEXIST)
            return -1;
        fd = FileUtilities::openForWriting(path, O_RDWR, &error, code);
        if (fd >= 0 || *code != ENOENT)
            return fd;
        // Removed between the two opens: once more.
    }
    return -1;
}

// Removes the file at the path only as the file the descriptor holds, in
// its folder opened by the rule for links: another's file put at the name
// meanwhile stays.
void removeIfStill(const QString &path, int fd)
{
    MadeFileRemoval::removeAt(path, fd);
}

} // namespace

FileLock::~FileLock()
{
    release();
}

FileLock::Result FileLock::take(const QString &path, QString *error)
{
    return takeRange(path, 0, 0, error);
}

FileLock::Result FileLock::takeRecordingLock(const QString &path, QString *error)
{
    return takeRange(path, kRecordingLockStart, kRecordingLockLength, error);
}

FileLock::Result FileLock::takeRange(const QString &path, off_t start, off_t length, QString *error)
{
    release();
    bool created = false;
    int code = 0;
    const int fd = openOrCreate(path, &created, &code);
    if (fd < 0) {
        if (error)
            *error = FileUtilities::systemText(code == FileUtilities::kUntrustedLink ? EACCES : code);
        return Result::Failed;
    }
    return lockOpenFile(fd, created, path, start, length, error);
}

FileLock::Result FileLock::takeRecordingLockOnMade(const QString &madeFilePath, const QString &path, QString *error)
{
    release();
    // A description of its own of the very file made (its lock goes with
    // this descriptor alone), never a file that its name leads to.
    int code = 0;
    const int fd = madeFilePath.isEmpty() ? -1 : FileUtilities::openForWriting(madeFilePath, O_RDWR, nullptr, &code);
    if (fd < 0) {
        if (error)
            *error = FileUtilities::systemText(madeFilePath.isEmpty() ? EBADF : code);
        return Result::Failed;
    }
    return lockOpenFile(fd, false, path, kRecordingLockStart, kRecordingLockLength, error);
}

FileLock::Result FileLock::lockOpenFile(int fd, bool created, const QString &path, off_t start, off_t length,
                                        QString *error)
{
    // A file this take made goes again when no lock can be had on it; not
    // when another holder locked it meanwhile (it is theirs then).
    auto fail = [&](int code, Result result, bool lockedByOther = false) {
        if (created && !lockedByOther)
            removeIfStill(path, fd);
        ::close(fd);
        if (error)
            *error = FileUtilities::systemText(code);
        return result;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno, Result::Failed);
    if (!S_ISREG(st.st_mode))
        return fail(EINVAL, Result::Failed);
    struct flock lock = lockOf(F_WRLCK, start, length);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int code = errno;
        const bool conflict = code == EAGAIN || code == EACCES;
        const bool recording = start == kRecordingLockStart;
        // In the way of the recording's lock, only another recording's
        // counts as held elsewhere.
        const bool heldElsewhere = conflict && (!recording || recordingLockOn(fd));
        return fail(code, heldElsewhere ? Result::HeldElsewhere : Result::Failed, conflict);
    }
    m_fd = fd;
    m_created = created;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_path = path;
    QMutexLocker locker(&heldMutex());
    heldHere().append({m_device, m_inode});
    return Result::Taken;
}

void FileLock::release()
{
    if (m_fd < 0)
        return;
    {
        QMutexLocker locker(&heldMutex());
        heldHere().removeOne({m_device, m_inode});
    }
    ::close(m_fd); // the kernel lets go of the lock with the last descriptor
    m_fd = -1;
    m_created = false;
    m_device = 0;
    m_inode = 0;
    m_path.clear();
}

void FileLock::releaseAndRemoveCreated()
{
    if (m_fd >= 0 && m_created)
        removeIfStill(m_path, m_fd);
    release();
}

bool FileLock::hasRecordingLock(const QString &path)
{
    Identity identity;
    return recordingLockAt(path, &identity);
}

bool FileLock::hasRecordingLockElsewhere(const QString &path)
{
    Identity identity;
    if (!recordingLockAt(path, &identity))
        return false;
    QMutexLocker locker(&heldMutex());
    return !heldHere().contains(identity);
}
