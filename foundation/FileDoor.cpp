// The one way the program opens a file that others may have put at its name
// (FileUtilities::openForReading, openForWriting, openFolder): a regular
// file only (a folder for openFolder), never waited on, never through
// another user's link. A path without a link on it is opened in one step;
// one with a link is walked name by name, each link looked at.

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct FileUtilitiesText
{
    Q_DECLARE_TR_FUNCTIONS(FileUtilities)
};

// Whether every safe open takes the walk, name by name (see
// FileUtilities::setOpenNameByName).
std::atomic<bool> &nameByNameAlways()
{
    static std::atomic<bool> always{false};
    return always;
}

// Opens the path as it stands, in one step, refusing every symbolic link on
// it, on the way or as the last name (ELOOP at the first one met). -1 with
// errno otherwise; `unable` is set where the system cannot open so (ENOSYS
// on a kernel without openat2(), EPERM from a filter of system calls,
// E2BIG), and is not asked again then.
int openAsItStands(const QByteArray &name, int flags, mode_t mode, bool *unable)
{
#ifdef SYS_openat2
    if (!*unable) {
        open_how how{};
        how.flags = quint64(flags);
        how.mode = (flags & O_CREAT) ? quint64(mode) : 0;
        how.resolve = RESOLVE_NO_SYMLINKS;
        for (;;) {
            const long fd = ::syscall(SYS_openat2, AT_FDCWD, name.constData(), &how, sizeof how);
            if (fd >= 0)
                return int(fd);
            if (errno == EINTR)
                continue;
            if (errno != ENOSYS && errno != EPERM && errno != E2BIG)
                return -1;
            break;
        }
    }
#endif
    *unable = true;
    errno = ENOSYS;
    return -1;
}

// Opens a path that the walk found free of links, refusing to follow one
// that was put on it meanwhile (anywhere where the system can tell; as the
// last name at least).
int openWithoutLinks(const QByteArray &name, int flags, mode_t mode, bool *unable)
{
    const int fd = openAsItStands(name, flags, mode, unable);
    if (fd >= 0 || !*unable)
        return fd;
    for (;;) {
        const int plain = ::open(name.constData(), flags | O_NOFOLLOW, mode);
        if (plain >= 0 || errno != EINTR)
            return plain;
    }
}

// Whether the path names one of this process's own descriptors
// ("/proc/self/fd/N", see FileUtilities::descriptorPath): the file open
// there, whatever name it has now.
bool isOwnDescriptor(const QString &path)
{
    static const QString own = FileUtilities::descriptorPath(0).chopped(1);
    bool number = false;
    return path.startsWith(own) && path.mid(own.size()).toInt(&number) >= 0 && number;
}

// The door itself: `flags` say how the file is opened (O_RDONLY, O_WRONLY
// or O_RDWR, with O_APPEND, O_CREAT, O_EXCL and O_TRUNC as asked; or
// O_DIRECTORY for a folder, read only). `link` gets the link not followed.
int openChecked(const QString &path, int flags, QString *error, int *code, QString *link = nullptr)
{
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    const bool folder = flags & O_DIRECTORY;
    const QString shown = QDir::toNativeSeparators(path);
    const auto fail = [&](int number, const QString &text) {
        if (code)
            *code = number;
        if (error)
            *error = text;
        return -1;
    };
    const auto failed = [&](int number) {
        return fail(number, (folder    ? FileUtilitiesText::tr("The folder %1 cannot be opened: %2")
                             : writing ? FileUtilitiesText::tr("The file %1 cannot be written: %2")
                                       : FileUtilitiesText::tr("The file %1 cannot be read: %2"))
                                .arg(shown, FileUtilities::systemText(number)));
    };
    // What stands at the name when it is not what was asked for.
    const auto notWanted = [&](const struct stat &st) {
        if (folder)
            return fail(ENOTDIR, S_ISREG(st.st_mode) ? FileUtilitiesText::tr("%1 is a file, not a folder.").arg(shown)
                                                     : FileUtilities::notAFileReason(path, st.st_mode, st.st_uid));
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
                    FileUtilities::notAFileReason(path, st.st_mode, st.st_uid, writing));
    };
    const auto wanted = [folder](const struct stat &st) { return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode); };
    const auto untrusted = [&](const QString &at) {
        if (link)
            *link = at;
        return fail(
            FileUtilities::kUntrustedLink,
            FileUtilitiesText::tr("%1 is another user's link; it is not followed.").arg(QDir::toNativeSeparators(at)));
    };
    // Truncated only once it is known to be a regular file.
    const bool truncate = flags & O_TRUNC;
    const int opened = (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // Why the open of a path free of links failed: what stands at the name
    // says why rather than the system's number when it is not what was
    // asked for (a link left at the end of a walk is one not to be
    // followed, a socket cannot be opened at all, and a pipe without a
    // reader refuses a writer).
    const bool newName = (flags & O_CREAT) && (flags & O_EXCL);
    const auto refused = [&](int number, const QByteArray &name, const QString &real) {
        struct stat st
        {
        };
        if (!newName && ::lstat(name.constData(), &st) == 0 && !wanted(st)) {
            if (S_ISLNK(st.st_mode))
                return untrusted(real);
            return notWanted(st);
        }
        return failed(number);
    };
    bool unable = false;
    // The walk, name by name: the user's and the superuser's links are
    // followed, another user's is not.
    const auto walk = [&]() {
        int walked = 0;
        QString where;
        // A new file's name is never followed, whoever's link stands there:
        // only its folder is walked.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString walkedPath = !newName     ? path
                                   : slash < 0  ? QStringLiteral(".")
                                   : slash == 0 ? QStringLiteral("/")
                                                : path.left(slash);
        QString real = walkedPath == QLatin1String("/") ? walkedPath
                                                        : FileUtilities::writeDestination(walkedPath, &walked, &where);
        if (newName && !real.isEmpty()) {
            struct stat st
            {
            };
            const QByteArray folderName = QFile::encodeName(real);
            if (::lstat(folderName.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return untrusted(real);
            real = (real == QLatin1String("/") ? QString() : real) + QLatin1Char('/') + path.mid(slash + 1);
        }
        if (real.isEmpty()) {
            if (walked == FileUtilities::kUntrustedLink)
                return untrusted(where);
            return failed(walked);
        }
        const QByteArray name = QFile::encodeName(real);
        const int fd = openWithoutLinks(name, opened, 0666, &unable);
        return fd >= 0 ? fd : refused(errno, name, real);
    };
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    if (isOwnDescriptor(path)) {
        do
            fd = ::open(name.constData(), opened & ~O_CREAT);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return failed(errno);
    } else if (path.isEmpty() || path.endsWith(QLatin1Char('/')) ||
               nameByNameAlways().load(std::memory_order_relaxed)) {
        // No file's name (the walk says why), or walked as asked.
        fd = walk();
    } else {
        // Where no link stands on the path (the usual case), it is opened in
        // one step; at the first link met, or where the system cannot open
        // so, it is walked.
        fd = openAsItStands(name, opened, 0666, &unable);
        if (fd < 0 && !unable && errno != ELOOP)
            return refused(errno, name, path);
        if (fd < 0)
            fd = walk();
    }
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int number = errno;
        ::close(fd);
        return failed(number);
    }
    if (!wanted(st)) {
        ::close(fd);
        return notWanted(st);
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int number = errno;
        ::close(fd);
        return failed(number);
    }
    // Reads and writes wait for the disk as usual from now on (only the
    // status flags are set: O_APPEND as asked).
    ::fcntl(fd, F_SETFL, opened & ~O_NONBLOCK);
    return fd;
}

} // namespace

int FileUtilities::openForReading(const QString &path, QString *error, int *code)
{
    return openChecked(path, O_RDONLY, error, code);
}

int FileUtilities::readingAnswer(const QString &path, QString *link)
{
    int code = 0;
    const int fd = openChecked(path, O_RDONLY, nullptr, &code, link);
    if (fd < 0)
        return code;
    ::close(fd);
    return 0;
}

int FileUtilities::openForWriting(const QString &path, int flags, QString *error, int *code)
{
    if ((flags & O_ACCMODE) == O_RDONLY)
        flags = (flags & ~O_ACCMODE) | O_WRONLY;
    return openChecked(path, flags & (O_ACCMODE | O_APPEND | O_CREAT | O_EXCL | O_TRUNC), error, code);
}

int FileUtilities::openFolder(const QString &path, QString *error, int *code)
{
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    if (clean == QLatin1String("/")) {
        const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            if (code)
                *code = errno;
            if (error)
                *error = FileUtilitiesText::tr("The folder %1 cannot be opened: %2").arg(clean, systemText(errno));
        }
        return fd;
    }
    return openChecked(clean, O_RDONLY | O_DIRECTORY, error, code);
}

void FileUtilities::setOpenNameByName(bool always)
{
    nameByNameAlways().store(always, std::memory_order_relaxed);
}

QString FileUtilities::notAFileReason(const QString &path, unsigned mode, unsigned owner, bool writing)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (mode & S_IFMT) {
    case S_IFREG:
        return QString();
    case S_IFLNK:
        return linkTrusted(owner) ? QString()
                                  : FileUtilitiesText::tr("%1 is another user's link; it is not followed.").arg(shown);
    case S_IFIFO:
        return (writing ? FileUtilitiesText::tr("%1 is a pipe, not a file; it is not written.")
                        : FileUtilitiesText::tr("%1 is a pipe, not a file; it is not read."))
            .arg(shown);
    case S_IFCHR:
    case S_IFBLK:
        return (writing ? FileUtilitiesText::tr("%1 is a device, not a file; it is not written.")
                        : FileUtilitiesText::tr("%1 is a device, not a file; it is not read."))
            .arg(shown);
    case S_IFSOCK:
        return (writing ? FileUtilitiesText::tr("%1 is a socket, not a file; it is not written.")
                        : FileUtilitiesText::tr("%1 is a socket, not a file; it is not read."))
            .arg(shown);
    case S_IFDIR:
        return (writing ? FileUtilitiesText::tr("%1 is a folder, not a file; it is not written.")
                        : FileUtilitiesText::tr("%1 is a folder, not a file; it is not read."))
            .arg(shown);
    default:
        return (writing ? FileUtilitiesText::tr("%1 is no regular file; it is not written.")
                        : FileUtilitiesText::tr("%1 is no regular file; it is not read."))
            .arg(shown);
    }
}
