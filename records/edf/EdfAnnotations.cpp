#include "records/edf/EdfAnnotations.h"

#include "foundation/FileUtilities.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

constexpr qint64 kFixedHeaderBytes = 256;
constexpr qint64 kHeaderBytesOffset = 184;
constexpr qint64 kReservedOffset = 192;
constexpr qint64 kSignalCountOffset = 252;
// The fields of a signal in the header, each one of every signal in turn:
// label, transducer, dimension, physical and digital ranges, prefilter,
// samples per data record, reserved.
constexpr int kFieldBytes[] = {16, 80, 8, 8, 8, 8, 8, 80, 8, 32};
constexpr int kSamplesField = 8;
constexpr qint64 kBlock = 4096;
// What is read of the file at once.
constexpr qint64 kChunkBytes = 1 << 20;
// Data records at least this long are read by their annotation signals
// alone, as the library reads them (a block or two of each record: their
// other bytes are most of them, from a disk or from the cache); shorter
// ones whole, a chunk at a time, in the order of the disk.
constexpr qint64 kRecordsReadInParts = 16 * 1024;

void readInto(int fd, qint64 offset, qint64 bytes)
{
    if (bytes <= 0)
        return;
    std::vector<char> discard(size_t(std::min(bytes, kChunkBytes)));
    for (qint64 at = offset; at < offset + bytes;) {
        const qint64 piece = std::min<qint64>(qint64(discard.size()), offset + bytes - at);
        const ssize_t n = ::pread(fd, discard.data(), size_t(piece), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += n;
    }
}

QByteArray numberField(qint64 value, int bytes)
{
    return QByteArray::number(value).leftJustified(bytes, ' ', true);
}

// 0, or the system's error number.
int writeAll(int fd, const char *data, qint64 bytes)
{
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(fd, data + done, size_t(bytes - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// The header of the file in memory: the fixed part with its own size and
// signal count, and of each kept signal its fields, the samples per data
// record of `onePerRecord` cut to 1.
QByteArray keptHeader(const QByteArray &header, int signalCount, const QList<int> &kept, int onePerRecord)
{
    QByteArray out = header.left(kFixedHeaderBytes);
    out.replace(kHeaderBytesOffset, 8, numberField(kFixedHeaderBytes * (kept.size() + 1), 8));
    out.replace(kSignalCountOffset, 4, numberField(kept.size(), 4));
    qint64 field = kFixedHeaderBytes;
    for (int f = 0; f < int(std::size(kFieldBytes)); ++f) {
        const int width = kFieldBytes[f];
        for (const int i : kept)
            out += f == kSamplesField && i == onePerRecord ? numberField(1, width)
                                                           : header.mid(field + qint64(width) * i, width);
        field += qint64(width) * signalCount;
    }
    return out;
}

// The signals of a file that the file in memory keeps: its annotation
// signals and its first other signal, in the file's order, and where each
// lies in a data record.
struct Kept
{
    QList<int> signalIndexes;
    QList<qint64> offsets;
    int other = -1;
    qint64 spanStart = 0; // of the annotation signals in a data record
    qint64 spanEnd = 0;
    qint64 firstAnnotation = -1; // the offset of the first one, which keeps the record's time
    qint64 firstAnnotationBytes = 0;
};

// The header of the file at `fd`, and the signals it keeps; false when the
// header cannot be read.
bool keptSignals(int fd, const EdfLayout &layout, QByteArray *head, Kept *kept)
{
    head->resize(layout.headerBytes);
    if (layout.signalCount != layout.samplesPerRecord.size() || !EdfLayout::readAt(fd, 0, head->data(), head->size()))
        return false;
    const int bytesPerSample = layout.bdf ? 3 : 2;
    const QByteArray annotationLabel = layout.bdf ? QByteArray("BDF Annotations ") : QByteArray("EDF Annotations ");
    kept->spanStart = layout.recordBytes;
    qint64 offset = 0;
    for (int i = 0; i < layout.signalCount; ++i) {
        const qint64 bytes = qint64(layout.samplesPerRecord.at(i)) * bytesPerSample;
        const bool annotation =
            head->mid(kFixedHeaderBytes + qint64(EdfLib::kLabelBytes) * i, EdfLib::kLabelBytes) == annotationLabel;
        if (annotation || kept->other < 0) {
            kept->signalIndexes.append(i);
            kept->offsets.append(offset);
        }
        if (annotation) {
            kept->spanStart = std::min(kept->spanStart, offset);
            kept->spanEnd = std::max(kept->spanEnd, offset + bytes);
            if (kept->firstAnnotation < 0) {
                kept->firstAnnotation = offset;
                kept->firstAnnotationBytes = bytes;
            }
        } else if (kept->other < 0) {
            kept->other = i;
        }
        offset += bytes;
    }
    return true;
}

// Whether the header (its reserved field, "EDF+C" or "EDF+D", "BDF+C" or
// "BDF+D") makes the file one whose data records hold annotations.
bool inDataRecords(const QByteArray &head, const EdfLayout &layout)
{
    const QByteArray kind = head.mid(kReservedOffset, 5);
    const QByteArray prefix = layout.bdf ? QByteArrayLiteral("BDF+") : QByteArrayLiteral("EDF+");
    return kind == prefix + 'C' || kind == prefix + 'D';
}

} // namespace

namespace EdfAnnotations {

void readHead(int fd, const EdfLayout &layout)
{
    QByteArray head;
    Kept kept;
    if (!keptSignals(fd, layout, &head, &kept))
        return;
    // The blocks of the first data record's time.
    if (inDataRecords(head, layout) && kept.firstAnnotation >= 0) {
        const qint64 from = (layout.headerBytes + kept.firstAnnotation) / kBlock * kBlock;
        const qint64 to = layout.headerBytes + kept.firstAnnotation + kept.firstAnnotationBytes;
        readInto(fd, from, std::min(to, layout.fileBytes) - from);
    }
    const qint64 last = std::max(layout.headerBytes, (layout.fileBytes - 1) / kBlock * kBlock);
    if (layout.fileBytes > last)
        readInto(fd, last, layout.fileBytes - last);
}

int read(int fd, const EdfLayout &layout, qint64 records, EdfLib::Header *header,
         QList<edf_annotation_struct> *annotations, QString *reason)
{
    annotations->clear();
    const auto fail = [reason](int code, const QString &text) {
        *reason = text;
        return code;
    };
    QByteArray head;
    Kept kept;
    if (!keptSignals(fd, layout, &head, &kept))
        return fail(EDFLIB_FILE_READ_ERROR, QStringLiteral("read error"));
    if (kept.other < 0 || kept.firstAnnotation < 0)
        return 0; // the library's open of the file itself refused it already
    const int bytesPerSample = layout.bdf ? 3 : 2;
    const int other = kept.other;
    const qint64 spanStart = kept.spanStart;
    const qint64 spanEnd = kept.spanEnd;

    // Where no image can be made or written (no memfd_create here, a limit
    // on the size of the files this process writes, no memory), the library
    // reads the annotations from the file itself: every data record.
    const auto fromTheFileItself = [&]() {
        annotations->clear();
        // Through a descriptor of its own: the library opens no path twice.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0)
            return fail(EDFLIB_FILE_READ_ERROR, FileUtilities::systemText(errno));
        EdfLib::HeaderPtr library = EdfLib::newHeader();
        const int rc = EdfLib::openRead(FileUtilities::descriptorPath(own), library.get(), true);
        ::close(own);
        if (rc < 0)
            return fail(rc, EdfLib::openErrorText(rc));
        edf_annotation_struct a;
        for (int i = 0; EdfLib::annotation(library->handle, i, &a) == 0; ++i)
            annotations->append(a);
        EdfLib::closeFile(library->handle);
        header->annotations_in_file = library->annotations_in_file;
        return 0;
    };

#ifdef Q_OS_LINUX
    const int image = ::memfd_create("edf-annotations", MFD_CLOEXEC);
    if (image < 0)
        return fromTheFileItself();
    const auto closeImage = [image](int code) {
        ::close(image);
        return code;
    };
    const QByteArray keptHead = keptHeader(head, layout.signalCount, kept.signalIndexes, other);
    if (writeAll(image, keptHead.constData(), keptHead.size()) != 0)
        return closeImage(fromTheFileItself());

    const bool inParts = layout.recordBytes >= kRecordsReadInParts;
    const qint64 readBytes = inParts ? spanEnd - spanStart : layout.recordBytes;
    const qint64 perChunk = std::max<qint64>(1, kChunkBytes / readBytes);
    std::vector<char> chunk;
    QByteArray out;
    for (qint64 first = 0; first < records; first += perChunk) {
        const qint64 count = std::min(perChunk, records - first);
        chunk.resize(size_t(count * readBytes));
        bool ok = true;
        const qint64 at = layout.headerBytes + first * layout.recordBytes;
        if (inParts) {
            for (qint64 r = 0; ok && r < count; ++r)
                ok = EdfLayout::readAt(fd, at + r * layout.recordBytes + spanStart, chunk.data() + r * readBytes,
                                       readBytes);
        } else {
            ok = EdfLayout::readAt(fd, at, chunk.data(), count * readBytes);
        }
        if (!ok)
            return closeImage(fail(EDFLIB_FILE_READ_ERROR, QStringLiteral("read error")));
        out.clear();
        for (qint64 r = 0; r < count; ++r) {
            const char *record = chunk.data() + r * readBytes;
            for (qsizetype k = 0; k < kept.signalIndexes.size(); ++k) {
                const int i = kept.signalIndexes.at(k);
                if (i == other)
                    out.append(bytesPerSample, '\0');
                else
                    out.append(record + kept.offsets.at(k) - (inParts ? spanStart : 0),
                               qsizetype(layout.samplesPerRecord.at(i)) * bytesPerSample);
            }
        }
        if (writeAll(image, out.constData(), out.size()) != 0)
            return closeImage(fromTheFileItself());
    }
    std::vector<char>().swap(chunk);

    EdfLib::HeaderPtr library = EdfLib::newHeader();
    const int rc = EdfLib::openRead(FileUtilities::descriptorPath(image), library.get(), true);
    if (rc < 0)
        return closeImage(fail(rc, EdfLib::openErrorText(rc)));
    edf_annotation_struct a;
    for (int i = 0; EdfLib::annotation(library->handle, i, &a) == 0; ++i)
        annotations->append(a);
    EdfLib::closeFile(library->handle);
    header->annotations_in_file = library->annotations_in_file;
    return closeImage(0);
#else
    Q_UNUSED(records)
    Q_UNUSED(spanStart)
    Q_UNUSED(spanEnd)
    Q_UNUSED(bytesPerSample)
    return fromTheFileItself();
#endif
}

} // namespace EdfAnnotations
