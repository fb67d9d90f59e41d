// What killed saves and filterings leave beside a record, put right at the
// next open or save of the record (see RecordSave.h).
#include "records/providers/RecordSave.h"
#include "records/providers/RecordSaveFiles.h"

#include "foundation/FileUtilities.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordSave {

using namespace files;

namespace {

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

// The file a save of the record writes (a link's target); empty when none
// may be written now (the record being recorded).
QString fileToTidy(const QString &record)
{
    if (record.isEmpty() || !FileUtilities::writeRefusal(record).isEmpty())
        return QString();
    return FileUtilities::writeDestination(record);
}

void removeBackup(const QString &backup)
{
    if (::unlink(encoded(backup).constData()) != 0 && errno != ENOENT)
        qDebug() << "RecordSave: cannot remove the replaced record" << backup << systemText(errno);
}

} // namespace

namespace files {

bool recover(const QString &record, const QString &file, const SaveLock &lock, QString *reason)
{
    const QByteArray text = lock.contents();
    Journal journal;
    const bool usable = parseJournal(text, &journal);
    if (!text.isEmpty() && !usable)
        qDebug() << "RecordSave: the journal" << lock.path() << "cannot be read; the record is put right from its files";
    const QString backup = backupPath(file);
    const QString sidecar = ownSidecar(record);
    struct stat now {};
    const bool recordThere = ::stat(encoded(file).constData(), &now) == 0;
    struct stat kept {};
    const bool backupThere = ::lstat(encoded(backup).constData(), &kept) == 0;
    // A backup this save made: the record's earlier file, which the journal
    // names, or a file of this user's (a copy of the record's bytes, or the
    // record's earlier file when it was this user's).
    const bool backupOurs =
        backupThere && S_ISREG(kept.st_mode) &&
        ((usable && journal.recordKnown && quint64(kept.st_dev) == journal.recordDevice &&
          quint64(kept.st_ino) == journal.recordInode) ||
         kept.st_uid == ::geteuid());
    QString why;
    if (usable && recordThere && quint64(now.st_dev) == journal.device && quint64(now.st_ino) == journal.inode) {
        // The copy is the record: its sidecar follows.
        if (journal.sidecar && !holds(sidecar, journal.bytes) &&
            !FileUtilities::writeFileAtomically(sidecar, journal.bytes, &why)) {
            *reason = why;
            return false;
        }
        if (backupOurs)
            removeBackup(backup);
        qDebug() << "RecordSave: completed an interrupted save of" << file;
    } else if (!recordThere) {
        if (backupThere && !backupOurs) {
            *reason = distrust(backup, kept);
            return false;
        }
        if (backupThere && !StagedFile::renameOver(backup, file, &why)) {
            *reason = why;
            return false;
        }
        qDebug() << "RecordSave: undid an interrupted save of" << file;
    } else if (backupThere) {
        if (isFile(backup, now) || sameBytes(backup, file)) {
            // The record as it was; the backup is a second name of it, or a copy.
            removeBackup(backup);
        } else if (!backupOurs) {
            qDebug() << "RecordSave: a file of another user is at the backup's name; it is left as it is" << backup;
        } else if (usable && journal.sidecar && holds(sidecar, journal.bytes)) {
            // The sidecar is the saved one: the record is the saved one too
            // (a folder copied with its files after the save came so far).
            removeBackup(backup);
            qDebug() << "RecordSave: completed an interrupted save of" << file;
        } else {
            // When in doubt, the record as it was: its sidecar still asks for
            // the filters that the saved record had in its data.
            if (!StagedFile::renameOver(backup, file, &why)) {
                *reason = why;
                return false;
            }
            qDebug() << "RecordSave: undid an interrupted save of" << file;
        }
    }
    // The staged sidecar of the killed save, in the record's folder only.
    if (!sidecar.isEmpty() && QFileInfo(sidecar).absolutePath() == QFileInfo(file).absolutePath())
        StagedFile::removeLeftovers(sidecar);
    return true;
}

} // namespace files

QString journalPath(const QString &record)
{
    return StagedFile::stagingPrefix(FileUtilities::writeDestination(record)) + QStringLiteral(".save-journal");
}

void finishInterruptedSave(const QString &record)
{
    const QString file = fileToTidy(record);
    if (file.isEmpty())
        return;
    const QString journal = journalPath(file);
    // A few lookups when there is nothing to do. A backup without a journal
    // (left by an earlier version of the program whose journal went) is
    // this user's to put right when it is this user's file, under a lock of
    // its own: a save that begins meanwhile is refused.
    if (!present(journal)) {
        struct stat kept {};
        if (::lstat(encoded(backupPath(file)).constData(), &kept) != 0 || kept.st_uid != ::geteuid())
            return;
    }
    SaveLock lock(journal, true);
    if (lock.state() != SaveLock::Held) {
        if (lock.state() != SaveLock::Busy)
            qDebug() << "RecordSave: an interrupted save of" << file << "is left as it is:" << lock.reason();
        return;
    }
    QString reason;
    if (!recover(record, file, lock, &reason)) {
        qDebug() << "RecordSave: cannot put right an interrupted save of" << file << reason;
        return;
    }
    lock.removeJournal();
}

QString unfinishedSave(const QString &record)
{
    const QString file = fileToTidy(record);
    if (file.isEmpty())
        return QString();
    const QString journal = journalPath(file);
    if (!present(journal))
        return QString();
    SaveLock lock(journal, false);
    if (lock.state() == SaveLock::Busy)
        return busyText();
    if (lock.state() != SaveLock::Foreign)
        return QString();
    // Another user's save may have stopped between the record and its
    // sidecar: the record was read as that save left it.
    const QString backup = backupPath(file);
    struct stat now {};
    if (!present(backup) ||
        (::stat(encoded(file).constData(), &now) == 0 && (isFile(backup, now) || sameBytes(backup, file))))
        return QString();
    return lock.reason() + QLatin1Char(' ') +
           text("The record may be as an interrupted save of another user left it; it cannot be saved until that "
                "user opens it again.");
}

void removeLeftovers(const QString &record)
{
    const QString file = fileToTidy(record);
    if (file.isEmpty())
        return;
    // The temporary files of killed saves, the journal's, the backup's copy
    // and the sidecar's staged writes, are looked for in the one listing of
    // the folder that finds the stale copies. Those that a program still
    // writes are held locked and stay.
    const QString journal = journalPath(file);
    const QString backup = backupPath(file);
    const QString sidecar = ownSidecar(record);
    const QString folder = QFileInfo(file).absolutePath();
    const QString journalStage = QFileInfo(StagedFile::stagingPrefix(journal)).fileName();
    // Only in the record's folder.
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
    if (sidecarLeft)
        StagedFile::removeLeftovers(sidecar);
    // Copies that earlier versions made beside a link to the record.
    const QString given = QDir::cleanPath(QFileInfo(record).absoluteFilePath());
    if (given != file) {
        const CopyNames linked(given);
        removeStaleCopies(linked, namesIn(linked.folder, linked.prefixes()));
    }
}

} // namespace RecordSave
