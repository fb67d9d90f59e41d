#include "records/providers/RecordSave.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordSave {

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("EDFDataProvider", source);
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool hardLinksRefused = false;

// A second name of the file, as link(2); -1 with EPERM, as on a file system
// without hard links, while tests ask for that.
int hardLink(const QString &from, const QString &to)
{
    if (hardLinksRefused) {
        errno = EPERM;
        return -1;
    }
    return ::link(encoded(from).constData(), encoded(to).constData());
}

bool present(const QString &path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0;
}

// Whether the path names the file `other` describes.
bool isFile(const QString &path, const struct stat &other)
{
    struct stat st {};
    return ::stat(encoded(path).constData(), &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0)
        qDebug() << "RecordSave: cannot sync the folder" << folder << systemText(errno);
    ::close(fd);
}

// The names of a record file's filtered copies.
struct CopyNames
{
    QString folder;
    QString name;   // the record file's name
    QString ending; // "." and the record's suffix, or nothing
    QString shortName;
    bool usualFits = true;

    explicit CopyNames(const QString &file)
    {
        const QFileInfo info(file);
        folder = info.absolutePath();
        name = info.fileName();
        ending = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        const qsizetype tagged = encoded(QStringLiteral(".temp.XXXXXX") + ending).size();
        usualFits = encoded(name).size() + tagged <= FileUtilities::nameLimit(folder);
        shortName = FileUtilities::shortenedName(folder, name, tagged + encoded(ending).size()) + ending;
        const QString end = QRegularExpression::escape(ending) + QLatin1Char('$');
        usualForm.setPattern(QLatin1Char('^') + QRegularExpression::escape(name) +
                             QStringLiteral("\\.temp(?:\\.[^.]+)?") + end);
        shortForm.setPattern(QLatin1Char('^') + QRegularExpression::escape(shortName) +
                             QStringLiteral("\\.temp\\.[^.]+") + end);
    }
    // What the names of the copies begin with.
    QStringList prefixes() const { return {name + QStringLiteral(".temp"), shortName}; }
    QString reservation() const
    {
        return folder + QLatin1Char('/') + (usualFits ? name : shortName) + QStringLiteral(".temp.XXXXXX") + ending;
    }
    // "<name>.temp.<suffix>" (the oldest form), "<name>.temp.<tag>.<suffix>",
    // "<short name>.temp.<tag>.<suffix>".
    bool matches(const QString &entry) const
    {
        return (entry.startsWith(name) && usualForm.match(entry).hasMatch()) ||
               (entry.startsWith(shortName) && shortForm.match(entry).hasMatch());
    }

private:
    QRegularExpression usualForm;
    QRegularExpression shortForm;
};

// Removes the file when no one holds its lock.
void removeUnlocked(const QString &path)
{
    struct stat st {};
    if (::lstat(encoded(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(encoded(path).constData()) == 0)
        qDebug() << "RecordSave: removed a filtered copy that no provider uses" << path;
    ::close(fd);
}

// The names in the folder (hidden ones too) that begin with one of the
// prefixes. The folder is read directly: it may hold thousands of files,
// and every opening of a record reads it.
QStringList namesIn(const QString &folder, const QStringList &prefixes)
{
    QList<QByteArray> starts;
    for (const QString &prefix : prefixes)
        starts << encoded(prefix);
    QStringList names;
    DIR *dir = ::opendir(encoded(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name = QByteArray::fromRawData(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        for (const QByteArray &start : std::as_const(starts)) {
            if (name.startsWith(start)) {
                names << QFile::decodeName(name);
                break;
            }
        }
    }
    ::closedir(dir);
    return names;
}

// Removes the filtered copies among the folder's entries that no provider uses.
void removeStaleCopies(const CopyNames &copies, const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (copies.matches(entry))
            removeUnlocked(copies.folder + QLatin1Char('/') + entry);
    }
}

QString backupPath(const QString &file)
{
    return StagedFile::stagingPrefix(file) + QStringLiteral(".before-save");
}

// The file's data on the disk; with `like`, the access of that file first
// (its permission bits and access control list, its owner and group where
// the system allows): the copy that becomes the record is read by whoever
// read the record, and by no one else.
bool syncFile(const QString &path, const QString &like, QString *reason)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *reason = systemText(errno);
        return false;
    }
    bool ok = true;
    if (!like.isEmpty()) {
        const FileAccess access = FileAccess::of(like);
        if (!access.isValid()) {
            *reason = systemText(errno);
            ok = false;
        } else {
            ok = access.applyTo(fd, reason);
        }
    }
    if (ok && ::fsync(fd) != 0) {
        *reason = systemText(errno);
        ok = false;
    }
    ::close(fd);
    return ok;
}

// What a journal holds.
struct Journal
{
    quint64 device = 0;
    quint64 inode = 0;
    QString sidecar; // absolute; empty without one
    QByteArray bytes;
};

// "copy <device> <inode>", "sidecar <path relative to the record's folder,
// percent-encoded>" when there is one, an empty line, the sidecar's bytes.
QByteArray journalText(const QString &file, const struct stat &copy, const QString &sidecar, const QByteArray &bytes)
{
    QByteArray out =
        "copy " + QByteArray::number(quint64(copy.st_dev)) + ' ' + QByteArray::number(quint64(copy.st_ino)) + '\n';
    if (!sidecar.isEmpty()) {
        const QString relative = QDir(QFileInfo(file).absolutePath()).relativeFilePath(sidecar);
        out += "sidecar " + encoded(relative).toPercentEncoding() + '\n';
    }
    return out + '\n' + bytes;
}

bool readJournal(const QString &path, const QString &file, Journal *journal)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = in.readAll();
    const qsizetype end = all.indexOf("\n\n");
    if (end < 0)
        return false;
    bool copyNamed = false;
    for (const QByteArray &line : all.left(end).split('\n')) {
        if (line.startsWith("copy ")) {
            const QList<QByteArray> parts = line.split(' ');
            bool deviceOk = false, inodeOk = false;
            journal->device = parts.value(1).toULongLong(&deviceOk);
            journal->inode = parts.value(2).toULongLong(&inodeOk);
            copyNamed = parts.size() == 3 && deviceOk && inodeOk;
        } else if (line.startsWith("sidecar ")) {
            const QString relative = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(8)));
            journal->sidecar = QDir::cleanPath(QDir(QFileInfo(file).absolutePath()).absoluteFilePath(relative));
        }
    }
    journal->bytes = all.mid(end + 2);
    return copyNamed;
}

bool writeJournal(const QString &path, const QString &record, const QByteArray &bytes, QString *reason)
{
    // It holds the sidecar, with the subject's name and comment: readable by
    // its owner only, in the record's group.
    StagedFile staged(path, FileAccess::of(record).forNewFile().narrowedTo(0600));
    return stage(staged, bytes, reason) && staged.commit(reason);
}

void removeJournal(const QString &path)
{
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
        qDebug() << "RecordSave: cannot remove the journal" << path << systemText(errno);
    syncFolder(QFileInfo(path).absolutePath());
}

// Writes the bytes of `source` to `target` through a staged write (a new
// file gets `access`), synced and renamed in one step.
bool copyInto(const QString &source, const QString &target, const FileAccess &access, QString *reason)
{
    StagedFile staged(target, access);
    if (!staged.isReady()) {
        *reason = staged.error();
        return false;
    }
    QFile in(source), out(staged.path());
    if (!in.open(QIODevice::ReadOnly)) {
        *reason = in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *reason = out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            *reason = in.errorString();
            return false;
        }
        if (!FileUtilities::writeWhole(out, chunk.constData(), chunk.size())) {
            *reason = out.errorString();
            return false;
        }
    }
    out.close();
    return staged.commit(reason);
}

// Whether two files hold the same bytes.
bool sameBytes(const QString &one, const QString &other)
{
    QFile a(one), b(other);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd()) {
        const QByteArray chunk = a.read(1 << 20);
        if (chunk.isEmpty() || chunk != b.read(chunk.size()))
            return false;
    }
    return true;
}

// The record under a second name: a hard link, or on a file system without
// them a copy of its bytes, synced (the record itself stays where it is, so
// a kill at any step leaves it under its name).
bool keepBackup(const QString &file, const QString &backup, const struct stat &record, QString *reason)
{
    if (hardLink(file, backup) == 0)
        return true;
    const int code = errno;
    if (code == EEXIST) {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(backup), systemText(code));
        return false;
    }
    Q_UNUSED(record);
    // The record's own access: it may become the record again.
    return copyInto(file, backup, FileAccess::of(file), reason);
}

// Moves the copy to the new name; across file systems it is written beside
// the target and takes its name in one step.
bool moveCopy(const QString &copy, const QString &target, QString *reason)
{
    struct stat from {};
    struct stat folder {};
    if (::stat(encoded(copy).constData(), &from) != 0 ||
        ::stat(encoded(QFileInfo(target).absolutePath()).constData(), &folder) != 0) {
        *reason = systemText(errno);
        return false;
    }
    if (!syncFile(copy, QString(), reason))
        return false;
    if (from.st_dev == folder.st_dev)
        return StagedFile::renameOver(copy, target, reason);
    if (!copyInto(copy, target, FileAccess::of(copy), reason))
        return false;
    QFile::remove(copy);
    return true;
}

// Completes or undoes the save the journal describes; false when that
// cannot be done now (the journal stays for the next time).
bool finishJournal(const QString &file, const QString &journalFile)
{
    Journal journal;
    const bool readable = readJournal(journalFile, file, &journal);
    const QString backup = backupPath(file);
    struct stat record {};
    const bool recordThere = ::stat(encoded(file).constData(), &record) == 0;
    QString why;
    if (readable && recordThere && quint64(record.st_dev) == journal.device &&
        quint64(record.st_ino) == journal.inode) {
        // The copy is the record: the sidecar follows.
        if (!journal.sidecar.isEmpty() && !FileUtilities::writeFileAtomically(journal.sidecar, journal.bytes, &why)) {
            qDebug() << "RecordSave: cannot complete the save of" << file << why;
            return false;
        }
        if (::unlink(encoded(backup).constData()) != 0 && errno != ENOENT)
            qDebug() << "RecordSave: cannot remove the replaced record" << backup << systemText(errno);
        qDebug() << "RecordSave: completed an interrupted save of" << file;
    } else if (!recordThere) {
        if (present(backup) && !StagedFile::renameOver(backup, file, &why)) {
            qDebug() << "RecordSave: cannot put the record back" << backup << why;
            return false;
        }
        qDebug() << "RecordSave: undid an interrupted save of" << file;
    } else {
        // The record as it was; the backup is a second name of it, or a copy.
        if (isFile(backup, record) || sameBytes(backup, file))
            ::unlink(encoded(backup).constData());
        else if (present(backup))
            qDebug() << "RecordSave: the record changed since an interrupted save; its earlier state is kept as"
                     << backup;
        qDebug() << "RecordSave: undid an interrupted save of" << file;
    }
    if (!journal.sidecar.isEmpty())
        StagedFile::removeLeftovers(journal.sidecar);
    removeJournal(journalFile);
    return true;
}

} // namespace

QString journalPath(const QString &record)
{
    return StagedFile::stagingPrefix(FileUtilities::writeDestination(record)) + QStringLiteral(".save-journal");
}

QString reserveCopy(const QString &record, int *lock, QString *reason)
{
    *lock = -1;
    const QString file = FileUtilities::writeDestination(record);
    if (file.isEmpty()) {
        *reason = systemText(ELOOP);
        return QString();
    }
    QTemporaryFile copy(CopyNames(file).reservation());
    copy.setAutoRemove(false);
    if (!copy.open()) {
        *reason = copy.errorString();
        return QString();
    }
    // Locked at once: no one removes it as a stale copy while it is in use.
    const int fd = ::fcntl(copy.handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *reason = systemText(errno);
        if (fd >= 0)
            ::close(fd);
        copy.remove();
        return QString();
    }
    // A copy of the record's data, which may become the record or a new
    // one: as readable as the record, and no more.
    QString why;
    if (!FileAccess::of(file).forCopy().applyTo(fd, &why)) {
        *reason = why;
        ::close(fd);
        copy.remove();
        return QString();
    }
    *lock = fd;
    return copy.fileName();
}

bool stage(const StagedFile &staged, const QByteArray &bytes, QString *reason)
{
    if (!staged.isReady()) {
        *reason = staged.error();
        return false;
    }
    QFile file(staged.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        !FileUtilities::writeWhole(file, bytes.constData(), bytes.size())) {
        *reason = file.errorString();
        return false;
    }
    file.close();
    return true;
}

bool saveInPlace(const QString &record, const QString &copy, StagedFile *sidecar, const QByteArray &sidecarBytes,
                 QString *failedFile, QString *reason)
{
    *failedFile = record;
    const QString file = FileUtilities::writeDestination(record);
    if (file.isEmpty()) {
        *reason = systemText(ELOOP);
        return false;
    }
    if (FileUtilities::isWriteProtected(file, reason))
        return false;
    struct stat recordStat {};
    struct stat copyStat {};
    if (::stat(encoded(file).constData(), &recordStat) != 0 || ::stat(encoded(copy).constData(), &copyStat) != 0) {
        *reason = systemText(errno);
        return false;
    }
    if (!syncFile(copy, file, reason))
        return false;
    const QString journal = journalPath(file);
    const QString backup = backupPath(file);
    if (!writeJournal(journal, file,
                      journalText(file, copyStat, sidecar ? sidecar->destination() : QString(), sidecarBytes), reason))
        return false;
    if (!keepBackup(file, backup, recordStat, reason)) {
        removeJournal(journal);
        return false;
    }
    if (!StagedFile::renameOver(copy, file, reason)) {
        if (::unlink(encoded(backup).constData()) != 0)
            qDebug() << "RecordSave: cannot clear up after a failed save of" << file << systemText(errno);
        else
            removeJournal(journal);
        return false;
    }
    if (sidecar && !sidecar->commit(reason)) {
        *failedFile = sidecar->target();
        // The saved file becomes the copy again, and the record comes back.
        QString why;
        if (hardLink(file, copy) != 0 && !StagedFile::renameOver(file, copy, &why))
            qDebug() << "RecordSave: cannot keep the filtered copy" << copy << why;
        if (!StagedFile::renameOver(backup, file, &why)) {
            // The journal stays: the next open completes or undoes the save.
            *reason += QLatin1Char('\n') + text("The record could not be put back (%1); it is kept as %2.")
                                               .arg(why, QDir::toNativeSeparators(backup));
            return false;
        }
        removeJournal(journal);
        return false;
    }
    if (::unlink(encoded(backup).constData()) != 0)
        qDebug() << "RecordSave: cannot remove the replaced record" << backup << systemText(errno);
    removeJournal(journal);
    return true;
}

bool saveAsNewFile(const QString &target, const QString &copy, StagedFile *sidecar, QString *failedFile,
                   QString *reason)
{
    // A sidecar at the new name (of a record gone from there) is kept under a
    // second name (or, without hard links, as a copy) until the new record is
    // in place.
    QString kept;
    const QString sidecarFile = sidecar ? sidecar->destination() : QString();
    if (sidecar) {
        struct stat there {};
        if (::stat(encoded(sidecarFile).constData(), &there) == 0) {
            kept = StagedFile::freePathBeside(sidecarFile);
            QString why;
            if (hardLink(sidecarFile, kept) != 0 && !copyInto(sidecarFile, kept, FileAccess::of(sidecarFile), &why)) {
                qDebug() << "RecordSave: cannot keep the sidecar at the new name" << sidecarFile << why;
                kept.clear();
            }
        }
        if (!sidecar->commit(reason)) {
            *failedFile = sidecar->target();
            if (!kept.isEmpty())
                ::unlink(encoded(kept).constData());
            return false;
        }
    }
    if (!moveCopy(copy, target, reason)) {
        *failedFile = target;
        QString why;
        if (sidecar && (kept.isEmpty() ? ::unlink(encoded(sidecarFile).constData()) != 0
                                       : !StagedFile::renameOver(kept, sidecarFile, &why)))
            qDebug() << "RecordSave: cannot take back the sidecar" << sidecarFile << why;
        return false;
    }
    if (!kept.isEmpty())
        ::unlink(encoded(kept).constData());
    return true;
}

namespace {

// The file a save of the record writes (a link's target); empty when none
// may be written now (the record being recorded).
QString fileToTidy(const QString &record)
{
    if (record.isEmpty() || !FileUtilities::writeRefusal(record).isEmpty())
        return QString();
    return FileUtilities::writeDestination(record);
}

} // namespace

void finishInterruptedSave(const QString &record)
{
    const QString file = fileToTidy(record);
    if (file.isEmpty())
        return;
    const QString journal = journalPath(file);
    if (present(journal) && !finishJournal(file, journal))
        return;
    // A backup without its journal (the journal's removal reached the disk
    // first) is a second name of the record, or a copy of it.
    const QString backup = backupPath(file);
    struct stat st {};
    if (present(backup) && ::stat(encoded(file).constData(), &st) == 0 &&
        (isFile(backup, st) || sameBytes(backup, file)))
        ::unlink(encoded(backup).constData());
}

void removeLeftovers(const QString &record)
{
    const QString file = fileToTidy(record);
    if (file.isEmpty())
        return;
    // The temporary files of killed saves, the journal's, the backup's copy
    // and the sidecar's staged writes, are looked for in the one listing of
    // the folder that finds the stale copies.
    const QString journal = journalPath(file);
    const QString backup = backupPath(file);
    const QString sidecar = FileUtilities::writeDestination(record + QStringLiteral(".settings"));
    const QString folder = QFileInfo(file).absolutePath();
    const QString journalStage = QFileInfo(StagedFile::stagingPrefix(journal)).fileName();
    const bool sidecarHere = !sidecar.isEmpty() && QFileInfo(sidecar).absolutePath() == folder;
    const QString sidecarStage = sidecarHere ? QFileInfo(StagedFile::stagingPrefix(sidecar)).fileName() : QString();
    const CopyNames copies(file);
    const QString backupStage = QFileInfo(StagedFile::stagingPrefix(backup)).fileName();
    QStringList prefixes = copies.prefixes() << journalStage << backupStage;
    if (sidecarHere)
        prefixes << sidecarStage;
    bool journalLeft = false, backupLeft = false, sidecarLeft = false;
    const QStringList entries = namesIn(folder, prefixes);
    for (const QString &entry : entries) {
        journalLeft = journalLeft || entry.startsWith(journalStage);
        backupLeft = backupLeft || entry.startsWith(backupStage);
        sidecarLeft = sidecarLeft || (sidecarHere && entry.startsWith(sidecarStage));
    }
    removeStaleCopies(copies, entries);
    if (journalLeft)
        StagedFile::removeLeftovers(journal);
    if (backupLeft)
        StagedFile::removeLeftovers(backup);
    if (sidecarLeft || (!sidecarHere && !sidecar.isEmpty()))
        StagedFile::removeLeftovers(sidecar);
    // Copies that earlier versions made beside a link to the record.
    const QString given = QDir::cleanPath(QFileInfo(record).absoluteFilePath());
    if (given != file) {
        const CopyNames linked(given);
        removeStaleCopies(linked, namesIn(linked.folder, linked.prefixes()));
    }
}

void refuseHardLinks(bool refuse)
{
    hardLinksRefused = refuse;
}

} // namespace RecordSave
