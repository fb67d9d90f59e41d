#include "foundation/StagedFile.h"
#include "foundation/StagedFileShared.h"

#include "foundation/FileReport.h"
#include "foundation/FileUtilities.h"
#include "foundation/MadeFileRemoval.h"
#include "foundation/NameLock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <pwd.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace stagedfile {

StagedFile::RenameHook &renameHook()
{
    // Never destroyed (see app/ProgramEnding.h).
    static StagedFile::RenameHook &hook = *new StagedFile::RenameHook;
    return hook;
}

void syncFolderOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0 && errno != EINVAL)
        qDebug() << "StagedFile: cannot sync the folder of" << path << FileUtilities::systemText(errno);
    ::close(fd);
}

} // namespace stagedfile

using namespace stagedfile;

namespace {

struct FileUtilitiesText
{
    Q_DECLARE_TR_FUNCTIONS(FileUtilities)
};

// A file's device and inode.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
};

QMutex &liveMutex()
{
    // Never destroyed (see app/ProgramEnding.h).
    static QMutex &mutex = *new QMutex;
    return mutex;
}

// The temporary files of the writes going on in this program, which no
// other write of the same target may take for abandoned, each with the
// identity of the file made at its name.
QHash<QString, Identity> &liveStages()
{
    // Never destroyed (see app/ProgramEnding.h).
    static QHash<QString, Identity> &stages = *new QHash<QString, Identity>;
    return stages;
}

// Whether the file is the temporary file of a write going on in this program.
bool isLive(const struct stat &st)
{
    QMutexLocker lock(&liveMutex());
    for (const Identity &live : std::as_const(liveStages())) {
        if (live.device == st.st_dev && live.inode == st.st_ino)
            return true;
    }
    return false;
}

StagedFile::KeptHook &keptHook()
{
    // Never destroyed (see app/ProgramEnding.h).
    static StagedFile::KeptHook &hook = *new StagedFile::KeptHook;
    return hook;
}

StagedFile::MadeHook &madeHook()
{
    // Never destroyed (see app/ProgramEnding.h).
    static StagedFile::MadeHook &hook = *new StagedFile::MadeHook;
    return hook;
}

// ".<8 hexadecimal digits>.part" after the prefix: the ending of a temporary
// name. Earlier versions of the program counted instead (".<n>.part").
constexpr qsizetype kEndingBytes = 14;
const QRegularExpression &endingForm()
{
    // Never destroyed (see app/ProgramEnding.h).
    static const QRegularExpression &form =
        *new QRegularExpression(QStringLiteral("^\\.(?:[0-9a-f]{8}|\\d{1,5})\\.part$"));
    return form;
}

// A few names drawn at random before the folder counts as taking no new
// files: a name someone planted is hit by chance only.
constexpr int kAttempts = 8;

// How long a commit waits for another writer of the same file.
constexpr int kLockWaitMs = 2000;

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// The mark of the temporary files this program makes, set through the
// descriptor that created each one: an extended attribute of this name
// holding "<kMarkTag> <32 random hexadecimal digits> <the name's 8
// hexadecimal digits>". No other program makes it, and a file renamed or
// copied to another temporary name no longer matches its name. Where the
// file system keeps no extended attributes, the file carries no mark and is
// never taken for an abandoned one.
constexpr char kMarkName[] = "user.ambrel.staged";
constexpr char kMarkTag[] = "ambrel-staged-write";

// The 8 hexadecimal digits of a temporary name in the form this version
// makes (".<name>.<digits>.part"); empty for any other name.
QByteArray digitsOf(const QByteArray &fileName)
{
    // Never destroyed (see app/ProgramEnding.h).
    static const QRegularExpression &form = *new QRegularExpression(
        QStringLiteral("^\\..+\\.([0-9a-f]{8})\\.part$"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(fileName));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// Marks the file just made at `fileName` as this program's.
void setMark(int fd, const QByteArray &fileName)
{
    QByteArray token;
    for (int i = 0; i < 4; ++i)
        token += QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
    const QByteArray value = QByteArray(kMarkTag) + ' ' + token + ' ' + digitsOf(fileName);
    if (::fsetxattr(fd, kMarkName, value.constData(), size_t(value.size()), 0) != 0)
        qDebug() << "StagedFile: the file system keeps no mark on" << QFile::decodeName(fileName)
                 << FileUtilities::systemText(errno);
}

// Whether the open file carries this program's mark, made for the name.
bool hasMarkFor(int fd, const QByteArray &fileName)
{
    const QByteArray digits = digitsOf(fileName);
    char buffer[128];
    const ssize_t n = ::fgetxattr(fd, kMarkName, buffer, sizeof buffer);
    if (digits.isEmpty() || n <= 0)
        return false;
    const QList<QByteArray> parts = QByteArray(buffer, qsizetype(n)).split(' ');
    // Never destroyed (see app/ProgramEnding.h).
    static const QRegularExpression &token = *new QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"));
    return parts.size() == 3 && parts.at(0) == kMarkTag && token.match(QString::fromLatin1(parts.at(1))).hasMatch() &&
           parts.at(2) == digits;
}

// Whether an error number of an open with O_TMPFILE, or of the link that
// names such a file, means that the file system makes no file without a name.
bool meansNoUnnamedFiles(int code)
{
    return code == EOPNOTSUPP || code == ENOTSUP || code == EISDIR || code == EINVAL || code == ENOSYS;
}

// Makes a temporary file new at a name of the form "<prefix>.<8 hexadecimal
// digits>.part" in the folder open as `folderFd` (AT_FDCWD: `prefix` is a
// whole path, `folder` the folder's), readable and writable through the
// descriptor returned, held with the program's lock and marked. It is marked
// before it has a name: made without one (O_TMPFILE), marked, then linked
// at its name, which the link refuses where anything stands. A kill at any
// moment leaves no file, or one that carries the mark, which the clean-up
// of a later listing or write removes. Where the file system makes no file
// without a name, it is made at its name (never through what stands there)
// and marked right after. -1 with the system's error number in `error`
// when no file can be made; the name in `made`.
int makeMarked(int folderFd, const QString &folder, const QString &prefix, mode_t mode, QString *made, int *error)
{
    const QByteArray tmpfileFolder = folderFd == AT_FDCWD ? QFile::encodeName(folder) : QByteArray(".");
    bool unnamed = true;
    *error = EEXIST;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString candidate =
            prefix + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray name = QFile::encodeName(candidate);
        const QString path = folderFd == AT_FDCWD ? candidate : folder + QLatin1Char('/') + candidate;
        const QByteArray fileName = QFile::encodeName(QFileInfo(candidate).fileName());
        int fd = -1;
        bool held = false;
        if (unnamed) {
            fd = ::openat(folderFd, tmpfileFolder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
            if (fd >= 0) {
                setMark(fd, fileName);
                // Held before it has a name: another program's clean-up
                // never takes it for an abandoned one.
                const NameLock::State early = NameLock::lockOpenFile(fd, QString());
                held = early == NameLock::State::Held || early == NameLock::State::NoLocks;
                const QByteArray self = QFile::encodeName(FileUtilities::descriptorPath(fd));
                if (::linkat(AT_FDCWD, self.constData(), folderFd, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
                    *error = errno;
                    ::close(fd);
                    fd = -1;
                    held = false;
                    if (*error == EEXIST)
                        continue;
                    if (!meansNoUnnamedFiles(*error) && *error != ENOENT && *error != EPERM && *error != EXDEV)
                        return -1;
                    unnamed = false; // no link to such a file here: made at its name below
                }
            } else {
                *error = errno;
                if (!meansNoUnnamedFiles(*error))
                    return -1;
                unnamed = false;
            }
        }
        const bool marked = fd >= 0;
        if (!marked) {
            fd = ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (fd < 0) {
                *error = errno;
                if (*error == EEXIST)
                    continue;
                return -1;
            }
        }
        if (const StagedFile::MadeHook &hook = madeHook())
            hook(path);
        if (held) {
            *made = candidate;
            return fd;
        }
        // Locked while it is written, where the system gives locks: another
        // program's clean-up leaves it alone. The name must still be this
        // file once it is locked (another program may have taken it for an
        // abandoned one before).
        const NameLock::State state = NameLock::lockOpenFile(fd, path);
        if (state == NameLock::State::Held || state == NameLock::State::NoLocks) {
            if (!marked)
                setMark(fd, fileName);
            *made = candidate;
            return fd;
        }
        // Another program's clean-up has it: the file made here goes again
        // while the name still names it.
        if (NameLock::namesFile(path, fd))
            ::unlinkat(folderFd, name.constData(), 0);
        ::close(fd);
        *error = EEXIST;
    }
    return -1;
}

// Removes the temporary files in the open folder whose names `ours` accepts
// and that this program certainly made and left (a killed write): a regular
// file right in the folder (no link is followed), the user's own, carrying
// the program's mark for its name, no write of this process's, and held by
// no writer; where that lock cannot tell (no locks here, or a folder that
// other machines may share), one that nothing has changed for a day.
void removeAbandoned(int folderFd, const std::function<bool(const QString &)> &ours)
{
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    // The copy shares its position with the folder's descriptor: from the start.
    ::rewinddir(dir);
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        // Most names are not hidden ones ending in ".part": those are passed
        // over without a closer look (the folder may hold 20 000 files, and
        // every staged write into it looks).
        const QByteArray name = QByteArray::fromRawData(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        if (!name.startsWith('.') || !name.endsWith(".part"))
            continue;
        if (!digitsOf(name).isEmpty() && ours(QFile::decodeName(name)))
            names << QByteArray(name.constData(), name.size());
    }
    ::closedir(dir);
    if (names.isEmpty())
        return;
    const bool shared = FileUtilities::othersMayShare(folderFd);
    const QString folderPath = FileUtilities::descriptorPath(folderFd);
    const uid_t user = ::geteuid();
    for (const QByteArray &name : std::as_const(names)) {
        struct stat named {};
        if (::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != user)
            continue;
        const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        bool abandoned = ::fstat(fd, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino &&
                         !isLive(st) && hasMarkFor(fd, name);
        // Work that a later start finishes keeps its file.
        const StagedFile::KeptHook &kept = keptHook();
        if (abandoned && kept && kept(folderFd, name, quint64(st.st_dev), quint64(st.st_ino)))
            abandoned = false;
        if (abandoned) {
            // Held while it is checked and removed: a writer that holds it
            // keeps it.
            const NameLock::State state =
                NameLock::lockOpenFile(fd, folderPath + QLatin1Char('/') + QFile::decodeName(name));
            const bool old = ::fstat(fd, &st) == 0 && ::time(nullptr) - st.st_mtime >= kAbandonedAfterSeconds;
            abandoned = (state == NameLock::State::Held && (!shared || old)) ||
                        (state == NameLock::State::NoLocks && old);
        }
        // Only as the file checked: another's file put at the name
        // meanwhile stays.
        if (abandoned && MadeFileRemoval::remove(folderFd, name, fd) == MadeFileRemoval::Outcome::Removed)
            qDebug() << "StagedFile: removed what an interrupted write left" << QFile::decodeName(name);
        ::close(fd);
    }
}

// Opens the folder for the clean-up, not through a link at its last name.
int openFolder(const QString &folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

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

StagedFile::~StagedFile()
{
    if (!m_done)
        discard();
}

void StagedFile::begin()
{
    if (m_target.isEmpty()) {
        m_error = FileUtilitiesText::tr("No file name was given.");
        return;
    }
    int code = 0;
    QString where;
    m_destination = FileUtilities::writeDestination(m_target, &code, &where);
    if (m_destination.isEmpty()) {
        m_error = FileUtilities::destinationError(m_target, code, where);
        return;
    }
    if (m_writer == Writer::Guarded)
        m_error = FileUtilities::writeRefusal(m_target);
    if (!m_error.isEmpty())
        return;
    struct stat st {};
    // The user's own link at the name that leads to no file (a device, a
    // pipe, a socket: settings linked to /dev/zero) is replaced itself, as
    // the user's entry: what it leads to lies elsewhere, and a superuser's
    // rename would put the file in the device's place.
    const QByteArray given = QFile::encodeName(m_target);
    if (::lstat(given.constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::stat(QFile::encodeName(m_destination).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode)) {
        const QFileInfo named(m_target);
        const QString folder = FileUtilities::writeDestination(named.absolutePath() + QStringLiteral("/."), &code, &where);
        if (folder.isEmpty()) {
            m_error = FileUtilities::destinationError(m_target, code, where);
            return;
        }
        m_destination = (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + named.fileName();
    }
    const QByteArray destination = QFile::encodeName(m_destination);
    m_replacesLink = ::lstat(destination.constData(), &st) == 0 && S_ISLNK(st.st_mode);
    const bool replaces = !m_replacesLink && ::stat(destination.constData(), &st) == 0;
    if (replaces && S_ISDIR(st.st_mode)) {
        m_error = FileUtilitiesText::tr("%1 is a folder.").arg(QDir::toNativeSeparators(m_destination));
        return;
    }
    if (replaces && m_writer != Writer::Draft && FileUtilities::isWriteProtected(m_destination, &m_error))
        return;

    // What writes ended by a kill left in the folder goes, whatever file
    // they wrote: a folder outside the records tree is never listed, and
    // the next write there may well be of another file.
    removeAbandonedIn(QFileInfo(m_destination).absolutePath());
    const QString prefix = stagingPrefix(m_destination);
    // Owner-only while it is written; commit() gives it its access. A new
    // file without an asked-for access is made as the system makes new
    // files (its default less the user's mask).
    const mode_t mode = replaces || m_newFileMode >= 0 || m_newFileAccess.isValid() ? 0600 : 0666;
    int error = EEXIST;
    QString candidate;
    const int fd = makeMarked(AT_FDCWD, QFileInfo(m_destination).absolutePath(), prefix, mode, &candidate, &error);
    struct stat made {};
    if (fd >= 0 && ::fstat(fd, &made) == 0) {
        m_fd = fd;
        m_path = candidate;
        QMutexLocker lock(&liveMutex());
        liveStages().insert(m_path, {made.st_dev, made.st_ino});
        return;
    }
    if (fd >= 0) {
        error = errno;
        if (NameLock::namesFile(candidate, fd))
            ::unlink(QFile::encodeName(candidate).constData());
        ::close(fd);
    }
    m_error =
        FileUtilitiesText::tr("No file can be created in the folder %1: %2")
            .arg(QDir::toNativeSeparators(QFileInfo(m_destination).absolutePath()), FileUtilities::systemText(error));
}

QString StagedFile::stagingPrefix(const QString &target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    // "." in front, ".<digits>.part" after it.
    const qsizetype room = 1 + kEndingBytes;
    if (QFile::encodeName(name).size() <= FileUtilities::nameLimit(folder) - room)
        return folder + QStringLiteral("/.") + name;
    return folder + QStringLiteral("/.") + FileUtilities::shortenedName(folder, name, room);
}

bool StagedFile::isTemporaryName(const QString &fileName)
{
    if (!fileName.startsWith(QLatin1Char('.')))
        return false;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'), fileName.size() - 6);
    return dot > 1 && endingForm().match(fileName.mid(dot)).hasMatch();
}

void StagedFile::removeAbandonedTemporaries(const QString &target)
{
    const QFileInfo info(stagingPrefix(target));
    const QString start = info.fileName();
    const int fd = openFolder(info.absolutePath());
    if (fd < 0)
        return;
    removeAbandoned(fd, [&start](const QString &name) {
        return name.startsWith(start) && endingForm().match(name.mid(start.size())).hasMatch();
    });
    ::close(fd);
}

void StagedFile::removeAbandonedIn(const QString &folder)
{
    const int fd = openFolder(QDir(folder).absolutePath());
    if (fd < 0)
        return;
    removeAbandonedIn(fd);
    ::close(fd);
}

void StagedFile::removeAbandonedIn(int folderFd)
{
    removeAbandoned(folderFd, &StagedFile::isTemporaryName);
}

int StagedFile::makeTemporaryIn(int folderFd, const QString &name, QString *made, int *code)
{
    const QString folder = FileUtilities::descriptorPath(folderFd);
    const QString prefix = QFileInfo(stagingPrefix(folder + QLatin1Char('/') + name)).fileName();
    int error = EEXIST;
    const int fd = makeMarked(folderFd, folder, prefix, 0600, made, &error);
    if (fd < 0 && code)
        *code = error;
    return fd;
}

void StagedFile::setKeptHook(KeptHook hook)
{
    keptHook() = std::move(hook);
}

void StagedFile::unmarkTemporary(int fd)
{
    ::fremovexattr(fd, kMarkName);
}

QByteArray StagedFile::markOf(int fd)
{
    char buffer[128];
    const ssize_t n = ::fgetxattr(fd, kMarkName, buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, qsizetype(n)) : QByteArray();
}

void StagedFile::restoreMark(int fd, const QByteArray &mark)
{
    if (mark.isEmpty())
        ::fremovexattr(fd, kMarkName);
    else
        ::fsetxattr(fd, kMarkName, mark.constData(), size_t(mark.size()), 0);
}

QString StagedFile::markForTemporaryName(int folderFd, const QString &name, int fd)
{
    const QString folder = FileUtilities::descriptorPath(folderFd);
    const QString temporary =
        QFileInfo(stagingPrefix(folder + QLatin1Char('/') + name)).fileName() +
        QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    setMark(fd, QFile::encodeName(temporary));
    return temporary;
}

void StagedFile::discardLive()
{
    // A thread that holds the list for a moment is waited for, not forever:
    // the program is ending. Only the file made for a name is removed,
    // never another's put there.
    if (!liveMutex().tryLock(200))
        return;
    for (auto it = liveStages().cbegin(); it != liveStages().cend(); ++it)
        MadeFileRemoval::removeIdentifiedAt(it.key(), it->device, it->inode);
    liveStages().clear();
    liveMutex().unlock();
}

QString StagedFile::descriptorPath() const
{
    return FileUtilities::descriptorPath(descriptor());
}

void StagedFile::setBeforeRenameHook(RenameHook hook)
{
    renameHook() = std::move(hook);
}

void StagedFile::setMadeHook(MadeHook hook)
{
    madeHook() = std::move(hook);
}

bool StagedFile::fail(const QString &reason, QString *error)
{
    qDebug() << "StagedFile: cannot write" << m_target << reason;
    if (error)
        *error = reason;
    // A draft stays for another attempt (its writer still reads it).
    if (m_writer != Writer::Draft)
        discard();
    return false;
}

bool StagedFile::prepare(QString *error)
{
    // Only a regular file's access is kept; anything else at the name (a
    // pipe, a device) is replaced as by a new file.
    struct stat st {};
    const bool regular = ::lstat(QFile::encodeName(m_destination).constData(), &st) == 0 && S_ISREG(st.st_mode);
    return prepareWith(regular ? FileAccess::of(m_destination) : FileAccess(), m_newFileAccess, error);
}

bool StagedFile::prepareWith(const FileAccess &replaced, const FileAccess &newFile, QString *error)
{
    if (m_prepared)
        return true;
    if (m_done || m_path.isEmpty()) {
        if (error)
            *error = m_done ? FileUtilitiesText::tr("The file was written already.") : m_error;
        return false;
    }
    const int fd = m_fd;
    // The replaced file's access (owner and group where the system allows,
    // bits, access control list), or the one asked for a new file.
    const FileAccess &access = replaced.isValid() ? replaced : newFile;
    QString reason;
    bool given = true;
    if (access.isValid()) {
        given = access.applyTo(fd, &reason);
    } else if (m_newFileMode >= 0 && ::fchmod(fd, mode_t(m_newFileMode) & 07777) != 0 &&
               !FileAccess::meansNotKept(errno)) {
        reason = FileUtilities::systemText(errno);
        given = false;
    }
    // A file of another user that this user replaces becomes this user's:
    // the former owner keeps the rights they had, as a named entry of its
    // access control list, or the file is not replaced.
    struct stat st {};
    if (given && replaced.isValid() && ::fstat(fd, &st) == 0 && st.st_uid != replaced.owner() &&
        (!m_madeFor.isValid() || m_madeFor.readableBy(replaced.owner()))) {
        given = FileAccess::keepOwnerRights(fd, replaced, &reason);
        if (!given) {
            reason = FileUtilitiesText::tr("%1 belongs to %2, who could no longer use it once it is written here: %3")
                         .arg(QDir::toNativeSeparators(m_destination), userName(replaced.owner()), reason);
        } else {
            // Told once the file has taken the replaced one's place.
            m_formerOwner = userName(replaced.owner());
            m_owner = userName(st.st_uid);
        }
    }
    // The data are on the disk before the file takes its place: after a power
    // loss the target holds either the old bytes or the new ones.
    if (given && ::fsync(fd) != 0 && errno != EINVAL) {
        reason = FileUtilities::systemText(errno);
        given = false;
    }
    if (!given)
        return fail(reason, error);
    m_prepared = true;
    return true;
}

bool StagedFile::mayCommit(QString *error)
{
    m_changedMeanwhile = false;
    if (m_done)
        return fail(FileUtilitiesText::tr("The file was written already."), error);
    if (m_path.isEmpty())
        return fail(m_error, error);
    // The guard and the protection are asked again: the file may have
    // changed while it was being written.
    QString refusal = m_writer != Writer::Holder ? FileUtilities::writeRefusal(m_target) : QString();
    if (!refusal.isEmpty())
        return fail(refusal, error);
    if (!m_replacesLink && FileUtilities::isWriteProtected(m_destination, &refusal))
        return fail(refusal, error);
    return true;
}

bool StagedFile::commit(QString *error, const FileStamp &unchangedSince)
{
    if (!mayCommit(error) || !prepare(error))
        return false;
    QString reason;
    {
        // No other writer replaces the file between the check and the rename.
        std::unique_ptr<NameLock> held;
        if (unchangedSince.taken) {
            held = std::make_unique<NameLock>(m_destination, kLockWaitMs);
            if (held->state() == NameLock::State::Busy)
                return fail(FileUtilitiesText::tr("Another program is writing %1; try again when it has finished.")
                                .arg(QDir::toNativeSeparators(m_destination)),
                            error);
            const FileStamp found = unchangedSince.matchingFile(m_destination);
            if (!found.taken) {
                m_changedMeanwhile = true;
                return fail(FileUtilitiesText::tr("The file %1 was changed by another program after it was read here.")
                                .arg(QDir::toNativeSeparators(m_destination)),
                            error);
            }
            // Only the file just found unchanged: no other that takes the
            // name before the rename.
            return replaceOnly(found, error);
        }
        if (!renameOver(m_path, m_destination, &reason, m_fd))
            return fail(reason, error);
    }
    return finishCommit();
}

bool StagedFile::finishCommit()
{
    if (!m_formerOwner.isEmpty())
        FileReport::ownerChanged(m_destination, m_formerOwner, m_owner);
    forget();
    return true;
}

bool StagedFile::commitReplacing(const FileStamp &expected, QString *error)
{
    if (!mayCommit(error))
        return false;
    // The access kept is that of the file expected, never of another that
    // stands at the name now.
    struct stat st
    {
    };
    const bool isExpected = expected.present && ::lstat(QFile::encodeName(m_destination).constData(), &st) == 0 &&
                            S_ISREG(st.st_mode) && quint64(st.st_dev) == expected.device &&
                            quint64(st.st_ino) == expected.inode;
    if (!prepareWith(isExpected ? FileAccess::of(m_destination) : FileAccess(), m_newFileAccess, error))
        return false;
    return replaceOnly(expected, error);
}

bool StagedFile::replaceOnly(const FileStamp &expected, QString *error)
{
    const QString replaced = FileUtilitiesText::tr("The file %1 was replaced by another program; it is left as it is.")
                                 .arg(QDir::toNativeSeparators(m_target));
    const QByteArray staged = QFile::encodeName(m_path);
    const QByteArray destination = QFile::encodeName(m_destination);
    // The file expected, unchanged: a file made anew under a freed inode
    // number is not taken for it.
    const auto isExpected = [&expected](const struct stat &st) {
        return quint64(st.st_dev) == expected.device && quint64(st.st_ino) == expected.inode &&
               qint64(st.st_size) == expected.size &&
               qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec) == expected.modified;
    };
    QString reason;
    struct stat st
    {
    };
    if (const RenameHook &hook = renameHook())
        hook(m_path, m_destination);
    if (!stillNamed(m_path, m_destination, m_fd, &reason))
        return fail(reason, error);
    if (expected.present) {
        if (::syscall(SYS_renameat2, AT_FDCWD, staged.constData(), AT_FDCWD, destination.constData(),
                      RENAME_EXCHANGE) == 0) {
            // The temporary name holds what stood at the name: the file
            // expected goes; anything else goes back, only while the name
            // still holds this file and the temporary name what came out.
            struct stat out
            {
            };
            const bool cameOut = ::lstat(staged.constData(), &out) == 0;
            if (cameOut && isExpected(out)) {
                // As that file only: another's put at the temporary name
                // meanwhile stays.
                MadeFileRemoval::removeIdentifiedAt(m_path, out.st_dev, out.st_ino);
                syncFolderOf(m_destination);
                if (!landed(m_destination, m_fd, &reason))
                    return fail(reason, error);
                return finishCommit();
            }
            m_changedMeanwhile = true;
            if (cameOut && NameLock::namesFile(m_destination, m_fd) && ::lstat(staged.constData(), &st) == 0 &&
                st.st_dev == out.st_dev && st.st_ino == out.st_ino)
                ::syscall(SYS_renameat2, AT_FDCWD, staged.constData(), AT_FDCWD, destination.constData(),
                          RENAME_EXCHANGE);
            return fail(replaced, error);
        }
        const int code = errno;
        if (code != ENOENT && code != EINVAL && code != ENOSYS && code != ENOTSUP && code != EOPNOTSUPP)
            return fail(FileUtilities::systemText(code), error);
        // No exchange here: the name is looked at right before the rename.
        if (::lstat(destination.constData(), &st) == 0) {
            if (!isExpected(st)) {
                m_changedMeanwhile = true;
                return fail(replaced, error);
            }
            if (::rename(staged.constData(), destination.constData()) != 0)
                return fail(FileUtilities::systemText(errno), error);
            syncFolderOf(m_destination);
            if (!landed(m_destination, m_fd, &reason))
                return fail(reason, error);
            return finishCommit();
        }
    }
    // No file expected, or it went meanwhile: the name is taken only while
    // it is free.
    if (renameToNewNow(m_path, m_destination, &reason, m_fd))
        return finishCommit();
    if (::lstat(destination.constData(), &st) == 0 && !NameLock::namesFile(m_destination, m_fd)) {
        m_changedMeanwhile = true;
        return fail(replaced, error);
    }
    return fail(reason, error);
}

void StagedFile::forget()
{
    {
        QMutexLocker lock(&liveMutex());
        liveStages().remove(m_path);
    }
    // The file took its place: the mark of a temporary file goes.
    if (m_fd >= 0)
        ::fremovexattr(m_fd, kMarkName);
    releaseLock();
    m_done = true;
}

bool StagedFile::commitAsNew(const QString &target, QString *error)
{
    if (m_done || m_path.isEmpty()) {
        if (error)
            *error = m_done ? FileUtilitiesText::tr("The file was written already.") : m_error;
        return false;
    }
    QString reason = FileUtilities::writeRefusal(target);
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    // A file of its own, as readable as the file it was drafted for.
    if (!prepareWith(FileAccess(), FileAccess::of(m_destination).forCopy(), &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    if (!renameToNew(m_path, target, &reason, m_fd)) {
        if (reason != FileUtilities::systemText(EXDEV)) {
            if (error)
                *error = reason;
            return false;
        }
        // Another file system: the bytes go to a staged write beside the
        // target, which then takes the target's name if it is still free.
        QFile in;
        StagedFile copy(target, FileAccess::of(m_fd));
        if (!copy.isReady() || ::lseek(m_fd, 0, SEEK_SET) != 0 ||
            !in.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            if (error)
                *error = copy.isReady() ? FileUtilities::systemText(in) : copy.error();
            return false;
        }
        QFile out;
        if (!out.open(copy.descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
            if (error)
                *error = FileUtilities::systemText(out);
            return false;
        }
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if ((chunk.isEmpty() && in.error() != QFileDevice::NoError) ||
                !FileUtilities::writeWhole(out, chunk.constData(), chunk.size())) {
                if (error)
                    *error = chunk.isEmpty() ? FileUtilities::systemText(in) : FileUtilities::systemText(out);
                return false;
            }
        }
        out.close();
        if (!copy.prepare(error) || !renameToNew(copy.path(), target, error, copy.descriptor()))
            return false;
        copy.forget();
        discard();
        return true;
    }
    forget();
    return true;
}

void StagedFile::discard()
{
    if (!m_path.isEmpty() && !m_done) {
        // Only the file made here: whatever another program put at its name
        // meanwhile stays.
        MadeFileRemoval::removeAt(m_path, m_fd);
        QMutexLocker lock(&liveMutex());
        liveStages().remove(m_path);
    }
    releaseLock();
    m_done = true;
}
