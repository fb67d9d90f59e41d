/*
 * Takes a never-waiting exclusive flock on a descriptor of the data folder, or of the nearest
 * existing folder above it. While the main window is open, it also holds a shared lock on byte 1
 * of the same descriptor. setWindowOpen works only after take() returns Taken. After HeldElsewhere
 * the descriptor stays open so windowOpenElsewhere() can probe the other copy's byte lock. The
 * guard that last took a folder stays the current one until it is destroyed.
 */
#include "app/DataFolderGuard.h"

#include "foundation/FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

DataFolderGuard *s_current = nullptr;

// The byte whose shared lock says that the main window is open.
constexpr off_t kWindowByte = 1;

// The data folder, or the nearest folder above it that exists.
QString standIn(const QString &dataFolder)
{
    QString path = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    // Climbs one folder at a time: for "/home/u/Data/x" where only "/home/u" exists, the result is
    // "/home/u". The loop ends when path() stops changing.
    while (!QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).path();
        if (up == path)
            break;
        path = up;
    }
    return path;
}

struct flock windowByte(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kWindowByte;
    lock.l_len = 1;
    return lock;
}

} // namespace

DataFolderGuard::~DataFolderGuard()
{
    close();
    if (s_current == this)
        s_current = nullptr;
}

void DataFolderGuard::close()
{
    if (m_fd >= 0)
        ::close(m_fd); // the kernel lets go of both locks
    m_fd = -1;
    m_held = false;
    m_windowOpen = false;
}

DataFolderGuard::Result DataFolderGuard::take(const QString &dataFolder, QString *error)
{
    close();
    m_folder = standIn(dataFolder);
    do {
        m_fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        if (error)
            *error = FileUtilities::systemText(errno);
        return Result::NoLock;
    }
    int result;
    do {
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_held = true;
        s_current = this;
        return Result::Taken;
    }
    // EWOULDBLOCK means another open descriptor already holds the exclusive lock.
    if (errno == EWOULDBLOCK)
        return Result::HeldElsewhere; // the descriptor stays for windowOpenElsewhere()
    if (error)
        *error = FileUtilities::systemText(errno);
    close();
    return Result::NoLock;
}

bool DataFolderGuard::windowOpenElsewhere() const
{
    if (m_fd < 0)
        return false;
    struct flock probe = windowByte(F_WRLCK);
    // A write-lock probe conflicts with the other copy's shared byte lock, so l_type comes back
    // changed from F_UNLCK. A failing call counts as no window.
    if (::fcntl(m_fd, F_OFD_GETLK, &probe) != 0)
        return false;
    return probe.l_type != F_UNLCK;
}

void DataFolderGuard::setWindowOpen(bool open)
{
    if (!m_held || open == m_windowOpen)
        return;
    struct flock lock = windowByte(open ? F_RDLCK : F_UNLCK);
    // m_windowOpen changes only on success, so a failed call is tried again on the next call with
    // the same value.
    if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0)
        m_windowOpen = open;
}

DataFolderGuard *DataFolderGuard::current()
{
    return s_current;
}
