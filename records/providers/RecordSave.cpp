#include "records/providers/RecordSave.h"

#include "foundation/FileUtilities.h"
#include "records/providers/RecordSaveFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordSave {

using namespace files;

namespace {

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

// The journal's new content replaces the locked empty journal; the lock
// goes over to the new file before it takes the journal's name.
bool writeJournal(const QString &path, const QString &record, const QByteArray &bytes, SaveLock &lock,
                  QString *reason)
{
    // It holds the sidecar, with the subject's name and comment: readable by
    // its owner only, in the record's group. The staged write gives the new
    // journal the access of the empty one it replaces, which gets it first.
    const FileAccess access = FileAccess::of(record).forNewFile().narrowedTo(0600);
    if (!access.applyTo(lock.handle(), reason))
        return false;
    StagedFile staged(path, access);
    if (!stage(staged, bytes, reason))
        return false;
    const int held = ::fcntl(staged.lockHandle(), F_DUPFD_CLOEXEC, 0);
    if (held < 0) {
        *reason = systemText(errno);
        return false;
    }
    if (!staged.commit(reason)) {
        ::close(held);
        return false;
    }
    lock.takeOver(held);
    return true;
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

// In a folder where only a file's owner may remove or replace it (the
// sticky bit), another user's record cannot be replaced, nor its backup
// removed again: said before anything is made.
QString replaceRefusal(const QString &file, const struct stat &record)
{
    struct stat folder {};
    const uid_t user = ::geteuid();
    if (::stat(encoded(QFileInfo(file).absolutePath()).constData(), &folder) != 0 || !(folder.st_mode & S_ISVTX) ||
        user == 0 || record.st_uid == user || folder.st_uid == user)
        return QString();
    return text("%1 belongs to another user, and its folder lets only a file's owner replace it.")
        .arg(QDir::toNativeSeparators(file));
}

// Whether the file holds other bytes than when the stamp was taken (a
// file gone meanwhile counts as unchanged: nothing is written over).
bool changedSince(const QString &path, const FileStamp &stamp)
{
    return stamp.taken && FileStamp::of(path).present && !stamp.matches(path);
}

// The record's save lock for a save. Another user's journal (or one others
// may write) is believed in nothing; beside a backup that is the record or
// none at all, it stands for no save that stopped halfway, and this save's
// own journal takes its place where the folder allows.
std::unique_ptr<SaveLock> lockForSave(const QString &file, const QString &journal, QString *reason)
{
    auto lock = std::make_unique<SaveLock>(journal, true);
    if (lock->state() == SaveLock::Foreign) {
        const QString backup = backupPath(file);
        struct stat now {};
        const bool halfway = present(backup) && !(::stat(encoded(file).constData(), &now) == 0 &&
                                                   (isFile(backup, now) || sameBytes(backup, file)));
        if (!halfway && ::unlink(encoded(journal).constData()) == 0) {
            qDebug() << "RecordSave: a journal that is not believed is replaced:" << lock->reason();
            lock = std::make_unique<SaveLock>(journal, true);
        }
    }
    switch (lock->state()) {
    case SaveLock::Held:
        return lock;
    case SaveLock::Busy:
        *reason = busyText();
        break;
    case SaveLock::Foreign:
        *reason = lock->reason() + QLatin1Char(' ') + text("The record cannot be saved while it is there.");
        break;
    default:
        *reason = lock->reason();
    }
    return nullptr;
}

} // namespace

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
                 Expected *expected, QString *failedFile, QString *reason)
{
    *failedFile = record;
    const QString file = FileUtilities::writeDestination(record);
    if (file.isEmpty()) {
        *reason = systemText(ELOOP);
        return false;
    }
    if (FileUtilities::isWriteProtected(file, reason))
        return false;
    const QString journal = journalPath(file);
    const QString backup = backupPath(file);
    const std::unique_ptr<SaveLock> lock = lockForSave(file, journal, reason);
    if (!lock)
        return false;
    // What an interrupted save left comes first; then every check that can
    // refuse, before anything is made.
    QString why;
    if (!recover(record, file, *lock, &why)) {
        *reason = text("An interrupted save of this record could not be put right: %1").arg(why);
        return false;
    }
    if (!lock->clear(reason)) {
        lock->removeJournal();
        return false;
    }
    const auto refuse = [&](const QString &which, const QString &cause) {
        *failedFile = which;
        *reason = cause;
        lock->removeJournal();
        return false;
    };
    struct stat recordStat {};
    struct stat copyStat {};
    if (::stat(encoded(file).constData(), &recordStat) != 0 || ::stat(encoded(copy).constData(), &copyStat) != 0)
        return refuse(record, systemText(errno));
    if (expected->record.taken && !FileStamp::of(file).sameFile(expected->record))
        return refuse(record, text("The record was replaced by another program after it was opened here; open it "
                                   "again to save its changes."));
    if (sidecar && changedSince(sidecar->destination(), expected->sidecar))
        return refuse(sidecar->target(), text("The settings file of the record was changed by another program after "
                                              "it was read here; open the record again to save its changes."));
    QString refusal = replaceRefusal(file, recordStat);
    if (!refusal.isEmpty())
        return refuse(record, refusal);
    // Left after the interrupted save was put right: not this user's.
    struct stat kept {};
    if (::lstat(encoded(backup).constData(), &kept) == 0)
        return refuse(record, distrust(backup, kept) + QLatin1Char(' ') +
                                  text("The record cannot be saved while it is there."));
    if (!syncFile(copy, file, reason)) {
        lock->removeJournal();
        return false;
    }
    if (!writeJournal(journal, file,
                      journalText(file, copyStat, recordStat, sidecar ? sidecar->destination() : QString(),
                                  sidecarBytes),
                      *lock, reason)) {
        lock->removeJournal();
        return false;
    }
    if (!keepBackup(file, backup, recordStat, reason)) {
        lock->removeJournal();
        return false;
    }
    if (!StagedFile::renameOver(copy, file, reason)) {
        if (::unlink(encoded(backup).constData()) != 0)
            qDebug() << "RecordSave: cannot clear up after a failed save of" << file << systemText(errno);
        else
            lock->removeJournal();
        return false;
    }
    // Another program may have written the sidecar meanwhile: it is not
    // written over, and the save is undone.
    const bool changedMeanwhile = sidecar && changedSince(sidecar->destination(), expected->sidecar);
    if (changedMeanwhile) {
        sidecar->discard();
        *reason = text("The settings file of the record was changed by another program during the save; open the "
                       "record again to save its changes.");
    }
    if (sidecar && (changedMeanwhile || !sidecar->commit(reason))) {
        *failedFile = sidecar->target();
        // The saved file becomes the copy again, and the record comes back.
        if (hardLink(file, copy) != 0 && !StagedFile::renameOver(file, copy, &why))
            qDebug() << "RecordSave: cannot keep the filtered copy" << copy << why;
        if (!StagedFile::renameOver(backup, file, &why)) {
            // The journal stays: the next open completes or undoes the save.
            *reason += QLatin1Char('\n') + (present(backup) ? text("The record could not be put back (%1); it is "
                                                                   "kept as %2.")
                                                                  .arg(why, QDir::toNativeSeparators(backup))
                                                            : text("The record could not be put back (%1).").arg(why));
            return false;
        }
        expected->record = FileStamp::of(file);
        lock->removeJournal();
        return false;
    }
    if (::unlink(encoded(backup).constData()) != 0)
        qDebug() << "RecordSave: cannot remove the replaced record" << backup << systemText(errno);
    lock->removeJournal();
    expected->record = FileStamp::of(file);
    if (sidecar)
        expected->sidecar = FileStamp::of(sidecar->destination());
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

void refuseHardLinks(bool refuse)
{
    files::refuseHardLinks(refuse);
}

} // namespace RecordSave
