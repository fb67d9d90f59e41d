/*
 * Reads the fixed header and the signals' fields of an EDF or BDF file into an EdfLayout, and sets
 * the record count of a recording cut short. The reads through a path, a QFile or a descriptor all
 * go through readHeader, which gets its bytes from a callable taking an offset and a length. Only
 * the path and descriptor reads keep the stamp, which fstat takes before any header byte is read.
 * wholeRecords and isUnfinished work from the sizes read; finish writes the count in place and
 * then cuts the file to it.
 */
#include "records/edf/EdfLayout.h"

#include "foundation/FileUtilities.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <edflib.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kFixedHeaderBytes = 256;
constexpr qint64 kHeaderBytesOffset = 184;
constexpr qint64 kSignalCountOffset = 252;
// Per signal: label, transducer, dimension, physical and digital ranges,
// prefilter; then the samples per data record.
constexpr qint64 kSignalFieldsBeforeSamples = 16 + 80 + 8 + 8 + 8 + 8 + 8 + 80;
// Keeps each count within an int, since samplesPerRecord holds ints.
constexpr qint64 kMaxSamplesPerRecord = 100000000;

// Fields are ASCII padded with spaces: trimming lets "-1      " read as -1. An empty or
// non-numeric field gives false.
bool number(const QByteArray &header, qint64 offset, int length, qint64 *out)
{
    bool ok = false;
    *out = header.mid(offset, length).trimmed().toLongLong(&ok);
    return ok;
}

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

// The modification time becomes nanoseconds, so that two stamps compare with one number.
FileStamp stampOf(const struct stat &st)
{
    FileStamp stamp;
    stamp.taken = true;
    stamp.present = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return stamp;
}

// Pads the count with spaces to the field's 8 bytes, e.g. 1200 gives "1200    ". finish refuses
// counts above kMostRecordCount, so the truncation never drops digits.
QByteArray recordCountField(qint64 records)
{
    return QByteArray::number(records).leftJustified(EdfLayout::kRecordCountBytes, ' ', true);
}

} // namespace

qint64 EdfLayout::wholeRecords() const
{
    // E.g. header 768, record 1000, file 3500: (3500 - 768) / 1000 = 2, so the cut third record is
    // not counted. The guard also keeps a zero record size from dividing.
    if (recordBytes <= 0 || fileBytes < headerBytes)
        return 0;
    return (fileBytes - headerBytes) / recordBytes;
}

bool EdfLayout::isUnfinished() const
{
    const qint64 whole = wholeRecords();
    if (whole < 1)
        return false;
    if (recordCount == -1)
        return true;
    // E.g. count 2, whole 2, file 3500: 768 + 2000 != 3500, so part of a third record follows and
    // the file is unfinished. A count above whole is a copy cut short, not a recording.
    return recordCount >= 0 && recordCount <= whole && fileBytes != headerBytes + recordCount * recordBytes;
}

bool EdfLayout::readAt(int fd, qint64 offset, char *to, qint64 bytes)
{
    qint64 done = 0;
    // pread may return fewer bytes than asked. EINTR is retried; end of file or an error returns
    // false.
    while (done < bytes) {
        const ssize_t n = ::pread(fd, to + done, size_t(bytes - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool EdfLayout::read(const QString &path, EdfLayout *layout, QString *reason)
{
    QString error;
    const int fd = FileUtilities::openForReading(path, &error);
    if (fd < 0)
        return fail(reason, error);
    const bool ok = read(fd, layout, reason);
    ::close(fd);
    return ok;
}

namespace {

// Reads the header of a file through `readAt` (bytes at an offset) of a
// file of `size` bytes.
template <typename ReadAt> bool readHeader(qint64 size, ReadAt readAt, EdfLayout *layout, QString *reason);

} // namespace

bool EdfLayout::read(QFile &file, EdfLayout *layout, QString *reason)
{
    // The callable below seeks again before each read. A short read gives a shorter array, which
    // readHeader rejects by its size.
    if (!file.seek(0))
        return fail(reason, FileUtilities::systemText(file));
    return readHeader(
        file.size(),
        [&file](qint64 offset, qint64 bytes) {
            return file.seek(offset) ? file.read(bytes) : QByteArray();
        },
        layout, reason);
}

bool EdfLayout::read(int fd, EdfLayout *layout, QString *reason)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(reason, FileUtilities::systemText(errno));
    // The stamp comes before the reads, so an equal stamp later proves the bytes read belong to
    // this file.
    const FileStamp stamp = stampOf(st);
    const bool ok = readHeader(
        stamp.size,
        [fd](qint64 offset, qint64 bytes) {
            QByteArray data(bytes, Qt::Uninitialized);
            qint64 done = 0;
            while (done < bytes) {
                const ssize_t n = ::pread(fd, data.data() + done, size_t(bytes - done), off_t(offset + done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
            }
            // Only the bytes actually read are returned, so a short file shows up as a short
            // array.
            data.truncate(done);
            return data;
        },
        layout, reason);
    if (ok)
        layout->stamp = stamp;
    return ok;
}

namespace {

template <typename ReadAt> bool readHeader(qint64 size, ReadAt readAt, EdfLayout *layout, QString *reason)
{
    EdfLayout l;
    l.fileBytes = size;
    const QByteArray fixed = readAt(0, kFixedHeaderBytes);
    if (fixed.size() < kFixedHeaderBytes)
        return fail(reason, QStringLiteral("the header is cut short"));
    if (fixed.startsWith("\xff" "BIOSEMI"))
        l.bdf = true;
    else if (fixed.left(8) != QByteArray("0       "))
        return fail(reason, QStringLiteral("not an EDF or BDF header"));
    qint64 signalCount = 0;
    if (!number(fixed, kHeaderBytesOffset, 8, &l.headerBytes) ||
        !number(fixed, EdfLayout::kRecordCountOffset, EdfLayout::kRecordCountBytes, &l.recordCount) ||
        !number(fixed, kSignalCountOffset, 4, &signalCount))
        return fail(reason, QStringLiteral("unreadable numbers in the header"));
    // E.g. 3 signals need a header of 256 * 4 = 1024 bytes; any other size is rejected.
    if (signalCount < 1 || signalCount > EDFLIB_MAXSIGNALS || l.headerBytes != kFixedHeaderBytes * (signalCount + 1))
        return fail(reason, QStringLiteral("the header's size does not match its signals"));
    l.signalCount = int(signalCount);
    const QByteArray signalFields = readAt(kFixedHeaderBytes, l.headerBytes - kFixedHeaderBytes);
    if (signalFields.size() < l.headerBytes - kFixedHeaderBytes)
        return fail(reason, QStringLiteral("the header is cut short"));
    qint64 samples = 0;
    for (int i = 0; i < l.signalCount; ++i) {
        qint64 n = 0;
        // Each field is stored for all signals in turn, so the sample counts follow 216 bytes per
        // signal. With 3 signals, signal 2's count lies at 648 + 8 = 656 in the signal fields.
        if (!number(signalFields, kSignalFieldsBeforeSamples * signalCount + 8 * i, 8, &n) || n < 1 ||
            n > kMaxSamplesPerRecord)
            return fail(reason, QStringLiteral("invalid samples per data record of signal %1").arg(i + 1));
        samples += n;
        l.samplesPerRecord.append(int(n));
    }
    // E.g. EDF signals with 256, 256 and 60 samples: 572 * 2 = 1144 bytes a record.
    l.recordBytes = samples * (l.bdf ? 3 : 2);
    *layout = l;
    return true;
}

} // namespace

bool EdfLayout::finish(int fd, const EdfLayout &layout, qint64 records, QString *reason)
{
    // The count must fit the header's 8-byte field.
    if (records < 0 || records > kMostRecordCount)
        return fail(reason, QStringLiteral("%1 data records do not fit the header's count").arg(records));
    const qint64 bytes = layout.headerBytes + records * layout.recordBytes;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(reason, FileUtilities::systemText(errno));
    // The file is never grown: when it is too short, nothing is written.
    if (qint64(st.st_size) < bytes)
        return fail(reason, QStringLiteral("the file holds fewer bytes than its %1 data records").arg(records));
    const QByteArray field = recordCountField(records);
    // pwrite leaves the descriptor's position where it was. A short write counts as a failure.
    ssize_t n = -1;
    do
        n = ::pwrite(fd, field.constData(), size_t(field.size()), off_t(kRecordCountOffset));
    while (n < 0 && errno == EINTR);
    if (n != field.size())
        return fail(reason, n < 0 ? FileUtilities::systemText(errno) : QStringLiteral("the count was not written"));
    // Cuts a partial record or stale bytes past the counted records, and only when there are any.
    if (qint64(st.st_size) > bytes && ::ftruncate(fd, off_t(bytes)) != 0)
        return fail(reason, FileUtilities::systemText(errno));
    return true;
}
