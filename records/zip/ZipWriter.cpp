#include "records/zip/ZipWriter.h"

#include "records/zip/ZipDirectory.h"

#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Item = ZipWriter::Item;
using Progress = ZipArchive::Progress;

struct ZipArchiveText
{
    Q_DECLARE_TR_FUNCTIONS(ZipArchive)
};

constexpr qint64 kChunk = 1 << 20;
constexpr uLong kMadeByUnix = (3u << 8) | 30u; // host Unix, zip 3.0
constexpr uLong kUtf8Flag = 0x800;

// Files from this size on get zip64 fields even when their data cannot reach
// 4 GiB (see ZipArchive::setZip64FromSize).
std::atomic<quint64> zip64FromSize{~quint64(0)};

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kDescriptorSignature = 0x08074b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint16 kZip64Field = 0x0001;
constexpr uLong kDataDescriptorFlag = 0x8;
constexpr quint32 kMarker32 = 0xFFFFFFFF;
// The written bytes are checked in pieces of this size (see ArchiveOutput).
constexpr qint64 kCheckedPiece = 64 * 1024;

template <typename T> void put(QByteArray *bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes->append(raw, sizeof(T));
}

// The MS-DOS date and time of a moment, in local time, from 1980 to 2107.
void dosDateTime(const QDateTime &time, quint16 *date, quint16 *clock)
{
    const QDateTime local = time.isValid() ? time.toLocalTime() : QDateTime::currentDateTime();
    const QDate day = local.date();
    const QTime hour = local.time();
    *date = quint16((qBound(1980, day.year(), 2107) - 1980) << 9 | day.month() << 5 | day.day());
    *clock = quint16(hour.hour() << 11 | hour.minute() << 5 | hour.second() / 2);
}

QString cannotWrite(const QString &archive)
{
    return ZipArchiveText::tr("Cannot write the archive %1.").arg(QDir::toNativeSeparators(archive));
}

// The archive's bytes on their way to the staged file's own descriptor: in
// order, through one buffer, each written once. The CRC of every piece of
// the bytes is kept, so that the file can be compared with what was written
// without keeping the bytes: a piece ends after kCheckedPiece bytes and
// where a part (an entry, the directory) begins, so a piece that differs
// names its part.
class ArchiveOutput
{
public:
    struct Piece
    {
        quint64 end;
        quint32 crc;
        qsizetype part;
    };

    explicit ArchiveOutput(int descriptor) : m_descriptor(descriptor) { m_buffer.reserve(kChunk); }

    // The next bytes are those of the part of this name (empty for the
    // directory and the end records).
    void beginPart(const QString &name)
    {
        endPiece();
        m_parts.append(name);
    }
    bool put(const char *data, qint64 size)
    {
        while (size > 0 && m_error == 0) {
            const qint64 n = qMin(qMin(size, kCheckedPiece - m_pieceLength), kChunk - qint64(m_buffer.size()));
            m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef *>(data), z_size_t(n));
            m_pieceLength += n;
            m_buffer.append(data, n);
            m_size += quint64(n);
            data += n;
            size -= n;
            if (m_pieceLength == kCheckedPiece)
                endPiece();
            if (m_buffer.size() == kChunk)
                writeBuffer();
        }
        return m_error == 0;
    }
    bool put(const QByteArray &bytes) { return put(bytes.constData(), bytes.size()); }
    bool finish()
    {
        endPiece();
        writeBuffer();
        return m_error == 0;
    }
    // Bytes put so far: the offset of the next one.
    quint64 size() const { return m_size; }
    // The system's error number of the write that failed, 0 when none did.
    int error() const { return m_error; }
    const QList<Piece> &pieces() const { return m_pieces; }
    QString part(qsizetype index) const { return m_parts.value(index); }

private:
    void endPiece()
    {
        if (m_pieceLength > 0)
            m_pieces.append({m_size, quint32(m_crc), m_parts.size() - 1});
        m_crc = crc32(0, nullptr, 0);
        m_pieceLength = 0;
    }
    void writeBuffer()
    {
        qint64 done = 0;
        while (m_error == 0 && done < m_buffer.size()) {
            const ssize_t n = ::pwrite(m_descriptor, m_buffer.constData() + done, size_t(m_buffer.size() - done),
                                       off_t(m_written + quint64(done)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_error = n < 0 ? errno : EIO;
            else
                done += n;
        }
        m_written += quint64(done);
        m_buffer.clear();
    }

    int m_descriptor;
    QByteArray m_buffer;
    quint64 m_size = 0;
    quint64 m_written = 0;
    int m_error = 0;
    QStringList m_parts;
    QList<Piece> m_pieces;
    uLong m_crc = crc32(0, nullptr, 0);
    qint64 m_pieceLength = 0;
};

// Writes one entry, its local header, data and data descriptor, and appends
// its central header to `directory`; returns the problem, empty on success.
QString writeItem(ArchiveOutput &out, const Item &item, const QString &archive, QByteArray &buffer,
                  QByteArray &compressed, QByteArray *directory, qint64 *done, qint64 total, const Progress &progress)
{
    // A file is opened once, as one that others may have put there (never
    // waiting on it, never through another user's link, a regular file only),
    // and read, sized and dated through that descriptor alone.
    QFile file;
    quint64 size = 0;
    QDateTime modified = QDateTime::currentDateTime();
    if (!item.folder) {
        QString why;
        const int fd = FileUtilities::openForReading(item.file, &why);
        if (fd < 0)
            return why;
        struct stat st {};
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || ::fstat(fd, &st) != 0) {
            const QString reason = file.isOpen() ? FileUtilities::systemText(errno) : FileUtilities::systemText(file);
            if (!file.isOpen())
                ::close(fd);
            return ZipArchiveText::tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(item.file), reason);
        }
        size = quint64(st.st_size);
        modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    } else if (!item.file.isEmpty()) {
        modified = QFileInfo(item.file).lastModified();
    }
    quint16 date = 0;
    quint16 clock = 0;
    dosDateTime(modified, &date, &clock);
    // Sizes past 4 GiB need zip64 fields, which the local header must have
    // before the data is written.
    const bool zip64 =
        size >= zip64FromSize || size >= kMarker32 || quint64(compressBound(uLong(size))) >= kMarker32;
    const quint16 needed = zip64 ? 45 : 20;
    const quint16 flags = quint16(kUtf8Flag | (item.folder ? 0 : kDataDescriptorFlag));
    const quint16 method = item.folder ? 0 : Z_DEFLATED;
    const quint64 offset = out.size();

    QByteArray local;
    put<quint32>(&local, kLocalSignature);
    put<quint16>(&local, needed);
    put<quint16>(&local, flags);
    put<quint16>(&local, method);
    put<quint16>(&local, clock);
    put<quint16>(&local, date);
    put<quint32>(&local, 0); // CRC and sizes: in the data descriptor
    put<quint32>(&local, zip64 ? kMarker32 : 0);
    put<quint32>(&local, zip64 ? kMarker32 : 0);
    put<quint16>(&local, quint16(item.name.size()));
    put<quint16>(&local, zip64 ? 20 : 0);
    local += item.name;
    if (zip64) {
        put<quint16>(&local, kZip64Field);
        put<quint16>(&local, 16);
        put<quint64>(&local, 0);
        put<quint64>(&local, 0);
    }
    if (!out.put(local))
        return QString();

    uLong crc = crc32(0, nullptr, 0);
    quint64 read = 0;
    quint64 written = 0;
    if (!item.folder) {
        z_stream stream{};
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return cannotWrite(archive);
        QString problem;
        for (bool last = false; !last && problem.isEmpty();) {
            const qint64 n = file.read(buffer.data(), buffer.size());
            if (n < 0) {
                problem = ZipArchiveText::tr("Cannot read %1: %2")
                              .arg(QDir::toNativeSeparators(item.file), FileUtilities::systemText(file));
                break;
            }
            last = n == 0;
            crc = crc32_z(crc, reinterpret_cast<const Bytef *>(buffer.constData()), z_size_t(n));
            read += quint64(n);
            stream.next_in = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_in = uInt(n);
            do {
                stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
                stream.avail_out = uInt(compressed.size());
                if (deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) {
                    problem = cannotWrite(archive);
                    break;
                }
                const qint64 produced = compressed.size() - qint64(stream.avail_out);
                written += quint64(produced);
                if (!out.put(compressed.constData(), produced))
                    break;
            } while (stream.avail_out == 0);
            if (out.error() != 0)
                break;
            *done += n;
            if (n > 0 && progress && !progress(*done, total))
                problem = ZipArchiveText::tr("Cancelled.");
        }
        deflateEnd(&stream);
        if (!problem.isEmpty() || out.error() != 0)
            return problem;
        // A file that grew past 4 GiB while it was packed, without zip64 fields.
        if (!zip64 && (read >= kMarker32 || written >= kMarker32))
            return ZipArchiveText::tr("Cannot read %1: it changed while it was packed.")
                .arg(QDir::toNativeSeparators(item.file));
        QByteArray descriptor;
        put<quint32>(&descriptor, kDescriptorSignature);
        put<quint32>(&descriptor, quint32(crc));
        if (zip64) {
            put<quint64>(&descriptor, written);
            put<quint64>(&descriptor, read);
        } else {
            put<quint32>(&descriptor, quint32(written));
            put<quint32>(&descriptor, quint32(read));
        }
        if (!out.put(descriptor))
            return QString();
    }

    // The directory holds each value in its 32-bit field where it fits, and
    // in a zip64 field otherwise.
    QByteArray extra;
    if (read >= kMarker32)
        put<quint64>(&extra, read);
    if (written >= kMarker32)
        put<quint64>(&extra, written);
    if (offset >= kMarker32)
        put<quint64>(&extra, offset);
    if (!extra.isEmpty()) {
        QByteArray field;
        put<quint16>(&field, kZip64Field);
        put<quint16>(&field, quint16(extra.size()));
        extra.prepend(field);
    }
    const quint32 attributes =
        item.folder ? (quint32(S_IFDIR | 0755u) << 16) | 0x10u : quint32(S_IFREG | 0644u) << 16;
    put<quint32>(directory, kCentralSignature);
    put<quint16>(directory, quint16(kMadeByUnix));
    put<quint16>(directory, extra.isEmpty() ? needed : quint16(45));
    put<quint16>(directory, flags);
    put<quint16>(directory, method);
    put<quint16>(directory, clock);
    put<quint16>(directory, date);
    put<quint32>(directory, quint32(crc));
    put<quint32>(directory, quint32(qMin<quint64>(written, kMarker32)));
    put<quint32>(directory, quint32(qMin<quint64>(read, kMarker32)));
    put<quint16>(directory, quint16(item.name.size()));
    put<quint16>(directory, quint16(extra.size()));
    put<quint16>(directory, 0); // comment
    put<quint16>(directory, 0); // disk
    put<quint16>(directory, 0); // internal attributes
    put<quint32>(directory, attributes);
    put<quint32>(directory, quint32(qMin<quint64>(offset, kMarker32)));
    *directory += item.name;
    *directory += extra;
    return QString();
}

// Whether the file that the descriptor path names holds what was written,
// read from the file system through a descriptor of its own: a new open of a
// file on a FUSE mount drops what the kernel kept of it, and the cached pages
// of a disk are dropped too, so the bytes come from where they are stored.
// Returns the problem, empty when every piece is as written.
QString readsBack(const QString &path, const QString &archive, const ArchiveOutput &out, QByteArray &buffer,
                  qint64 *done, qint64 total, const Progress &progress)
{
    const auto problem = [&archive](const QString &what) {
        return ZipArchiveText::tr("The archive %1 does not read back as it was written: %2")
            .arg(QDir::toNativeSeparators(archive), what);
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return problem(FileUtilities::systemText(errno));
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const QList<ArchiveOutput::Piece> &pieces = out.pieces();
    const qint64 start = *done;
    const qint64 share = total - start;
    qsizetype piece = 0;
    uLong crc = crc32(0, nullptr, 0);
    quint64 position = 0;
    QString found;
    while (found.isEmpty()) {
        const ssize_t filled = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (filled < 0 && errno == EINTR)
            continue;
        if (filled < 0)
            found = problem(FileUtilities::systemText(errno));
        if (filled <= 0)
            break;
        for (qint64 at = 0; at < filled && found.isEmpty();) {
            if (piece == pieces.size()) {
                found = problem(ZipArchiveText::tr("it holds more bytes than were written."));
                break;
            }
            const ArchiveOutput::Piece &expected = pieces.at(piece);
            const qint64 n = qMin(filled - at, qint64(expected.end - position));
            crc = crc32_z(crc, reinterpret_cast<const Bytef *>(buffer.constData() + at), z_size_t(n));
            at += n;
            position += quint64(n);
            if (position < expected.end)
                continue;
            if (quint32(crc) != expected.crc) {
                const QString part = out.part(expected.part);
                found = problem(ZipArchiveText::tr("the bytes of %1 differ from those written.")
                                    .arg(part.isEmpty() ? ZipArchiveText::tr("the directory of the archive") : part));
            }
            crc = crc32(0, nullptr, 0);
            ++piece;
        }
        if (share > 0 && found.isEmpty()) {
            *done = start + qint64(double(position) / double(qMax<quint64>(out.size(), 1)) * double(share));
            if (progress && !progress(qMin(*done, total), total))
                found = ZipArchiveText::tr("Cancelled.");
        }
    }
    ::close(fd);
    if (found.isEmpty() && position != out.size())
        found = problem(ZipArchiveText::tr("it holds %1 of the %2 bytes written.").arg(position).arg(out.size()));
    return found;
}

} // namespace

bool ZipWriter::write(StagedFile &staged, const QString &archive, const QList<Item> &items, QString *error,
                      const Progress &progress)
{
    const auto fail = [error](const QString &problem) {
        if (error)
            *error = problem;
        return false;
    };
    if (!staged.isReady())
        return fail(staged.error());
    qint64 fileBytes = 0;
    for (const Item &item : items) {
        if (!item.folder)
            fileBytes += QFileInfo(item.file).size();
    }
    // Packing counts the file bytes, reading back as many again.
    const qint64 total = 2 * fileBytes;
    ArchiveOutput out(staged.descriptor());
    QString problem;
    qint64 done = 0;
    // One pair of buffers for all files: an archive may hold tens of thousands.
    QByteArray buffer(kChunk, Qt::Uninitialized);
    QByteArray compressed(kChunk, Qt::Uninitialized);
    QByteArray directory;
    for (const Item &item : items) {
        out.beginPart(QString::fromUtf8(item.name));
        problem = writeItem(out, item, archive, buffer, compressed, &directory, &done, total, progress);
        if (!problem.isEmpty() || out.error() != 0)
            break;
    }
    if (problem.isEmpty() && out.error() == 0) {
        const quint64 offset = out.size();
        out.beginPart(QString());
        out.put(directory);
        out.put(ZipDirectory::endRecords(quint64(items.size()), quint64(directory.size()), offset,
                                         quint16(kMadeByUnix)));
        out.finish();
    }
    if (problem.isEmpty() && out.error() != 0)
        problem = ZipArchiveText::tr("Cannot write the archive %1: %2")
                      .arg(QDir::toNativeSeparators(archive), FileUtilities::systemText(out.error()));
    QString reason;
    // Synced first: what is read back is what the file system holds.
    if (problem.isEmpty() && !staged.prepare(&reason))
        problem = ZipArchiveText::tr("Cannot write the archive %1: %2").arg(QDir::toNativeSeparators(archive), reason);
    if (problem.isEmpty())
        problem = readsBack(staged.descriptorPath(), archive, out, buffer, &done, total, progress);
    if (problem.isEmpty() && !staged.commit(&reason))
        problem = ZipArchiveText::tr("Cannot write the archive %1: %2").arg(QDir::toNativeSeparators(archive), reason);
    if (!problem.isEmpty()) {
        staged.discard();
        return fail(problem);
    }
    return true;
}

quint64 ZipWriter::setZip64FromSize(quint64 bytes)
{
    return zip64FromSize.exchange(bytes);
}

