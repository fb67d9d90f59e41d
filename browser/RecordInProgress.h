#pragma once

#include <QString>
#include <QStringList>

// The record being recorded. Until the recording stops, its writers hold its
// files by path (the EDF file, the raw BDF file, the text data file, the log,
// the pulse-range file; the sidecar is written at the stop), so none of them,
// and no folder that holds them, may be renamed, moved, trashed or replaced
// meanwhile. Every action that would do so asks here first and changes
// nothing when refused. Nothing is being recorded without the application
// model.
namespace RecordInProgress {

// Whether the path is a file of the record being recorded or a folder that holds it.
bool contains(const QString &path);
bool containsAny(const QStringList &paths);

// The name of the record being recorded (its EDF file name without the
// suffix); empty while nothing is recorded.
QString recordName();

// When one of the paths is a file of the record being recorded or a folder
// that holds it: a warning with the title that says so, and true.
bool refuse(const QStringList &paths, const QString &title);

} // namespace RecordInProgress
