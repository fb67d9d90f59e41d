#include "foundation/HeldFolder.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

long renameAt(int fromFd, const QByteArray &from, int toFd, const QByteArray &to, unsigned flags)
{
    for (;;) {
        const long result = ::syscall(SYS_renameat2, fromFd, from.constData(), toFd, to.constData(), flags);
        if (result == 0 || errno != EINTR)
            return result;
    }
}

// Whether the error number says that the file system has no rename that
// keeps what stands at the new name.
bool noRenameWithoutReplacing(int code)
{
    return code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP;
}

} // namespace

HeldFolder::HeldFolder(const QString &path) : m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
{
    m_fd = FileUtilities::openFolder(m_path, &m_error, &m_code);
    if (m_fd >= 0) {
        m_error.clear();
        m_code = 0;
    }
}

HeldFolder::~HeldFolder()
{
    close();
}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_error(std::move(other.m_error)), m_code(other.m_code)
{
    other.m_fd = -1;
}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_code = other.m_code;
        other.m_fd = -1;
    }
    return *this;
}

void HeldFolder::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool HeldFolder::isMissing() const
{
    return !isOpen() && (m_code == ENOENT || m_code == ENOTDIR);
}

QString HeldFolder::pathOf(const QString &name) const
{
    return FileUtilities::descriptorPath(m_fd) + QLatin1Char('/') + name;
}

bool HeldFolder::isSameFolderAs(const HeldFolder &other) const
{
    struct stat a
    {
    };
    struct stat b
    {
    };
    return isOpen() && other.isOpen() && ::fstat(m_fd, &a) == 0 && ::fstat(other.m_fd, &b) == 0 && sameFile(a, b);
}

bool HeldFolder::isStillAtItsPath() const
{
    const HeldFolder again(m_path);
    return isSameFolderAs(again);
}

QStringList HeldFolder::entryNames() const
{
    QStringList names;
    const int listFd = isOpen() ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    // The copy shares its position with the folder's descriptor: from the start.
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << QFile::decodeName(name);
    }
    ::closedir(dir);
    return names;
}

bool HeldFolder::makeFolder(const QString &name, int *code) const
{
    if (::mkdirat(m_fd, QFile::encodeName(name).constData(), 0777) == 0) {
        sync();
        return true;
    }
    if (code)
        *code = errno;
    return false;
}

HeldFolder HeldFolder::folderIn(const QString &name) const
{
    HeldFolder folder;
    folder.m_path = QDir::cleanPath(m_path + QLatin1Char('/') + name);
    if (isOpen()) {
        do
            folder.m_fd =
                ::openat(m_fd, QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        while (folder.m_fd < 0 && errno == EINTR);
    }
    if (!folder.isOpen()) {
        folder.m_code = isOpen() ? errno : EBADF;
        folder.m_error = QCoreApplication::translate("FileUtilities", "The folder %1 cannot be opened: %2")
                             .arg(QDir::toNativeSeparators(folder.m_path), FileUtilities::systemText(folder.m_code));
    }
    return folder;
}

void HeldFolder::sync() const
{
    if (isOpen())
        ::fsync(m_fd);
}

bool HeldFolder::renameToNew(const HeldFolder &from, const QString &name, const HeldFolder &to, const QString &newName,
                             int *code)
{
    const auto fail = [code](int number) {
        if (code)
            *code = number;
        return false;
    };
    if (!from.isOpen() || !to.isOpen())
        return fail(EBADF);
    const QByteArray source = QFile::encodeName(name);
    const QByteArray target = QFile::encodeName(newName);
    if (renameAt(from.m_fd, source, to.m_fd, target, RENAME_NOREPLACE) == 0)
        return true;
    int number = errno;
    struct stat moved
    {
    };
    if (::fstatat(from.m_fd, source.constData(), &moved, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    if (number == EEXIST) {
        // Only the case differs, on a file system that ignores it: the name
        // there is this very file.
        struct stat there
        {
        };
        if (name != newName && name.compare(newName, Qt::CaseInsensitive) == 0 &&
            ::fstatat(to.m_fd, target.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(there, moved) &&
            renameAt(from.m_fd, source, to.m_fd, target, 0) == 0)
            return true;
        return fail(EEXIST);
    }
    if (!noRenameWithoutReplacing(number))
        return fail(number);

    // The name is taken first by an empty file or folder of the program's
    // own, which nothing else takes for its own, and then replaced.
    const bool folder = S_ISDIR(moved.st_mode);
    int held = -1;
    if (folder) {
        if (::mkdirat(to.m_fd, target.constData(), 0700) != 0)
            return fail(errno);
        held = ::openat(to.m_fd, target.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } else {
        held = ::openat(to.m_fd, target.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (held < 0)
            return fail(errno);
        const NameLock::State state = NameLock::lockOpenFile(held, to.pathOf(newName));
        if (state != NameLock::State::Held && state != NameLock::State::NoLocks) {
            // Taken by another program meanwhile.
            ::close(held);
            return fail(EEXIST);
        }
    }
    struct stat made
    {
    };
    if (held < 0 || ::fstat(held, &made) != 0) {
        number = errno;
        if (held >= 0)
            ::close(held);
        return fail(number);
    }
    if (renameAt(from.m_fd, source, to.m_fd, target, 0) == 0) {
        ::close(held);
        return true;
    }
    number = errno;
    // Only the placeholder made here goes, and only while it is still at the name.
    struct stat there
    {
    };
    if (::fstatat(to.m_fd, target.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(there, made))
        ::unlinkat(to.m_fd, target.constData(), folder ? AT_REMOVEDIR : 0);
    ::close(held);
    return fail(number);
}
