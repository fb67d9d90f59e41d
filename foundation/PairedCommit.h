#pragma once

#include "foundation/FileStamp.h"

#include <QString>

class StagedFile;

// Two files that change together, one describing the other: a record and
// its sidecar. A writer of either checks that both are still the files it
// read and replaces one of them, as one step: the checks and the rename are
// made under the NameLock of the describing file (the sidecar), which every
// writer of the pair takes for them. So a sidecar written from a record that
// another program has replaced meanwhile never takes the place of that
// program's sidecar, and a record is never replaced under a sidecar that
// another program has just written for the record as it was.
//
// Where the system gives no locks, the checks are made alone.
namespace PairedCommit {

enum class Result
{
    Written,
    Busy,             // another writer of the pair held the lock for the whole wait
    Changed,          // the describing file is not the one stamped
    DescribedChanged, // the described file is not the one stamped
    Failed            // the rename failed; the reason is in `error`
};

struct Pair
{
    // The describing file (its destination, free of links) and how the
    // writer read or wrote it; not taken: not checked. A file gone
    // meanwhile counts as unchanged: it is written anew.
    QString describing;
    FileStamp describingSince;
    // The described file and how the writer read it; not taken: not
    // checked. Gone meanwhile, it counts as changed.
    QString described;
    FileStamp describedSince;
};

// How long a writer waits for another writer of the pair.
constexpr int kLockWaitMs = 2000;

// Commits `staged` (a write of either file of the pair) while both files are
// as stamped. On any result but Written the destination is as it was.
Result commit(StagedFile &staged, const Pair &pair, QString *error = nullptr);

// Writes `bytes` into the staged file's temporary file (see
// FileUtilities::writeTemporary) and stamps it through the file's own
// descriptor, with the digest of the bytes: the file as this program wrote
// it, whatever lies at its name later.
bool writeStamped(StagedFile &staged, const QByteArray &bytes, FileStamp *written, QString *error = nullptr);

} // namespace PairedCommit
