#include "foundation/NameLock.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a file may be replaced under a waiting locker before it gives up.
constexpr int kMostReplacements = 16;
// The longest of the random waits between two tries, in milliseconds.
constexpr int kMostRetryMs = 10;

struct flock rangeLock(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = NameLock::kRangeStart;
    lock.l_len = NameLock::kRangeLength;
    lock.l_pid = 0; // required for open-file-description locks
    return lock;
}

void unlockRange(int fd)
{
    struct flock lock = rangeLock(F_UNLCK);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

enum class Taken
{
    Held,
    Busy,    // another copy of the program holds it
    Covered, // another program's lock covers the range
    NoLocks, // the system gives none here
    Failed
};

// Takes the program's lock on the open file (see NameLock.h); `code` gets
// the system's error number where it is not taken.
Taken takeRange(int fd, int *code)
{
    struct flock lock = rangeLock(F_RDLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        *code = errno;
        // A write lock is in the way, and the program takes none on its
        // range: another program's, over the whole file.
        if (*code == EAGAIN || *code == EACCES)
            return Taken::Covered;
        return NameLock::meansNoLocks(*code) ? Taken::NoLocks : Taken::Failed;
    }
    // Any other holder of the range, read lock or write lock.
    struct flock other = rangeLock(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &other) != 0) {
        *code = errno;
        unlockRange(fd);
        return NameLock::meansNoLocks(*code) ? Taken::NoLocks : Taken::Failed;
    }
    if (other.l_type == F_UNLCK)
        return Taken::Held;
    unlockRange(fd);
    *code = EWOULDBLOCK;
    if (other.l_start == NameLock::kRangeStart && other.l_len == NameLock::kRangeLength)
        return Taken::Busy;
    return Taken::Covered;
}

QString coveredText()
{
    return QCoreApplication::translate("FileUtilities", "another program holds a lock on the whole file");
}

} // namespace

bool NameLock::meansNoLocks(int code)
{
    return code == ENOLCK || code == ENOTSUP || code == EOPNOTSUPP || code == ENOSYS || code == EINVAL;
}

bool NameLock::namesFile(const QString &path, int fd)
{
    struct stat held {};
    struct stat named {};
    return fd >= 0 && ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

NameLock::State NameLock::lockOpenFile(int fd, const QString &path)
{
    int code = 0;
    switch (takeRange(fd, &code)) {
    case Taken::Held:
        return path.isEmpty() || namesFile(path, fd) ? State::Held : State::Failed;
    case Taken::Covered:
    case Taken::NoLocks:
        return path.isEmpty() || namesFile(path, fd) ? State::NoLocks : State::Failed;
    case Taken::Busy:
        return State::Busy;
    case Taken::Failed:
        break;
    }
    return State::Failed;
}

NameLock::NameLock(const QString &path, int waitMs)
{
    take(AT_FDCWD, QFile::encodeName(path), waitMs);
}

NameLock::NameLock(int folderFd, const QString &name, int waitMs)
{
    take(folderFd, QFile::encodeName(name), waitMs);
}

void NameLock::take(int folderFd, const QByteArray &name, int waitMs)
{
    // Whether the name in the folder still names the file held open.
    const auto named = [&] {
        struct stat held {};
        struct stat now {};
        return ::fstat(m_fd, &held) == 0 && ::fstatat(folderFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               held.st_dev == now.st_dev && held.st_ino == now.st_ino;
    };
    int waited = 0;
    for (int replaced = 0; replaced < kMostReplacements;) {
        m_fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            const int code = errno;
            m_state = code == ENOENT ? State::Absent : State::Failed;
            m_error = FileUtilities::systemText(code);
            return;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            m_error = FileUtilities::systemText(errno ? errno : EINVAL);
            release();
            m_state = State::Failed;
            return;
        }
        int code = 0;
        const Taken taken = takeRange(m_fd, &code);
        if (taken == Taken::Held) {
            if (named()) {
                m_state = State::Held;
                return;
            }
            // Replaced while it was locked: the file there now is the one.
            release();
            ++replaced;
            continue;
        }
        release();
        if (taken == Taken::Covered || taken == Taken::NoLocks) {
            m_state = State::NoLocks;
            m_error = taken == Taken::Covered ? coveredText() : FileUtilities::systemText(code);
            return;
        }
        if (taken == Taken::Failed || waited >= waitMs) {
            m_state = taken == Taken::Busy ? State::Busy : State::Failed;
            m_error = FileUtilities::systemText(code);
            return;
        }
        // Two lockers that saw each other let go together: they try again
        // after waits of their own length.
        const int pause = int(QRandomGenerator::global()->bounded(1, kMostRetryMs + 1));
        QThread::msleep(ulong(pause));
        waited += pause;
    }
    m_state = State::Busy;
    m_error = FileUtilities::systemText(EBUSY);
}

NameLock::~NameLock()
{
    release();
}

void NameLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_state == State::Held)
        m_state = State::Failed;
}
