#pragma once

#include "foundation/HeldFolder.h"

#include <QString>

#include <sys/types.h>

// Copies of the user's files. The file copied is opened once as
// FileUtilities::openForReading() opens a file (a regular file only, never
// waited on, never through another user's symbolic link) and read through
// that descriptor alone. The copy is a new file of its own, made in the
// folder of its name as held (HeldFolder), whatever that folder's path leads
// to meanwhile: written as a temporary file there
// (StagedFile::makeTemporaryIn) through the descriptor that made it, synced,
// and given its name there only while nothing is at it, so that it never
// replaces a file, also one that appears meanwhile. It gets the access
// of a copy of the file (FileAccess::forCopy): no one reads the copy who may
// not read the file. On failure nothing is left at the copy's name.
class FileCopy
{
public:
    FileCopy() = delete;

    // Copies the file at `source` to the new file `target`; false with the
    // reason (naming the file) in `error`.
    static bool toNewFile(const QString &source, const QString &target, QString *error = nullptr);
    // The same of the open file `fd` (read from its start; its offset is
    // left as it was), named `source` in messages.
    static bool toNewFile(int fd, const QString &source, const QString &target, QString *error = nullptr);

    // A copy made by toNewFileIn(): its device and inode.
    struct Made
    {
        dev_t device = 0;
        ino_t inode = 0;
    };
    // Copies the file `name` of the held folder `from` to the new file
    // `newName` in the held folder `to`, each found by its descriptor
    // whatever its path leads to meanwhile: the file is opened right there
    // (a link of the user's own by the rule for links); the copy is made as
    // a temporary file in `to` (StagedFile::makeTemporaryIn), written and
    // synced through its descriptor and renamed there to its name only while
    // nothing stands at it (HeldFolder::renameToNew). On failure nothing of
    // it is left in `to`. False with the reason (naming the file) in
    // `error`; `made` gets the copy's identity.
    static bool toNewFileIn(const HeldFolder &from, const QString &name, const HeldFolder &to, const QString &newName,
                            QString *error = nullptr, Made *made = nullptr);
    // Removes the copy at `name` in the held folder, only as that file
    // (MadeFileRemoval): another's file put at the name stays. False when
    // it was not removed.
    static bool removeMade(const HeldFolder &folder, const QString &name, const Made &made);
};
