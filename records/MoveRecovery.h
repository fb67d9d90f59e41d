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
    Told     // cannot be proved or done: nothing moved, what the user is to be told in `told`
};

// What is told of a move that could not be put right: where the record's
// files are, and what stood in the way (a path and why).
struct Told
{
    QStringList files;
    QStringList reasons;
};

Result putRight(const MoveJournal::Entry &entry, Told *told);

// Tells the user about a move that could not be put right, from the event
// loop.
void tell(const Told &told);

} // namespace MoveRecovery
