// The one way the program writes a file: StagedFile, and the helpers of
// FileUtilities that stand for it (where a write lands, whether it may
// happen, the whole-file writes and the copy of a damaged file).

#include "foundation/StagedFile.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

FileUtilities::WriteGuard &writeGuard()
{
    static FileUtilities::WriteGuard guard;
    return guard;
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

// As the system does: at most 40 links on the way to a file.
constexpr int kMostLinks = 40;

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

// ---- Where a write lands, and whether it may

QString FileUtilities::writeDestination(const QString &path, int *code, QString *where)
{
    const auto fail = [code, where](int error, const QString &at) {
        if (code)
            *code = error;
        if (where)
            *where = at.isEmpty() ? QStringLiteral("/") : at;
        return QString();
    };
    if (path.isEmpty())
        return fail(ENOENT, QString());
    // The names still to walk, and the folder reached so far (free of links;
    // empty for the root). A link's text takes its place among the names, so
    // that a ".." in it or after it is taken from where the link leads.
    QStringList rest =
        (QDir::isRelativePath(path) ? QDir::currentPath() + QLatin1Char('/') + path : path)
            .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString reached;
    int links = 0;
    while (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            reached.truncate(qMax<qsizetype>(0, reached.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = reached + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(next);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0) {
            const int error = errno;
            // The file itself need not be there yet; a folder on the way must.
            if (error == ENOENT && rest.isEmpty())
                return next;
            return fail(error, error == EACCES ? reached : next);
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMostLinks)
                return fail(ELOOP, next);
            QByteArray text(PATH_MAX + 1, '\0');
            const ssize_t n = ::readlink(encoded.constData(), text.data(), size_t(text.size()));
            if (n < 0 || n > PATH_MAX)
                return fail(n < 0 ? errno : ENAMETOOLONG, next);
            text.truncate(qsizetype(n));
            const QString target = QFile::decodeName(text);
            if (target.startsWith(QLatin1Char('/')))
                reached.clear();
            rest = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + rest;
            continue;
        }
        if (!rest.isEmpty() && !S_ISDIR(st.st_mode))
            return fail(ENOTDIR, next);
        reached = next;
    }
    return reached.isEmpty() ? QStringLiteral("/") : reached;
}

bool FileUtilities::isWriteProtected(const QString &path, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        if (reason)
            *reason = stagedText("The file %1 is read-only.").arg(QDir::toNativeSeparators(path));
        return true;
    }
    if (::access(name.constData(), W_OK) != 0) {
        const int code = errno;
        if (reason)
            *reason = stagedText("The file %1 cannot be written: %2")
                          .arg(QDir::toNativeSeparators(path), systemText(code));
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

// ---- Whole files

bool FileUtilities::writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    StagedFile staged(path);
    return writeStaged(staged, bytes, error);
}

bool FileUtilities::writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error,
                                        const QString &madeFor)
{
    StagedFile staged(path, madeFor.isEmpty() ? FileAccess() : FileAccess::of(madeFor).forNewFile());
    return writeStaged(staged, bytes, error);
}

bool FileUtilities::writeHeldFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    StagedFile staged(path, -1, StagedFile::Writer::Holder);
    return writeStaged(staged, bytes, error);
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
    const FileAccess access = FileAccess::of(source.handle());
    source.close();
    QString copy = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = path + QStringLiteral(".damaged.%1").arg(n);
    StagedFile staged = access.isValid() ? StagedFile(copy, access.narrowedTo(0666)) : StagedFile(copy, 0600);
    if (!writeStaged(staged, bytes, error))
        return QString();
    return copy;
}

bool FileUtilities::writeStaged(StagedFile &staged, const QByteArray &bytes, QString *error)
{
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

StagedFile::StagedFile(const QString &target, int newFileMode, Writer writer)
    : m_target(target)
    , m_newFileMode(newFileMode)
    , m_writer(writer)
{
    begin();
}

StagedFile::StagedFile(const QString &target, const FileAccess &newFileAccess, Writer writer)
    : m_target(target)
    , m_newFileAccess(newFileAccess)
    , m_writer(writer)
{
    begin();
}

void StagedFile::begin()
{
    if (m_target.isEmpty()) {
        m_error = stagedText("No file name was given.");
        return;
    }
    int code = 0;
    QString where;
    m_destination = FileUtilities::writeDestination(m_target, &code, &where);
    if (m_destination.isEmpty()) {
        m_error = code == ELOOP ? stagedText("The file %1 cannot be written: %2")
                                      .arg(QDir::toNativeSeparators(m_target), systemText(code))
                                : stagedText("No file can be created in the folder %1: %2")
                                      .arg(QDir::toNativeSeparators(where), systemText(code));
        return;
    }
    if (m_writer == Writer::Guarded)
        m_error = FileUtilities::writeRefusal(m_target);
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
    // Owner-only while it is written; commit() gives it its access. A new
    // file without an asked-for access is made as the system makes new
    // files (its default less the user's mask).
    const mode_t mode = replaces || m_newFileMode >= 0 || m_newFileAccess.isValid() ? 0600 : 0666;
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
        const int error = fd >= 0 ? EEXIST : errno;
        if (error == EEXIST && n < 10000)
            continue;
        m_error = stagedText("No file can be created in the folder %1: %2")
                      .arg(QDir::toNativeSeparators(QFileInfo(m_destination).absolutePath()), systemText(error));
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
    const FileAccess replaced = FileAccess::of(m_destination);
    if (replaced.isValid() && FileUtilities::isWriteProtected(m_destination, &refusal))
        return fail(refusal);

    const QByteArray staged = QFile::encodeName(m_path);
    const int fd = ::open(staged.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(systemText(errno));
    // The replaced file's access (owner and group where the system allows,
    // bits, access control list), or the one asked for a new file.
    QString reason;
    const FileAccess &access = replaced.isValid() ? replaced : m_newFileAccess;
    bool given = true;
    if (access.isValid()) {
        given = access.applyTo(fd, &reason);
    } else if (m_newFileMode >= 0 && ::fchmod(fd, mode_t(m_newFileMode) & 07777) != 0) {
        reason = systemText(errno);
        given = false;
    }
    if (!given) {
        ::close(fd);
        return fail(reason);
    }
    // The data are on the disk before the file takes its place: after a power
    // loss the target holds either the old bytes or the new ones.
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(systemText(code));
    }
    ::close(fd);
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
