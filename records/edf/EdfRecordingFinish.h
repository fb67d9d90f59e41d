#pragma once
// Finishing a recording of this program that was cut short (a kill, a power
// cut): its header gets the count of its whole data records and a part of one
// after them goes, so that every program reads it. Only a file that this
// program provably recorded is finished, and only once nothing writes it any
// more; any other file is left as it is. All of it works through the
// descriptor that read the file, never by its name again.

#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

// How much of a recording's log is read for its "Date" and "Timestamp"
// lines, which are among the first lines the recording writes.
constexpr qint64 kLogBytesRead = 64 * 1024;
// How far a clock's local time may be from UTC: no zone's is further.
constexpr qint64 kMostOffsetMs = 14 * 3600 * 1000;

// Why a cut recording of this program was not finished (by finish()).
enum class Hold {
    None,          // finished
    Recorded,      // a copy of the program records it
    Changed,       // removed, replaced or changed since it was read
    ReadOnly,      // its owner may not write it
    OpenElsewhere, // another process of this machine has it open
    NotStill,      // where who writes it cannot be told: changed less than kQuietMs ago
    Refused,       // the system refused a step, or the count does not fit the header
    Lenient,       // its annotations are read more leniently than other programs read them (not by finish())
};

// The log of the recording that wrote the file: "<name>.log" beside
// "<name>.edf" and "<name>.raw.bdf"; empty for any other name.
QString logOf(const QString &path);

// Whether the file open at `fd` (found at `path`, its header and layout as
// given) bears the marks of a recording of this program: it and the log
// beside it ("<name>.log" for "<name>.edf" and "<name>.raw.bdf") are this
// user's; the header is one that the recording writer writes (EDF+C for
// ".edf", BDF+C for ".raw.bdf", data records of 1 s, every signal in uV over
// the whole digital range at one rate, the writer's annotation signals); and
// the log's "Timestamp" line notes the start that the header gives. The
// header holds the local time of the start without its zone, the log the
// instant. The recording's clock is told by the log's "Date" line, written
// with the "Timestamp" line at the start: its local date and time less the
// instant that begins it is how far that clock was ahead of UTC, wherever
// the file is opened now. The header's start on that clock must be the
// logged instant, within kStartToleranceMs; a "Date" line that is no local
// reading of the start (taken at another instant, or further from UTC than
// any clock) makes the log another start's. Only a log without a "Date" line
// that reads as a local date and time leaves it to the zone the program runs
// in now (see startInstants). Only a whole line of the log's first
// kLogBytesRead bytes counts: one that ends within them, or the log's last.
// False with the reason otherwise; then `logProof` (when given) tells whether
// the file bore every mark of such a recording in itself and only its log
// failed to prove it: the log is missing, what stands at its name is no log
// the program reads (no regular file of this user), or it is the user's log
// of another start.
enum class LogProof {
    Proven,     // the log proves the file a recording of this program
    NotAsked,   // the file itself is not one the recording writer writes, or its log notes no start
    Missing,    // nothing stands at the log's name
    Replaced,   // what stands at the log's name is no log of this user that can be read
    OtherStart, // the log notes a start that is not the header's
};
bool isOwnRecording(int fd, const QString &path, const EdfLayout &layout, const EdfLib::Header &header,
                    QString *why, LogProof *logProof = nullptr);

// Every instant (ms since the epoch) that the header's local start time may
// denote. On a clock `offsetMs` ahead of UTC, the one instant. Without it,
// in the zone the program runs in now: one for most times, two in the hour
// that occurs twice, and for a time that does not occur, the instants of
// the offsets before and after it.
QList<qint64> startInstants(const EdfLib::Header &header, std::optional<qint64> offsetMs = std::nullopt);

// Whether two headers are of the same recording: the EDF file and its raw
// BDF file started together, with the same signals at the same rate.
bool sameRecording(const EdfLib::Header &a, const EdfLib::Header &b);

// Finishes the file open at `*fd` (read as `layout` at `path`, a recording
// of this program) at `records` whole data records, when it is certain that
// nothing writes it any more:
//   - `isRecorded` (the program's recording lock) says no copy of the
//     program records it;
//   - the file is still the one read (`layout.stamp`, taken as it was
//     read): at the name or not, not removed, of the size and modification
//     time it had then, a regular file with its owner's write permission;
//   - no other descriptor of it is open on this machine (a write lease is
//     granted), and, where the system cannot tell that (no lease, a FUSE or
//     network file system), its size and modification time have not changed
//     for kQuietMs.
// The descriptor is turned into one that may write the same file (opened
// again through its /proc name, checked to be the same file), and the count
// and the cut are written through it; the file is never made longer. False,
// with the reason (and in `hold`, when given, what kept it), when it is not
// finished.
bool finish(int *fd, const QString &path, const EdfLayout &layout, qint64 records,
            const std::function<bool(const QString &)> &isRecorded, QString *why, Hold *hold = nullptr);

} // namespace EdfRecordingFinish
