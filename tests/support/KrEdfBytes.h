#pragma once
// Hand-made EDF files for the tests of every subsystem: headers that claim
// what the program's own writer never writes; and what a 16-bit EDF file's
// header says of its size.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace krtest {

// What the header of a 16-bit EDF file counts: its data records (-1 for an
// unfinished recording), and the file size that header and records make.
struct EdfSize
{
    qint64 records = -1;
    qint64 expectedBytes = -1;
};
inline EdfSize edfSize(const QString &path)
{
    EdfSize size;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return size;
    const QByteArray head = file.read(256);
    const qint64 headerBytes = head.mid(184, 8).trimmed().toLongLong();
    size.records = head.mid(236, 8).trimmed().toLongLong();
    const int signalCount = head.mid(252, 4).trimmed().toInt();
    const QByteArray signalHeader = file.read(qint64(signalCount) * 256);
    qint64 recordBytes = 0;
    for (int i = 0; i < signalCount; ++i)
        recordBytes += signalHeader.mid(signalCount * 216 + i * 8, 8).trimmed().toLongLong() * 2;
    if (recordBytes > 0)
        size.expectedBytes = headerBytes + size.records * recordBytes;
    return size;
}

// A plain EDF file of one signal "A" of one sample per data record, each
// record lasting `durationField` seconds (the header's text), the header
// counting `records` (finished) or -1 (an unfinished recording). The
// samples are 16 digital steps.
inline QByteArray plainEdf(int records, bool finished, const QByteArray &durationField)
{
    auto field = [](const QByteArray &text, int width) { return text.leftJustified(width, ' ', true); };
    QByteArray bytes = field("0", 8) + field("X", 80) + field("Startdate 01-FEB-2024 X X X", 80) +
                       field("01.02.24", 8) + field("10.00.00", 8) + field("512", 8) + field("", 44) +
                       field(finished ? QByteArray::number(records) : QByteArray("-1"), 8) +
                       field(durationField, 8) + field("1", 4);
    bytes += field("A", 16) + field("", 80) + field("uV", 8) + field("-32768", 8) + field("32767", 8) +
             field("-32768", 8) + field("32767", 8) + field("", 80) + field("1", 8) + field("", 32);
    for (int r = 0; r < records; ++r)
        bytes += QByteArray("\x10\x00", 2);
    return bytes;
}

// A plain EDF or BDF file of another program (the EDF library writes EDF+
// and BDF+ only): `signalCount` signals "S1", "S2"... of `rate` samples in
// each data record of a second, `seconds` of them, without annotations.
// Every data record holds the same ramps.
inline QByteArray plainRecording(bool bdf, int signalCount, int rate, int seconds)
{
    auto field = [](const QByteArray &text, int width) { return text.leftJustified(width, ' ', true); };
    QByteArray bytes = (bdf ? QByteArray("\xff"
                                         "BIOSEMI")
                            : field("0", 8)) +
                       field("X", 80) + field("X", 80) + field("01.03.24", 8) + field("10.15.30", 8) +
                       field(QByteArray::number(256 * (signalCount + 1)), 8) + field(bdf ? "24BIT" : "", 44) +
                       field(QByteArray::number(seconds), 8) + field("1", 8) +
                       field(QByteArray::number(signalCount), 4);
    const auto each = [&bytes, signalCount](const QByteArray &text, int width) {
        for (int i = 0; i < signalCount; ++i)
            bytes += text.leftJustified(width, ' ', true);
    };
    for (int i = 0; i < signalCount; ++i)
        bytes += field("S" + QByteArray::number(i + 1), 16);
    each("", 80);
    each("uV", 8);
    each("-3000", 8);
    each("3000", 8);
    each(bdf ? "-8388608" : "-32768", 8);
    each(bdf ? "8388607" : "32767", 8);
    each("", 80);
    each(QByteArray::number(rate), 8);
    each("", 32);
    const int size = bdf ? 3 : 2;
    QByteArray record;
    for (int i = 0; i < signalCount; ++i) {
        for (int k = 0; k < rate; ++k) {
            const int value = (k % 700 - 350) * (i + 1);
            for (int b = 0; b < size; ++b)
                record += char((quint32(value) >> (8 * b)) & 0xff);
        }
    }
    bytes.reserve(bytes.size() + record.size() * seconds);
    for (int r = 0; r < seconds; ++r)
        bytes += record;
    return bytes;
}

} // namespace krtest
