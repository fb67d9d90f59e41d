#include "records/zip/ZipDirectory.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// What the library does, measured with Debian 12's libminizip 1.1:
// - unzOpen takes the end record from the last 65535 bytes of the file: the
//   zip64 one when the last zip64 locator there names disk 0 of 1 disk and
//   points at a zip64 end record after the file's first byte (one at offset 0
//   counts as none), otherwise the last 32-bit end record there (one at
//   offset 0 counts as none). It refuses an end record that names another
//   disk or counts other entries on this disk than in all. (The check below
//   also wants the end records whole.)
// - The directory ends where that end record begins; the difference between
//   its start and the offset the record gives is the bytes before the archive
//   (a self-extractor), added to every offset in it.
// - unzGoToFirstFile reads the entry at the directory's start whatever the
//   count; unzGoToNextFile stops after `count` entries, except for a count of
//   0 or 0xFFFF, where it reads on until an entry's signature is wrong (also
//   when the count 65 535 comes from a zip64 end record). So the program
//   reads exactly `count` entries, and this check makes sure the directory
//   holds that many.
// - The sizes and local header offsets of the central headers are used as
//   they stand: a size or offset of 0xFFFFFFFF stays 0xFFFFFFFF, whatever
//   the zip64 extra field holds. The extra field is walked block by block up
//   to its declared length.
// - The data of an entry starts after its local header, name and local extra
//   field, and is read for the compressed size of the central header.

namespace {

constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr qint64 kLongestSearch = 0xFFFF;
constexpr qint64 kCentralHeaderSize = 46;
constexpr qint64 kLocalHeaderSize = 30;
constexpr qint64 kEndSize = 22;
constexpr qint64 kZip64EndSize = 56;
constexpr qint64 kLocatorSize = 20;
constexpr qint64 kDirectoryReadAhead = 1 << 20;
constexpr qint64 kLocalReadAhead = 4096;

// The size of the open file; -1 when it cannot be told.
qint64 sizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// `length` bytes at `position` of the open file, as many reads as it takes;
// the number read (fewer at the file's end), -1 on an error.
qint64 readAt(int fd, char *data, qint64 length, qint64 position)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, data + done, size_t(length - done), off_t(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Reads parts of a file through one window, so that a walk over records that
// lie close together costs few reads.
class ByteReader
{
public:
    explicit ByteReader(int fd) : m_fd(fd), m_size(qMax<qint64>(sizeOf(fd), 0)) {}
    qint64 size() const { return m_size; }
    // `length` bytes at `position`, all inside the file, valid until the next
    // call; null when they are not. A read takes `readAhead` bytes when the
    // file has them.
    const char *at(quint64 position, qint64 length, qint64 readAhead = 0)
    {
        if (length < 0 || position > quint64(m_size) || quint64(length) > quint64(m_size) - position)
            return nullptr;
        const qint64 start = qint64(position);
        if (m_start >= 0 && start >= m_start && start + length <= m_start + m_window.size())
            return m_window.constData() + (start - m_start);
        m_start = -1;
        m_window.resize(qMin(qMax(length, readAhead), m_size - start));
        const qint64 read = readAt(m_fd, m_window.data(), m_window.size(), start);
        if (read < length)
            return nullptr;
        m_window.resize(read);
        m_start = start;
        return m_window.constData();
    }

private:
    const int m_fd;
    const qint64 m_size;
    QByteArray m_window;
    qint64 m_start = -1;
};

template <typename T> T field(const char *bytes, int offset)
{
    return qFromLittleEndian<T>(bytes + offset);
}

// The position of the last signature in the last 65535 bytes of the file;
// -1 when there is none, and, as for the library, when it is the first byte.
qint64 lastSignature(ByteReader &reader, quint32 signature)
{
    const qint64 length = qMin(reader.size(), kLongestSearch);
    const char *tail = reader.at(quint64(reader.size() - length), length);
    if (!tail)
        return -1;
    char pattern[4];
    qToLittleEndian(signature, pattern);
    const qsizetype found = QByteArray::fromRawData(tail, length).lastIndexOf(QByteArray::fromRawData(pattern, 4));
    const qint64 position = reader.size() - length + found;
    return found >= 0 && position > 0 ? position : -1;
}

// The end record the library takes, and the directory it describes.
struct End
{
    quint64 position = 0; // where the directory ends
    quint64 entries = 0;
    quint64 size = 0;   // of the directory
    quint64 offset = 0; // of the directory, without the bytes before the archive
};

bool findEnd(ByteReader &reader, End *end)
{
    const qint64 locator = lastSignature(reader, kZip64LocatorSignature);
    const char *l = locator > 0 ? reader.at(quint64(locator), kLocatorSize) : nullptr;
    if (l && field<quint32>(l, 4) == 0 && field<quint32>(l, 16) == 1) {
        const quint64 at = field<quint64>(l, 8);
        const char *signature = at > 0 ? reader.at(at, 4) : nullptr;
        if (signature && field<quint32>(signature, 0) == kZip64EndSignature) {
            const char *e = reader.at(at, kZip64EndSize);
            if (!e || field<quint32>(e, 16) != 0 || field<quint32>(e, 20) != 0 ||
                field<quint64>(e, 24) != field<quint64>(e, 32))
                return false;
            *end = {at, field<quint64>(e, 32), field<quint64>(e, 40), field<quint64>(e, 48)};
            return true;
        }
    }
    const qint64 at = lastSignature(reader, kEndSignature);
    const char *e = at > 0 ? reader.at(quint64(at), kEndSize) : nullptr;
    if (!e || field<quint16>(e, 4) != 0 || field<quint16>(e, 6) != 0 || field<quint16>(e, 8) != field<quint16>(e, 10))
        return false;
    *end = {quint64(at), field<quint16>(e, 10), field<quint32>(e, 12), field<quint32>(e, 16)};
    return true;
}

} // namespace

bool ZipDirectory::entriesInsideTheFile(int fd)
{
    if (fd < 0)
        return false;
    ByteReader reader(fd);
    const quint64 size = quint64(reader.size());
    End end;
    if (!findEnd(reader, &end) || end.offset > end.position || end.size > end.position - end.offset)
        return false;
    const quint64 base = end.position - end.offset - end.size;

    // Every entry from the directory's start to its end, each inside it. The
    // end record follows, so the library's walk over an extra field, and its
    // read of one entry more after a count of 0 or 0xFFFF, stay in the file.
    struct Local
    {
        quint64 offset;
        quint64 compressedSize;
    };
    QList<Local> locals;
    for (quint64 position = end.position - end.size; position < end.position;) {
        const char *h = end.position - position >= quint64(kCentralHeaderSize)
                            ? reader.at(position, kCentralHeaderSize, kDirectoryReadAhead)
                            : nullptr;
        if (!h || field<quint32>(h, 0) != kCentralSignature)
            return false;
        position += quint64(kCentralHeaderSize) + field<quint16>(h, 28) + field<quint16>(h, 30) + field<quint16>(h, 32);
        if (position > end.position)
            return false;
        locals.append({field<quint32>(h, 42), field<quint32>(h, 20)});
    }
    if (quint64(locals.size()) != end.entries)
        return false;

    for (const Local &local : std::as_const(locals)) {
        const quint64 at = base + local.offset;
        const char *h = reader.at(at, kLocalHeaderSize, kLocalReadAhead);
        if (!h)
            return false;
        const quint64 data = at + quint64(kLocalHeaderSize) + field<quint16>(h, 26) + field<quint16>(h, 28);
        if (data > size || local.compressedSize > size - data)
            return false;
    }
    return true;
}

bool ZipDirectory::isEmptyArchive(int fd)
{
    const qint64 size = fd < 0 ? -1 : sizeOf(fd);
    if (size < kEndSize || size > kEndSize + 0xFFFF)
        return false;
    QByteArray bytes(size, Qt::Uninitialized);
    if (readAt(fd, bytes.data(), size, 0) != size)
        return false;
    const char *e = bytes.constData();
    return field<quint32>(e, 0) == kEndSignature && field<quint16>(e, 4) == 0 && field<quint16>(e, 6) == 0 &&
           field<quint16>(e, 8) == 0 && field<quint16>(e, 10) == 0 && field<quint32>(e, 12) == 0 &&
           field<quint32>(e, 16) == 0 && kEndSize + field<quint16>(e, 20) == size;
}

namespace {

template <typename T> void put(QByteArray *bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes->append(raw, sizeof(T));
}

} // namespace

QByteArray ZipDirectory::endRecords(quint64 entries, quint64 directorySize, quint64 directoryOffset, quint16 madeBy)
{
    QByteArray records;
    const quint64 directoryEnd = directoryOffset + directorySize;
    const bool needsZip64 = entries >= 0xFFFF || directorySize >= 0xFFFFFFFF || directoryOffset >= 0xFFFFFFFF;
    if (needsZip64) {
        put<quint32>(&records, kZip64EndSignature);
        put<quint64>(&records, quint64(kZip64EndSize - 12)); // the record's size after this field
        put<quint16>(&records, madeBy);
        put<quint16>(&records, 45); // version needed: 4.5, zip64
        put<quint32>(&records, 0);  // this disk
        put<quint32>(&records, 0);  // the disk where the directory starts
        put<quint64>(&records, entries);
        put<quint64>(&records, entries);
        put<quint64>(&records, directorySize);
        put<quint64>(&records, directoryOffset);
        put<quint32>(&records, kZip64LocatorSignature);
        put<quint32>(&records, 0); // the disk of the zip64 end record
        put<quint64>(&records, directoryEnd);
        put<quint32>(&records, 1); // disks in all
    }
    const auto fitted = [](quint64 value, quint64 marker) { return value >= marker ? marker : value; };
    put<quint32>(&records, kEndSignature);
    put<quint16>(&records, 0);
    put<quint16>(&records, 0);
    put<quint16>(&records, quint16(fitted(entries, 0xFFFF)));
    put<quint16>(&records, quint16(fitted(entries, 0xFFFF)));
    put<quint32>(&records, quint32(fitted(directorySize, 0xFFFFFFFF)));
    put<quint32>(&records, quint32(fitted(directoryOffset, 0xFFFFFFFF)));
    put<quint16>(&records, 0); // no comment
    return records;
}
