#pragma once
// Reads an EDF or BDF file whose header does not count the data records it
// holds (-1, or the count of a few seconds before; see
// EdfLayout::isUnfinished): a recording that is still being written, or one
// whose process died before it closed the file. The library refuses such a
// header, so the whole data records are read here, in the file itself:
// nothing of the file is copied to the disk, and the memory used does not
// grow with the file.
//
// The header is still the library's reading: it is given an image in memory
// of the header (stating one data record) and the first data record, so the
// header fields, their checks and conversions are exactly the library's.
// The samples are converted as the library converts them (digital values
// limited to the digital range, then scaled), and the annotations are read
// from every data record's annotation signals as the library reads them.

#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"

#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class EdfInPlaceReader
{
public:
    // Reads the file open at `fd` (which stays the caller's and must stay
    // open while this reader lives) as `layout` describes it (an unfinished
    // recording), for its first `records` data records, which lie whole in
    // it: a file still growing is read as it was then. `header` is filled as
    // the library fills it for a file that holds these records (no handle),
    // `annotations` with the annotations they hold, unless `annotations` is
    // null: then only the header and the first data record are read, and
    // readAnnotations() reads them later. Null when the file cannot be read;
    // `code` is then the library's code for the fault and `reason` says what
    // it is.
    static std::unique_ptr<EdfInPlaceReader> open(int fd, const EdfLayout &layout, qint64 records,
                                                  EdfLib::Header *header, QList<edf_annotation_struct> *annotations,
                                                  int *code, QString *reason);
    // The annotations of a reader opened without them, read in every data
    // record; `header` gets their count. False, with the library's code for
    // the fault and the reason, when they cannot be read.
    bool readAnnotations(EdfLib::Header *header, QList<edf_annotation_struct> *annotations, int *code, QString *reason);

    qint64 records() const { return m_records; }
    // Whether reading the file took more leniency than the library shows
    // (a byte 0x15 inside a text read as ".", a text in the place of a
    // data record's time after the first record): the library refuses such
    // a file even once its header counts its records. Known once the
    // annotations are read.
    bool wasLenient() const { return m_lenient; }

    // As the library's seek to `start` (limited to the signal's samples)
    // followed by a read of `count` physical samples: the number of samples
    // read, or -1 when `count` is negative, the signal does not exist or the
    // file cannot be read.
    int readPhysical(int signal, long long start, int count, double *out);

private:
    struct Signal
    {
        qint64 offset = 0; // of its samples in a data record, in bytes
        int samplesPerRecord = 0;
        int digitalMin = 0;
        int digitalMax = 0;
        double bitValue = 0.0;
        double physicalOffset = 0.0;
    };

    EdfInPlaceReader() = default;

    // pread at an offset, as many reads as it takes; false when the bytes
    // are not all there.
    bool readAt(qint64 offset, char *to, qint64 bytes) const;

    int m_fd = -1;
    bool m_lenient = false;
    bool m_bdf = false;
    qint64 m_headerBytes = 0;
    qint64 m_recordBytes = 0;
    qint64 m_records = 0;
    // Where the annotation signals lie in a data record, and their bytes.
    QList<qint64> m_annotationOffsets;
    QList<int> m_annotationBytes;
    std::vector<Signal> m_signals;
    std::vector<char> m_buffer;
};
