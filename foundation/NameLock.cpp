#include "foundation/NameLock.h"

#include "foundation/FileUtilities.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a file may be replaced under a waiting locker before it gives up.
constexpr int kMostReplacements = 16;
constexpr int kRetryMs = 10;

bool namesFile(const QString &path, int fd)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

bool NameLock::meansNoLocks(int code)
{
    return code == ENOLCK || code == ENOTSUP || code == EOPNOTSUPP || code == ENOSYS || code == EINVAL;
}

NameLock::State NameLock::lockOpenFile(int fd, const QString &path)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (meansNoLocks(code))
            return namesFile(path, fd) ? State::NoLocks : State::Failed;
        return code == EWOULDBLOCK ? State::Busy : State::Failed;
    }
    return namesFile(path, fd) ? State::Held : State::Failed;
}

NameLock::NameLock(const QString &path, int waitMs)
{
    const QByteArray name = QFile::encodeName(path);
    int waited = 0;
    for (int replaced = 0; replaced < kMostReplacements;) {
        m_fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            if (namesFile(path, m_fd)) {
                m_state = State::Held;
                return;
            }
            // Replaced while it was locked: the file there now is the one.
            release();
            ++replaced;
            continue;
        }
        const int code = errno;
        if (meansNoLocks(code)) {
            m_state = State::NoLocks;
            m_error = FileUtilities::systemText(code);
            release();
            return;
        }
        release();
        if (code != EWOULDBLOCK || waited >= waitMs) {
            m_state = code == EWOULDBLOCK ? State::Busy : State::Failed;
            m_error = FileUtilities::systemText(code);
            return;
        }
        QThread::msleep(kRetryMs);
        waited += kRetryMs;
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
