#pragma once

#include "foundation/FileStamp.h"

#include <QByteArray>
#include <QString>

class StagedFile;

// The file work of a data provider that makes its filtered copy the record:
// where the copy lies and what it is called, how the copy takes the record's
// place together with the record's sidecar, and how what a killed program
// left of that is put right.
//
// "Save" in place changes two files, the record and its sidecar, which no
// single rename replaces together. It goes in these steps:
//   1. the sidecar's new bytes are staged beside it (the caller's StagedFile,
//      which holds its temporary file locked while it is written);
//   2. the record's save lock is taken: its journal, hidden beside the
//      record's file, is opened (made empty when it is not there) and locked
//      (flock); what an interrupted save left is put right (see below), and
//      every check that can refuse the save is made: the record and its
//      sidecar are still as the caller read them, and the record may be
//      replaced in its folder;
//   3. the filtered copy gets the record's access (permission bits, access
//      control list, owner and group where the system allows), and its data
//      are synced;
//   4. the journal gets its content in one staged write, which keeps the
//      lock: the copy's identity (device and inode), the record's, and, when
//      a sidecar follows, the sidecar's new bytes with their digest;
//   5. the record gets a second name, the backup (a hard link; on a file
//      system without them, a synced copy of its bytes);
//   6. the copy is renamed over the record;
//   7. the staged sidecar is renamed over the sidecar, unless another
//      program changed the sidecar meanwhile (then the save is undone);
//   8. the backup and then the journal are removed, and the lock let go.
// While one program holds the lock, another leaves the journal, the backup
// and the temporary files alone (a save or a clean-up of its own says so or
// waits for the next time).
//
// At the next open or save of the record, the program of the user who owns
// the journal puts right what a killed save left, and only that program: a
// journal is believed when it is a regular file of this user that no one
// else may write, and no one holds its lock. Anything else at its name is
// left alone and changes nothing; a save puts its own journal in its place
// where the folder allows, unless a backup that differs from the record
// lies beside it (another user's save may have stopped halfway): then the
// save is refused, and says why. The sidecar is always the record's own
// (the record's path followed by ".settings"), never a path read from a
// file. When the record's file is the copy that the journal names, step 6
// was done, and the save is completed by writing the sidecar from the
// journal. Otherwise the backup tells: a backup that is the record or holds
// its bytes is removed (step 6 not done); one that differs from the record
// is the record as it was and takes the record's name again (the sidecar
// still asks for the filters), unless the sidecar holds the journal's bytes
// already (step 7 done, in a folder copied since). A journal that cannot be
// read (damaged, or empty: the save ended before step 4) is resolved from
// the backup in the same way: when in doubt, the original record comes
// back. Either way the record and its sidecar agree: the original record
// with its filters pending in its sidecar, or the filtered record whose
// sidecar asks for no filter. A backup is put back only when it is this
// user's file or the record's earlier file that the journal names.
//
// "Save as" makes two new files: the new sidecar is put in place first and
// the copy is renamed to the new name last, so that the new record never
// exists without its sidecar. A kill between leaves the open record as it
// was and, at the new name, a sidecar without its record, which the next
// save to that name replaces.
namespace RecordSave {

// Reserves a new, empty file beside the record (the file a link leads to)
// for a filtered copy: "<name>.temp.XXXXXX.<suffix>", or, when that would
// pass the system's limit for names, the start of the name, "~", eight
// hexadecimal digits of a hash of the whole name and ".<suffix>" in place of
// the name. It is as readable as the record and no more (see
// FileAccess::forCopy): the record's permission bits, its group, its access
// control list. `lock` receives a descriptor that keeps the file
// locked while the copy is in use: close it when the copy is gone or has
// become the record.
// Empty, with `reason`, when no file can be made.
QString reserveCopy(const QString &record, int *lock, QString *reason);

// Writes `bytes` whole into the staged file's temporary file.
bool stage(const StagedFile &staged, const QByteArray &bytes, QString *reason);

// The record's file and its sidecar as the caller read them (stamps not
// taken are not checked). A save refuses to replace a file that another
// program replaced or wrote since.
struct Expected
{
    FileStamp record;
    FileStamp sidecar;
};

// "Save": the complete filtered copy `copy` (beside the record's file)
// replaces the record, and the staged sidecar (when given: the record's own
// sidecar) its sidecar, as described above. On failure both are as before,
// the copy is kept, and `failedFile` and `reason` say which file and why.
// `expected` follows the record's file: the saved one, or the one put back.
bool saveInPlace(const QString &record, const QString &copy, StagedFile *sidecar, const QByteArray &sidecarBytes,
                 Expected *expected, QString *failedFile, QString *reason);

// "Save as": the staged sidecar (when given) takes its place, then the copy
// becomes the new file `target` (moved, or copied across file systems). On
// failure nothing new stays, the copy is kept, and `failedFile` and `reason`
// say which file and why.
bool saveAsNewFile(const QString &target, const QString &copy, StagedFile *sidecar, QString *failedFile,
                   QString *reason);

// Completes or undoes a save of the record that was interrupted (see
// above), and removes its backup. A few file lookups, no listing of the
// folder. Does nothing to a record the write guard protects, nor while
// another program holds the record's save lock.
void finishInterruptedSave(const QString &record);

// Why the record, as it was read, may not be saved under another name now:
// another program is saving it, or another user's save of it stopped
// halfway (a journal of theirs and a backup that differs from the record).
// Empty otherwise.
QString unfinishedSave(const QString &record);

// Removes what interrupted saves and filterings left beside the record: the
// temporary files of the journal, of the backup and of the record's sidecar
// (the record's name followed by ".settings") that no writer holds locked,
// and the filtered copies that no provider uses (holds locked), in the
// older form "<name>.temp.<suffix>" too, and also beside a link to the
// record. Nothing outside the record's folder (and the link's). Reads the
// record's folder once. Does nothing to a record the write guard protects.
void removeLeftovers(const QString &record);

// The journal of a save of the record (hidden, beside the record's file).
QString journalPath(const QString &record);

// For tests: every hard link these steps ask for fails, as on a file system
// without them.
void refuseHardLinks(bool refuse);

} // namespace RecordSave
