#include "foundation/Trash.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TrashText
{
    Q_DECLARE_TR_FUNCTIONS(Trash)
};

bool identityOf(const HeldFolder &folder, const QString &name, struct stat *st)
{
    return folder.isOpen() &&
           ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The sub-folder `name` of the held folder, made (for its owner alone) when
// it is missing; never a link.
HeldFolder folderMadeIn(const HeldFolder &folder, const QString &name)
{
    HeldFolder sub = folder.folderIn(name);
    if (!sub.isOpen() && sub.code() == ENOENT &&
        (::mkdirat(folder.descriptor(), QFile::encodeName(name).constData(), 0700) == 0 || errno == EEXIST)) {
        folder.sync();
        sub = folder.folderIn(name);
    }
    return sub;
}

// The name in the trash of the n-th entry trashed under `name`.
QString candidateName(const QString &name, int n)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + QStringLiteral(".%1").arg(n);
    return name.left(dot) + QStringLiteral(".%1").arg(n) + name.mid(dot);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

Trash::Trash(const HeldFolder &folder)
{
    struct stat source
    {
    };
    if (!folder.isOpen() || ::fstat(folder.descriptor(), &source) != 0) {
        m_error = folder.error();
        return;
    }
    // The home trash, where the entry lies on the data folder's file system.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data);
    const HeldFolder home(data);
    struct stat st
    {
    };
    if (home.isOpen() && ::fstat(home.descriptor(), &st) == 0 && st.st_dev == source.st_dev) {
        const HeldFolder trash = folderMadeIn(home, QStringLiteral("Trash"));
        if (!trash.isOpen()) {
            m_error = trash.error();
            return;
        }
        openIn(trash);
        return;
    }
    // Else the top of the entry's file system: the last folder upwards on
    // the same device.
    HeldFolder top = folder.folderIn(QStringLiteral("."));
    struct stat at = source;
    for (;;) {
        HeldFolder up = top.folderIn(QStringLiteral(".."));
        struct stat above
        {
        };
        if (!up.isOpen() || ::fstat(up.descriptor(), &above) != 0 || above.st_dev != at.st_dev ||
            above.st_ino == at.st_ino)
            break;
        top = std::move(up);
        at = above;
    }
    const QString own = QStringLiteral(".Trash-%1").arg(::geteuid());
    const HeldFolder trash = folderMadeIn(top, own);
    if (!trash.isOpen() || ::fstat(trash.descriptor(), &st) != 0 || st.st_uid != ::geteuid()) {
        m_error = trash.isOpen() ? TrashText::tr("The trash %1 is not the user's own; nothing is moved into it.")
                                       .arg(QDir::toNativeSeparators(trash.path()))
                                 : trash.error();
        return;
    }
    m_top = top.path();
    openIn(trash);
}

void Trash::openIn(const HeldFolder &trash)
{
    m_files = folderMadeIn(trash, QStringLiteral("files"));
    m_info = folderMadeIn(trash, QStringLiteral("info"));
    if (!m_files.isOpen())
        m_error = m_files.error();
    else if (!m_info.isOpen())
        m_error = m_info.error();
}

QByteArray Trash::infoOf(const QString &path, const QString &name) const
{
    QString full = QDir::cleanPath(path + QLatin1Char('/') + name);
    // Below the top of its file system: relative to it.
    if (!m_top.isEmpty() && m_top != QLatin1String("/") && full.startsWith(m_top + QLatin1Char('/')))
        full = full.mid(m_top.size() + 1);
    else if (m_top == QLatin1String("/"))
        full = full.mid(1);
    return QByteArrayLiteral("[Trash Info]\nPath=") + QUrl::toPercentEncoding(full, "/") +
           QByteArrayLiteral("\nDeletionDate=") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
}

bool Trash::moveIn(const HeldFolder &folder, const QString &name, Trashed *trashed, int *code) const
{
    const auto fail = [code](int number) {
        if (code)
            *code = number;
        return false;
    };
    if (!isOpen() || !folder.isOpen())
        return fail(EBADF);
    const QByteArray info = infoOf(folder.path(), name);
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = candidateName(name, n);
        // The description first, as a new file of its own: the name it
        // takes is the entry's name in the trash.
        const QByteArray infoName = QFile::encodeName(candidate + QStringLiteral(".trashinfo"));
        const int fd = ::openat(m_info.descriptor(), infoName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(errno);
        const bool written = writeAll(fd, info) && ::fsync(fd) == 0;
        const int writeCode = errno;
        ::close(fd);
        if (!written) {
            ::unlinkat(m_info.descriptor(), infoName.constData(), 0);
            return fail(writeCode);
        }
        int moved = 0;
        if (HeldFolder::renameToNew(folder, name, m_files, candidate, &moved)) {
            struct stat st
            {
            };
            identityOf(m_files, candidate, &st);
            m_files.sync();
            m_info.sync();
            folder.sync();
            if (trashed)
                *trashed = {candidate, st.st_dev, st.st_ino};
            return true;
        }
        ::unlinkat(m_info.descriptor(), infoName.constData(), 0);
        // Something without a description took the name in the trash.
        struct stat st
        {
        };
        if (moved == EEXIST && identityOf(m_files, candidate, &st))
            continue;
        return fail(moved);
    }
    return fail(EEXIST);
}

bool Trash::bringBack(const Trashed &trashed, const HeldFolder &folder, const QString &name, int *code) const
{
    const auto fail = [code](int number) {
        if (code)
            *code = number;
        return false;
    };
    struct stat st
    {
    };
    if (!isOpen() || !folder.isOpen())
        return fail(EBADF);
    if (!identityOf(m_files, trashed.name, &st))
        return fail(errno);
    if (st.st_dev != trashed.device || st.st_ino != trashed.inode)
        return fail(ESTALE);
    int moved = 0;
    if (!HeldFolder::renameToNew(m_files, trashed.name, folder, name, &moved))
        return fail(moved);
    ::unlinkat(m_info.descriptor(), QFile::encodeName(trashed.name + QStringLiteral(".trashinfo")).constData(), 0);
    folder.sync();
    m_files.sync();
    m_info.sync();
    return true;
}
