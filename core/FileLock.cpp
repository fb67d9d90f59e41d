#include "core/FileLock.h"

#include <QFile>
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
    static QMutex mutex;
    return mutex;
}

QList<Identity> &heldHere()
{
    static QList<Identity> held;
    return held;
}

struct flock wholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however the file grows
    lock.l_pid = 0; // required for open-file-description locks
    return lock;
}

// The lock that would stop a write lock on the file at the path; false when
// none is held or the file cannot be asked. `identity` gets the file's.
bool lockedAt(const QString &path, Identity *identity)
{
    const QByteArray name = QFile::encodeName(path);
    // Not blocking on a named pipe; a regular file only.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool locked = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        struct flock lock = wholeFile(F_WRLCK);
        locked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        *identity = {st.st_dev, st.st_ino};
    }
    ::close(fd);
    return locked;
}

} // namespace

FileLock::~FileLock()
{
    release();
}

FileLock::Result FileLock::take(const QString &path, QString *error)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        if (error)
            *error = qt_error_string(errno);
        return Result::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error)
            *error = qt_error_string(errno ? errno : EINVAL);
        ::close(fd);
        return Result::Failed;
    }
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int code = errno;
        ::close(fd);
        if (error)
            *error = qt_error_string(code);
        return code == EAGAIN || code == EACCES ? Result::HeldElsewhere : Result::Failed;
    }
    m_fd = fd;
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
    m_device = 0;
    m_inode = 0;
    m_path.clear();
}

bool FileLock::isFileAt(const QString &path) const
{
    if (m_fd < 0)
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

bool FileLock::isLocked(const QString &path)
{
    Identity identity;
    return lockedAt(path, &identity);
}

bool FileLock::isLockedElsewhere(const QString &path)
{
    Identity identity;
    if (!lockedAt(path, &identity))
        return false;
    QMutexLocker locker(&heldMutex());
    return !heldHere().contains(identity);
}
