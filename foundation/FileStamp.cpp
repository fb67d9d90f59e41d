#include "foundation/FileStamp.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace {

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

} // namespace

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
