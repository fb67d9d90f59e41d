#pragma once

#include <QString>

// Copies of the user's files. The file copied is opened once as
// FileUtilities::openForReading() opens a file (a regular file only, never
// waited on, never through another user's symbolic link) and read through
// that descriptor alone. The copy is a new file of its own: written as a
// staged write beside its name (StagedFile) through the descriptor that made
// it, synced, and given its name only while nothing is there, so that it
// never replaces a file, also one that appears meanwhile. It gets the access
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
};
