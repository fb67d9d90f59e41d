#include "records/providers/RecordSave.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordSave {

namespace {

// How long a save waits for another program's save of the same record.
constexpr int kLockWaitMs = 2000;

QString text(const char *source)
{
    return QCoreApplication::translate("EDFDataProvider", source);
}

// In a folder where only a file's owner may replace it (the sticky bit),
// another user's file cannot be replaced: said before anything is made.
QString replaceRefusal(const QString &file)
{
    struct stat folder {};
    struct stat st {};
    const uid_t user = ::geteuid();
    if (::lstat(QFile::encodeName(file).constData(), &st) != 0 ||
        ::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &folder) != 0 ||
        !(folder.st_mode & S_ISVTX) || user == 0 || st.st_uid == user || folder.st_uid == user)
        return QString();
    return text("%1 belongs to another user, and its folder lets only a file's owner replace it.")
        .arg(QDir::toNativeSeparators(file));
}

QString sidecarChangedText()
{
    return text("The settings file of the record was changed by another program after it was read here; open the "
                "record again to save its changes.");
}

} // namespace

QByteArray digestOf(const QString &path)
{
    return FileStamp::digestOf(path).toHex();
}

bool saveInPlace(const QString &record, const FileStamp &opened, StagedFile &copy, Sidecar &sidecar,
                 QString *failedFile, QString *reason)
{
    *failedFile = record;
    const QString file = copy.destination();
    QString refusal = FileUtilities::writeRefusal(record);
    if (!refusal.isEmpty() || FileUtilities::isWriteProtected(file, &refusal)) {
        *reason = refusal;
        return false;
    }
    // The digests first, outside the lock: the record is checked below to be
    // the file they were read from, unchanged.
    const FileStamp digested = FileStamp::of(file);
    const QByteArray before = digestOf(file);
    const QByteArray after = digestOf(copy.descriptorPath());
    if (before.isEmpty() || after.isEmpty()) {
        *failedFile = before.isEmpty() ? record : copy.path();
        *reason = text("The file cannot be read whole.");
        return false;
    }
    // No other program saves the record between the checks and the renames.
    const NameLock held(file, kLockWaitMs);
    if (held.state() == NameLock::State::Busy) {
        *reason = text("Another program is saving this record; try again when it has finished.");
        return false;
    }
    if (!held.isHeld())
        qDebug() << "RecordSave: the record is saved without a lock:" << file << held.error();
    if ((opened.taken && digested != opened) || FileStamp::of(file) != digested) {
        *reason = text("The record was replaced by another program after it was opened here; open it again to save "
                       "its changes.");
        return false;
    }
    for (const QString &replaced : {file, FileUtilities::writeDestination(sidecar.path)}) {
        refusal = replaceRefusal(replaced);
        if (!refusal.isEmpty()) {
            *failedFile = replaced;
            *reason = refusal;
            return false;
        }
    }
    StagedFile both(sidecar.path, sidecar.newFileAccess);
    both.setMadeFor(FileAccess::of(file));
    // Everything that may refuse comes before the first rename: the copy's
    // access (another user's record keeps its owner's rights, or is not
    // replaced) and the sidecar's.
    if (!copy.prepare(reason))
        return false;
    *failedFile = sidecar.path;
    if (!FileUtilities::writeTemporary(both, sidecar.bothStates(before, after), reason))
        return false;
    if (!both.commit(reason, sidecar.expected)) {
        if (both.changedMeanwhile())
            *reason = sidecarChangedText();
        return false;
    }
    const FileStamp written = FileStamp::of(both.destination(), true);
    // From here on a kill leaves the record, original or saved, with a
    // sidecar that tells which it is.
    *failedFile = record;
    if (!copy.commit(reason))
        return false;
    // The saved state alone; the sidecar with both states describes the
    // saved record as well, so a failure here loses nothing.
    FileUtilities::WriteOptions options;
    options.unchangedSince = written;
    options.madeFor = file;
    QString why;
    if (!FileUtilities::writeFileAtomically(sidecar.path, sidecar.saved, &why, options))
        qDebug() << "RecordSave: the sidecar keeps both states of the record:" << sidecar.path << why;
    sidecar.expected = FileStamp::of(sidecar.path, true);
    return true;
}

bool saveAsNewFile(const QString &target, StagedFile &copy, const Sidecar &sidecar, QString *failedFile,
                   QString *reason)
{
    *failedFile = sidecar.path;
    // A sidecar at the new name (of a record gone from there) is replaced,
    // and put back when the new record cannot take its name.
    const FileStamp there = FileStamp::of(sidecar.path, true);
    QByteArray kept;
    if (there.present && !FileUtilities::readWholeFile(sidecar.path, &kept, reason))
        return false;
    StagedFile staged(sidecar.path, sidecar.newFileAccess);
    staged.setMadeFor(FileAccess::of(copy.destination()));
    if (!FileUtilities::writeTemporary(staged, sidecar.saved, reason) || !staged.commit(reason, there))
        return false;
    const FileStamp ours = FileStamp::of(staged.destination(), true);
    if (copy.commitAsNew(target, reason))
        return true;
    *failedFile = target;
    QString why;
    if (there.present) {
        FileUtilities::WriteOptions options;
        options.unchangedSince = ours;
        if (!FileUtilities::writeFileAtomically(sidecar.path, kept, &why, options))
            qDebug() << "RecordSave: cannot put back the sidecar" << sidecar.path << why;
    } else {
        const NameLock held(staged.destination(), kLockWaitMs);
        if (ours.matches(staged.destination()) && ::unlink(QFile::encodeName(staged.destination()).constData()) != 0)
            qDebug() << "RecordSave: cannot take back the sidecar" << sidecar.path << FileUtilities::systemText(errno);
    }
    return false;
}

} // namespace RecordSave
