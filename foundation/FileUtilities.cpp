#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QList<QString> subfoldersOf(const QString &folder, bool fullPaths, bool recursive, QSet<QString> &chain)
{
    QList<QString> result;
    const QString base = FileUtilities::FolderSlash(folder);
    QDir dir(base);
    if (base.isEmpty() || !dir.exists())
        return result;
    // The canonical folders of the current descent: a symbolic link back into one
    // of them would make the listing endless, so it is listed but not entered.
    const QString canonical = QFileInfo(base).canonicalFilePath();
    chain.insert(canonical);

    const QStringList names = dir.entryList(QDir::Dirs, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString entry = name + QLatin1Char('/');
        result.append(fullPaths ? base + entry : entry);
        if (!recursive)
            continue;
        const QString child = base + entry;
        if (chain.contains(QFileInfo(child).canonicalFilePath()))
            continue;
        const QList<QString> inner = subfoldersOf(child, false, true, chain);
        for (const QString &sub : inner)
            result.append((fullPaths ? base : QString()) + entry + sub);
    }
    chain.remove(canonical);
    return result;
}

QString filesizeUnit(int unit)
{
    switch (unit) {
    case 0:
        return QCoreApplication::translate("Filesize", "B");
    case 1:
        return QCoreApplication::translate("Filesize", "KB");
    case 2:
        return QCoreApplication::translate("Filesize", "MB");
    case 3:
        return QCoreApplication::translate("Filesize", "GB");
    default:
        return QCoreApplication::translate("Filesize", "TB");
    }
}

FileUtilities::WriteGuard &writeGuard()
{
    static FileUtilities::WriteGuard guard;
    return guard;
}

} // namespace

QString FileUtilities::base64_encode(const QString &text)
{
    return base64_encode(text.toUtf8());
}

QString FileUtilities::base64_encode(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray FileUtilities::base64_decode(const QByteArray &base64)
{
    return QByteArray::fromBase64(base64);
}

QString FileUtilities::base64_decode(const QString &base64)
{
    return QString::fromUtf8(base64_decode(base64.toUtf8()));
}

QByteArray FileUtilities::base64_decode_as_bytes(const QString &base64)
{
    return base64_decode(base64.toUtf8());
}

QString FileUtilities::base64_decodeFromPercentEncoding(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("%2B"), QStringLiteral("+"));
    t.replace(QStringLiteral("%3D"), QStringLiteral("="));
    t.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    t.replace(QStringLiteral("%2C"), QStringLiteral(","));
    return base64_decode(t);
}

QString FileUtilities::base64_decodeFromPercentEncoding(const QByteArray &bytes)
{
    return base64_decodeFromPercentEncoding(QString::fromUtf8(bytes));
}

void FileUtilities::CopyFolderStructure(const QString &source, const QString &target, bool copyFiles)
{
    const QString src = FolderSlash(source);
    const QString dst = FolderSlash(target);
    if (src.isEmpty() || dst.isEmpty())
        return;
    createIfNotExists(dst);

    const QList<QString> folders = GetSubfolders(src, false, true);
    for (const QString &rel : folders)
        createIfNotExists(dst + rel);

    if (!copyFiles)
        return;
    // Entries come with the source's absolute path in front; only that leading part is
    // mapped to the target, so a folder name repeated deeper in the path stays as it is.
    const QString prefix = FolderSlash(QDir(src).absolutePath());
    const QList<QString> files = getFilesOfType(src, QString(), true, true);
    for (const QString &path : files) {
        if (!path.startsWith(prefix))
            continue;
        QFile::copy(path, dst + path.mid(prefix.size()));
    }
}

QString FileUtilities::FolderSlash(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

bool FileUtilities::createIfNotExists(const QString &folder)
{
    if (QDir(folder).exists())
        return true;
    return QDir().mkpath(folder);
}

QList<QString> FileUtilities::GetSubfolders(const QString &folder, bool fullPaths, bool recursive)
{
    QSet<QString> chain;
    return subfoldersOf(folder, fullPaths, recursive, chain);
}

QList<QString> FileUtilities::getFilesOfType(const QString &folder, const QString &type, bool recursive, bool fullPaths)
{
    return getFilesOfTypes(folder, QList<QString>{type}, recursive, fullPaths);
}

QList<QString> FileUtilities::getFilesOfTypes(const QString &folder, const QList<QString> &types, bool recursive,
                                              bool fullPaths)
{
    QList<QString> result;
    if (folder.isEmpty())
        return result;
    QDir dir(folder);
    if (!dir.exists())
        return result;

    static const QRegularExpression starsAndDots(QStringLiteral("[\\*\\.]+"));
    QStringList patterns;
    for (const QString &type : types) {
        if (type.isEmpty())
            continue;
        QString t = type;
        t.remove(starsAndDots);
        patterns << QStringLiteral("*.") + t;
    }
    if (!patterns.isEmpty())
        dir.setNameFilters(patterns);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    dir.setFilter(QDir::AllEntries);

    const QString absolute = dir.absolutePath();
    const QStringList names = dir.entryList();
    for (const QString &name : names)
        result.append(fullPaths ? absolute + QLatin1Char('/') + name : name);

    if (!recursive)
        return result;
    const QStringList subfolders =
        QDir(folder).entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &sub : subfolders) {
        const QList<QString> inner = getFilesOfTypes(absolute + QLatin1Char('/') + sub, types, true, false);
        for (const QString &rel : inner) {
            const QString path = sub + QLatin1Char('/') + rel;
            result.append(fullPaths ? absolute + QLatin1Char('/') + path : path);
        }
    }
    return result;
}

QString FileUtilities::filename(const QString &path, bool withExtension)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (withExtension)
        return name;
    const QString suffix = filetype(name);
    if (suffix.isEmpty())
        return name;
    return name.left(name.size() - suffix.size() - 1);
}

QString FileUtilities::filetype(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString FileUtilities::filesizeNice(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return QString();
    const qint64 size = info.size();
    if (size <= 1024)
        return QString::number(size) + QLatin1Char(' ') + filesizeUnit(0);
    double value = static_cast<double>(size);
    int unit = 0;
    do {
        value /= 1024.0;
        ++unit;
    } while (value > 1024.0 && unit < 4);
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + filesizeUnit(unit);
}

bool FileUtilities::removeFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink() && (!info.exists() || info.isDir()))
        return false;
    QFile file(path);
    // Permissions are set on the file itself, never through a symbolic link on its target.
    if (!info.isSymLink())
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.remove())
        return true;
    qDebug() << "REMOVE BAD" << path << file.errorString();
    return false;
}

QString FileUtilities::replaceFileSuffix(const QString &path, const QString &newSuffix)
{
    const QString suffix = filetype(path);
    if (suffix.isEmpty())
        return QString();
    return path.left(path.size() - suffix.size()) + newSuffix;
}

bool FileUtilities::acceptableFileName(const QString &name)
{
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\:*?<>\"]"));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return !name.contains(forbidden);
}

bool FileUtilities::clearFolder(const QString &folder, bool leaveRemoved)
{
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        qDebug() << "clearFolder refuses" << folder;
        return false;
    }
    const QString clean = QDir::cleanPath(folder);
    const QFileInfo info(clean);
    const QString canonical = info.exists() ? info.canonicalFilePath() : clean;
    const QString home = QDir(QDir::homePath()).canonicalPath();
    auto holdsHome = [&home](const QString &p) {
        return !home.isEmpty() && (home == p || home.startsWith(FolderSlash(p)));
    };
    if (QDir(clean).isRoot() || QDir(canonical).isRoot() || holdsHome(clean) || holdsHome(canonical)) {
        qDebug() << "clearFolder refuses" << folder;
        return false;
    }

    QDir dir(clean);
    if (!dir.exists())
        return false;
    const bool removed = dir.removeRecursively();
    if (!leaveRemoved) {
        qDebug() << "Creating dir" << folder;
        QDir().mkpath(clean);
    }
    return removed;
}

qint64 FileUtilities::filesize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return 0;
    return info.size();
}

bool FileUtilities::writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeStaged(path, bytes, -1, false, error);
}

bool FileUtilities::writeHeldFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeStaged(path, bytes, -1, true, error);
}

bool FileUtilities::writeWhole(QFileDevice &file, const char *data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 n = file.write(data + done, size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QString FileUtilities::writeFailureText(int code)
{
    switch (code) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EIO:
    case EROFS:
        return QString::fromLocal8Bit(std::strerror(code));
    default:
        return QString();
    }
}

QString FileUtilities::refusalOfSize(const QString &folder, qint64 bytes)
{
    QTemporaryFile probe(folder + QStringLiteral("/.size-probe.XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    probe.close();
    QFile file(probe.fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const QByteArray chunk(int(qMin<qint64>(bytes, 1 << 20)), '\0');
    for (qint64 done = 0; done < bytes; done += chunk.size()) {
        if (!writeWhole(file, chunk.constData(), qMin<qint64>(chunk.size(), bytes - done)))
            return file.errorString();
    }
    return QString();
}

QString FileUtilities::keepDamagedCopy(const QString &path, QString *error)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source.errorString();
        return QString();
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        if (error)
            *error = source.errorString();
        return QString();
    }
    // The copy holds what the file holds: no one may read it who cannot
    // read the file.
    struct stat st {};
    const int mode = ::fstat(source.handle(), &st) == 0 ? int(st.st_mode & 0666) : 0600;
    source.close();
    QString copy = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = path + QStringLiteral(".damaged.%1").arg(n);
    if (!writeStaged(copy, bytes, mode, false, error))
        return QString();
    return copy;
}

qsizetype FileUtilities::nameLimit(const QString &folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : 255;
}

QString FileUtilities::shortenedName(const QString &folder, const QString &name, qsizetype room)
{
    const QString tail = QLatin1Char('~') + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(name),
                                                                                          QCryptographicHash::Sha1)
                                                                    .toHex()
                                                                    .left(8));
    const qsizetype bytes = nameLimit(folder) - room - tail.size();
    QString result;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype step = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString next = result + name.mid(i, step);
        if (QFile::encodeName(next).size() > bytes)
            break;
        result = next;
        i += step;
    }
    return result + tail;
}

QString FileUtilities::writeDestination(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // As the system does: a chain of at most 40 links.
    for (int hops = 0; hops <= 40; ++hops) {
        const QByteArray name = QFile::encodeName(current);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray link(PATH_MAX + 1, '\0');
        const ssize_t n = ::readlink(name.constData(), link.data(), size_t(link.size()));
        if (n < 0 || n > PATH_MAX)
            return QString();
        link.truncate(int(n));
        const QString next = QFile::decodeName(link);
        current = QDir::cleanPath(QDir::isAbsolutePath(next) ? next
                                                             : QFileInfo(current).absolutePath() + QLatin1Char('/') + next);
    }
    return QString();
}

bool FileUtilities::isWriteProtected(const QString &path, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        if (reason)
            *reason = QCoreApplication::translate("FileUtilities", "The file %1 is read-only.")
                          .arg(QDir::toNativeSeparators(path));
        return true;
    }
    if (::access(name.constData(), W_OK) != 0) {
        const int code = errno;
        if (reason)
            *reason = QCoreApplication::translate("FileUtilities", "The file %1 cannot be written: %2")
                          .arg(QDir::toNativeSeparators(path), qt_error_string(code));
        return true;
    }
    return false;
}

void FileUtilities::setWriteGuard(WriteGuard guard)
{
    writeGuard() = std::move(guard);
}

QString FileUtilities::writeRefusal(const QString &path)
{
    const WriteGuard &guard = writeGuard();
    if (!guard || path.isEmpty())
        return QString();
    const QString refusal = guard(path);
    if (!refusal.isEmpty())
        return refusal;
    const QString destination = writeDestination(path);
    if (!destination.isEmpty() && destination != QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
        return guard(destination);
    return QString();
}

bool FileUtilities::writeStaged(const QString &path, const QByteArray &bytes, int newFileMode, bool held,
                                QString *error)
{
    StagedFile staged(path, newFileMode, held ? StagedFile::Writer::Holder : StagedFile::Writer::Guarded);
    const auto fail = [&](const QString &reason) {
        staged.discard();
        if (error)
            *error = reason;
        return false;
    };
    if (!staged.isReady())
        return fail(staged.error());
    QFile file(staged.path());
    // Unbuffered, every write reaches the file at once: a write that stops
    // short (a full disk, a file-size limit) is seen here, and the next one
    // fails with the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !writeWhole(file, bytes.constData(), bytes.size())) {
        const QString reason = file.errorString();
        return fail(reason);
    }
    file.close();
    QString reason;
    if (!staged.commit(&reason))
        return fail(reason);
    return true;
}

// ---- StagedFile

namespace {

QString stagedText(const char *source)
{
    return QCoreApplication::translate("FileUtilities", source);
}

// The system's reason in the words Qt's own file errors use.
QString systemText(int code)
{
    return qt_error_string(code);
}

// The temporary files of the writes going on in this program, which no
// other write of the same target may take for leftovers.
QMutex &liveMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString> &liveStages()
{
    static QSet<QString> stages;
    return stages;
}

StagedFile::RenameHook &renameHook()
{
    static StagedFile::RenameHook hook;
    return hook;
}

// Locks the file open at `fd` (flock, exclusive, without waiting) and tells
// whether `path` still names it then.
bool holdsLockedName(int fd, const QString &path)
{
    struct stat held {};
    struct stat named {};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
           ::lstat(QFile::encodeName(path).constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// ".<n>.part" after the prefix: the longest ending a temporary name gets.
constexpr qsizetype kEndingBytes = 16;

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0)
        qDebug() << "StagedFile: cannot sync the folder" << folder << systemText(errno);
    ::close(fd);
}

} // namespace

StagedFile::StagedFile(const QString &target, int newFileMode, Writer writer)
    : m_target(target)
    , m_destination(FileUtilities::writeDestination(target))
    , m_newFileMode(newFileMode)
    , m_writer(writer)
{
    if (target.isEmpty()) {
        m_error = stagedText("No file name was given.");
        return;
    }
    if (m_destination.isEmpty()) {
        m_error = stagedText("The file %1 cannot be written: %2")
                      .arg(QDir::toNativeSeparators(target), systemText(ELOOP));
        return;
    }
    if (m_writer == Writer::Guarded)
        m_error = FileUtilities::writeRefusal(target);
    if (!m_error.isEmpty())
        return;
    const QByteArray destination = QFile::encodeName(m_destination);
    struct stat st {};
    const bool replaces = ::stat(destination.constData(), &st) == 0;
    if (replaces && S_ISDIR(st.st_mode)) {
        m_error = stagedText("%1 is a folder.").arg(QDir::toNativeSeparators(m_destination));
        return;
    }
    if (replaces && FileUtilities::isWriteProtected(m_destination, &m_error))
        return;

    removeLeftovers(m_destination);
    const QString prefix = stagingPrefix(m_destination);
    // Owner-only while it is written; commit() gives it its permissions. A
    // new file without asked-for permissions is made as the system makes new
    // files (its default less the user's mask).
    const mode_t mode = replaces || newFileMode >= 0 ? 0600 : 0666;
    for (int n = 0;; ++n) {
        const QString candidate = prefix + QStringLiteral(".%1.part").arg(n);
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Locked while it is written: another program's clean-up leaves
            // it alone. The name must still be this file once it is locked
            // (another program may have taken it for a leftover before).
            if (holdsLockedName(fd, candidate)) {
                m_lock = fd;
                m_path = candidate;
                break;
            }
            ::close(fd);
        }
        const int code = fd >= 0 ? EEXIST : errno;
        if (code == EEXIST && n < 10000)
            continue;
        m_error = stagedText("No file can be created in the folder %1: %2")
                      .arg(QDir::toNativeSeparators(QFileInfo(m_destination).absolutePath()), systemText(code));
        return;
    }
    QMutexLocker lock(&liveMutex());
    liveStages().insert(m_path);
}

StagedFile::~StagedFile()
{
    if (!m_done)
        discard();
}

QString StagedFile::stagingPrefix(const QString &target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    // "." in front, ".<n>.part" after it.
    const qsizetype room = 1 + kEndingBytes;
    if (QFile::encodeName(name).size() <= FileUtilities::nameLimit(folder) - room)
        return folder + QStringLiteral("/.") + name;
    return folder + QStringLiteral("/.") + FileUtilities::shortenedName(folder, name, room);
}

QString StagedFile::freePathBeside(const QString &target)
{
    const QString prefix = stagingPrefix(target);
    for (int n = 0;; ++n) {
        const QString path = prefix + QStringLiteral(".%1.part").arg(n);
        const QFileInfo candidate(path);
        if (!candidate.exists() && !candidate.isSymLink())
            return path;
    }
}

void StagedFile::removeLeftovers(const QString &target)
{
    const QString prefix = stagingPrefix(target);
    const QFileInfo info(prefix);
    const QString folder = info.absolutePath();
    const QString start = info.fileName();
    const QRegularExpression ending(QStringLiteral("^\\.\\d+\\.part$"));
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QMutexLocker lock(&liveMutex());
    for (const QString &name : names) {
        if (!name.startsWith(start) || !ending.match(name.mid(start.size())).hasMatch())
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (liveStages().contains(path))
            continue;
        // Only a file that no writer holds locked (its writer ended) is a
        // leftover; one that cannot be opened to be sure is left alone.
        const QByteArray encodedPath = QFile::encodeName(path);
        const int fd = ::open(encodedPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (holdsLockedName(fd, path) && ::unlink(encodedPath.constData()) == 0)
            qDebug() << "StagedFile: removed what an interrupted write left" << path;
        ::close(fd);
    }
}

void StagedFile::setBeforeRenameHook(RenameHook hook)
{
    renameHook() = std::move(hook);
}

bool StagedFile::commit(QString *error)
{
    const auto fail = [&](const QString &reason) {
        qDebug() << "StagedFile: cannot write" << m_target << reason;
        if (error)
            *error = reason;
        discard();
        return false;
    };
    if (m_done)
        return fail(stagedText("The file was written already."));
    if (m_path.isEmpty())
        return fail(m_error);
    // The guard and the protection are asked again: the file may have
    // changed while it was being written.
    QString refusal = m_writer == Writer::Guarded ? FileUtilities::writeRefusal(m_target) : QString();
    if (!refusal.isEmpty())
        return fail(refusal);
    const QByteArray destination = QFile::encodeName(m_destination);
    struct stat replaced {};
    const bool replaces = ::stat(destination.constData(), &replaced) == 0;
    if (replaces && FileUtilities::isWriteProtected(m_destination, &refusal))
        return fail(refusal);

    const QByteArray staged = QFile::encodeName(m_path);
    const int fd = ::open(staged.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(systemText(errno));
    if (replaces) {
        // Owner and group where the system allows (the owner only for the
        // superuser), then the permission bits, which a change of owner may
        // have reduced.
        if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0 && ::fchown(fd, uid_t(-1), replaced.st_gid) != 0)
            qDebug() << "StagedFile: the group of" << m_destination << "is not kept:" << systemText(errno);
        if (::fchmod(fd, replaced.st_mode & 07777) != 0) {
            const int code = errno;
            ::close(fd);
            return fail(systemText(code));
        }
    } else if (m_newFileMode >= 0 && ::fchmod(fd, mode_t(m_newFileMode) & 07777) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(systemText(code));
    }
    // The data are on the disk before the file takes its place: after a power
    // loss the target holds either the old bytes or the new ones.
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(systemText(code));
    }
    ::close(fd);
    QString reason;
    if (!renameOver(m_path, m_destination, &reason))
        return fail(reason);
    {
        QMutexLocker lock(&liveMutex());
        liveStages().remove(m_path);
    }
    releaseLock();
    m_done = true;
    return true;
}

void StagedFile::releaseLock()
{
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

bool StagedFile::renameOver(const QString &from, const QString &to, QString *error)
{
    if (const RenameHook &hook = renameHook())
        hook(from, to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int code = errno;
        if (error)
            *error = systemText(code);
        return false;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

void StagedFile::discard()
{
    if (!m_path.isEmpty() && !m_done) {
        QFile::remove(m_path);
        QMutexLocker lock(&liveMutex());
        liveStages().remove(m_path);
    }
    releaseLock();
    m_done = true;
}

QImage ImageUtilities::cleanImage(unsigned int width, unsigned int height, const QColor &color, QImage::Format format)
{
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return QImage();
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (!image.isNull())
        image.fill(color);
    return image;
}
