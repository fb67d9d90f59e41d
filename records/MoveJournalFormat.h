#pragma once

#include "records/MoveJournal.h"

#include <QByteArray>
#include <QList>

// The text of a description of moves (see MoveJournal.h), one line each:
//   ambrel-moves 1 <digits>                   the first line
//   whole <id> <action> <count>               what the action was as a whole,
//   target <folder>                           where it took the records,
//   source <folder>                           and each folder they came from
//   begin <kind> <from folder> <to folder>    an entry: one record's move
//   info <folder> <token>                     (kTrash) the trash's "info"
//   member <name> <new name> <identity>       each file, the record file first
//   stay <name> <identity>                    what stays in the first folder
//   end
// A folder is "<path> <device> <inode> <1: inode numbers kept, else 0>", an
// identity "<mode> <device> <inode> <owner> <size> <modified, ns>", a name
// or path percent-encoded.
namespace MoveJournalFormat {

extern const char kHeader[];

QByteArray encoded(const QString &text);
QByteArray entryText(const MoveJournal::Entry &entry);
QByteArray wholeText(const MoveJournal::Whole &whole);

// A description as read.
struct Description
{
    QList<MoveJournal::Entry> entries;
    bool hasWhole = false;
    MoveJournal::Whole whole;
};

enum class Parsed
{
    Ours,
    NotOfItsShape, // not a description of the program's
    NotPlainNames  // of its shape, but a name is not a plain entry of its folder
};

// The description of a text whose first line names `digits`. A last entry
// without its end (a kill while it was written, before any file of it
// moved) is left out.
Parsed parse(const QByteArray &text, const QByteArray &digits, Description *description);

} // namespace MoveJournalFormat
