#include "foundation/FileStamp.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

struct FileUtilitiesText
{
    Q_DECLARE_TR_FUNCTIONS(FileUtilities)
};

void fill(FileStamp *stamp, const struct stat &st)
{
    stamp->present = true;
    stamp->device = quint64(st.st_dev);
    stamp->inode = quint64(st.st_ino);
    stamp->size = qint64(st.st_size);
    stamp->modified = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    stamp->owner = quint32(st.st_uid);
}

// Whether files of this file system are made up by the system as they are
// read (process and kernel information), not kept on a disk: their sizes
// say nothing, and some never end.
bool madeUpBySystem(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
        return true;
    default:
        return false;
    }
}

// Opens a file to read as one that others may have put there
// (FileUtilities::openForReading): never waiting on it, never through
// another user's link, a regular file only; a descriptor's own name
// ("/proc/self/fd/N") as the file it names.
int openToRead(const QString &path, QString *error, int *code)
{
    return FileUtilities::openForReading(path, error, code);
}

// The digest of a regular file of a disk, read from its start: through the
// descriptor's offset (a descriptor of the caller's own), or at positions,
// leaving the offset where it was (another's descriptor).
QByteArray digestFrom(int fd, bool keepOffset)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || madeUpBySystem(fd))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = keepOffset ? ::pread(fd, buffer, sizeof buffer, at) : ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer, qsizetype(n)));
        at += n;
    }
    return hash.result();
}

} // namespace

QByteArray FileStamp::digestOf(const QString &path)
{
    const int fd = path.isEmpty() ? -1 : openToRead(path, nullptr, nullptr);
    if (fd < 0)
        return QByteArray();
    const QByteArray digest = digestFrom(fd, false);
    ::close(fd);
    return digest;
}

QByteArray FileStamp::digestOfOpenFile(int fd)
{
    return digestFrom(fd, true);
}

bool FileStamp::read(const QString &path, qint64 limit, QByteArray *bytes, FileStamp *stamp, QString *error,
                     bool *refused)
{
    if (refused)
        *refused = false;
    const auto refuse = [refused](const QString &reason) {
        if (refused)
            *refused = true;
        return reason;
    };
    FileStamp taken;
    taken.taken = true;
    const QByteArray name = QFile::encodeName(path);
    const QString shown = QDir::toNativeSeparators(path);
    int fd = -1;
    const auto finish = [&](const QString &reason) {
        if (fd >= 0)
            ::close(fd);
        if (stamp)
            *stamp = taken;
        if (error && !reason.isEmpty())
            *error = reason;
        return reason.isEmpty();
    };
    struct stat st {};
    int code = ENOENT;
    QString why;
    fd = path.isEmpty() ? -1 : openToRead(path, &why, &code);
    if (fd < 0) {
        // A file that is there but cannot be opened is there all the same,
        // and so is another user's link that is not followed, wherever it
        // leads.
        if (!path.isEmpty() && (::stat(name.constData(), &st) == 0 ||
                                (code == FileUtilities::kUntrustedLink && ::lstat(name.constData(), &st) == 0)))
            fill(&taken, st);
        // What stands at the name is named (a pipe, a device, a folder,
        // another user's link), in the words of every reader.
        if (code == FileUtilities::kUntrustedLink || code == EINVAL || code == EISDIR)
            return finish(why);
        return finish(FileUtilities::systemText(code));
    }
    if (::fstat(fd, &st) != 0)
        return finish(FileUtilities::systemText(errno));
    fill(&taken, st);
    if (madeUpBySystem(fd))
        return finish(refuse(
            FileUtilitiesText::tr("%1 is no file kept on a disk: the system makes it up as it is read. It is not "
                                  "read.")
                .arg(shown)));
    const QString tooLarge =
        FileUtilitiesText::tr("%1 is larger than %2 MiB, far larger than such a file ever is. It is not read.")
            .arg(shown)
            .arg(limit >> 20);
    if (qint64(st.st_size) > limit)
        return finish(refuse(tooLarge));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray kept;
    if (bytes)
        kept.reserve(qsizetype(st.st_size));
    // One byte more than the limit is asked for: a file that grew past it
    // meanwhile is seen so, and read no further.
    char buffer[65536];
    for (qint64 total = 0;;) {
        const qint64 wanted = qMin<qint64>(qint64(sizeof buffer), limit + 1 - total);
        const ssize_t n = ::read(fd, buffer, size_t(wanted));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return finish(FileUtilities::systemText(errno));
        if (n == 0)
            break;
        total += n;
        if (total > limit)
            return finish(refuse(tooLarge));
        hash.addData(QByteArrayView(buffer, qsizetype(n)));
        if (bytes)
            kept.append(buffer, qsizetype(n));
    }
    taken.digest = hash.result();
    if (bytes)
        *bytes = kept;
    return finish(QString());
}

FileStamp FileStamp::of(const QString &path, bool withDigest)
{
    FileStamp stamp;
    if (withDigest && read(path, kMostSettingsBytes, nullptr, &stamp))
        return stamp;
    stamp = FileStamp();
    stamp.taken = true;
    struct stat st {};
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0)
        fill(&stamp, st);
    return stamp;
}

bool FileStamp::matches(const QString &path) const
{
    const FileStamp now = of(path);
    if (now == *this)
        return true;
    return present && now.present && !digest.isEmpty() && now.size == size && of(path, true).digest == digest;
}

FileStamp FileStamp::matchingFile(const QString &path) const
{
    const FileStamp now = of(path);
    if (!now.present || now == *this)
        return now;
    // The same bytes in another file: the stamp of the file whose bytes
    // were digested, not of whatever the name held at the first look.
    if (present && !digest.isEmpty() && now.size == size) {
        const FileStamp read = of(path, true);
        if (read.present && read.digest == digest)
            return read;
    }
    return FileStamp();
}

FileStamp FileStamp::ofOpenFile(int fd)
{
    // The descriptor's own entry names its file, whatever lies at its name.
    return of(FileUtilities::descriptorPath(fd));
}
