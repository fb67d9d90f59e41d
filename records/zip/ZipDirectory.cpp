#include "records/zip/ZipDirectory.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtEndian>

namespace {

constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr qint64 kLongestSearch = 0xFFFF;
constexpr int kCentralHeaderSize = 46;
constexpr int kLocalHeaderSize = 30;

class ByteReader
{
public:
    explicit ByteReader(QFile &file) : m_file(file), m_size(file.size()) {}
    qint64 size() const { return m_size; }
    // `length` bytes at `position`, all inside the file; empty when not.
    QByteArray at(qint64 position, qint64 length)
    {
        if (position < 0 || length < 0 || position > m_size || length > m_size - position || !m_file.seek(position))
            return {};
        QByteArray bytes = m_file.read(length);
        return bytes.size() == length ? bytes : QByteArray();
    }

private:
    QFile &m_file;
    const qint64 m_size;
};

template <typename T> T field(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// The position of the last signature in the tail of the file where the
// library looks for its end records (the last 64 KiB); -1 when there is
// none, and, as for the library, when it is the file's first byte.
qint64 lastSignature(ByteReader &reader, qint64 size, quint32 signature)
{
    const qint64 length = qMin(size, kLongestSearch);
    const QByteArray tail = reader.at(size - length, length);
    char pattern[4];
    qToLittleEndian(signature, pattern);
    const qsizetype found = tail.lastIndexOf(QByteArray(pattern, 4));
    const qint64 position = size - length + found;
    return found >= 0 && position > 0 ? position : -1;
}

struct Directory
{
    qint64 base = 0;   // bytes before the archive (self-extracting archives)
    quint64 start = 0; // offset of the central directory from the base
    quint64 count = 0; // entries
};

bool findDirectory(ByteReader &reader, qint64 size, Directory *dir)
{
    qint64 end = -1;
    quint64 length = 0;
    // The zip64 end record, when a locator of one disk points at one.
    const qint64 locator = lastSignature(reader, size, kZip64LocatorSignature);
    const QByteArray l = locator >= 0 ? reader.at(locator, 20) : QByteArray();
    if (!l.isEmpty() && field<quint32>(l, 4) == 0 && field<quint32>(l, 16) == 1) {
        const quint64 at = field<quint64>(l, 8);
        const QByteArray signature = at < quint64(size) ? reader.at(qint64(at), 4) : QByteArray();
        if (!signature.isEmpty() && field<quint32>(signature, 0) == kZip64EndSignature) {
            const QByteArray e = reader.at(qint64(at), 56);
            if (e.isEmpty())
                return false;
            end = qint64(at);
            dir->count = field<quint64>(e, 24);
            length = field<quint64>(e, 40);
            dir->start = field<quint64>(e, 48);
        }
    }
    if (end < 0) {
        end = lastSignature(reader, size, kEndSignature);
        const QByteArray e = end >= 0 ? reader.at(end, 22) : QByteArray();
        if (e.isEmpty())
            return false;
        dir->count = field<quint16>(e, 8);
        length = field<quint32>(e, 12);
        dir->start = field<quint32>(e, 16);
    }
    if (dir->start > quint64(end) || length > quint64(end) - dir->start)
        return false;
    dir->base = end - qint64(dir->start + length);
    return true;
}

} // namespace

bool ZipDirectory::entriesInsideTheFile(const QString &archive)
{
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ByteReader reader(file);
    const qint64 size = reader.size();
    Directory dir;
    if (!findDirectory(reader, size, &dir))
        return false;
    struct Local
    {
        quint64 offset;
        quint64 compressedSize;
    };
    QList<Local> locals;
    quint64 position = quint64(dir.base) + dir.start;
    for (quint64 i = 0; i < dir.count; ++i) {
        if (position > quint64(size))
            return false;
        const QByteArray h = reader.at(qint64(position), kCentralHeaderSize);
        if (h.isEmpty() || field<quint32>(h, 0) != kCentralSignature)
            return false;
        const quint64 extraStart = position + kCentralHeaderSize + field<quint16>(h, 28);
        const quint16 extraLength = field<quint16>(h, 30);
        position = extraStart + extraLength + field<quint16>(h, 32);
        if (position > quint64(size))
            return false;
        quint64 uncompressed = field<quint32>(h, 24);
        Local local{field<quint32>(h, 42), field<quint32>(h, 20)};
        // Sizes and offsets past 4 GiB are in the zip64 extra field, in this
        // order, each only when its 32-bit field is 0xFFFFFFFF.
        const QByteArray extra = reader.at(qint64(extraStart), extraLength);
        for (int at = 0; at + 4 <= extra.size();) {
            const quint16 id = field<quint16>(extra, at);
            const int dataLength = field<quint16>(extra, at + 2);
            if (id == 0x0001) {
                int next = at + 4;
                for (quint64 *value : {&uncompressed, &local.compressedSize, &local.offset}) {
                    if (*value != 0xFFFFFFFFu)
                        continue;
                    if (next + 8 > at + 4 + dataLength || next + 8 > extra.size())
                        return false;
                    *value = field<quint64>(extra, next);
                    next += 8;
                }
            }
            at += 4 + dataLength;
        }
        locals.append(local);
    }
    for (const Local &local : std::as_const(locals)) {
        const quint64 at = quint64(dir.base) + local.offset;
        if (local.offset > quint64(size) || at > quint64(size))
            return false;
        const QByteArray h = reader.at(qint64(at), kLocalHeaderSize);
        if (h.isEmpty())
            return false;
        const quint64 data = at + kLocalHeaderSize + field<quint16>(h, 26) + field<quint16>(h, 28);
        if (data > quint64(size) || local.compressedSize > quint64(size) - data)
            return false;
    }
    return true;
}
