#pragma once
// A recording of the program cut short as a kill leaves it, for the tests
// of every subsystem that open one: its file with the header still saying
// -1 data records and part of a data record after the whole ones, and the
// log the recording writes beside it, noting its start.

#include "KrFileBytes.h"

#include "records/edf/EdfLayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace krtest {

// Writes "<base>.log" as a recording begins it: a "Date" and a "Timestamp"
// line noting its start (ms since the epoch), then `more` as it is.
inline bool writeRecordingLog(const QString &base, qint64 startMs = QDateTime::currentMSecsSinceEpoch(),
                              const QByteArray &more = QByteArray())
{
    const QByteArray ms = QByteArray::number(startMs);
    return putBytes(base + QStringLiteral(".log"),
                    ms + "\tDate\t" + ms + "\r\n" + ms + "\tTimestamp\t" + ms + "\r\n" + more);
}

// Cuts a finished EDF or BDF file as a kill leaves a recording: its header
// says -1 data records, and `keepRecords` whole ones and `tailBytes` bytes
// of the next stay in it.
inline bool cutAsKilled(const QString &path, qint64 keepRecords, int tailBytes)
{
    EdfLayout layout;
    if (!EdfLayout::read(path, &layout))
        return false;
    QByteArray bytes = bytesOf(path);
    bytes.replace(EdfLayout::kRecordCountOffset, EdfLayout::kRecordCountBytes, "-1      ");
    bytes.truncate(layout.headerBytes + keepRecords * layout.recordBytes + tailBytes);
    return putBytes(path, bytes);
}

} // namespace krtest
