#pragma once
// The byte layout of an EDF or BDF file as its header gives it: where the data
// records start, how long each is and how many the header claims. Enough to
// find the whole data records of a file without the library, for recordings
// cut short: a process that died before it wrote the record count (the header
// still says -1, or the count of a few seconds before), or a disk that filled
// up while it wrote.

#include "foundation/FileStamp.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

struct EdfLayout
{
    bool bdf = false;
    int signalCount = 0;    // annotation signals included
    qint64 headerBytes = 0; // 256 per signal plus 256
    qint64 recordBytes = 0; // one data record of every signal
    qint64 recordCount = 0; // as the header says; -1 while a recording is unfinished
    qint64 fileBytes = 0;
    QList<int> samplesPerRecord; // of every signal, annotation signals included
    // The file as its descriptor showed it before the header was read (its
    // identity, size and modification time): whatever is read of it after
    // is of this file as long as a later stamp is the same. Only taken by
    // the reads through a descriptor or a path.
    FileStamp stamp;

    // Data records that lie whole in the file; a cut-off record at its end is not counted.
    qint64 wholeRecords() const;
    // A recording cut short: the file holds whole data records, and its
    // header says -1 of them, or fewer than it holds (a recording brings its
    // count up to date every few seconds), or the count it holds with part of
    // one more after them. A header that counts more than the file holds is
    // no such file (a copy cut short).
    bool isUnfinished() const;

    // Reads the fixed header and the signals' header fields of a file. False,
    // with the reason, when they are not those of an EDF or BDF file.
    static bool read(const QString &path, EdfLayout *layout, QString *reason = nullptr);
    // The same through a file already open for reading.
    static bool read(QFile &file, EdfLayout *layout, QString *reason = nullptr);
    // The same through a descriptor, read with pread (its position stays).
    static bool read(int fd, EdfLayout *layout, QString *reason = nullptr);
    // All `bytes` at `offset` of the file open at `fd` through pread, as
    // many calls as it takes; false when they are not all there.
    static bool readAt(int fd, qint64 offset, char *to, qint64 bytes);

    // Sets the header's record count of the file open at the descriptor
    // (for writing) in place and cuts the file after that many records: the
    // file read, never what its name leads to by now. The file is only ever
    // made shorter: false, and nothing written, when it holds fewer bytes
    // than that many records take, or when the count does not fit the
    // header's field.
    static bool finish(int fd, const EdfLayout &layout, qint64 records, QString *reason = nullptr);
    // The largest count the header's field holds.
    static constexpr qint64 kMostRecordCount = 99999999;

    static constexpr qint64 kRecordCountOffset = 236;
    static constexpr int kRecordCountBytes = 8;
};
