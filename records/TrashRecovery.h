#pragma once

#include "records/MoveJournal.h"
#include "records/MoveRecovery.h"

// Puts right what a killed removal of a record to the trash left, as its
// description (an entry of kind MoveJournal::kTrash) says: where the record
// file is in the trash, the removal is finished (the record's other files
// follow it, under the names their descriptions took); else it is undone
// (what went comes back to its folder). Either way every description in
// the trash that carries the entry's token (a file of the user's, at a name
// the removal chose for the file) and whose file is not in the trash goes,
// and so does the hidden file a description was written at before it had
// its name.
// Nothing else in the trash or the folder is touched: a file that is not
// the one described is someone else's, and a name where something else
// stands is never taken.
namespace TrashRecovery {

// `outcome->arrived`: the record is in the trash, whole.
MoveRecovery::Result putRight(const MoveJournal::Entry &entry, MoveRecovery::Outcome *outcome);

} // namespace TrashRecovery
