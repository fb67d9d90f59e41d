#include "foundation/FileStamp.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

} // namespace

QByteArray FileStamp::digestOf(const QString &path)
{
    // A regular file only, never waiting on a pipe planted at the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QByteArray();
    struct stat st {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return QByteArray();
    return hash.result();
}

FileStamp FileStamp::of(const QString &path, bool withDigest)
{
    FileStamp stamp;
    stamp.taken = true;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.present = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    if (withDigest)
        stamp.digest = digestOf(path);
    return stamp;
}

bool FileStamp::matches(const QString &path) const
{
    const FileStamp now = of(path);
    if (now == *this)
        return true;
    return present && now.present && !digest.isEmpty() && now.size == size && digestOf(path) == digest;
}

FileStamp FileStamp::ofOpenFile(int fd)
{
    // The descriptor's own entry names its file, whatever lies at its name.
    return of(fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(fd));
}
