#pragma once
// Ways to make file operations fail in tests, also when the tests run as the
// superuser (who ignores file permissions).

#include "KrTest.h"

#include <QFile>
#include <QString>

#include <optional>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace krtest {

// While it lives, the calling thread obeys file and folder permissions even
// when it runs with the superuser's rights to ignore them. Elsewhere than on
// Linux it does nothing.
class ObeyFilePermissions
{
public:
    ObeyFilePermissions()
    {
#ifdef Q_OS_LINUX
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
#endif
    }
    ~ObeyFilePermissions()
    {
#ifdef Q_OS_LINUX
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
#endif
    }
    ObeyFilePermissions(const ObeyFilePermissions &) = delete;
    ObeyFilePermissions &operator=(const ObeyFilePermissions &) = delete;

private:
#ifdef Q_OS_LINUX
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
#endif
    bool m_active = false;
};

// Sets or clears the immutable flag of a file: an immutable file can be
// neither renamed nor removed, not even by the superuser. Returns false where
// the file system or the rights do not allow it (the caller then skips).
inline bool setImmutable(const QString &path, bool immutable)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path);
    Q_UNUSED(immutable);
    return false;
#endif
}

// While it lives, writes into the folder fail: as on a full disk (no file
// may grow past `bytes`) or as in a folder that cannot be written (its
// permissions, obeyed by the superuser too). The limit and the folder's
// permissions come back at the end.
class WriteFault
{
public:
    enum Kind
    {
        FullDisk,
        UnwritableFolder
    };
    WriteFault(Kind kind, const QString &folder, qint64 bytes = 64)
        : m_folder(folder)
    {
        if (kind == FullDisk) {
            m_limit.emplace(bytes);
            m_active = m_limit->isActive();
        } else {
            m_permissions = QFile::permissions(folder);
            m_obey.emplace();
            m_active = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
    }
    ~WriteFault()
    {
        if (m_obey)
            QFile::setPermissions(m_folder, m_permissions);
    }
    WriteFault(const WriteFault &) = delete;
    WriteFault &operator=(const WriteFault &) = delete;
    bool isActive() const { return m_active; }

private:
    QString m_folder;
    QFileDevice::Permissions m_permissions;
    std::optional<FileSizeLimit> m_limit;
    std::optional<ObeyFilePermissions> m_obey;
    bool m_active = false;
};

} // namespace krtest
