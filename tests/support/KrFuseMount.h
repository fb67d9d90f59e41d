#pragma once
// A file system of the kinds users keep records on, mounted with FUSE for a
// test: an exFAT or NTFS image (no modes, every file shown as one user's;
// exFAT without hard links) or a share that shows one owner and one mode for
// every file (bindfs, as CIFS or sshfs without id mapping do). Mounting needs
// the superuser, /dev/fuse, a loop device and the drivers
// (tools/install-deps.sh); where one is missing the test skips what needs it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

namespace krtest {

class FuseMount
{
public:
    enum Kind
    {
        ExFat,     // exfat-fuse
        Ntfs,      // ntfs-3g
        Fat,       // fusefat: every file the superuser's, 0700, modes refused with ENOSYS
        OneOwner   // bindfs over a folder: every file shown as `uid`'s with `mode`
    };

    // Mounts a fresh file system of the kind on `mountPoint` (made when
    // missing), its files shown as the user's and group's given.
    FuseMount(Kind kind, const QString &mountPoint, uid_t uid, gid_t gid, int mode = 0664)
        : m_mountPoint(mountPoint)
    {
        if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/dev/fuse")) || !m_work.isValid()) {
            m_why = QStringLiteral("FUSE mounts need the superuser and /dev/fuse");
            return;
        }
        QDir().mkpath(mountPoint);
        const QString ids = QStringLiteral("uid=%1,gid=%2").arg(uid).arg(gid);
        if (kind == OneOwner) {
            const QString source = m_work.filePath(QStringLiteral("source"));
            QDir().mkpath(source);
            m_mounted = run(QStringLiteral("bindfs"), {QStringLiteral("-u"), QString::number(uid), QStringLiteral("-g"),
                                                       QString::number(gid), QStringLiteral("-p"),
                                                       QString::number(mode, 8) + QStringLiteral(",a+X"), source, mountPoint});
            return;
        }
        const QString image = m_work.filePath(QStringLiteral("disk.img"));
        {
            QFile file(image);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20)) {
                m_why = QStringLiteral("no room for the image");
                return;
            }
        }
        const bool made = kind == ExFat ? run(QStringLiteral("mkfs.exfat"), {image})
                          : kind == Fat ? run(QStringLiteral("mkfs.vfat"), {image})
                                        : run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), image});
        if (!made)
            return;
        if (kind == Fat) {
            // Its own image file; every user may use it (it checks no modes).
            m_mounted = run(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+,allow_other"), image,
                                                        mountPoint});
            return;
        }
        QProcess loop;
        loop.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image});
        if (!loop.waitForFinished(30000) || loop.exitCode() != 0) {
            m_why = QStringLiteral("no loop device: ") + QString::fromLocal8Bit(loop.readAllStandardError());
            return;
        }
        m_device = QString::fromLocal8Bit(loop.readAllStandardOutput()).trimmed();
        m_mounted = kind == ExFat
                        ? run(QStringLiteral("mount.exfat-fuse"), {QStringLiteral("-o"), ids, m_device, mountPoint})
                        : run(QStringLiteral("ntfs-3g"), {QStringLiteral("-o"), ids, m_device, mountPoint});
    }
    ~FuseMount()
    {
        if (m_mounted) {
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
        }
        if (!m_device.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    }
    FuseMount(const FuseMount &) = delete;
    FuseMount &operator=(const FuseMount &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why it is not mounted.
    QString why() const { return m_why; }
    QString path() const { return m_mountPoint; }

private:
    bool run(const QString &program, const QStringList &arguments)
    {
        QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (found.isEmpty()) {
            m_why = program + QStringLiteral(" is not installed");
            return false;
        }
        QProcess process;
        process.start(found, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            m_why = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            return false;
        }
        return true;
    }

    QTemporaryDir m_work;
    QString m_mountPoint;
    QString m_device;
    QString m_why;
    bool m_mounted = false;
};

} // namespace krtest
