/*
 * Holds the file helpers behind a record's save: identity checks by device and inode, byte
 * comparisons, the journal's text form and its parser, the journal-based save lock and the names
 * of filtered copies. SaveLock gets its lock through lockOnce, which judges the opened file with
 * distrust(), locks it without waiting and then checks that the name still leads to the locked
 * file; the constructor repeats this while the name keeps changing underneath. journalText and
 * parseJournal share one layout: header lines, an empty line, then the sidecar's bytes. The
 * hard-link refusal is one process-wide flag that every hardLink call reads.
 */
#include "records/providers/RecordSaveFiles.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace RecordSave::files {

namespace {

// Set only by refuseHardLinks; while true, every hardLink call fails without touching the disk.
bool hardLinksRefused = false;

// Tries to open and lock the journal once; `again` when the name no longer
// led to the file once it was locked (it was removed or replaced meanwhile).
SaveLock::State lockOnce(const QString &path, bool create, int *fd, QString *reason, bool *again)
{
    *again = false;
    const QByteArray name = encoded(path);
    // Not through a link, never waiting on a pipe planted there.
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    // O_NOFOLLOW makes the open fail on a symbolic link at the name, and O_NONBLOCK keeps it from
    // blocking on a FIFO; the 0600 mode matters only when the journal is created.
    const int opened = ::open(name.constData(), flags, 0600);
    if (opened < 0) {
        const int code = errno;
        struct stat st {};
        // With `create`, ENOENT means a folder on the path is missing, so it falls through to
        // Failed instead of Absent.
        if (code == ENOENT && !create)
            return SaveLock::Absent;
        // When something stands at the name but cannot be opened, such as a link, distrust()
        // explains it as Foreign; only otherwise is the system's text given.
        if (::lstat(name.constData(), &st) == 0) {
            *reason = distrust(path, st);
            if (!reason->isEmpty())
                return SaveLock::Foreign;
        }
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), systemText(code));
        return SaveLock::Failed;
    }
    struct stat held {};
    if (::fstat(opened, &held) != 0) {
        *reason = systemText(errno);
        ::close(opened);
        return SaveLock::Failed;
    }
    *reason = distrust(path, held);
    if (!reason->isEmpty()) {
        ::close(opened);
        return SaveLock::Foreign;
    }
    // LOCK_NB turns a lock held by another program into Busy at once instead of a wait.
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(opened);
        if (code == EWOULDBLOCK)
            return SaveLock::Busy;
        *reason = systemText(code);
        return SaveLock::Failed;
    }
    struct stat named {};
    // A journal unlinked or replaced between open and flock leaves this lock on a file no longer
    // under the name, so the caller is told to try again.
    if (::lstat(name.constData(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        ::close(opened);
        *again = true;
        return SaveLock::Failed;
    }
    *fd = opened;
    return SaveLock::Held;
}

} // namespace

QString text(const char *source)
{
    // The same context as RecordSave.cpp's texts, so both share translations.
    return QCoreApplication::translate("EDFDataProvider", source);
}

QString busyText()
{
    return text("Another program is saving this record or putting an interrupted save of it right; try again when "
                "it has finished.");
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool present(const QString &path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0;
}

// Unlike present(), stat follows links, so a link to the file counts as naming it.
bool isFile(const QString &path, const struct stat &other)
{
    struct stat st {};
    return ::stat(encoded(path).constData(), &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

void syncFolder(const QString &folder)
{
    // Syncing the folder makes renames and removals in it durable; a folder that cannot be opened
    // is skipped silently.
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0)
        qDebug() << "RecordSave: cannot sync the folder" << folder << systemText(errno);
    ::close(fd);
}

bool sameBytes(const QString &one, const QString &other)
{
    QFile a(one), b(other);
    // Sizes are compared first, so files of unequal length are never read.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd()) {
        const QByteArray chunk = a.read(1 << 20);
        // An empty chunk before the end means a read error, taken as a difference.
        if (chunk.isEmpty() || chunk != b.read(chunk.size()))
            return false;
    }
    return true;
}

bool holds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes;
}

int hardLink(const QString &from, const QString &to)
{
    if (hardLinksRefused) {
        // EPERM lets callers treat the refusal like a file system without hard links.
        errno = EPERM;
        return -1;
    }
    return ::link(encoded(from).constData(), encoded(to).constData());
}

void refuseHardLinks(bool refuse)
{
    hardLinksRefused = refuse;
}

QString backupPath(const QString &file)
{
    return StagedFile::stagingPrefix(file) + QStringLiteral(".before-save");
}

QString ownSidecar(const QString &record)
{
    return FileUtilities::writeDestination(record + QStringLiteral(".settings"));
}

QString distrust(const QString &path, const struct stat &st)
{
    const QString file = QDir::toNativeSeparators(path);
    // Checks run in order and the first one that fails gives the text: a regular file of this user
    // with mode 0664 gets the text about other users.
    if (!S_ISREG(st.st_mode))
        return text("%1 is no regular file; it is left as it is.").arg(file);
    if (st.st_uid != ::geteuid())
        return text("%1 belongs to another user; it is left as it is.").arg(file);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return text("%1 may be changed by other users; it is left as it is.").arg(file);
    return QString();
}

QByteArray journalText(const QString &file, const struct stat &copy, const struct stat &record,
                       const QString &sidecar, const QByteArray &bytes)
{
    QByteArray out =
        "copy " + QByteArray::number(quint64(copy.st_dev)) + ' ' + QByteArray::number(quint64(copy.st_ino)) + '\n';
    out += "record " + QByteArray::number(quint64(record.st_dev)) + ' ' + QByteArray::number(quint64(record.st_ino)) +
           '\n';
    if (!sidecar.isEmpty()) {
        // Relative to the record's folder and percent-encoded, so a space or newline in the name
        // cannot break the line layout.
        const QString relative = QDir(QFileInfo(file).absolutePath()).relativeFilePath(sidecar);
        out += "sidecar " + encoded(relative).toPercentEncoding() + '\n';
        // The sum covers only the bytes after the header.
        out += "sum " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\n';
    }
    return out + '\n' + bytes;
}

bool parseJournal(const QByteArray &all, Journal *journal)
{
    // Only the first empty line ends the header, so the sidecar's bytes may hold "\n\n"; a text
    // with none, such as one cut short, is rejected.
    const qsizetype end = all.indexOf("\n\n");
    if (end < 0)
        return false;
    const auto identity = [](const QByteArray &line, quint64 *device, quint64 *inode) {
        const QList<QByteArray> parts = line.split(' ');
        bool deviceOk = false, inodeOk = false;
        *device = parts.value(1).toULongLong(&deviceOk);
        *inode = parts.value(2).toULongLong(&inodeOk);
        // Exactly three fields with two numbers: "copy 1 2 3" or "copy 1 x" fails.
        return parts.size() == 3 && deviceOk && inodeOk;
    };
    bool copyNamed = false;
    QByteArray sum;
    for (const QByteArray &line : all.left(end).split('\n')) {
        // Unknown lines are skipped, and a repeated line overwrites what the earlier one set.
        if (line.startsWith("copy "))
            copyNamed = identity(line, &journal->device, &journal->inode);
        else if (line.startsWith("record "))
            journal->recordKnown = identity(line, &journal->recordDevice, &journal->recordInode);
        else if (line.startsWith("sidecar "))
            journal->sidecar = true; // the path is never used: the record's own sidecar is
        else if (line.startsWith("sum "))
            sum = line.mid(4);
    }
    // end + 2 skips both newlines of the separator.
    journal->bytes = all.mid(end + 2);
    // Journals of earlier versions have no sum.
    if (!sum.isEmpty() && sum != QCryptographicHash::hash(journal->bytes, QCryptographicHash::Sha256).toHex())
        return false;
    // Only the copy line is required; a missing record line leaves recordKnown false.
    return copyNamed;
}

SaveLock::SaveLock(const QString &journal, bool create)
    : m_path(journal)
{
    // A few times: the journal may be removed or replaced just as it is locked.
    for (int attempt = 0; attempt < 16; ++attempt) {
        bool again = false;
        m_state = lockOnce(journal, create, &m_fd, &m_reason, &again);
        if (!again)
            return;
    }
    m_reason = systemText(EBUSY);
}

SaveLock::~SaveLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray SaveLock::contents() const
{
    QByteArray all;
    if (m_fd < 0)
        return all;
    char buffer[65536];
    for (off_t at = 0;;) {
        // pread reads at an explicit offset, leaving the descriptor's position alone; EINTR is
        // retried, and any other error ends the read with what was read so far.
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        all.append(buffer, qsizetype(n));
        at += n;
    }
    return all;
}

bool SaveLock::clear(QString *reason)
{
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0 || ::fsync(m_fd) != 0) {
        *reason = systemText(m_fd < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

void SaveLock::takeOver(int descriptor)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = descriptor;
}

void SaveLock::removeJournal()
{
    if (m_fd < 0)
        return;
    struct stat held {};
    // The name is unlinked only while it still leads to the locked file, so a journal put there by
    // another program stays; the descriptor is closed either way.
    if (::fstat(m_fd, &held) == 0 && isFile(m_path, held)) {
        if (::unlink(encoded(m_path).constData()) != 0)
            qDebug() << "RecordSave: cannot remove the journal" << m_path << systemText(errno);
        syncFolder(QFileInfo(m_path).absolutePath());
    }
    ::close(m_fd);
    // -1 marks the lock as let go, so the destructor closes nothing more.
    m_fd = -1;
}

CopyNames::CopyNames(const QString &file)
{
    const QFileInfo info(file);
    folder = info.absolutePath();
    name = info.fileName();
    // The suffix follows the last dot: "a.b.edf" gives ".edf".
    ending = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // The tag's length in encoded bytes: with ".edf", ".temp.XXXXXX.edf" is 16.
    const qsizetype tagged = encoded(QStringLiteral(".temp.XXXXXX") + ending).size();
    // When the name plus the tag exceeds the folder's name limit, reservation() uses shortName
    // instead.
    usualFits = encoded(name).size() + tagged <= FileUtilities::nameLimit(folder);
    shortName = FileUtilities::shortenedName(folder, name, tagged + encoded(ending).size()) + ending;
    const QString end = QRegularExpression::escape(ending) + QLatin1Char('$');
    // For "x.edf", both "x.edf.temp.edf" and "x.edf.temp.Ab12Cd.edf" match; shortForm always
    // requires a tag.
    usualForm.setPattern(QLatin1Char('^') + QRegularExpression::escape(name) + QStringLiteral("\\.temp(?:\\.[^.]+)?") +
                         end);
    shortForm.setPattern(QLatin1Char('^') + QRegularExpression::escape(shortName) + QStringLiteral("\\.temp\\.[^.]+") +
                         end);
}

} // namespace RecordSave::files
