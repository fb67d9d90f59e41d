#pragma once

#include "records/MoveJournal.h"

#include <QStringList>

// Puts right what a killed move of a record left, as its description
// (MoveJournal) says: finishes the move where the record file already
// moved, else undoes it, taking only the files described and never a name
// where something else stands (see MoveJournal.h).
namespace MoveRecovery {

enum class Result
{
    InPlace, // every file was where the move leaves or finds it: nothing moved
    Moved,   // the move was finished or undone
    Later,   // a folder cannot be reached now, or the record is busy: tried again later
    Told     // cannot be proved or done: nothing moved, lines for the user in `told`
};

Result putRight(const MoveJournal::Entry &entry, QStringList *told);

// Tells the user about the moves that could not be put right (the lines
// of putRight()), from the event loop.
void tell(const QStringList &lines);

} // namespace MoveRecovery
