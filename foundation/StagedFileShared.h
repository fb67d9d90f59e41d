#pragma once
// What the staged file's own sources share: the hook before a rename, the
// sync of a file's folder, how long an unchanged temporary is taken for
// abandoned. Not for other callers.

#include "foundation/StagedFile.h"

#include <QString>

#include <ctime>

namespace stagedfile {

StagedFile::RenameHook &renameHook();
// Syncs the folder that holds the path (its entries), where it can be opened.
void syncFolderOf(const QString &path);
// Where no lock can be had, a temporary file that nothing has changed for
// this long is taken for abandoned: no write of the program leaves one
// unchanged so long while it goes on.
constexpr time_t kAbandonedAfterSeconds = 24 * 60 * 60;

} // namespace stagedfile
