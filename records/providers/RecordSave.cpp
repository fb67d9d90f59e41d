#include "records/providers/RecordSave.h"

#include "foundation/FileUtilities.h"
#include "foundation/MadeFileRemoval.h"
#include "foundation/NameLock.h"
#include "foundation/PairedCommit.h"
#include "foundation/StagedFile.h"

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

struct EDFDataProviderText
{
    Q_DECLARE_TR_FUNCTIONS(EDFDataProvider)
};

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
    return EDFDataProviderText::tr("%1 belongs to another user, and its folder lets only a file's owner replace it.")
        .arg(QDir::toNativeSeparators(file));
}

QString sidecarChangedText()
{
    return EDFDataProviderText::tr(
        "The settings file of the record was changed by another program after it was read here; open the "
        "record again to save its changes.");
}

QString replacedText()
{
    return EDFDataProviderText::tr(
        "The record was replaced by another program after it was opened here; open it again to save its "
        "changes.");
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
    sidecar.changedElsewhere = false;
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
    const QByteArray after = FileStamp::digestOfOpenFile(copy.descriptor()).toHex();
    if (before.isEmpty() || after.isEmpty()) {
        *failedFile = before.isEmpty() ? record : copy.path();
        *reason = EDFDataProviderText::tr("The file cannot be read whole.");
        return false;
    }
    // No other program saves the record between the checks and the renames.
    const NameLock held(file, PairedCommit::kLockWaitMs);
    if (held.state() == NameLock::State::Busy) {
        *reason = EDFDataProviderText::tr("Another program is saving this record; try again when it has finished.");
        return false;
    }
    if (!held.isHeld())
        qDebug() << "RecordSave: the record is saved without a lock:" << file << held.error();
    if ((opened.taken && digested != opened) || FileStamp::of(file) != digested) {
        *reason = replacedText();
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
    // The saved record as it will be, stamped through the copy's own file.
    const FileStamp saved = FileStamp::ofOpenFile(copy.descriptor());
    *failedFile = sidecar.path;
    FileStamp written;
    if (!PairedCommit::writeStamped(both, sidecar.bothStates(before, after), &written, reason))
        return false;
    if (!both.commit(reason, sidecar.expected)) {
        if (both.changedMeanwhile())
            *reason = sidecarChangedText();
        return false;
    }
    // From here on a kill leaves the record, original or saved, with a
    // sidecar that tells which it is. The record takes the copy only while
    // it is still the file digested and the sidecar still the one just
    // written: another program may have written the sidecar for the record
    // as it is (the original state, filters pending) in between.
    sidecar.expected = written;
    *failedFile = record;
    PairedCommit::Pair pair{both.destination(), written, file, digested};
    switch (PairedCommit::commit(copy, pair, reason)) {
    case PairedCommit::Result::Written:
        break;
    case PairedCommit::Result::Busy:
        *failedFile = sidecar.path;
        *reason = QCoreApplication::translate("FileUtilities",
                                              "Another program is writing %1; try again when it has finished.")
                      .arg(QDir::toNativeSeparators(both.destination()));
        return false;
    case PairedCommit::Result::Changed:
        *failedFile = sidecar.path;
        *reason = sidecarChangedText();
        return false;
    case PairedCommit::Result::DescribedChanged:
        *reason = replacedText();
        return false;
    case PairedCommit::Result::Failed:
        return false;
    }
    sidecar.savedRecord = saved;
    // The saved state alone, while the sidecar is still the one written with
    // both and the record the saved one; the sidecar with both states
    // describes the saved record as well, so a failure here loses nothing.
    StagedFile last(sidecar.path, sidecar.newFileAccess);
    last.setMadeFor(FileAccess::of(file));
    FileStamp lastWritten;
    QString why;
    PairedCommit::Result result = PairedCommit::Result::Failed;
    if (PairedCommit::writeStamped(last, sidecar.saved, &lastWritten, &why))
        result = PairedCommit::commit(last, {both.destination(), written, file, saved}, &why);
    if (result == PairedCommit::Result::Written) {
        sidecar.expected = lastWritten;
    } else if (result == PairedCommit::Result::Changed || result == PairedCommit::Result::DescribedChanged) {
        // Another program wrote the sidecar (or replaced the record) after
        // the record was saved: what it wrote is its own, never taken for
        // this program's.
        qDebug() << "RecordSave: the sidecar was written by another program meanwhile:" << sidecar.path;
        sidecar.expected = FileStamp();
        sidecar.changedElsewhere = true;
    } else {
        qDebug() << "RecordSave: the sidecar keeps both states of the record:" << sidecar.path << why;
    }
    return true;
}

bool saveAsNewFile(const QString &target, StagedFile &copy, Sidecar &sidecar, QString *failedFile, QString *reason)
{
    *failedFile = sidecar.path;
    sidecar.changedElsewhere = false;
    // A sidecar at the new name (of a record gone from there) is replaced,
    // and put back when the new record cannot take its name.
    const FileStamp there = FileStamp::of(sidecar.path, true);
    QByteArray kept;
    if (there.present && !FileUtilities::readWholeFile(sidecar.path, &kept, reason))
        return false;
    StagedFile staged(sidecar.path, sidecar.newFileAccess);
    staged.setMadeFor(FileAccess::of(copy.destination()));
    FileStamp ours;
    if (!PairedCommit::writeStamped(staged, sidecar.saved, &ours, reason) || !staged.commit(reason, there))
        return false;
    if (copy.commitAsNew(target, reason)) {
        sidecar.expected = ours;
        sidecar.savedRecord = FileStamp::of(FileUtilities::writeDestination(target));
        return true;
    }
    *failedFile = target;
    QString why;
    if (there.present) {
        FileUtilities::WriteOptions options;
        options.unchangedSince = ours;
        if (!FileUtilities::writeFileAtomically(sidecar.path, kept, &why, options))
            qDebug() << "RecordSave: cannot put back the sidecar" << sidecar.path << why;
    } else {
        // Only as the sidecar written here: another's put at its name
        // meanwhile stays.
        const NameLock held(staged.destination(), PairedCommit::kLockWaitMs);
        if (ours.matches(staged.destination()) &&
            MadeFileRemoval::removeIdentifiedAt(staged.destination(), dev_t(ours.device), ino_t(ours.inode)) !=
                MadeFileRemoval::Outcome::Removed)
            qDebug() << "RecordSave: cannot take back the sidecar" << sidecar.path;
    }
    return false;
}

} // namespace RecordSave
