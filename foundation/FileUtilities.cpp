#include "foundation/FileUtilities.h"
#include "foundation/MadeFileRemoval.h"

#include "foundation/FileCopy.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Whether the entry is a symbolic link that is not followed (another
// user's): listings leave it out, as if it were not there.
bool unfollowedLink(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
           !FileUtilities::linkTrusted(st.st_uid);
}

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
        if (name.startsWith(QLatin1Char('.')) || unfollowedLink(base + name))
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
        // Through the safe open into a new file: another user's link, a pipe
        // or a folder is not copied, and nothing is replaced.
        FileCopy::toNewFile(path, dst + path.mid(prefix.size()));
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
    for (const QString &name : names) {
        if (!unfollowedLink(absolute + QLatin1Char('/') + name))
            result.append(fullPaths ? absolute + QLatin1Char('/') + name : name);
    }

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

bool FileUtilities::writeWhole(int fd, const QByteArray &bytes)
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

QString FileUtilities::writeFailureText(int code)
{
    switch (code) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EIO:
    case EROFS:
        return systemText(code);
    default:
        return QString();
    }
}

QString FileUtilities::refusalOfSize(const QString &folder, qint64 bytes)
{
    // A new file of its own in the folder held, written and removed through
    // what made it: whatever another program puts at its name meanwhile (a
    // link to a file of the user's, a pipe) is never opened, written or
    // removed. A probe that a kill leaves carries the mark of the staged
    // writes and goes with the next write into the folder.
    int code = 0;
    QString why;
    const int folderFd = openFolder(folder, &why, &code);
    if (folderFd < 0)
        return why;
    QString name;
    const int fd = StagedFile::makeTemporaryIn(folderFd, QStringLiteral("size-probe"), &name, &code);
    if (fd < 0) {
        ::close(folderFd);
        return systemText(code);
    }
    QString refusal;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        refusal = systemText(file);
    } else {
        const QByteArray chunk(int(qMin<qint64>(bytes, 1 << 20)), '\0');
        for (qint64 done = 0; done < bytes; done += chunk.size()) {
            if (!writeWhole(file, chunk.constData(), qMin<qint64>(chunk.size(), bytes - done))) {
                refusal = systemText(file);
                break;
            }
        }
        file.close();
    }
    // Only as the file made: another's put at its name meanwhile stays.
    MadeFileRemoval::remove(folderFd, QFile::encodeName(name), fd);
    ::close(fd);
    ::close(folderFd);
    return refusal;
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

QImage ImageUtilities::cleanImage(unsigned int width, unsigned int height, const QColor &color, QImage::Format format)
{
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return QImage();
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (!image.isNull())
        image.fill(color);
    return image;
}

// ---- Where a write lands, and whether it may

namespace {

struct FileUtilitiesText
{
    Q_DECLARE_TR_FUNCTIONS(FileUtilities)
};

FileUtilities::WriteGuard &writeGuard()
{
    // Never destroyed (see app/ProgramEnding.h).
    static FileUtilities::WriteGuard &guard = *new FileUtilities::WriteGuard;
    return guard;
}

// As the system does: at most 40 links on the way to a file.
constexpr int kMostLinks = 40;

} // namespace

bool FileUtilities::linkTrusted(unsigned linkOwner)
{
    return linkOwner == ::geteuid() || linkOwner == 0;
}

namespace {

// The errors that systemText() words itself.
constexpr int kWordedErrors[] = {EACCES,  EPERM, ENOSPC, EDQUOT, EROFS,  ENOENT,       EISDIR,
                                 ENOTDIR, ELOOP, EBUSY,  EIO,    EEXIST, ENAMETOOLONG, EFBIG};

} // namespace

QString FileUtilities::systemText(int code)
{
    // The English texts are the system's own, so that a program in English
    // says what the system says; a translation gives them in the program's
    // language, whatever language the system speaks.
    // No error number at all (none was kept, or a code of the program's own
    // such as kUntrustedLink): never what errno happens to hold now.
    if (code <= 0)
        return FileUtilitiesText::tr("Unknown error");
    switch (code) {
    case EACCES:
        return FileUtilitiesText::tr("Permission denied");
    case EPERM:
        return FileUtilitiesText::tr("Operation not permitted");
    case ENOSPC:
        return FileUtilitiesText::tr("No space left on device");
    case EDQUOT:
        return FileUtilitiesText::tr("Disk quota exceeded");
    case EROFS:
        return FileUtilitiesText::tr("Read-only file system");
    case ENOENT:
        return FileUtilitiesText::tr("No such file or directory");
    case EISDIR:
        return FileUtilitiesText::tr("Is a directory");
    case ENOTDIR:
        return FileUtilitiesText::tr("Not a directory");
    case ELOOP:
        return FileUtilitiesText::tr("Too many levels of symbolic links");
    case EBUSY:
        return FileUtilitiesText::tr("Device or resource busy");
    case EIO:
        return FileUtilitiesText::tr("Input/output error");
    case EEXIST:
        return FileUtilitiesText::tr("File exists");
    case ENAMETOOLONG:
        return FileUtilitiesText::tr("File name too long");
    case EFBIG:
        return FileUtilitiesText::tr("File too large");
    default:
        return qt_error_string(code);
    }
}

QString FileUtilities::systemText(const QFileDevice &file)
{
    const QString text = file.errorString();
    for (const int code : kWordedErrors) {
        if (text == qt_error_string(code) || text == QString::fromLocal8Bit(std::strerror(code)))
            return systemText(code);
    }
    return text;
}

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
    if (path.endsWith(QLatin1Char('/')))
        return fail(EISDIR, path);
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
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            // Looked up in the folder reached, as any name is: the system
            // asks for the right to search it first, and so does the walk
            // (a ".." after a folder the user may not enter leads nowhere).
            struct stat st {};
            if (::lstat(QFile::encodeName(reached + QLatin1Char('/') + name).constData(), &st) != 0) {
                const int error = errno;
                return fail(error, reached);
            }
            if (name == QLatin1String(".."))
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
            if (!linkTrusted(st.st_uid)) {
                if (rest.isEmpty())
                    return next;
                return fail(kUntrustedLink, next);
            }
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

bool FileUtilities::othersMayShare(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546UL: // FUSE
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x01021997UL: // 9p
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x6B414653UL: // kAFS
    case 0x73757245UL: // Coda
    case 0x564CUL:     // NCP
    case 0x7461636FUL: // OCFS2
    case 0x01161970UL: // GFS2
    case 0x0BD00BD0UL: // Lustre
    case 0x20030528UL: // OrangeFS
    case 0x19830326UL: // OrangeFS (as some kernels name it)
    case 0x47504653UL: // GPFS
    case 0x013111A8UL: // IBRIX
        return true;
    default:
        return false;
    }
}

QString FileUtilities::destinationError(const QString &path, int code, const QString &where)
{
    if (code == kUntrustedLink)
        return FileUtilitiesText::tr("%1 is another user's link; it is not followed.")
            .arg(QDir::toNativeSeparators(where));
    if (code == ELOOP || code == EISDIR)
        return FileUtilitiesText::tr("The file %1 cannot be written: %2")
            .arg(QDir::toNativeSeparators(path), systemText(code));
    return FileUtilitiesText::tr("No file can be created in the folder %1: %2")
        .arg(QDir::toNativeSeparators(where), systemText(code));
}

bool FileUtilities::isWriteProtected(const QString &path, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Only a file's data are protected: a pipe or a device at the name is
    // replaced, never written into.
    if (::stat(name.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        if (reason)
            *reason = FileUtilitiesText::tr("The file %1 is read-only.").arg(QDir::toNativeSeparators(path));
        return true;
    }
    if (::access(name.constData(), W_OK) != 0) {
        const int code = errno;
        if (reason)
            *reason = FileUtilitiesText::tr("The file %1 cannot be written: %2")
                          .arg(QDir::toNativeSeparators(path), systemText(code));
        return true;
    }
    return false;
}

void FileUtilities::setWriteGuard(WriteGuard guard)
{
    writeGuard() = std::move(guard);
}

QString FileUtilities::descriptorPath(int fd)
{
    return fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(fd);
}

QString FileUtilities::writeRefusal(const QString &path)
{
    const WriteGuard &guard = writeGuard();
    if (!guard || path.isEmpty())
        return QString();
    // The guard looks at what the window's thread keeps (the recording, the
    // exports under way): a write on a worker asks it there, while that
    // thread waits for the worker in an event loop.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread()) {
        QString answer;
        QMetaObject::invokeMethod(
            application, [&answer, &path] { answer = writeRefusal(path); }, Qt::BlockingQueuedConnection);
        return answer;
    }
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
    return writeFileAtomically(path, bytes, error, WriteOptions());
}

bool FileUtilities::writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error,
                                        const WriteOptions &options, bool *changedMeanwhile)
{
    const FileAccess madeFor = options.madeFor.isEmpty() ? FileAccess() : FileAccess::of(options.madeFor);
    StagedFile staged(path, madeFor.forNewFile());
    staged.setMadeFor(madeFor);
    const bool written = writeStaged(staged, bytes, error, options.unchangedSince);
    if (changedMeanwhile)
        *changedMeanwhile = staged.changedMeanwhile();
    return written;
}

bool FileUtilities::writeHeldFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    StagedFile staged(path, -1, StagedFile::Writer::Holder);
    return writeStaged(staged, bytes, error, FileStamp());
}

bool FileUtilities::readWholeFile(const QString &path, QByteArray *bytes, QString *error)
{
    return FileStamp::read(path, FileStamp::kMostSettingsBytes, bytes, nullptr, error);
}

QString FileUtilities::keepDamagedCopy(const QString &path, QString *error, const FileStamp &read)
{
    QByteArray bytes;
    FileStamp stamp;
    if (!FileStamp::read(path, FileStamp::kMostSettingsBytes, &bytes, &stamp, error))
        return QString();
    // The copy holds what the file holds: no one may read it who cannot
    // read the file.
    const FileAccess access = FileAccess::of(path);
    // Only the file that was read before, through the bytes just read and
    // the access taken of it: nothing of another file put at the name.
    if (read.taken && (!stamp.sameFile(read) || !FileStamp::of(path).sameFile(read))) {
        if (error)
            *error = FileUtilitiesText::tr("The file %1 was replaced by another program; it is left as it is.")
                         .arg(QDir::toNativeSeparators(path));
        return QString();
    }
    QString copy = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = path + QStringLiteral(".damaged.%1").arg(n);
    StagedFile staged = access.isValid() ? StagedFile(copy, access.narrowedTo(0666)) : StagedFile(copy, 0600);
    if (!writeStaged(staged, bytes, error, FileStamp()))
        return QString();
    return copy;
}

bool FileUtilities::writeTemporary(const StagedFile &staged, const QByteArray &bytes, QString *error)
{
    if (!staged.isReady()) {
        if (error)
            *error = staged.error();
        return false;
    }
    // Through the descriptor that made the file, from its start: its name
    // may lead elsewhere by now. Unbuffered, every write reaches the file at
    // once: a write that stops short (a full disk, a file-size limit) is seen
    // here, and the next one fails with the system's reason.
    const int fd = staged.descriptor();
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        if (error)
            *error = systemText(errno);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) ||
        !writeWhole(file, bytes.constData(), bytes.size())) {
        if (error)
            *error = systemText(file);
        return false;
    }
    return true;
}

bool FileUtilities::writeStaged(StagedFile &staged, const QByteArray &bytes, QString *error,
                                const FileStamp &unchangedSince)
{
    if (!writeTemporary(staged, bytes, error) || !staged.commit(error, unchangedSince)) {
        staged.discard();
        return false;
    }
    return true;
}
