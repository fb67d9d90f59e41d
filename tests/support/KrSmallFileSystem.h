#pragma once
// A file system of its own for a test: a tmpfs of a few megabytes mounted on
// a folder, whose free space no other process changes. Mounting needs the
// superuser; where it is not allowed the test skips what needs it.

#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace krtest {

class SmallFileSystem
{
public:
    SmallFileSystem(const QString &folder, qint64 bytes) : m_folder(folder)
    {
#ifdef Q_OS_LINUX
        if (::geteuid() != 0 || !QDir().mkpath(folder))
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
#else
        Q_UNUSED(bytes)
#endif
    }
    ~SmallFileSystem()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
#endif
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString folder() const { return m_folder; }

    // Bytes that can still be written; -1 when unknown.
    qint64 freeBytes() const
    {
#ifdef Q_OS_LINUX
        struct statvfs s;
        if (::statvfs(QFile::encodeName(m_folder).constData(), &s) == 0)
            return qint64(s.f_bavail) * qint64(s.f_frsize);
#endif
        return -1;
    }

    // Fills the file system with a file until `leftBytes` can still be written.
    bool leaveFree(qint64 leftBytes)
    {
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const qint64 fill = freeBytes() - leftBytes;
        if (fill < 0)
            return false;
        const QByteArray block(4096, 'x');
        for (qint64 left = fill; left > 0;) {
            const qint64 n = qMin<qint64>(left, block.size());
            if (filler.write(block.constData(), n) != n)
                return false;
            left -= n;
        }
        return filler.flush();
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace krtest
