/*
 * Commits a staged write of one file of a record/sidecar pair only while both files still match
 * the stamps the writer took, with the describing file's NameLock held across the checks and the
 * rename. Without stamps it is a plain commit; otherwise the lock, then each stamp, then a
 * replace-only rename decide the Result. writeStamped stamps a file as this program wrote it.
 */
#include "foundation/PairedCommit.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"
#include "foundation/StagedFile.h"

#include <QCryptographicHash>
#include <QDebug>

namespace PairedCommit {

Result commit(StagedFile &staged, const Pair &pair, QString *error)
{
    // With neither stamp taken nothing is checked, so no lock is waited for.
    if (!pair.describingSince.taken && !pair.describedSince.taken)
        return staged.commit(error) ? Result::Written : Result::Failed;
    const NameLock held(pair.describing, kLockWaitMs);
    if (held.state() == NameLock::State::Busy)
        return Result::Busy;
    // Any other lock failure still proceeds: the checks run unlocked and are only logged.
    if (!held.isHeld() && held.state() != NameLock::State::Absent)
        qDebug() << "PairedCommit: checked without a lock:" << pair.describing << held.error();
    FileStamp found;
    if (pair.describingSince.taken) {
        found = pair.describingSince.matchingFile(pair.describing);
        if (!found.taken)
            return Result::Changed;
    }
    if (pair.describedSince.taken && FileStamp::of(pair.described) != pair.describedSince)
        return Result::DescribedChanged;
    // A write of the describing file replaces the very file just found
    // unchanged (or a free name): no other that takes the name meanwhile.
    if (found.taken && staged.destination() == pair.describing) {
        if (staged.commitReplacing(found, error))
            return Result::Written;
        // changedMeanwhile tells a destination replaced by another program apart from a rename
        // that failed.
        return staged.changedMeanwhile() ? Result::Changed : Result::Failed;
    }
    return staged.commit(error) ? Result::Written : Result::Failed;
}

bool writeStamped(StagedFile &staged, const QByteArray &bytes, FileStamp *written, QString *error)
{
    if (!FileUtilities::writeTemporary(staged, bytes, error))
        return false;
    *written = FileStamp::ofOpenFile(staged.descriptor());
    written->digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return true;
}

} // namespace PairedCommit
