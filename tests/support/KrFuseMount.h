#pragma once
// A file system of the kinds users keep records on, mounted with FUSE for a
// test: an exFAT or NTFS image (no modes, every file shown as one user's;
// exFAT without hard links) or a share that shows one owner and one mode for
// every file (bindfs, as CIFS or sshfs without id mapping do). Mounting needs
// the superuser, /dev/fuse, a loop device and the drivers
// (tools/install-deps.sh); where one is missing the test skips what needs it.
// Whatever became of the mount (made, refused, or its helper still starting
// when the wait for it ran out: it may come up later), it is taken down by
// its mount point when the object ends, and its work folder goes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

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
    // missing), its files shown as the user's and group's given. The mount
    // helper is waited for `helperWaitMs`. A OneOwner mount shows `source`
    // when one is given (two mounts of one folder, as two machines share
    // it), else a fresh folder.
    FuseMount(Kind kind, const QString &mountPoint, uid_t uid, gid_t gid, int mode = 0664,
              int helperWaitMs = kWaitMs, const QString &source = QString())
        : m_mountPoint(mountPoint)
        , m_helperWaitMs(helperWaitMs)
    {
        if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/dev/fuse")) || !m_work.isValid()) {
            m_why = QStringLiteral("FUSE mounts need the superuser and /dev/fuse");
            return;
        }
        QDir().mkpath(mountPoint);
        const QString ids = QStringLiteral("uid=%1,gid=%2").arg(uid).arg(gid);
        if (kind == OneOwner) {
            const QString shown = source.isEmpty() ? m_work.filePath(QStringLiteral("source")) : source;
            QDir().mkpath(shown);
            m_mounted = mount(QStringLiteral("bindfs"), {QStringLiteral("-u"), QString::number(uid), QStringLiteral("-g"),
                                                       QString::number(gid), QStringLiteral("-p"),
                                                       QString::number(mode, 8) + QStringLiteral(",a+X"), shown, mountPoint});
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
            m_mounted = mount(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+,allow_other"), image,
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
                        ? mount(QStringLiteral("mount.exfat-fuse"), {QStringLiteral("-o"), ids, m_device, mountPoint})
                        : mount(QStringLiteral("ntfs-3g"), {QStringLiteral("-o"), ids, m_device, mountPoint});
    }
    // Mounts the folder `source` as it is on `mountPoint` with bindfs (owners
    // and modes kept): a second mount of a folder, as another machine sees a
    // share. A lock taken through one mount is not seen through another.
    FuseMount(const QString &source, const QString &mountPoint, int helperWaitMs = kWaitMs)
        : m_mountPoint(mountPoint)
        , m_helperWaitMs(helperWaitMs)
    {
        if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/dev/fuse"))) {
            m_why = QStringLiteral("FUSE mounts need the superuser and /dev/fuse");
            return;
        }
        QDir().mkpath(mountPoint);
        m_mounted = mount(QStringLiteral("bindfs"), {source, mountPoint});
    }
    ~FuseMount()
    {
        if (m_tried) {
            // A helper still starting is let finish its start first: killed
            // halfway, it may leave a mount that no process serves.
            if (m_helper && !m_helper->waitForFinished(kWaitMs)) {
                m_helper->kill();
                m_helper->waitForFinished(kWaitMs);
            }
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
        }
        if (!m_device.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
        m_work.remove();
    }
    FuseMount(const FuseMount &) = delete;
    FuseMount &operator=(const FuseMount &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why it is not mounted.
    QString why() const { return m_why; }
    QString path() const { return m_mountPoint; }

private:
    static constexpr int kWaitMs = 60000;

    // Runs the mount helper: from here on the mount point is taken down at
    // the end, whatever the helper answers.
    bool mount(const QString &program, const QStringList &arguments)
    {
        return run(program, arguments, true);
    }
    bool run(const QString &program, const QStringList &arguments, bool mounts = false)
    {
        QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (found.isEmpty()) {
            m_why = program + QStringLiteral(" is not installed");
            return false;
        }
        auto process = std::make_unique<QProcess>();
        process->start(found, arguments);
        m_tried = m_tried || mounts;
        if (!process->waitForFinished(mounts ? m_helperWaitMs : kWaitMs)) {
            m_why = program + QStringLiteral(" has not finished yet");
            // Not killed: the end lets it finish, then unmounts.
            if (mounts && process->state() != QProcess::NotRunning)
                m_helper = std::move(process);
            return false;
        }
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
            m_why = program + QStringLiteral(": ") + QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
            return false;
        }
        return true;
    }

    QTemporaryDir m_work;
    QString m_mountPoint;
    QString m_device;
    QString m_why;
    int m_helperWaitMs = kWaitMs;
    bool m_mounted = false;
    bool m_tried = false; // a mount helper was started
    std::unique_ptr<QProcess> m_helper; // one still running when its wait ran out
};

} // namespace krtest
