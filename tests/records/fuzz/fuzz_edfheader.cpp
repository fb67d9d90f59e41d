// libFuzzer target: EDF+ files made around the input, read by the record
// reader as an unfinished recording (in place, its header still saying -1
// data records) and, with the count of its whole data records, as a finished
// file (through the library). The input's first 8 bytes are the header's
// data record duration, the next 8 its start time, the rest the data records:
// one signal of 4 samples and one annotation signal of 40 samples (80 bytes of
// TALs) each. Whatever the bytes, the reader opens the file or refuses it
// with a reason, reads what the file holds and no more, and gives its texts
// (the time texts of the longest spans too).

#include "foundation/GlobalConsole.h"
#include "records/RizevuCommon.h"
#include "records/edf/EDFReader.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kSamples = 4;
constexpr int kTalSamples = 40;
constexpr int kRecordBytes = 2 * (kSamples + kTalSamples);

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QByteArray field(const QByteArray &text, int width)
{
    return text.leftJustified(width, ' ', true);
}

QByteArray file(const QByteArray &duration, const QByteArray &startTime, const QByteArray &records,
                qint64 count)
{
    QByteArray bytes = field("0", 8) + field("X X X X", 80) + field("Startdate 01-FEB-2024 X X X", 80) +
                       field("01.02.24", 8) + field(startTime, 8) + field("768", 8) + field("EDF+C", 44) +
                       field(QByteArray::number(count), 8) + field(duration, 8) + field("2", 4);
    bytes += field("A", 16) + field("EDF Annotations", 16);
    bytes += field("", 80) + field("", 80);
    bytes += field("uV", 8) + field("", 8);
    bytes += field("-3276.8", 8) + field("-1", 8);
    bytes += field("3276.7", 8) + field("1", 8);
    bytes += field("-32768", 8) + field("-32768", 8);
    bytes += field("32767", 8) + field("32767", 8);
    bytes += field("HP:0.5Hz", 80) + field("", 80);
    bytes += field(QByteArray::number(kSamples), 8) + field(QByteArray::number(kTalSamples), 8);
    bytes += field("", 32) + field("", 32);
    return bytes + records;
}

void readAll(const QString &path, qint64 records, bool unfinished)
{
    EDFReader reader(path);
    if (!reader.open()) {
        check(!reader.errorString().isEmpty());
        return;
    }
    check(reader.channelCount() == 1);
    if (unfinished)
        check(reader.unfinishedRecords() == records && reader.samplesInFile() == records * kSamples);
    const int samples = reader.samplesInFile();
    check(samples >= 0);
    const QList<double> all = reader.getChannelData(0, 0, samples + 3);
    check(all.size() == samples + 3);
    for (int i = samples; i < all.size(); ++i)
        check(all.at(i) == 0.0);
    reader.getChannelDataFloat(0, samples - 2, 5);
    reader.getAnnotations();
    reader.infoShort();
    reader.infoFull();
    check(std::isfinite(reader.durationSeconds()));
    RizevuCommon::timeToText(reader.durationSeconds(), true);
    check(reader.close());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    GlobalConsole::FullOptimization = true;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 16)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray records = input.mid(16);
    const qint64 whole = records.size() / kRecordBytes;
    // The file lives in memory: the reader opens it by its path under /proc.
    static const int fd = ::memfd_create("edfheader", MFD_CLOEXEC);
    check(fd >= 0);
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    for (const bool unfinished : {true, false}) {
        const QByteArray bytes = unfinished ? file(input.left(8), input.mid(8, 8), records, -1)
                                            : file(input.left(8), input.mid(8, 8), records.left(whole * kRecordBytes), whole);
        check(::ftruncate(fd, 0) == 0 && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size());
        readAll(path, whole, unfinished);
    }
    return 0;
}
