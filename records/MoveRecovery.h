#pragma once

#include "foundation/HeldFolder.h"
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

// What came of a move put right: whether the record is whole where the
// move took it (the folder it went to), and what is to be told (Told).
struct Outcome
{
    bool arrived = false;
    Told told;
};

Result putRight(const MoveJournal::Entry &entry, Outcome *outcome);

// Where a described folder is now: at its path, or, where another folder
// took its path, beside it under another name, as inode numbers prove
// (Here, opened as `folder`); not reachable (Away: its path leads nowhere,
// a stick not plugged in, a folder renamed that may be renamed back); or
// not found (Gone: its path leads to another folder, and the one described
// is not beside it).
enum class Found
{
    Here,
    Away,
    Gone
};
Found findFolder(const MoveJournal::Folder &described, HeldFolder *folder);

// Whether the entry `name` of the folder is the file described: by its
// device and inode where the file system keeps them, else by what such a
// file system keeps of it; its kind and owner alike.
bool isDescribed(const HeldFolder &folder, const MoveJournal::Folder &described, const QString &name,
                 const MoveJournal::Identity &id);

// A path in the folder, as the user is shown it.
QString pathIn(const HeldFolder &folder, const QString &name);
// "path (reason)", as the lines of what is told name what stood in the way.
QString why(const QString &path, const QString &reason);

} // namespace MoveRecovery
