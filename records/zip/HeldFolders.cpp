#include "records/zip/HeldFolders.h"

#include "foundation/FileUtilities.h"
#include "foundation/MadeFileRemoval.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

struct ZipArchiveText
{
    Q_DECLARE_TR_FUNCTIONS(ZipArchive)
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Descriptors kept open beyond the two last asked for: enough for the
// folders of any usual archive, far below the process's limit.
constexpr int kKeptOpen = 48;

bool fail(QString *error, int *code, int number, const QString &text)
{
    if (code)
        *code = number;
    if (error)
        *error = text;
    return false;
}

} // namespace

HeldFolders::HeldFolders(int rootFd, const QString &rootName) : m_rootFd(rootFd), m_rootName(rootName) {}

HeldFolders::~HeldFolders()
{
    for (const Node &node : std::as_const(m_nodes)) {
        if (node.fd >= 0)
            ::close(node.fd);
    }
}

bool HeldFolders::leadsOutside(const QString &relative) const
{
    const QString root = QFileInfo(m_rootName).canonicalFilePath();
    const QString path = QFileInfo(m_rootName + QLatin1Char('/') + relative).canonicalFilePath();
    return path.isEmpty() || (path != root && !path.startsWith(root + QLatin1Char('/')));
}

QString HeldFolders::folderOf(const QString &relative)
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

QByteArray HeldFolders::nameOf(const QString &relative)
{
    return QFile::encodeName(relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1));
}

QString HeldFolders::shown(const QString &relative) const
{
    return QDir::toNativeSeparators(relative.isEmpty() ? m_rootName : m_rootName + QLatin1Char('/') + relative);
}

bool HeldFolders::identityAt(int folderFd, const QByteArray &name, Identity *identity, unsigned *mode)
{
    struct stat st {};
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (identity)
        *identity = {st.st_dev, st.st_ino};
    if (mode)
        *mode = st.st_mode;
    return true;
}

HeldFolders::Identity HeldFolders::identityOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

void HeldFolders::refuse(const QString &relative, int parentFd, const QByteArray &name, int number, QString *error,
                         int *code) const
{
    unsigned mode = 0;
    if (number == ENOTDIR && identityAt(parentFd, name, nullptr, &mode) && S_ISLNK(mode)) {
        // A link that leads out is named so; one that leads in is not
        // followed either.
        fail(error, code, ELOOP,
             leadsOutside(relative)
                 ? ZipArchiveText::tr("%1 leads outside the target folder.").arg(shown(relative))
                 : ZipArchiveText::tr("%1 is a symbolic link; it is not followed.").arg(shown(relative)));
    } else if (number == ENOTDIR) {
        fail(error, code, ENOTDIR, ZipArchiveText::tr("%1 exists and is not a folder.").arg(shown(relative)));
    } else if (number == ENOENT) {
        fail(error, code, ENOENT, ZipArchiveText::tr("%1 is not a folder.").arg(shown(relative)));
    } else {
        fail(error, code, number,
             ZipArchiveText::tr("The folder %1 cannot be opened: %2")
                 .arg(shown(relative), FileUtilities::systemText(number)));
    }
}

int HeldFolders::open(const QString &relative, bool make, QString *error, int *code)
{
    ++m_clock;
    int fd = m_rootFd;
    QString path;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString parent = path;
        path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
        auto it = m_nodes.find(path);
        if (it == m_nodes.end()) {
            Node node;
            node.parent = parent;
            node.name = QFile::encodeName(part);
            int opened = ::openat(fd, node.name.constData(), kFolderFlags);
            if (opened < 0 && errno == ENOENT && make) {
                if (::mkdirat(fd, node.name.constData(), 0777) == 0) {
                    node.made = true;
                } else if (const int number = errno; number != EEXIST) {
                    fail(error, code, number, ZipArchiveText::tr("Cannot create the folder %1.").arg(shown(path)));
                    return -1;
                }
                opened = ::openat(fd, node.name.constData(), kFolderFlags);
            }
            if (opened < 0) {
                const int number = errno;
                if (node.made) // made, and gone or replaced at once
                    fail(error, code, kMoved,
                         ZipArchiveText::tr("Another program moved or replaced the folder %1 meanwhile.")
                             .arg(shown(path)));
                else
                    refuse(path, fd, node.name, number, error, code);
                return -1;
            }
            node.identity = identityOf(opened);
            // A folder made here is this user's: another one at its name was
            // put there between the two calls.
            struct stat st {};
            if (node.made && (::fstat(opened, &st) != 0 || st.st_uid != ::geteuid())) {
                ::close(opened);
                fail(error, code, kMoved,
                     ZipArchiveText::tr("Another program moved or replaced the folder %1 meanwhile.").arg(shown(path)));
                return -1;
            }
            node.fd = opened;
            ++m_open;
            if (node.made)
                m_madeOrder << path;
            it = m_nodes.insert(path, node);
        } else if (it->fd < 0) {
            const int opened = ::openat(fd, it->name.constData(), kFolderFlags);
            if (opened < 0 || identityOf(opened) != it->identity) {
                if (opened >= 0)
                    ::close(opened);
                fail(error, code, kMoved,
                     ZipArchiveText::tr("Another program moved or replaced the folder %1 meanwhile.").arg(shown(path)));
                return -1;
            }
            it->fd = opened;
            ++m_open;
        }
        it->used = m_clock;
        fd = it->fd;
    }
    closeUnused();
    return fd;
}

void HeldFolders::closeUnused()
{
    if (m_open <= kKeptOpen)
        return;
    QList<Node *> idle;
    for (Node &node : m_nodes) {
        if (node.fd >= 0 && node.used + 1 < m_clock)
            idle << &node;
    }
    std::sort(idle.begin(), idle.end(), [](const Node *a, const Node *b) { return a->used < b->used; });
    for (Node *node : std::as_const(idle)) {
        if (m_open <= kKeptOpen)
            break;
        ::close(node->fd);
        node->fd = -1;
        --m_open;
    }
}

bool HeldFolders::inPlace(QString *moved)
{
    QStringList paths = m_nodes.keys();
    // Parents before their folders.
    std::sort(paths.begin(), paths.end(),
              [](const QString &a, const QString &b) { return a.count(QLatin1Char('/')) < b.count(QLatin1Char('/')); });
    for (const QString &path : std::as_const(paths)) {
        const Node node = m_nodes.value(path);
        const int parentFd = open(node.parent, false);
        Identity there;
        if (parentFd < 0 || !identityAt(parentFd, node.name, &there) || there != node.identity) {
            if (moved)
                *moved = parentFd < 0 ? node.parent : path;
            return false;
        }
    }
    return true;
}

QStringList HeldFolders::removeMade()
{
    QStringList left;
    for (auto it = m_madeOrder.crbegin(); it != m_madeOrder.crend(); ++it) {
        const Node node = m_nodes.value(*it);
        const int parentFd = open(node.parent, false);
        if (node.fd >= 0) {
            ::close(node.fd);
            --m_open;
        }
        m_nodes.remove(*it);
        if (parentFd < 0 || !removeIf(parentFd, node.name, node.identity, true))
            left << *it;
    }
    m_madeOrder.clear();
    return left;
}

bool HeldFolders::removeIf(int folderFd, const QByteArray &name, const Identity &expected, bool folder)
{
    // A file goes only as the file expected: another's file put at its name
    // meanwhile stays.
    if (!folder)
        return MadeFileRemoval::removeIdentified(folderFd, name, expected.device, expected.inode) ==
               MadeFileRemoval::Outcome::Removed;
    // A folder is removed by its name after the look: rmdir never removes a
    // folder that holds anything, so at worst an empty folder of another's
    // that was put at the name in between goes, and with it no data.
    return removeIfNamed(folderFd, name, expected, true);
}

bool HeldFolders::removeIfNamed(int folderFd, const QByteArray &name, const Identity &expected, bool folder)
{
    Identity there;
    return identityAt(folderFd, name, &there) && there == expected &&
           ::unlinkat(folderFd, name.constData(), folder ? AT_REMOVEDIR : 0) == 0;
}

int HeldFolders::moveWithoutReplacing(int fromFd, const QByteArray &from, int toFd, const QByteArray &to,
                                      const Identity &moved)
{
    Identity there;
    if (!identityAt(fromFd, from, &there))
        return errno;
    if (there != moved)
        return kMoved;
    if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int code = errno;
    if (code != EINVAL && code != ENOSYS && code != ENOTSUP && code != EOPNOTSUPP)
        return code;
    // No rename that keeps what stands at the new name: a second name, and
    // the old one removed while it names the file moved. By its name after
    // a look: without such a rename, no name can be taken from a file in
    // one step here.
    if (::linkat(fromFd, from.constData(), toFd, to.constData(), 0) == 0) {
        if (removeIfNamed(fromFd, from, moved))
            return 0;
        code = errno ? errno : kMoved;
        removeIfNamed(toFd, to, moved);
        return code;
    }
    code = errno;
    if (code != EPERM && code != ENOTSUP && code != EOPNOTSUPP && code != ENOSYS)
        return code;
    // No hard links either (FAT): the new name is taken with an empty file
    // of this program's own, which the rename then replaces.
    const int placeholder = ::openat(toFd, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (placeholder < 0)
        return errno;
    const Identity own = identityOf(placeholder);
    ::close(placeholder);
    if (identityAt(toFd, to, &there) && there == own && identityAt(fromFd, from, &there) && there == moved &&
        ::renameat(fromFd, from.constData(), toFd, to.constData()) == 0)
        return 0;
    code = errno ? errno : kMoved;
    removeIfNamed(toFd, to, own);
    return code;
}
