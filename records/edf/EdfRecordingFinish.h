#pragma once
// Finishing a recording of this program that was cut short (a kill, a power
// cut): its header gets the count of its whole data records and a part of one
// after them goes, so that every program reads it. Only a file that this
// program provably recorded is finished, and only once nothing writes it any
// more; any other file is left as it is. All of it works through the
// descriptor that read the file, never by its name again.

#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"

#include <QString>

#include <functional>

namespace EdfRecordingFinish {

// How long a file on a file system that other machines may share (FUSE, a
// network share), where this machine cannot tell who has it open, must have
// kept its size and modification time before it counts as no longer
// written: several times the writer's update of its file (a data record a
// second, the header's count every EDFWriter::kHeaderUpdateMs).
constexpr qint64 kQuietMs = 10000;
// How far the start that a recording's log notes may lie from the start in
// its header (the writer takes its start first, the log a moment later).
constexpr qint64 kStartToleranceMs = 5000;

// Whether the file open at `fd` (found at `path`, its header and layout as
// given) bears the marks of a recording of this program: it and the log
// beside it ("<name>.log" for "<name>.edf" and "<name>.raw.bdf") are this
// user's; the header is one that the recording writer writes (EDF+C for
// ".edf", BDF+C for ".raw.bdf", data records of 1 s, every signal in uV over
// the whole digital range at one rate, the writer's annotation signals); and
// the log's "Timestamp" line notes the start that the header gives. False
// with the reason otherwise.
bool isOwnRecording(int fd, const QString &path, const EdfLayout &layout, const EdfLib::Header &header,
                    QString *why);

// Whether two headers are of the same recording: the EDF file and its raw
// BDF file started together, with the same signals at the same rate.
bool sameRecording(const EdfLib::Header &a, const EdfLib::Header &b);

// Finishes the file open at `*fd` (read as `layout` at `path`, a recording
// of this program) at `records` whole data records, when it is certain that
// nothing writes it any more:
//   - `isRecorded` (the program's recording lock) says no copy of the
//     program records it;
//   - the file is still the one read: at the name or not, not removed, of
//     the size read, a regular file with its owner's write permission;
//   - no other descriptor of it is open on this machine (a write lease is
//     granted), and, where the system cannot tell that (no lease, a FUSE or
//     network file system), its size and modification time have not changed
//     for kQuietMs.
// The descriptor is turned into one that may write the same file (opened
// again through its /proc name, checked to be the same file), and the count
// and the cut are written through it; the file is never made longer. False,
// with the reason, when it is not finished.
bool finish(int *fd, const QString &path, const EdfLayout &layout, qint64 records,
            const std::function<bool(const QString &)> &isRecorded, QString *why);

} // namespace EdfRecordingFinish
