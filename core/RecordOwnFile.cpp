/*
 * Creates a record as a new file of its own in a held folder, keeping its own duplicates of the
 * folder and file descriptors and the file's device and inode. Each append first checks that the
 * name still leads to that inode, and writes nothing once it does not. A write that fails partway
 * has what arrived of it cut back. removeMade unlinks the file only as the one made, and close
 * releases both descriptors; append before a successful create fails.
 */
#include "core/RecordOwnFile.h"

#include "foundation/FileUtilities.h"
#include "foundation/MadeFileRemoval.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RecordOwnFileText
{
    Q_DECLARE_TR_FUNCTIONS(RecordOwnFile)
};

} // namespace

RecordOwnFile::~RecordOwnFile()
{
    close();
}

bool RecordOwnFile::create(int folderFd, const QString &path, int access)
{
    close();
    m_path = path;
    m_reason.clear();
    m_replaced = false;
    m_nameTaken = false;
    m_written = false;
    m_name = QFile::encodeName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    // Its own duplicate of the folder descriptor, so the caller may close folderFd; the name is
    // resolved relative to it from then on.
    m_folder = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (m_folder < 0) {
        m_reason = FileUtilities::systemText(errno);
        return false;
    }
    // A new file of its own: whatever stands at the name (a link, the
    // user's own too, a pipe, another file) is left as it is.
    m_fd = ::openat(m_folder, m_name.constData(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        const int code = errno;
        // EEXIST alone sets m_nameTaken, telling a taken name apart from other failures.
        m_nameTaken = code == EEXIST;
        m_reason =
            m_nameTaken ? RecordOwnFileText::tr("another file stands at its name") : FileUtilities::systemText(code);
        close();
        return false;
    }
    struct stat made
    {
    };
    if (::fstat(m_fd, &made) != 0) {
        m_reason = FileUtilities::systemText(errno);
        close();
        return false;
    }
    m_device = made.st_dev;
    m_inode = made.st_ino;
    return true;
}

void RecordOwnFile::removeMade()
{
    // Only as the file made: another's file renamed onto the name
    // meanwhile stays.
    if (m_fd >= 0 && !m_replaced)
        MadeFileRemoval::remove(m_folder, m_name, m_fd);
    close();
}

QString RecordOwnFile::descriptorPath() const
{
    return FileUtilities::descriptorPath(m_fd);
}

bool RecordOwnFile::isAtItsName()
{
    if (m_fd < 0 || m_replaced)
        return false;
    struct stat named
    {
    };
    // The name is looked up without following a link. A missing name, a link or another inode
    // marks the file replaced, and that stays set until the next create.
    if (::fstatat(m_folder, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == m_device &&
        named.st_ino == m_inode)
        return true;
    m_replaced = true;
    return false;
}

RecordOwnFile::Write RecordOwnFile::append(const QByteArray &bytes)
{
    if (m_fd < 0) {
        m_reason = RecordOwnFileText::tr("the file is not open");
        return Write::Failed;
    }
    if (!isAtItsName())
        return Write::Replaced;
    // The size before writing is the point that a failed write truncates back to.
    struct stat before
    {
    };
    if (::fstat(m_fd, &before) != 0) {
        m_reason = FileUtilities::systemText(errno);
        return Write::Failed;
    }
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes is reported as a full device.
            const int code = n < 0 ? errno : ENOSPC;
            // The part of the line that did arrive is taken back.
            struct stat now
            {
            };
            if (::fstat(m_fd, &now) == 0 && now.st_size > before.st_size)
                while (::ftruncate(m_fd, before.st_size) != 0 && errno == EINTR) {
                }
            m_reason = FileUtilities::systemText(code);
            return Write::Failed;
        }
        data += n;
        left -= n;
    }
    m_written = true;
    return Write::Written;
}

void RecordOwnFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
    m_fd = -1;
    m_folder = -1;
}
