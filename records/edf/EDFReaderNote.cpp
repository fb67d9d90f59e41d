// What the record's page tells the user of a file read otherwise than its
// header says: what is shown, what is not, and for a cut recording of this
// program that is not finished yet, why and when it will be. Each number is
// said once, in the units the user reads: the time the data last, bytes.

#include "records/edf/EDFReader.h"

#include "records/edf/EdfInPlaceReader.h"

#include <QDir>
#include <QLocale>

#include <climits>
#include <cmath>

namespace {

// A whole number with its thousands apart ("1 805"), by a space that does
// not break the line.
QString grouped(qint64 n)
{
    // Works on the magnitude and adds the sign back, so the minus is never split off a group. A
    // no-break space goes before every third digit from the right: 1805 has 4 digits, so at starts
    // at 1, giving 1, a space, then 805, while 999 gets none.
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

int numerus(qint64 n)
{
    // tr() takes its plural count as an int, so counts past INT_MAX are held at INT_MAX; this only
    // picks the plural form, while the number shown comes from grouped() on the full value.
    return int(std::min<qint64>(n, INT_MAX));
}

} // namespace

QString EDFReader::spanText(qint64 records) const
{
    // Without a header one data record is taken as one second; the division by 10000 below means
    // the duration counts ten-thousandths of a millisecond.
    const long long duration = m_header ? m_header->datarecord_duration : EdfLib::kTimeUnitsPerSecond;
    // For 3725 one-second records: ms is 3 725 000, seconds 3725, hours 1, minutes 2 and rest
    // 5000, giving "1 h 2 min 5 s". llround takes the nearest millisecond rather than cutting the
    // fraction off.
    const qint64 ms = qint64(std::llround(double(records) * double(duration) / 10000.0));
    const qint64 seconds = ms / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 rest = ms - (hours * 3600 + minutes * 60) * 1000;
    QStringList parts;
    if (hours > 0)
        parts << tr("%1 h").arg(grouped(hours));
    if (minutes > 0)
        parts << tr("%1 min").arg(minutes);
    // Seconds are also shown when no other part is, so zero records read "0 s"; rest is always
    // under 60 000 ms here.
    if (rest > 0 || parts.isEmpty()) {
        // Whole seconds as a rule; a part of one only for data records
        // shorter than a second.
        QString text =
            rest % 1000 == 0 ? QString::number(rest / 1000) : QLocale().toString(double(rest) / 1000.0, 'f', 3);
        // Trailing zeros are cut only from a fraction, which always has a non-zero digit, so the
        // decimal separator is never reached: a rest of 1500 gives 1.500, then 1.5.
        if (rest % 1000 != 0) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
        }
        parts << tr("%1 s").arg(text);
    }
    return parts.join(QLatin1Char(' '));
}

QString EDFReader::foreignNote(const EdfLayout &layout, qint64 shown) const
{
    const qint64 whole = layout.wholeRecords();
    // Three cases, checked in order: the header gives no usable count, the header counts fewer
    // records than the file holds whole, or otherwise bytes are left over after the shown records.
    if (layout.recordCount <= 0)
        return tr("The header does not say how long the file is, as while another program still records it: "
                  "the %1 it holds now are shown. The file is not changed.")
            .arg(spanText(shown));
    if (layout.recordCount < whole)
        return tr("The header counts %1; the file holds %2; the first %1 are shown. The file is not changed.")
            .arg(spanText(layout.recordCount), spanText(whole));
    // Example: a file of 10 000 bytes with a 768-byte header, 1000-byte records and 9 shown gives
    // after = 10 000 - 9 768 = 232 bytes.
    const qint64 after = layout.fileBytes - (layout.headerBytes + shown * layout.recordBytes);
    return tr("The file holds %1 after its %2 of data; they are not shown. The file is not changed.")
        .arg(tr("%1 byte(s)", nullptr, numerus(after)).arg(grouped(after)), spanText(shown));
}

QString EDFReader::unprovenNote(EdfRecordingFinish::LogProof log, const EdfLayout &layout, qint64 shown) const
{
    using LogProof = EdfRecordingFinish::LogProof;
    const QString logPath = QDir::toNativeSeparators(EdfRecordingFinish::logOf(m_path));
    // Why, and what the user can do: the log that proves the recording
    // brought to its name finishes it at the next open.
    QString why;
    // Proven and NotAsked return an empty note at once; each other case builds why and then falls
    // through to the common sentence about what is shown.
    switch (log) {
    case LogProof::Missing:
        why = tr("It is not finished and not changed: its log %1 is missing, and without its log the program cannot "
                 "tell that it recorded this file. If the log was moved, put it back beside the file under that "
                 "name and open the record again: the program then finishes it.")
                  .arg(logPath);
        break;
    case LogProof::Replaced:
        why = tr("It is not finished and not changed: what stands at the name of its log, %1, is not a log the "
                 "program can read, and without its log the program cannot tell that it recorded this file. Put "
                 "the recording's own log there, readable for you, and open the record again: the program then "
                 "finishes it.")
                  .arg(logPath);
        break;
    case LogProof::OtherStart:
        why = tr("It is not finished and not changed: its log %1 notes a start other than the one in the file's "
                 "header, so it is the log of another recording, and without its own log the program cannot tell "
                 "that it recorded this file. If you have this recording's log, put it in that one's place and open "
                 "the record again: the program then finishes it.")
                  .arg(logPath);
        break;
    case LogProof::Proven:
    case LogProof::NotAsked:
        return QString();
    }
    const qint64 whole = layout.wholeRecords();
    // A shown count below whole means the header counts fewer records than the file holds, so both
    // spans are named.
    const QString shownText =
        shown < whole
            ? tr("This file looks like a recording of the program that was cut short; the first %1 of its %2, as "
                 "many as its header counts, are shown.")
                  .arg(spanText(shown), spanText(whole))
            : tr("This file looks like a recording of the program that was cut short; its %1 are shown.")
                  .arg(spanText(shown));
    return shownText + QLatin1Char(' ') + why;
}

QString EDFReader::unfinishedNote(EdfRecordingFinish::Hold hold, const QString &reason) const
{
    using Hold = EdfRecordingFinish::Hold;
    // Without an in-place reader the span text is empty.
    const QString span = m_inPlace ? spanText(m_inPlace->records()) : QString();
    switch (hold) {
    case Hold::None:
        return QString();
    case Hold::Recorded:
        return tr("A copy of the program is still recording this file: the %1 it held when it was opened are "
                  "shown.")
            .arg(span);
    case Hold::OpenElsewhere:
        return tr("This recording was cut short; its %1 are shown. It is finished when no program has it open "
                  "any more: open it again then.")
            .arg(span);
    case Hold::NotStill:
        return tr("This recording was cut short; its %1 are shown. It is finished when it has not changed for "
                  "%2 s: open it again in a few seconds.")
            .arg(span)
            .arg(EdfRecordingFinish::kQuietMs / 1000);
    case Hold::ReadOnly:
        return tr("This recording was cut short; its %1 are shown. The file is read-only, so it is not finished "
                  "and not changed: make it writable for yourself and open it again to finish it.")
            .arg(span);
    case Hold::Lenient:
        return tr("This recording was cut short; its %1 are shown. Other programs would not read its annotations, "
                  "so it is not finished and not changed.")
            .arg(span);
    case Hold::Changed:
        return tr("This recording was cut short and changed while it was opened; the %1 read are shown. Open it "
                  "again to finish it.")
            .arg(span);
    case Hold::Refused:
        // Refused leaves the switch and gets the general message, which names the reason passed
        // in.
        break;
    }
    return tr("This recording was cut short; its %1 are shown. It could not be finished (%2); the file is not "
              "changed.")
        .arg(span, reason);
}
