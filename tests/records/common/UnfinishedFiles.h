#pragma once
// Recordings that were never finished (their header still says -1 data
// records), made from finished files, and what the reader used to read them
// through: a copy whose header counts the whole data records.

#include <QByteArray>
#include <QString>

namespace recordstest {

// A file of the library's own writer, EDF+ or BDF+, with what a header and
// its annotations can hold: two signals with their own physical and digital
// ranges, dimensions and prefilters, data records of 0.5 s (125 samples, so
// 250 Hz), a start 0.25 s past the second, the subject's fields, two
// annotation signals and labels (some with durations, two at one time, one
// in Cyrillic) spread over the records. Its samples follow a fixed
// pseudo-random sequence.
bool writeLibraryRecording(const QString &path, bool bdf, int records);

// A recording of the program's writer, 3 s of 2 channels at 250 Hz, cut as
// a kill leaves it (makeUnfinished) at "<base><suffix>": `keepRecords`
// whole data records and `tailBytes` of the next lie in it. The log the
// recording writes lies beside it, noting its start, unless `withLog` is
// false. Its path; empty when it cannot be written.
QString writeCutRecording(const QString &base, const QString &suffix, int keepRecords, int tailBytes,
                          bool withLog = true);

// The open of a record on its page (a reader that may finish a cut
// recording of the program): whether it opened the file and finished it
// (its header now counts its whole data records), the note it left for the
// user and the reader's reason.
struct PageOpen
{
    bool opened = false;
    bool finished = false;
    QString note;
    QString reason;
};
PageOpen openOnPage(const QString &path);

// Sets the header's record count to -1 and cuts the file after
// `keepRecords` whole data records and `tailBytes` bytes of the next one.
bool makeUnfinished(const QString &path, qint64 keepRecords, int tailBytes);

// The copy the reader once made of an unfinished file: its header with the
// count of the whole data records, followed by these records; a byte 0x15
// inside an annotation text, which the library refuses, becomes ".".
bool writeRepairedCopy(const QString &unfinished, const QString &copy);

// Replaces the bytes of the `slot`-th annotation signal (0 for the first)
// of a data record; the rest of the signal's bytes become 0.
bool setAnnotationSlot(const QString &path, qint64 record, int slot, const QByteArray &tals);

// Sets a digital sample of a signal (annotation signals not counted) in place.
bool setDigitalSample(const QString &path, qint64 record, int signal, int sample, int value);

} // namespace recordstest
