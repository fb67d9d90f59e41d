#include "foundation/PairedCommit.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"
#include "foundation/StagedFile.h"

#include <QCryptographicHash>
#include <QDebug>

namespace PairedCommit {

Result commit(StagedFile &staged, const Pair &pair, QString *error)
{
    if (!pair.describingSince.taken && !pair.describedSince.taken)
        return staged.commit(error) ? Result::Written : Result::Failed;
    const NameLock held(pair.describing, kLockWaitMs);
    if (held.state() == NameLock::State::Busy)
        return Result::Busy;
    if (!held.isHeld() && held.state() != NameLock::State::Absent)
        qDebug() << "PairedCommit: checked without a lock:" << pair.describing << held.error();
    if (pair.describingSince.taken && FileStamp::of(pair.describing).present &&
        !pair.describingSince.matches(pair.describing))
        return Result::Changed;
    if (pair.describedSince.taken && FileStamp::of(pair.described) != pair.describedSince)
        return Result::DescribedChanged;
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
