#pragma once
// A small ext4 file system of a test's own, in an image file mounted through
// a loop device on a folder, that can be filled to its last block: then a
// rename into a folder whose block of entries is full fails with ENOSPC
// ("No space left on device"), as a move on a user's full disk does (a
// tmpfs takes new entries whatever its size). Mounting needs the superuser,
// mkfs.ext4 and a loop device; where one is missing, isMounted() is false
// and the test skips what needs it. The mount goes (lazily) with the object.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace krtest {

class FullDisk
{
public:
    // An ext4 file system of 1 KiB blocks (small blocks of entries, filled
    // by few names) on `mountPoint` (made when missing).
    FullDisk(const QString &mountPoint, int kibibytes = 4096) : m_mountPoint(mountPoint)
    {
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"), {"/usr/sbin", "/sbin"});
        if (::geteuid() != 0 || mkfs.isEmpty() || !m_work.isValid() || !QDir().mkpath(mountPoint))
            return;
        const QString image = m_work.filePath(QStringLiteral("disk.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(kibibytes) * 1024))
            return;
        file.close();
        if (QProcess::execute(mkfs, {"-q", "-F", "-b", "1024", "-m", "0", "-N", "1024", image}) != 0)
            return;
        m_mounted = QProcess::execute(QStringLiteral("mount"), {"-o", "loop", image, mountPoint}) == 0;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isMounted() const { return m_mounted; }

    // Takes every free block (a file "filler" at the top), then fills the
    // block of entries of `folder` (on this disk) with empty files of the
    // shortest names until no name more fits: no new entry can go there.
    bool fill(const QString &folder)
    {
        const int filler = ::open(QFile::encodeName(m_mountPoint + QStringLiteral("/filler")).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (filler < 0)
            return false;
        static const char block[1024] = {};
        while (::write(filler, block, sizeof block) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::fsync(filler);
        ::close(filler);
        if (!full)
            return false;
        const int at = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (at < 0)
            return false;
        int code = 0;
        for (int n = 0; code == 0 && n < 100000; ++n) {
            const int made = ::openat(at, QByteArray::number(n, 36).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (made < 0)
                code = errno;
            else
                ::close(made);
        }
        ::close(at);
        return code == ENOSPC;
    }

private:
    QTemporaryDir m_work;
    QString m_mountPoint;
    bool m_mounted = false;
};

} // namespace krtest
