#include "records/edf/EdfInPlaceReader.h"

#include "foundation/FileUtilities.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>

#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

constexpr char kTalEnd = 0x14;      // ends an onset, a duration and every text of a TAL
constexpr char kDurationMark = 0x15; // between an onset and its duration
constexpr qint64 kChunkBytes = 1 << 20;
constexpr long long kNoDuration = -EdfLib::kTimeUnitsPerSecond;
constexpr long long kLongest = std::numeric_limits<long long>::max();

bool fail(int *code, QString *reason, int value, const QString &text)
{
    *code = value;
    *reason = text;
    return false;
}

// a * b + c for non-negative numbers, false when it passes 64 bits.
bool mulAdd(long long a, long long b, long long c, long long *out)
{
    if (b > 0 && a > (kLongest - c) / b)
        return false;
    *out = a * b + c;
    return true;
}

// A time of a TAL: "+1.7345" or "-2" for an onset (`signed`), "0.5" for a
// duration; in units of 100 ns, digits past the seventh decimal dropped.
// False for a time that 64 bits of these units cannot hold (more than
// 922337203685.4775807 s): the library wraps it around to another time.
bool talTime(const char *text, qsizetype length, bool withSign, long long *out)
{
    qsizetype i = 0;
    long long sign = 1;
    if (withSign) {
        if (length < 1 || (text[0] != '+' && text[0] != '-'))
            return false;
        sign = text[0] == '-' ? -1 : 1;
        i = 1;
    }
    long long seconds = 0;
    const qsizetype integerStart = i;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        if (!mulAdd(seconds, 10, text[i] - '0', &seconds))
            return false;
        ++i;
    }
    if (i == integerStart)
        return false;
    long long fraction = 0;
    if (i < length && text[i] == '.') {
        ++i;
        const qsizetype fractionStart = i;
        long long scale = EdfLib::kTimeUnitsPerSecond;
        while (i < length && text[i] >= '0' && text[i] <= '9') {
            scale /= 10;
            fraction += (text[i] - '0') * scale;
            ++i;
        }
        if (i == fractionStart)
            return false;
    }
    long long units = 0;
    if (i != length || !mulAdd(seconds, EdfLib::kTimeUnitsPerSecond, fraction, &units))
        return false;
    *out = sign * units;
    return true;
}

void copyText(char *to, size_t capacity, const char *from, qsizetype length)
{
    const size_t n = std::min(size_t(length), capacity - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// The TALs of one annotation signal of one data record. The first TAL of a
// record's first annotation signal keeps its time (`recordTime`) and starts
// with an empty text; every other text is an annotation, an empty one too.
// The TALs end at a zero byte, and only zero bytes may follow. A byte 0x15
// inside a text, which the library takes for a misplaced duration mark and
// refuses the file for, is read as ".", the character the library's writer
// puts in a text for any control character: the annotation keeps the rest
// of its text. An onset that lies past 64 bits once the start's fraction of
// a second is taken off makes the signal unreadable.
bool readTals(const char *bytes, qsizetype length, bool timeKeeping, long long startOffset, long long *recordTime,
              QList<edf_annotation_struct> *annotations, bool *lenient)
{
    qsizetype p = 0;
    bool first = true;
    while (p < length && bytes[p] != '\0') {
        qsizetype q = p;
        while (q < length && bytes[q] != kTalEnd && bytes[q] != kDurationMark && bytes[q] != '\0')
            ++q;
        long long onset = 0;
        if (q >= length || bytes[q] == '\0' || !talTime(bytes + p, q - p, true, &onset))
            return false;
        long long duration = kNoDuration;
        QByteArray durationText; // null without a duration
        if (bytes[q] == kDurationMark) {
            const qsizetype d = q + 1;
            q = d;
            while (q < length && bytes[q] != kTalEnd && bytes[q] != kDurationMark && bytes[q] != '\0')
                ++q;
            if (q >= length || bytes[q] != kTalEnd || !talTime(bytes + d, q - d, false, &duration))
                return false;
            durationText = QByteArray(bytes + d, q - d);
        }
        if (timeKeeping && first) {
            if (!durationText.isNull())
                return false; // a record's time has no duration
            *recordTime = onset;
        }
        p = q + 1;
        for (int text = 0; p < length && bytes[p] != '\0'; ++text) {
            qsizetype t = p;
            while (t < length && bytes[t] != kTalEnd && bytes[t] != '\0')
                ++t;
            if (t >= length || bytes[t] != kTalEnd)
                return false;
            if (std::find(bytes + p, bytes + t, kDurationMark) != bytes + t)
                *lenient = true;
            if (timeKeeping && first && text == 0 && t != p)
                *lenient = true;
            if (!(timeKeeping && first && text == 0)) {
                edf_annotation_struct a;
                std::memset(&a, 0, sizeof a);
                if (onset < std::numeric_limits<long long>::min() + startOffset)
                    return false;
                a.onset = onset - startOffset;
                a.duration_l = duration;
                copyText(a.duration, sizeof a.duration, durationText.constData(), durationText.size());
                copyText(a.annotation, sizeof a.annotation, bytes + p, t - p);
                std::replace(std::begin(a.annotation), std::end(a.annotation), kDurationMark, '.');
                annotations->append(a);
            }
            p = t + 1;
        }
        ++p; // the zero byte that ends the TAL
        first = false;
    }
    for (; p < length; ++p) {
        if (bytes[p] != '\0')
            return false;
    }
    return !(timeKeeping && first); // a record's first annotation signal starts with its time
}

// The time of the data record at `index` of a continuous file whose first
// record lies at `first`; false when it lies past 64 bits of 100 ns.
bool recordTimeAt(long long first, qint64 index, long long duration, long long *out)
{
    long long offset = 0;
    if (duration < 0 || !mulAdd(index, duration, 0, &offset))
        return false;
    if (first > 0 && offset > kLongest - first)
        return false;
    *out = first + offset;
    return true;
}

// The library's reading of a header: it is given the header, stating one
// data record, and the first data record, held in memory only.
bool libraryHeader(const QByteArray &image, EdfLib::Header *header, int *code, QString *reason)
{
#ifdef Q_OS_LINUX
    const int fd = ::memfd_create("edf-header", MFD_CLOEXEC);
    if (fd < 0)
        return fail(code, reason, EDFLIB_MALLOC_ERROR, FileUtilities::systemText(errno));
    qsizetype written = 0;
    while (written < image.size()) {
        const ssize_t n = ::write(fd, image.constData() + written, size_t(image.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            return fail(code, reason, EDFLIB_MALLOC_ERROR, FileUtilities::systemText(error));
        }
        written += n;
    }
    const int rc = EdfLib::openRead(FileUtilities::descriptorPath(fd), header, true);
    if (rc == 0)
        EdfLib::closeFile(header->handle);
    header->handle = -1;
    ::close(fd);
    if (rc < 0)
        return fail(code, reason, rc, EdfLib::openErrorText(rc));
    return true;
#else
    Q_UNUSED(image)
    Q_UNUSED(header)
    return fail(code, reason, EDFLIB_FILE_READ_ERROR,
                QStringLiteral("unfinished recordings cannot be read on this system"));
#endif
}

} // namespace

bool EdfInPlaceReader::readAt(qint64 offset, char *to, qint64 bytes) const
{
    return EdfLayout::readAt(m_fd, offset, to, bytes);
}

std::unique_ptr<EdfInPlaceReader> EdfInPlaceReader::open(int fd, const EdfLayout &layout, qint64 wanted,
                                                         EdfLib::Header *header,
                                                         QList<edf_annotation_struct> *annotations, int *code,
                                                         QString *reason)
{
    if (annotations)
        annotations->clear();
    std::unique_ptr<EdfInPlaceReader> reader(new EdfInPlaceReader);
    reader->m_fd = fd;
    reader->m_bdf = layout.bdf;
    reader->m_headerBytes = layout.headerBytes;
    reader->m_recordBytes = layout.recordBytes;
    reader->m_records = std::min(wanted, layout.wholeRecords());
    if (reader->m_records < 1 || layout.samplesPerRecord.size() != layout.signalCount) {
        fail(code, reason, EDFLIB_FILE_CONTAINS_FORMAT_ERRORS, QStringLiteral("the file holds no whole data record"));
        return nullptr;
    }

    QByteArray image(layout.headerBytes + layout.recordBytes, Qt::Uninitialized);
    if (!reader->readAt(0, image.data(), image.size())) {
        fail(code, reason, EDFLIB_FILE_READ_ERROR, QStringLiteral("the first data record cannot be read"));
        return nullptr;
    }
    const QByteArray headerBytes = image.left(layout.headerBytes);
    image.replace(EdfLayout::kRecordCountOffset, EdfLayout::kRecordCountBytes,
                  QByteArray("1").leftJustified(EdfLayout::kRecordCountBytes, ' '));
    if (!libraryHeader(image, header, code, reason))
        return nullptr;

    // The signals as the library counts them (annotation signals apart), and
    // where each one's samples lie in a data record.
    const bool plus = header->filetype == EDFLIB_FILETYPE_EDFPLUS || header->filetype == EDFLIB_FILETYPE_BDFPLUS;
    const QByteArray annotationLabel = layout.bdf ? QByteArray("BDF Annotations ") : QByteArray("EDF Annotations ");
    const int bytesPerSample = layout.bdf ? 3 : 2;
    qint64 offset = 0;
    for (int i = 0; i < layout.signalCount; ++i) {
        const QByteArray label = headerBytes.mid(256 + qsizetype(EdfLib::kLabelBytes) * i, EdfLib::kLabelBytes);
        const int samples = layout.samplesPerRecord.at(i);
        if (plus && label == annotationLabel) {
            reader->m_annotationOffsets.append(offset);
            reader->m_annotationBytes.append(samples * bytesPerSample);
        } else {
            const int index = int(reader->m_signals.size());
            if (index >= header->edfsignals || header->signalparam[index].smp_in_datarecord != samples) {
                fail(code, reason, EDFLIB_FILE_CONTAINS_FORMAT_ERRORS,
                     QStringLiteral("the signals of the header do not match its layout"));
                return nullptr;
            }
            const edf_param_struct &sp = header->signalparam[index];
            Signal s;
            s.offset = offset;
            s.samplesPerRecord = samples;
            s.digitalMin = sp.dig_min;
            s.digitalMax = sp.dig_max;
            // The library's scaling, in its order of operations.
            s.bitValue = (sp.phys_max - sp.phys_min) / (sp.dig_max - sp.dig_min);
            s.physicalOffset = sp.phys_max / s.bitValue - sp.dig_max;
            reader->m_signals.push_back(s);
        }
        offset += qint64(samples) * bytesPerSample;
    }
    if (int(reader->m_signals.size()) != header->edfsignals) {
        fail(code, reason, EDFLIB_FILE_CONTAINS_FORMAT_ERRORS,
             QStringLiteral("the signals of the header do not match its layout"));
        return nullptr;
    }
    // The header as the library gives it for a file of these records; a
    // duration past 64 bits of 100 ns (records of 99999999 s each) cannot be
    // given, where the library would wrap it around.
    const qint64 records = reader->m_records;
    long long duration = 0;
    if (header->datarecord_duration < 0 || !mulAdd(records, header->datarecord_duration, 0, &duration)) {
        fail(code, reason, EDFLIB_FILE_CONTAINS_FORMAT_ERRORS,
             QStringLiteral("not a valid EDF or BDF file (format errors: its %1 data records last longer than a "
                            "file can tell)")
                 .arg(records));
        return nullptr;
    }
    header->datarecords_in_file = records;
    header->file_duration = duration;
    header->annotations_in_file = 0;
    for (int i = 0; i < header->edfsignals; ++i)
        header->signalparam[i].smp_in_file = records * header->signalparam[i].smp_in_datarecord;
    if (annotations && !reader->readAnnotations(header, annotations, code, reason))
        return nullptr;
    return reader;
}

// Every data record's annotation signals, read in chunks of whole records.
// The records of a continuous file follow each other without a gap: a record
// whose time is not the first one's plus its place makes the file unreadable,
// as it does for the library.
bool EdfInPlaceReader::readAnnotations(EdfLib::Header *header, QList<edf_annotation_struct> *annotations, int *code,
                                       QString *reason)
{
    annotations->clear();
    m_lenient = false;
    const auto formatError = [code, reason](const QString &text) {
        *code = EDFLIB_FILE_CONTAINS_FORMAT_ERRORS;
        *reason = text;
        return false;
    };
    // A buffer of its own: samples may be read meanwhile.
    std::vector<char> buffer;
    const qint64 perChunk = std::max<qint64>(1, kChunkBytes / m_recordBytes);
    long long firstTime = 0;
    for (qint64 first = 0; !m_annotationOffsets.isEmpty() && first < m_records; first += perChunk) {
        const qint64 count = std::min(perChunk, m_records - first);
        const qint64 bytes = count * m_recordBytes;
        buffer.resize(size_t(bytes));
        if (!readAt(m_headerBytes + first * m_recordBytes, buffer.data(), bytes))
            return formatError(QStringLiteral("read error"));
        for (qint64 r = 0; r < count; ++r) {
            const char *record = buffer.data() + r * m_recordBytes;
            long long time = 0;
            for (qsizetype j = 0; j < m_annotationOffsets.size(); ++j) {
                if (!readTals(record + m_annotationOffsets.at(j), m_annotationBytes.at(j), j == 0,
                              header->starttime_subsecond, &time, annotations, &m_lenient))
                    return formatError(QStringLiteral("not a valid EDF or BDF file (format errors: the annotations "
                                                      "of data record %1)")
                                           .arg(first + r + 1));
            }
            long long expected = 0;
            if (first + r == 0)
                firstTime = time;
            else if (!recordTimeAt(firstTime, first + r, header->datarecord_duration, &expected) || time != expected)
                return formatError(QStringLiteral("not a valid EDF or BDF file (format errors: data record %1 does "
                                                  "not follow the one before it)")
                                       .arg(first + r + 1));
        }
    }
    header->annotations_in_file = annotations->size();
    return true;
}

int EdfInPlaceReader::readPhysical(int signal, long long start, int count, double *out)
{
    if (signal < 0 || signal >= int(m_signals.size()) || count < 0 || (count > 0 && !out))
        return -1;
    const Signal &s = m_signals[size_t(signal)];
    const long long total = m_records * s.samplesPerRecord;
    start = std::clamp<long long>(start, 0, total);
    const int n = int(std::min<long long>(count, total - start));
    const int bytesPerSample = m_bdf ? 3 : 2;
    int done = 0;
    while (done < n) {
        const long long position = start + done;
        const qint64 record = position / s.samplesPerRecord;
        const int first = int(position % s.samplesPerRecord);
        const int take = std::min(n - done, s.samplesPerRecord - first);
        const qint64 bytes = qint64(take) * bytesPerSample;
        m_buffer.resize(size_t(bytes));
        if (!readAt(m_headerBytes + record * m_recordBytes + s.offset + qint64(first) * bytesPerSample,
                    m_buffer.data(), bytes))
            return -1;
        const auto *b = reinterpret_cast<const unsigned char *>(m_buffer.data());
        for (int k = 0; k < take; ++k) {
            int digital;
            if (m_bdf) {
                const unsigned char *v = b + 3 * k;
                digital = int(unsigned(v[0]) | (unsigned(v[1]) << 8) | (unsigned(v[2]) << 16));
                if (digital & 0x800000)
                    digital -= 0x1000000;
            } else {
                const unsigned char *v = b + 2 * k;
                digital = int(qint16(quint16(unsigned(v[0]) | (unsigned(v[1]) << 8))));
            }
            digital = std::clamp(digital, s.digitalMin, s.digitalMax);
            out[done + k] = s.bitValue * (s.physicalOffset + double(digital));
        }
        done += take;
    }
    return n;
}
