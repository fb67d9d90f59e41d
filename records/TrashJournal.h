#pragma once

#include "foundation/HeldFolder.h"
#include "foundation/Trash.h"
#include "records/MoveJournal.h"

#include <QByteArray>
#include <QStringList>

// A removal of the entries of a folder to the trash, described in the move
// journal (an entry of kind MoveJournal::kTrash, see MoveJournal.h) before
// the first description in the trash, each description tagged with the
// entry's token and the member's index (Trash::Described::tag).
namespace TrashJournal {

// Writes the entry of the removal of `names` of `folder` into `trash` and
// syncs it (`ahead`: written only; settle() writes it to the disk with the
// rest). Its token; empty when it could not be written: the removal goes on
// undescribed.
// `seen`: what stood at the names when they were looked at just before.
QByteArray add(MoveJournal &journal, const Trash &trash, const HeldFolder &folder, const QStringList &names,
               bool ahead = false, const QHash<QString, MoveJournal::Identity> *seen = nullptr);

// Tags the description of the member `index` of the entry `token` (nothing
// without a token).
void prepare(const QByteArray &token, int index, Trash::Described *described);

// The tag of that description.
QByteArray tagOf(const QByteArray &token, int index);

// Before the first entry moves: the descriptions in the trash and what the
// journal says of them on the disk. False when the trash's could not be
// (nothing may move then), with the system's error number in `code`.
bool settle(MoveJournal &journal, Trash &trash, int *code = nullptr);

} // namespace TrashJournal
