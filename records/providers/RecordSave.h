#pragma once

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
//   1. the sidecar's new bytes are staged beside it (the caller's StagedFile);
//   2. the filtered copy gets the record's permission bits, owner and group,
//      and its data are synced;
//   3. a journal is written beside the record, in one staged write: the
//      copy's identity (device and inode), the sidecar's path and its new
//      bytes;
//   4. the record gets a second name, the backup (a hard link; on a file
//      system without them, a synced copy of its bytes);
//   5. the copy is renamed over the record;
//   6. the staged sidecar is renamed over the sidecar;
//   7. the backup and then the journal are removed.
// The journal tells, at the next open or save of the record, how far a killed
// save came: when the record's file is the copy (the same device and inode),
// step 5 was done, and the save is completed by writing the sidecar from the
// journal; otherwise it is undone (the backup takes the record's name again
// when the record is missing). Then the backup and the journal go, and so do
// the temporary files of the steps. Either way the record and its sidecar
// agree: the original record with its filters pending in its sidecar, or the
// filtered record whose sidecar asks for no filter.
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
// the name. It is no more readable than the record (see
// FileAccess::forNewFile): the record's permission bits at most, its group,
// its access control list. `lock` receives a descriptor that keeps the file
// locked while the copy is in use: close it when the copy is gone or has
// become the record.
// Empty, with `reason`, when no file can be made.
QString reserveCopy(const QString &record, int *lock, QString *reason);

// Writes `bytes` whole into the staged file's temporary file.
bool stage(const StagedFile &staged, const QByteArray &bytes, QString *reason);

// "Save": the complete filtered copy `copy` (beside the record's file)
// replaces the record, and the staged sidecar (when given) its sidecar, as
// described above. On failure both are as before, the copy is kept, and
// `failedFile` and `reason` say which file and why.
bool saveInPlace(const QString &record, const QString &copy, StagedFile *sidecar, const QByteArray &sidecarBytes,
                 QString *failedFile, QString *reason);

// "Save as": the staged sidecar (when given) takes its place, then the copy
// becomes the new file `target` (moved, or copied across file systems). On
// failure nothing new stays, the copy is kept, and `failedFile` and `reason`
// say which file and why.
bool saveAsNewFile(const QString &target, const QString &copy, StagedFile *sidecar, QString *failedFile,
                   QString *reason);

// Completes or undoes a save of the record that was interrupted (see
// above), and removes its backup. A few file lookups, no listing of the
// folder. Does nothing to a record the write guard protects.
void finishInterruptedSave(const QString &record);

// Removes what interrupted saves and filterings left beside the record: the
// temporary files of the journal and of the record's sidecar (the record's
// name followed by ".settings"), and the filtered copies that no provider
// uses (holds locked), in the older form "<name>.temp.<suffix>" too, and
// also beside a link to the record. Reads the record's folder once. Does
// nothing to a record the write guard protects.
void removeLeftovers(const QString &record);

// The journal of a save of the record (hidden, beside the record's file).
QString journalPath(const QString &record);

// For tests: every hard link these steps ask for fails, as on a file system
// without them.
void refuseHardLinks(bool refuse);

} // namespace RecordSave
