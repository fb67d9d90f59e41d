#pragma once

#include "records/RecordFileGroup.h"

#include <QString>
#include <QStringList>

#include <functional>

// The record being recorded. Until the recording stops, its writers hold its
// files by path (the EDF file, the raw BDF file, the text data file, the log,
// the pulse-range file; the sidecar is written at the stop), so none of them,
// and no folder that holds them, may be renamed, moved, trashed or replaced
// meanwhile, and no other record of its name up to the case may be made
// beside it (the two would share those files). Every action that would do so
// asks here first, for every file it would touch, and changes nothing when
// refused. Nothing is being recorded without the application model.
//
// A record that another process records counts as being recorded as well:
// a recording holds the recording's lock of the system on its EDF file (see
// FileLock and RizevuCore) for as long as it runs, and any copy of the
// program sees it. Other programs' locks on a record (shared or not, on a
// few bytes or the whole file) do not make it a record being recorded.
// Its files, the records of its name up to the case beside it and the
// folders that hold it are refused in the same way (the message says that
// another program records it), and the record page opens it read-only.
//
// Every write of a file that the program stages (every export, "Save as",
// the sidecars and settings; see StagedFile) asks writeRefusal() as the
// file helpers' write guard, which installWriteGuard() sets: a file of the
// record being recorded is refused, and so is a file that a running export
// must not replace (see WriteScope).
namespace RecordInProgress {

// Whether the path is a file of the record being recorded (here or by
// another program), another record of its name up to the case beside it, or
// a folder that holds it. A path that does not exist yet counts by its name:
// a file or folder made there would take the name of a file of the record.
bool contains(const QString &path);
bool containsAny(const QStringList &paths);

// The name of the record being recorded (its EDF file name without the
// suffix); empty while nothing is recorded.
QString recordName();
// The name of the record being recorded, here or by another program, that
// the path belongs to (see contains()); empty when it belongs to none.
QString recordNameOf(const QString &path);

// When one of the paths is a file of the record being recorded or a folder
// that holds it: a warning with the title that says so, and true.
bool refuse(const QStringList &paths, const QString &title);

// The files an action on the item at the path touches: every file of a
// record's group (see RecordFileGroup) and the record itself, or the path
// (a folder). With a batch, its folders' listings are used (see
// RecordFileGroup::Batch).
QStringList touchedFiles(const QString &path, RecordFileGroup::Batch *batch = nullptr);
// The same, and where moving the item into the folder puts them.
QStringList touchedByMove(const QString &path, const QString &targetFolder, RecordFileGroup::Batch *batch = nullptr);

// Why the file at the path must not be written now: a file of the record
// being recorded, or one that a running export keeps; empty when it may be.
// Asks for the path and, when it is a symbolic link, for the file it leads to.
QString writeRefusal(const QString &path);
// When the file must not be written: a warning with the title that says why,
// and true. For the check that a save makes before its long work.
bool refuseWrite(const QString &path, const QString &title);
// Makes writeRefusal() the guard that every staged write asks.
void installWriteGuard();

// While a scope lives, writeRefusal() also asks its check for a write onto
// one of its targets: the text that refuses the file (naming it), or an
// empty one. An export opens one for the file it writes, with the files of
// the records it reads (which that file must never replace), around the
// check of its target and the write of it. Every other write (the open
// record's sidecar when the program ends meanwhile, the settings) is none
// of the scope's business. A target counts as the path spelled as given and
// as the file a symbolic link there leads to. Main thread only; scopes nest.
class WriteScope
{
public:
    using Check = std::function<QString(const QString &path)>;
    WriteScope(const QStringList &targets, Check check);
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    // The check's answer for a write onto one of the targets; empty for
    // any other path.
    QString refusal(const QString &path) const;

private:
    QStringList m_targets;
    Check m_check;
};

} // namespace RecordInProgress
