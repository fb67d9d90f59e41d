#include "foundation/HeldFolder.h"

#include "foundation/MadeFileRemoval.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// The path made absolute, without repeated or trailing slashes. Its "."
// and ".." stay: the system takes each in the folder reached before it (a
// ".." after a link leads up from where the link leads, and a folder the
// user may not search has no way up), which the text cannot tell.
QString absoluteAsGiven(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString result = QDir::isRelativePath(path) ? QDir::currentPath() + QLatin1Char('/') + path : path;
    for (qsizetype at = result.indexOf(QLatin1String("//")); at >= 0; at = result.indexOf(QLatin1String("//"), at))
        result.remove(at, 1);
    if (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// Whether the error number of linkat() says that the file system (or the
// system's rule for links to other users' files) gives this file no second
// name, rather than that the name is taken or the file is gone.
bool noHardLink(int code)
{
    return code == EPERM || code == EACCES || code == EMLINK || code == ENOSYS || code == ENOTSUP ||
           code == EOPNOTSUPP || code == EINVAL;
}

// The modification time every placeholder gets: 2 January 1980, 12:34:56 UTC.
// No clock gives a file that time now, and every file system keeps it (FAT
// and exFAT count from 1980, in steps of two seconds); a file system that
// keeps local time (FAT) shows it shifted by whole quarter hours, at most 14
// hours.
constexpr time_t kPlaceholderTime = 315664496;

bool hasPlaceholderTime(const struct stat &st)
{
    const long long shift = static_cast<long long>(st.st_mtime) - kPlaceholderTime;
    return std::llabs(shift) <= 14 * 3600 && shift % 900 == 0;
}

// Gives the placeholder just made (open as `fd`) its mark.
void markPlaceholder(int fd)
{
    const struct timespec times[2] = {{kPlaceholderTime, 0}, {kPlaceholderTime, 0}};
    ::futimens(fd, times);
}

HeldFolder::StepHook &stepHook()
{
    // Never destroyed (see app/ProgramEnding.h).
    static HeldFolder::StepHook &hook = *new HeldFolder::StepHook;
    return hook;
}

void step(HeldFolder::Step at, const QString &newName)
{
    if (const HeldFolder::StepHook &hook = stepHook())
        hook(at, newName);
}

// A lock of the program's own (NameLock's shape) on the folder itself, on a
// description of its own: every move holds it while its placeholder stands
// in the folder, and a tidy holds it while it checks and removes one, so
// that it never removes a placeholder that a move is about to replace (with
// the file moved). Two holders see each other (NameLock), so at most one
// goes on.
class FolderTakeLock
{
public:
    // Waits up to `waitMs` for another holder.
    FolderTakeLock(int folderFd, int waitMs)
    {
        m_fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        for (int waited = 0;;) {
            // The folder itself, through its own descriptor.
            m_state = NameLock::lockOpenFile(m_fd, FileUtilities::descriptorPath(m_fd) + QStringLiteral("/."));
            if (m_state != NameLock::State::Busy || waited >= waitMs)
                break;
            // Two that saw each other let go: a fresh description, and another try.
            ::close(m_fd);
            const int pause = 1 + int(QRandomGenerator::global()->bounded(4));
            ::usleep(useconds_t(pause) * 1000);
            waited += pause;
            m_fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (m_fd < 0)
                return;
        }
    }
    ~FolderTakeLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderTakeLock(const FolderTakeLock &) = delete;
    FolderTakeLock &operator=(const FolderTakeLock &) = delete;

    NameLock::State state() const { return m_fd >= 0 ? m_state : NameLock::State::Failed; }

private:
    int m_fd = -1;
    NameLock::State m_state = NameLock::State::Failed;
};

// How long a move waits for a tidy or another move in the same folder.
constexpr int kTakeWaitMs = 2000;

} // namespace

bool HeldFolder::mayBeLeftPlaceholder(const struct stat &st)
{
    if (st.st_uid != ::geteuid())
        return false;
    if (S_ISDIR(st.st_mode))
        return hasPlaceholderTime(st);
    return S_ISREG(st.st_mode) && st.st_size == 0 && (hasPlaceholderTime(st) || (st.st_mode & 07777) == 0);
}

bool HeldFolder::isLeftPlaceholder(int folderFd, const QString &name)
{
    struct stat st
    {
    };
    const QByteArray entry = QFile::encodeName(name);
    if (::fstatat(folderFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !mayBeLeftPlaceholder(st))
        return false;
    if (!S_ISDIR(st.st_mode))
        return true;
    // A folder only while it is empty.
    const int fd = ::openat(folderFd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool empty = true;
    while (const dirent *inside = ::readdir(dir)) {
        if (std::strcmp(inside->d_name, ".") != 0 && std::strcmp(inside->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

bool HeldFolder::removeLeftPlaceholder(int folderFd, const QString &name)
{
    const QByteArray entry = QFile::encodeName(name);
    struct stat before
    {
    };
    if (::fstatat(folderFd, entry.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0 || !mayBeLeftPlaceholder(before))
        return false;
    // No move takes a name here meanwhile: a placeholder it stands at is
    // its own, not a left one, and no file moved takes its name while this
    // looks.
    const FolderTakeLock locked(folderFd, 0);
    if (locked.state() != NameLock::State::Held)
        return false;
    struct stat now
    {
    };
    if (!isLeftPlaceholder(folderFd, name) || ::fstatat(folderFd, entry.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(now, before))
        return false;
    if (::unlinkat(folderFd, entry.constData(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) != 0)
        return false;
    qDebug() << "HeldFolder: removed the placeholder a move cut short left" << name;
    return true;
}

void HeldFolder::setStepHook(StepHook hook)
{
    stepHook() = std::move(hook);
}

HeldFolder::HeldFolder(const QString &path) : m_path(absoluteAsGiven(path))
{
    m_fd = FileUtilities::openFolder(m_path, &m_error, &m_code);
    struct stat st
    {
    };
    if (m_fd >= 0) {
        m_error.clear();
        m_code = 0;
        if (::fstat(m_fd, &st) == 0) {
            m_device = st.st_dev;
            m_inode = st.st_ino;
        }
    }
}

HeldFolder::~HeldFolder()
{
    close();
}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : m_fd(other.m_fd)
    , m_path(std::move(other.m_path))
    , m_error(std::move(other.m_error))
    , m_code(other.m_code)
    , m_device(other.m_device)
    , m_inode(other.m_inode)
    , m_owned(other.m_owned)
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
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_owned = other.m_owned;
        other.m_fd = -1;
    }
    return *this;
}

HeldFolder HeldFolder::duplicate() const
{
    HeldFolder copy = shared();
    copy.m_fd = -1;
    copy.m_owned = true;
    if (m_fd >= 0) {
        copy.m_fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (copy.m_fd < 0) {
            copy.m_code = errno;
            copy.m_error = FileUtilities::systemText(copy.m_code);
        }
    }
    return copy;
}

HeldFolder HeldFolder::shared() const
{
    HeldFolder copy;
    copy.m_path = m_path;
    copy.m_error = m_error;
    copy.m_code = m_code;
    copy.m_device = m_device;
    copy.m_inode = m_inode;
    copy.m_fd = m_fd;
    copy.m_owned = false;
    return copy;
}

void HeldFolder::close()
{
    if (m_fd >= 0 && m_owned)
        ::close(m_fd);
    m_fd = -1;
    m_owned = true;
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
    return isOpen() && other.isOpen() && m_inode != 0 && m_device == other.m_device && m_inode == other.m_inode;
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
        return folder;
    }
    struct stat st
    {
    };
    if (::fstat(folder.m_fd, &st) == 0) {
        folder.m_device = st.st_dev;
        folder.m_inode = st.st_ino;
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
    // A placeholder that a move cut short left at the new name is taken
    // away once, and the rename tried again.
    bool freed = false;
    for (;;) {
        const int number = renameOnce(from, source, to, target);
        if (number == EEXIST && !freed && removeLeftPlaceholder(to.m_fd, newName)) {
            freed = true;
            continue;
        }
        return number == 0 || fail(number);
    }
}

int HeldFolder::renameOnce(const HeldFolder &from, const QByteArray &source, const HeldFolder &to,
                           const QByteArray &target)
{
    if (renameAt(from.m_fd, source, to.m_fd, target, RENAME_NOREPLACE) == 0)
        return 0;
    int number = errno;
    struct stat moved
    {
    };
    if (::fstatat(from.m_fd, source.constData(), &moved, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (number == EEXIST)
        return takenBy(from, source, to, target, moved);
    if (!noRenameWithoutReplacing(number))
        return number;
    const bool folder = S_ISDIR(moved.st_mode);

    if (!folder) {
        // The system's own check: a second name is given only where none is.
        if (::linkat(from.m_fd, source.constData(), to.m_fd, target.constData(), 0) == 0) {
            step(Step::Linked, QFile::decodeName(target));
            // The old name goes only while it still names the file moved:
            // what another program put there meanwhile stays.
            struct stat there
            {
            };
            if (::fstatat(from.m_fd, source.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(there, moved) ||
                ::unlinkat(from.m_fd, source.constData(), 0) == 0)
                return 0;
            number = errno;
            // Not moved after all: the new name goes again.
            if (::fstatat(to.m_fd, target.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(there, moved))
                ::unlinkat(to.m_fd, target.constData(), 0);
            return number;
        }
        number = errno;
        if (number == EEXIST)
            return takenBy(from, source, to, target, moved);
        if (!noHardLink(number))
            return number;
    }

    // No hard links (or a folder): the name is taken first by a placeholder
    // of the program's own, marked as one (see isLeftPlaceholder()), held
    // under the folder's lock so that no tidy takes it for a left one.
    const FolderTakeLock locked(to.m_fd, kTakeWaitMs);
    if (locked.state() == NameLock::State::Busy)
        return EBUSY;
    int held = -1;
    if (folder) {
        if (::mkdirat(to.m_fd, target.constData(), 0700) != 0)
            return errno == EEXIST ? takenBy(from, source, to, target, moved) : errno;
        held = ::openat(to.m_fd, target.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } else {
        // No permission bits either: where the file system keeps them, that
        // alone tells it from any file a user makes.
        held = ::openat(to.m_fd, target.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
        if (held < 0)
            return errno == EEXIST ? takenBy(from, source, to, target, moved) : errno;
    }
    struct stat made
    {
    };
    if (held < 0 || ::fstat(held, &made) != 0) {
        number = errno;
        if (held >= 0)
            ::close(held);
        return number;
    }
    markPlaceholder(held);
    step(Step::NameTaken, QFile::decodeName(target));
    // Only the placeholder made here is replaced: a file that another
    // program renamed onto it meanwhile stays, and so does the moved one.
    struct stat there
    {
    };
    if (::fstatat(to.m_fd, target.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(there, made)) {
        ::close(held);
        return EEXIST;
    }
    if (renameAt(from.m_fd, source, to.m_fd, target, 0) == 0) {
        ::close(held);
        return 0;
    }
    number = errno;
    // Only the placeholder made here goes, and only while it is still at the name.
    if (::fstatat(to.m_fd, target.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(there, made))
        ::unlinkat(to.m_fd, target.constData(), folder ? AT_REMOVEDIR : 0);
    ::close(held);
    return number;
}

int HeldFolder::takenBy(const HeldFolder &from, const QByteArray &source, const HeldFolder &to,
                        const QByteArray &target, const struct stat &moved)
{
    struct stat there
    {
    };
    if (::fstatat(to.m_fd, target.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(there, moved))
        return EEXIST;
    const QString name = QFile::decodeName(source);
    const QString newName = QFile::decodeName(target);
    if (from.isSameFolderAs(to) && name.compare(newName, Qt::CaseInsensitive) == 0) {
        // Only the case differs, on a file system that ignores it: the name
        // there is this very file, renamed in place.
        if (name == newName)
            return EEXIST;
        return renameAt(from.m_fd, source, to.m_fd, target, 0) == 0 ? 0 : errno;
    }
    // Another name of the very file moved (a move cut short between its
    // link and its unlink): the move is finished by taking the old name
    // away, only as that file: another's file put at the old name meanwhile
    // stays. Where the file system renames only by replacing, by the name
    // after a look, as such a move's link takes it: no step takes a name
    // from a file at once there.
    if (moved.st_nlink >= 2 && !S_ISDIR(moved.st_mode) &&
        MadeFileRemoval::removeIdentified(from.m_fd, source, moved.st_dev, moved.st_ino, true) ==
            MadeFileRemoval::Outcome::Removed)
        return 0;
    return EEXIST;
}

FolderSyncs::~FolderSyncs()
{
    sync();
}

void FolderSyncs::add(const HeldFolder &folder)
{
    if (!folder.isOpen())
        return;
    for (const Kept &kept : std::as_const(m_folders)) {
        if (kept.device == folder.device() && kept.inode == folder.inode())
            return;
    }
    const int fd = ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0)
        m_folders.append({fd, folder.device(), folder.inode()});
    else
        folder.sync();
}

void FolderSyncs::sync()
{
    for (const Kept &kept : std::as_const(m_folders)) {
        ::fsync(kept.fd);
        ::close(kept.fd);
    }
    m_folders.clear();
}
