// A recording of the program cut short is finished in whatever zone the
// program runs when it is opened, as at home: the header holds the start's
// local time, and the log beside it tells the clock of the recording (its
// "Date" line, the local time, written with its "Timestamp" line, the
// instant). A file that the log does not tie to its start stays as it is
// in every zone.
#include "EdfTestUtil.h"
#include "FileBytes.h"
#include "KrCutRecording.h"
#include "KrEdfBytes.h"
#include "KrOtherRecorder.h"
#include "KrTest.h"
#include "UnfinishedFiles.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLayout.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QVariant>

namespace {

using krtest::InZone;
using krtest::ramp;
using recordstest::openOnPage;
using recordstest::PageOpen;
using recordstest::readAll;
using recordstest::writeBytes;

// Records 10 s of two channels at 250 Hz into `path` with the program's
// writer, its start taken at `startMs` on the clock of the zone the program
// runs in now, as the recording does.
bool recordTenSeconds(const QString &path, qint64 startMs)
{
    EDFWriter writer(path, {QStringLiteral("A"), QStringLiteral("B")}, 250);
    if (!writer.isFileOpen())
        return false;
    writer.setTimeSource([startMs] { return startMs; });
    writer.takeStartTime(startMs);
    for (int second = 0; second < 10; ++second)
        writer.writeData(edftest::block(2, second * 250, 250, ramp));
    return writer.close();
}

qint64 instant(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch();
}

// A log line as the recording writes it.
QByteArray logLine(qint64 at, const QByteArray &key, const QByteArray &value)
{
    return QByteArray::number(at) + '\t' + key + '\t' + value + "\r\n";
}

// The local date and time of an instant as the recording's log gives it.
QByteArray dateText(qint64 ms)
{
    return QVariant(QDateTime::fromMSecsSinceEpoch(ms)).toString().toUtf8();
}

} // namespace

class TestEdfFinishZones : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { EDFReader::setRecordingCheck({}); }

    // Recorded in one zone with the program's writer (its EDF file and its
    // raw BDF file), cut short by a kill and opened in another: the page
    // finishes both, as at home, also when the start lies in an hour that
    // the clock of the zone it is opened in repeats or skips. What the log
    // does not tie to the header stays as it is, in every zone: a start 6 s
    // or an hour off in the recording's own zone, a "Date" that is no local
    // reading of the start, another program's file.
    void cutRecordingOpenedInAnotherZone_data()
    {
        QTest::addColumn<QByteArray>("recordedIn");
        QTest::addColumn<QString>("startedAt"); // the instant; empty: now
        QTest::addColumn<QByteArray>("openedIn");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("finished");
        const QByteArray berlin = "Europe/Berlin", tokyo = "Asia/Tokyo", utc = "UTC",
                         newYork = "America/New_York", kathmandu = "Asia/Kathmandu";
        QTest::newRow("Berlin, opened in Berlin") << berlin << "" << berlin << "" << true;
        QTest::newRow("Berlin, opened in Tokyo") << berlin << "" << tokyo << "" << true;
        QTest::newRow("Berlin, opened in UTC") << berlin << "" << utc << "" << true;
        QTest::newRow("Berlin, opened in New York") << berlin << "" << newYork << "" << true;
        QTest::newRow("Tokyo, opened in Berlin") << tokyo << "" << berlin << "" << true;
        QTest::newRow("UTC, opened in Berlin") << utc << "" << berlin << "" << true;
        QTest::newRow("Kathmandu (5:45 ahead), opened in Berlin") << kathmandu << "" << berlin << "" << true;
        QTest::newRow("Berlin in summer, opened in Tokyo")
            << berlin << "2024-06-01T08:00:00.250Z" << tokyo << "" << true;
        QTest::newRow("Berlin, the header's count as the writer left it, opened in Tokyo")
            << berlin << "" << tokyo << "count 8" << true;
        QTest::newRow("Berlin's repeated hour, the first 02:30, opened in Tokyo")
            << berlin << "2024-10-27T00:30:00Z" << tokyo << "" << true;
        QTest::newRow("Berlin's repeated hour, the second 02:30, opened in Tokyo")
            << berlin << "2024-10-27T01:30:00Z" << tokyo << "" << true;
        QTest::newRow("Berlin's repeated hour, the second 02:30, opened in Berlin")
            << berlin << "2024-10-27T01:30:00Z" << berlin << "" << true;
        QTest::newRow("UTC at 02:30, in Berlin's skipped hour, opened in Berlin")
            << utc << "2024-03-31T02:30:00Z" << berlin << "" << true;
        QTest::newRow("New York in its summer time, Berlin not yet, opened in Berlin")
            << newYork << "2024-03-20T14:00:00Z" << berlin << "" << true;
        QTest::newRow("Berlin, the header 6 s after the log's start, opened in Tokyo")
            << berlin << "" << tokyo << "header 6 s later" << false;
        QTest::newRow("Berlin, the header an hour after the log's start, opened in Tokyo")
            << berlin << "" << tokyo << "header 1 h later" << false;
        QTest::newRow("Berlin, the header an hour after the log's start, opened in Berlin")
            << berlin << "" << berlin << "header 1 h later" << false;
        QTest::newRow("Berlin, the log's Date taken an hour after its start, opened in Tokyo")
            << berlin << "" << tokyo << "date 1 h later" << false;
        QTest::newRow("Berlin, the log's Date a day ahead of its own instant, opened in Tokyo")
            << berlin << "2024-06-01T08:00:00Z" << tokyo << "date a day ahead" << false;
        QTest::newRow("another recorder's file, its start logged, opened in Tokyo")
            << berlin << "2024-01-01T09:00:00Z" << tokyo << "other recorder" << false;
    }
    void cutRecordingOpenedInAnotherZone()
    {
        QFETCH(QByteArray, recordedIn);
        QFETCH(QString, startedAt);
        QFETCH(QByteArray, openedIn);
        QFETCH(QString, change);
        QFETCH(bool, finished);
        QTemporaryDir dir;
        const QString base = dir.filePath("2024.06.01-10.00.00.000");
        const QString edf = base + ".edf", raw = base + ".raw.bdf";
        const bool ours = change != "other recorder";
        {
            const InZone zone(recordedIn);
            const qint64 start = startedAt.isEmpty() ? QDateTime::currentMSecsSinceEpoch() : instant(startedAt);
            qint64 headerStart = start;
            if (change == "header 6 s later")
                headerStart += 6000;
            else if (change == "header 1 h later")
                headerStart += 3600 * 1000;
            else if (change == "date a day ahead")
                headerStart += 24 * 3600 * 1000;
            if (ours) {
                QVERIFY(recordTenSeconds(edf, headerStart) && recordTenSeconds(raw, headerStart));
                // Killed in its tenth second: 9 whole data records and part of the tenth.
                const qint64 count = change == "count 8" ? 8 : -1;
                QVERIFY(krtest::cutAsKilled(edf, 9, 300, count) && krtest::cutAsKilled(raw, 9, 300, count));
            } else {
                krtest::OtherRecorder other;
                QVERIFY(writeBytes(edf, other.expected()));
                QCOMPARE(QDateTime::fromMSecsSinceEpoch(start).toString("dd.MM.yy hh.mm.ss"), "01.01.24 10.00.00");
            }
            QByteArray date = logLine(start, "Date", dateText(start));
            if (change == "date 1 h later")
                date = logLine(start + 3600 * 1000, "Date", dateText(start + 3600 * 1000));
            else if (change == "date a day ahead")
                date = logLine(start, "Date", dateText(headerStart));
            QVERIFY(writeBytes(base + ".log", logLine(start, "Device", "GeneratorDevice") + date +
                                                  logLine(start, "Timestamp", QByteArray::number(start)) +
                                                  logLine(start, "Frequency", "250")));
        }
        const QByteArray edfBefore = readAll(edf);
        const QByteArray rawBefore = ours ? readAll(raw) : QByteArray();
        const InZone zone(openedIn);
        EDFReader::setRecordingCheck([](const QString &) { return false; });
        const PageOpen o = openOnPage(edf);
        QVERIFY2(o.opened, qPrintable(o.reason));
        QCOMPARE(o.finished, finished);
        if (!finished) {
            QVERIFY(readAll(edf) == edfBefore);
            QVERIFY(readAll(raw) == rawBefore);
            return;
        }
        QCOMPARE(o.note, QString());
        for (const QString &path : {edf, raw}) {
            EdfLayout layout;
            QVERIFY(EdfLayout::read(path, &layout));
            QCOMPARE(layout.recordCount, 9);
            QCOMPARE(layout.fileBytes, layout.headerBytes + 9 * layout.recordBytes);
        }
        // The data are those recorded, read in the zone it is opened in.
        EDFReader again(edf);
        QVERIFY(again.open());
        QCOMPARE(again.samplesInFile(), 9 * 250);
        QCOMPARE(again.getChannelDataFloat(1, 8 * 250 + 10, 1).value(0), ramp(1, 8 * 250 + 10));
    }
};

KR_TEST_MAIN(TestEdfFinishZones)
#include "tst_edffinishzones.moc"
