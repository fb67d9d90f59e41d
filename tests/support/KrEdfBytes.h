#pragma once
// Hand-made EDF files for the tests of every subsystem: headers that claim
// what the program's own writer never writes.

#include <QByteArray>

namespace krtest {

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

} // namespace krtest
