#pragma once

#include "app/Segment.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <limits>

// The text forms of the two list keys of a record sidecar.
//
// RRData: the record's R-peak times in milliseconds from the record start,
// one per line, each line ended by "\n". Written in fixed notation with three
// decimals ("1234567.812"), so a time keeps its microsecond at any record
// length; older sidecars hold the general form with six significant digits
// ("1.23457e+06"), which is read as well.
//
// SegmentsData: one line "name:offset\n" per segment. A name is cut at its
// first ":" when read back.
//
// Record states: while a save replaces the record by its filtered copy, the
// sidecar describes both the record before (with the filters still to apply)
// and the saved one (with none), each named by the SHA-256 digest of the
// record file, in one element that readers of the keys pass over:
//   <RecordStates>
//       <State Digest="<64 hexadecimal digits>" HPF="0.5" LPF="40" BSF="0" Scale="1"/>
//       <State Digest="..." HPF="0" LPF="0" BSF="0" Scale="1"/>
//   </RecordStates>
// The first state is the record before the save, the last the saved one.
// The keys themselves hold the saved state, so a reader that knows nothing
// of the states never filters the saved record twice.
namespace SidecarText {

struct RPeaksReading
{
    QList<double> times;  // ascending, without repeats
    int dropped = 0;      // entries that were not usable times
    bool reordered = false; // the usable entries were not ascending or held repeats
};

// The RRData text of the given times, in the given order.
QString rrDataText(const QList<double> &times);

// The latest peak time the RR series holds to the microsecond: 2^53 us
// (about 285 years), as a double in milliseconds.
constexpr double kLatestPeakMs = 9007199254740992.0 / 1000.0;

// Reads an RRData text. A sidecar is outside input: entries that are not
// numbers, are not finite, are negative or lie past endMs or past
// kLatestPeakMs are dropped; the rest is sorted and repeats are removed.
RPeaksReading readRRData(QStringView text, double endMs = std::numeric_limits<double>::infinity());

// The SegmentsData text of the given segments.
QString segmentsDataText(const QList<Segment> &segments);

// Reads a SegmentsData text. A line's first ":"-separated part is the name,
// the second the offset (0 when it is missing, not an integer or negative).
// A text without any segment gives the single default segment.
QList<Segment> readSegmentsData(const QString &text);

// One state of a record: its file's digest and the filters its sidecar asks
// for on those data.
struct RecordState
{
    QByteArray digest; // SHA-256, hexadecimal
    float hpf = 0.0f;
    float lpf = 0.0f;
    float bsf = 0.0f;
    float scale = 1.0f;
};

// The sidecar text with the states added inside its root element, after
// the keys.
QByteArray withRecordStates(const QByteArray &sidecar, const QList<RecordState> &states);

// The states a sidecar text names; empty when it names none (the keys alone
// describe the record). States without a digest are passed over.
QList<RecordState> readRecordStates(const QByteArray &sidecar);

// The name of the n-th default segment ("Segment 1" in English), translated in
// the context "Experiment".
QString defaultSegmentName(int number);

} // namespace SidecarText
