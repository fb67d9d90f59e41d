#pragma once
// A recording of the program cut short as a kill leaves it, for the tests
// of every subsystem that open one: its file with the header still saying
// -1 data records and part of a data record after the whole ones, and the
// log the recording writes beside it, noting its start.

#include "KrFileBytes.h"

#include "records/edf/EdfLayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <ctime>

namespace krtest {

// The zone the program runs in (TZ) for the rest of the scope, as on a trip
// with a recording made at home; the one it ran in before, after it.
class InZone
{
public:
    explicit InZone(const QByteArray &zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ"))
    {
        set(zone);
    }
    ~InZone()
    {
        if (m_had) {
            set(m_before);
        } else {
            qunsetenv("TZ");
            ::tzset();
        }
    }
    InZone(const InZone &) = delete;
    InZone &operator=(const InZone &) = delete;

    static void set(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    bool m_had;
    QByteArray m_before;
};

// The samples of the recordings the tests write with the program's writer:
// channel 0 rises by 1 uV a sample, channel 1 falls by 2, both over again
// every 700 samples.
inline float ramp(int channel, int k)
{
    return float((k % 700) * (channel == 0 ? 1 : -2));
}

// Writes "<base>.log" as a recording begins it: its device, then a "Date"
// line (the local date and time as the recording writes it, in the zone the
// program runs in now) and a "Timestamp" line noting its start (ms since the
// epoch), then `more` as it is.
inline bool writeRecordingLog(const QString &base, qint64 startMs = QDateTime::currentMSecsSinceEpoch(),
                              const QByteArray &more = QByteArray())
{
    const QByteArray ms = QByteArray::number(startMs);
    const QByteArray date = QVariant(QDateTime::fromMSecsSinceEpoch(startMs)).toString().toUtf8();
    return putBytes(base + QStringLiteral(".log"), ms + "\tDevice\tGeneratorDevice\r\n" + ms + "\tDate\t" + date +
                                                       "\r\n" + ms + "\tTimestamp\t" + ms + "\r\n" + more);
}

// Cuts a finished EDF or BDF file as a kill leaves a recording: its header
// says `count` data records (-1, or the count its writer last brought up to
// date), and `keepRecords` whole ones and `tailBytes` bytes of the next stay
// in it.
inline bool cutAsKilled(const QString &path, qint64 keepRecords, int tailBytes, qint64 count = -1)
{
    EdfLayout layout;
    if (!EdfLayout::read(path, &layout))
        return false;
    QByteArray bytes = bytesOf(path);
    bytes.replace(EdfLayout::kRecordCountOffset, EdfLayout::kRecordCountBytes,
                  QByteArray::number(count).leftJustified(EdfLayout::kRecordCountBytes, ' '));
    bytes.truncate(layout.headerBytes + keepRecords * layout.recordBytes + tailBytes);
    return putBytes(path, bytes);
}

} // namespace krtest
