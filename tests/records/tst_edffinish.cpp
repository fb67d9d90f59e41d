// Which files an open finishes: only a recording of this program cut short,
// once nothing writes it, through the descriptor that read it. Every other
// file (another recorder's, one from elsewhere) is read as it lies and never
// changed, by a listing or by an open on the record's page.
#include "EdfTestUtil.h"
#include "FileBytes.h"
#include "KrCutRecording.h"
#include "KrEdfBytes.h"
#include "KrFileSetups.h"
#include "KrFuseMount.h"
#include "KrOtherRecorder.h"
#include "KrTest.h"
#include "UnfinishedFiles.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfInPlaceReader.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfRecordingFinish.h"
#include "foundation/FileUtilities.h"
#include "records/providers/EDFDataProvider.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using krtest::ramp;
using krtest::writeRecordingLog;
using recordstest::openOnPage;
using recordstest::PageOpen;
using recordstest::readAll;
using recordstest::writeBytes;
using recordstest::writeCutRecording;

// A plain EDF header of signals with these samples per data record (1 s
// each), its record count field as given.
QByteArray plainEdfHeader(const QList<int> &samples, const QByteArray &count)
{
    const int n = int(samples.size());
    QByteArray h = QByteArray("0").leftJustified(8, ' ') + QByteArray("X").leftJustified(80, ' ') +
                   QByteArray("X").leftJustified(80, ' ') + "01.01.24" + "10.00.00" +
                   QByteArray::number(256 * (n + 1)).leftJustified(8, ' ') + QByteArray(44, ' ') +
                   count.leftJustified(8, ' ') + QByteArray("1").leftJustified(8, ' ') +
                   QByteArray::number(n).leftJustified(4, ' ');
    auto each = [&h, n](const QByteArray &value, int width) {
        for (int i = 0; i < n; ++i)
            h += value.leftJustified(width, ' ');
    };
    each("ECG", 16);
    each("", 80);
    each("uV", 8);
    each("-3200", 8);
    each("3200", 8);
    each("-32768", 8);
    each("32767", 8);
    each("", 80);
    for (int s : samples)
        h += QByteArray::number(s).leftJustified(8, ' ');
    each("", 32);
    return h;
}

// The bytes of the records file at `path` and of every file beside it.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> bytes;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::System))
        bytes.insert(name, readAll(folder + "/" + name));
    return bytes;
}

// Writes `bytes` over the file's own at `offset`; its size stays.
bool overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

// Sets the file's modification time `secondsAgo` seconds back: it lay still.
bool lainStill(const QString &path, int secondsAgo)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - secondsAgo;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// What the EDF library makes of the file: 0 when it reads it, else its refusal.
int libraryReading(const QString &path)
{
    EdfLib::HeaderPtr h = EdfLib::newHeader();
    const int rc = EdfLib::openRead(path, h.get(), true);
    if (rc == 0)
        EdfLib::closeFile(h->handle);
    return rc == 0 ? 0 : h->filetype;
}

// Lines a recording's log holds (annotations), `bytes` of them in all.
QByteArray logLines(qsizetype bytes)
{
    const QByteArray head = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "\tAnnotation\t";
    QByteArray lines;
    while (bytes - lines.size() > 300)
        lines += head + QByteArray(200 - head.size() - 2, 'x') + "\r\n";
    const qsizetype rest = bytes - lines.size();
    if (rest > 0)
        lines += head + QByteArray(rest - head.size() - 2, 'x') + "\r\n";
    return lines;
}

// Opens the record as the listing does (changing nothing) and as its page
// does (which may finish a cut recording of the program).
struct Opened
{
    bool listed = false;
    bool opened = false;
    QString reason;
    int samples = 0;
};
Opened listAndOpen(const QString &path)
{
    Opened o;
    {
        EDFReader listing(path);
        o.listed = listing.open();
    }
    EDFReader page(path);
    page.setMayFinish(true);
    o.opened = page.open();
    o.reason = page.errorString();
    o.samples = page.samplesInFile();
    return o;
}

} // namespace

class TestEdfFinish : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { EDFReader::setRecordingCheck({}); }

    // A cut recording of the program that nothing records any more is
    // finished by the open of its page, not by a listing; its raw file of
    // the same recording is made true with it. The library then reads both.
    void ownCutRecordingFinishedByItsPage()
    {
        QTemporaryDir dir;
        const QString base = dir.filePath("rec");
        const QString edf = writeCutRecording(base, ".edf", 2, 700);
        QVERIFY(!edf.isEmpty());
        // The raw file's header was brought up to date by its writer.
        const QString raw = writeCutRecording(base, ".raw.bdf", 3, 5);
        QVERIFY(!raw.isEmpty());
        QByteArray rawBytes = readAll(raw);
        rawBytes.replace(236, 8, "2       ");
        QVERIFY(writeBytes(raw, rawBytes));
        EDFReader::setRecordingCheck([](const QString &) { return false; });
        const QMap<QString, QByteArray> before = folderBytes(dir.path());
        {
            EDFReader listing(edf);
            QVERIFY2(listing.open(), qPrintable(listing.errorString()));
            QCOMPARE(listing.samplesInFile(), 2 * 250);
        }
        QCOMPARE(folderBytes(dir.path()), before);
        {
            const EDFReader::MayFinish page;
            EDFDataProvider provider(edf);
            QVERIFY(provider.isValid());
        }
        QCOMPARE(krtest::edfSize(edf).records, 2);
        QCOMPARE(krtest::edfSize(edf).expectedBytes, QFileInfo(edf).size());
        EdfLayout rawLayout;
        QVERIFY(EdfLayout::read(raw, &rawLayout));
        QCOMPARE(rawLayout.recordCount, 3);
        QCOMPARE(rawLayout.fileBytes, rawLayout.headerBytes + 3 * rawLayout.recordBytes);
        for (const QString &file : {edf, raw}) {
            EdfLib::HeaderPtr h = EdfLib::newHeader();
            QCOMPARE(EdfLib::openRead(file, h.get(), true), 0);
            EdfLib::closeFile(h->handle);
        }
    }

    // Annotations that the in-place reader reads more leniently than the
    // library (which would refuse the finished file): the file is read, and
    // stays as it is, so that it opens again.
    void lenientAnnotationsNotFinished_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QByteArray>("tals"); // after the record's time for slot 0
        QTest::newRow("a byte 0x15 inside a text") << 1 << QByteArray("+2.5\x14" "a\x15" "b\x14", 9);
        QTest::newRow("a text in the place of the record's time") << 0 << QByteArray("\x14text\x14", 6);
    }
    void lenientAnnotationsNotFinished()
    {
        QFETCH(int, slot);
        QFETCH(QByteArray, tals);
        QTemporaryDir dir;
        const QString edf = writeCutRecording(dir.filePath("rec"), ".edf", 3, 0);
        QVERIFY(!edf.isEmpty());
        if (slot == 0) {
            // The record's time as its writer gave it: signals of 2 * 250
            // samples come before the annotation signals.
            const QByteArray bytes = readAll(edf);
            const qsizetype at = 1280 + 2 * 1228 + 1000;
            tals.prepend(bytes.mid(at, bytes.indexOf('\x14', at) - at));
        }
        QVERIFY(recordstest::setAnnotationSlot(edf, 2, slot, tals));
        const QByteArray before = readAll(edf);
        EDFReader::setRecordingCheck([](const QString &) { return false; });
        for (int round = 0; round < 2; ++round) {
            const Opened o = listAndOpen(edf);
            QVERIFY2(o.listed && o.opened, qPrintable(o.reason));
            QCOMPARE(o.samples, 3 * 250);
            QCOMPARE(readAll(edf), before);
        }
    }

    // The file is removed, or cut shorter, between its read and its finish
    // (here while the recording's lock is asked): it is not finished, not
    // made again, and not made longer.
    void changedBetweenReadAndFinish_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("removed") << true;
        QTest::newRow("cut shorter") << false;
    }
    void changedBetweenReadAndFinish()
    {
        QFETCH(bool, remove);
        QTemporaryDir dir;
        const QString edf = writeCutRecording(dir.filePath("rec"), ".edf", 2, 700);
        QVERIFY(!edf.isEmpty());
        const QByteArray shorter = readAll(edf).left(1280 + 1228 + 100);
        EDFReader::setRecordingCheck([&](const QString &path) {
            if (path == edf) {
                if (remove)
                    QFile::remove(edf);
                else
                    QFile::resize(edf, shorter.size());
            }
            return false;
        });
        EDFReader page(edf);
        page.setMayFinish(true);
        QVERIFY2(page.open(), qPrintable(page.errorString()));
        QCOMPARE(page.samplesInFile(), 2 * 250);
        page.close();
        if (remove)
            QVERIFY(!QFileInfo::exists(edf));
        else
            QCOMPARE(readAll(edf), shorter);
    }

    // The file's bytes change between its read and its finish and its size
    // stays (another program writes it then): it is not finished by the
    // layout read before, and stays as changed; a later open reads it
    // afresh and finishes it.
    void sameSizeChangeSinceTheReadNotFinished_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing changed") << "";
        QTest::newRow("the samples per data record of a signal") << "samples";
        QTest::newRow("a data byte") << "data";
    }
    void sameSizeChangeSinceTheReadNotFinished()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString edf = writeCutRecording(dir.filePath("rec"), ".edf", 2, 700);
        QVERIFY(!edf.isEmpty());
        QVERIFY(lainStill(edf, 60));
        int fd = FileUtilities::openForReading(edf);
        QVERIFY(fd >= 0);
        const auto closing = qScopeGuard([&fd] { ::close(fd); });
        // The page's read: the layout, the data records in place, the marks.
        EdfLayout layout;
        QVERIFY(EdfLayout::read(fd, &layout));
        EdfLib::HeaderPtr header = EdfLib::newHeader();
        QList<edf_annotation_struct> annotations;
        int code = 0;
        QString reason;
        const std::unique_ptr<EdfInPlaceReader> reader =
            EdfInPlaceReader::open(fd, layout, layout.wholeRecords(), header.get(), &annotations, &code, &reason);
        QVERIFY2(reader, qPrintable(reason));
        QVERIFY2(EdfRecordingFinish::isOwnRecording(fd, edf, layout, *header, &reason), qPrintable(reason));
        if (change == "samples") // signal A of A, B and the annotations: 250 samples a record
            QVERIFY(overwrite(edf, 256 + 216 * layout.signalCount, "252     "));
        else if (change == "data")
            QVERIFY(overwrite(edf, layout.headerBytes + 11, "\x7f"));
        const QByteArray before = readAll(edf);
        const int libraryBefore = libraryReading(edf);
        EdfRecordingFinish::Hold hold = EdfRecordingFinish::Hold::Refused;
        const bool finished = EdfRecordingFinish::finish(
            &fd, edf, layout, reader->records(), [](const QString &) { return false; }, &reason, &hold);
        if (change.isEmpty()) {
            QVERIFY2(finished, qPrintable(reason));
            QCOMPARE(krtest::edfSize(edf).records, 2);
            QCOMPARE(libraryReading(edf), 0);
            return;
        }
        QVERIFY(!finished);
        QCOMPARE(hold, EdfRecordingFinish::Hold::Changed);
        QVERIFY(readAll(edf) == before);
        QCOMPARE(libraryReading(edf), libraryBefore);
        if (change == "data") {
            ::close(fd);
            fd = -1;
            EDFReader::setRecordingCheck([](const QString &) { return false; });
            const PageOpen again = openOnPage(edf);
            QVERIFY2(again.finished, qPrintable(again.reason));
            QCOMPARE(krtest::edfSize(edf).records, 2);
            QCOMPARE(readAll(edf), before.left(krtest::edfSize(edf).expectedBytes).replace(236, 8, "2       "));
        }
    }

    // Only the log's first bytes are read for its "Timestamp" line: a line
    // that the read's limit cuts is not taken for a shorter number (a start
    // in the year 2510 cut after 13 digits would read as the header's).
    void logLineCutByTheReadsLimitNotRead_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("finished");
        QTest::newRow("a start of the year 2510 cut after 13 digits") << "cut" << false;
        QTest::newRow("the line ending at the limit") << "end" << true;
        QTest::newRow("the log's last line, without a line end") << "last" << true;
    }
    void logLineCutByTheReadsLimitNotRead()
    {
        QFETCH(QString, where);
        QFETCH(bool, finished);
        QTemporaryDir dir;
        const QString base = dir.filePath("rec");
        const QString edf = writeCutRecording(base, ".edf", 2, 700, false);
        QVERIFY(!edf.isEmpty());
        const QByteArray ms = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(ms.size(), 13);
        const qsizetype limit = EdfRecordingFinish::kLogBytesRead;
        const QByteArray head = ms + "\tDate\t" + ms + "\r\n";
        const QByteArray prefix = ms + "\tTimestamp\t";
        QByteArray log = head;
        if (where == "cut")
            log += logLines(limit - head.size() - prefix.size() - ms.size()) + prefix + ms + "7\r\n";
        else if (where == "end")
            log += logLines(limit - head.size() - prefix.size() - ms.size() - 2) + prefix + ms + "\r\n";
        else
            log += prefix + ms;
        if (where != "last") {
            // Where the read ends: after the number's 13th digit, or after its line's end.
            QCOMPARE(log.indexOf(prefix) + prefix.size() + ms.size() + (where == "cut" ? 0 : 2), limit);
            log += ms + "\tStopRecord\t\r\n";
        }
        QVERIFY(writeBytes(base + ".log", log));
        EDFReader::setRecordingCheck([](const QString &) { return false; });
        const PageOpen o = openOnPage(edf);
        QVERIFY2(o.opened, qPrintable(o.reason));
        QCOMPARE(o.finished, finished);
        QCOMPARE(krtest::edfSize(edf).records, finished ? 2 : -1);
    }

    // The header holds the start's local time without its zone, the log
    // the instant. A log without a "Date" line does not tell the
    // recording's clock: the zone the program runs in now is taken. Where
    // its clock is set back (the hour repeated when summer time ends) the
    // time means two instants, where it is set forward (the hour skipped)
    // none, and either of the offsets around it may have been meant. The
    // log noting any of them within 5 s makes the file the program's, as a
    // log of an ordinary time does. (Logs with a "Date" line, and other
    // zones: tst_edffinishzones.)
    void startInAClockChange_data()
    {
        QTest::addColumn<QByteArray>("start"); // the header's, "dd.MM.yyhh.mm.ss"
        QTest::addColumn<QString>("logged");   // the instant the log notes
        QTest::addColumn<bool>("finished");
        QTest::newRow("repeated hour, the first 02:30")
            << QByteArray("27.10.2402.30.00") << "2024-10-27T00:30:00Z" << true;
        QTest::newRow("repeated hour, the second 02:30")
            << QByteArray("27.10.2402.30.00") << "2024-10-27T01:30:00Z" << true;
        QTest::newRow("repeated hour, 6 s after the second")
            << QByteArray("27.10.2402.30.00") << "2024-10-27T01:30:06Z" << false;
        QTest::newRow("skipped hour, the offset before")
            << QByteArray("31.03.2402.30.00") << "2024-03-31T01:30:00Z" << true;
        QTest::newRow("skipped hour, the offset after")
            << QByteArray("31.03.2402.30.00") << "2024-03-31T00:30:00Z" << true;
        QTest::newRow("an ordinary time") << QByteArray("01.06.2410.00.00") << "2024-06-01T08:00:03Z" << true;
        QTest::newRow("an ordinary time, 6 s off") << QByteArray("01.06.2410.00.00") << "2024-06-01T08:00:06Z" << false;
        QTest::newRow("an ordinary time, an hour off")
            << QByteArray("01.06.2410.00.00") << "2024-06-01T09:00:00Z" << false;
    }
    void startInAClockChange()
    {
        QFETCH(QByteArray, start);
        QFETCH(QString, logged);
        QFETCH(bool, finished);
        const krtest::InZone zone("Europe/Berlin");
        QTemporaryDir dir;
        const QString base = dir.filePath("rec");
        const QString edf = writeCutRecording(base, ".edf", 2, 700, false);
        QVERIFY(!edf.isEmpty());
        // The start's date and time, and the date of the recording field ("Startdate 27-OCT-2024 ...").
        const QDate date = QDate::fromString(QString::fromLatin1(start.left(8)), "dd.MM.yy").addYears(100);
        const QByteArray months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        const QByteArray recordingDate = QByteArray::number(date.day()).rightJustified(2, '0') + '-' +
                                         months[date.month() - 1] + '-' + QByteArray::number(date.year());
        QVERIFY(readAll(edf).mid(88, 10) == "Startdate ");
        QVERIFY(overwrite(edf, 168, start) && overwrite(edf, 98, recordingDate));
        const QByteArray ms = QByteArray::number(QDateTime::fromString(logged, Qt::ISODate).toMSecsSinceEpoch());
        QVERIFY(writeBytes(base + ".log", ms + "\tTimestamp\t" + ms + "\r\n"));
        EDFReader::setRecordingCheck([](const QString &) { return false; });
        const PageOpen o = openOnPage(edf);
        QVERIFY2(o.opened, qPrintable(o.reason));
        QCOMPARE(o.finished, finished);
    }

    // Files from elsewhere whose size does not match their header, and a
    // read-only recording: listed and opened, each byte of the folder stays;
    // each is read as it lies (the header's count where it is lower) or
    // refused with the reason.
    void foreignFilesUnchanged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("samples"); // read; 0: refused
        QTest::addColumn<QString>("reason");
        QTest::newRow("plain EDF, two sampling rates, no count") << "tworates" << 0 << "different sampling rates";
        QTest::newRow("10^8 records, no count") << "huge" << 100000000 << "not finished";
        QTest::newRow("100 bytes after the data") << "tail" << 40 * 125 << "not finished";
        QTest::newRow("MIT-BIH record 100, 100 bytes after") << "mitdb" << 649800 << "not finished";
        QTest::newRow("a count of 30, 40 records") << "low" << 30 * 125 << "not finished";
        QTest::newRow("a raw file of another recording beside a cut one") << "sibling" << 2 * 250 << "";
        QTest::newRow("a read-only cut recording") << "readonly" << 2 * 250 << "not finished";
    }
    void foreignFilesUnchanged()
    {
        QFETCH(QString, kind);
        QFETCH(int, samples);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath("rec.edf");
        QString kept = path; // the file that must stay as it is
        if (kind == "tworates") {
            QByteArray bytes = plainEdfHeader({250, 125}, "-1");
            bytes += QByteArray(2 * 2 * 375 + 100, '\x01');
            QVERIFY(writeBytes(path, bytes));
        } else if (kind == "huge") {
            // One sample a record; sparse, so the file takes no room.
            QVERIFY(writeBytes(path, plainEdfHeader({1}, "-1")));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(512 + 2 * qint64(100000000) + 1));
        } else if (kind == "tail" || kind == "low") {
            QVERIFY(recordstest::writeLibraryRecording(path, false, 40));
            QByteArray bytes = readAll(path);
            if (kind == "tail")
                bytes += QByteArray(100, 'x');
            else
                bytes.replace(236, 8, "30      ");
            QVERIFY(writeBytes(path, bytes));
        } else if (kind == "mitdb") {
            const QString shared = krtest::sharedDataPath("mitdb-100/100.edf");
            if (!QFile::exists(shared))
                QSKIP("shared recording missing");
            QVERIFY(writeBytes(path, readAll(shared) + QByteArray(100, '\0')));
        } else if (kind == "sibling") {
            path = writeCutRecording(dir.filePath("sib"), ".edf", 2, 700);
            kept = dir.filePath("sib.raw.bdf");
            QVERIFY(recordstest::writeLibraryRecording(kept, true, 4));
            QVERIFY(writeBytes(kept, readAll(kept) + QByteArray(50, '\0')));
        } else if (kind == "readonly") {
            path = writeCutRecording(dir.filePath("rec"), ".edf", 2, 700);
            kept = path;
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        QVERIFY(!path.isEmpty());
        const QByteArray before = readAll(kept);
        const QDateTime modified = QFileInfo(kept).lastModified();
        EDFReader::setRecordingCheck([](const QString &) { return false; });
        for (int round = 0; round < 2; ++round) {
            const Opened o = listAndOpen(path);
            QCOMPARE(o.listed, samples > 0);
            QCOMPARE(o.opened, samples > 0);
            if (samples > 0)
                QCOMPARE(o.samples, samples);
            QVERIFY2(o.reason.contains(reason), qPrintable(o.reason));
            QCOMPARE(QFileInfo(kept).size(), qint64(before.size()));
            QVERIFY(readAll(kept) == before);
            QCOMPARE(QFileInfo(kept).lastModified(), modified);
        }
    }

    // Another recorder writes into the records folder while the record is
    // listed and opened again and again: its file stays byte for byte what
    // it wrote.
    void anotherRecorderUndisturbed_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("updates");
        QTest::newRow("no count") << false << false;
        QTest::newRow("no count, O_APPEND") << true << false;
        QTest::newRow("count every 3 s") << false << true;
        QTest::newRow("count every 3 s, O_APPEND") << true << true;
    }
    void anotherRecorderUndisturbed()
    {
        QFETCH(bool, append);
        QFETCH(bool, updates);
        QTemporaryDir dir;
        const QString path = dir.filePath("other.edf");
        const krtest::OtherRecorder recorder{append, updates};
        // Even a log as the program writes it beside the file.
        QVERIFY(writeRecordingLog(dir.filePath("other")));
        EDFReader::setRecordingCheck([](const QString &) { return false; });
        // Half a data record is written as each round of listing and opening
        // begins.
        krtest::PacedRecorder writing(recorder, path);
        QVERIFY(writing.started());
        int opened = 0;
        for (int round = 0; round < writing.steps(); ++round) {
            QVERIFY(writing.step());
            {
                EDFDataProvider listing(path);
            }
            {
                const EDFReader::MayFinish page;
                EDFDataProvider provider(path);
                opened += provider.isValid() ? 1 : 0;
            }
            QTest::qWait(130);
        }
        QVERIFY(writing.finished());
        QVERIFY2(opened > 3, qPrintable(QString::number(opened)));
        QVERIFY(readAll(path) == recorder.expected());
    }

    // Two mounts of one folder (two machines sharing it): a recording goes
    // on through one, and opens through the other, which cannot see its
    // lock, never finish it.
    void recordingThroughAnotherMountNotFinished()
    {
        QTemporaryDir dir;
        const QString shared = dir.filePath("shared");
        QVERIFY(QDir().mkpath(shared));
        krtest::FuseMount first(krtest::FuseMount::OneOwner, dir.filePath("a"), 0, 0, 0644, 60000,
                                shared);
        if (!first.isMounted())
            QSKIP(qPrintable(first.why()));
        krtest::FuseMount second(krtest::FuseMount::OneOwner, dir.filePath("b"), 0, 0, 0644,
                                 60000, shared);
        if (!second.isMounted())
            QSKIP(qPrintable(second.why()));
        const QString recording = first.path() + "/rec.edf";
        const QString seen = second.path() + "/rec.edf";
        EDFWriter writer(recording, {"A", "B"}, 250);
        QVERIFY(writer.isFileOpen());
        QVERIFY(writeRecordingLog(first.path() + "/rec"));
        EDFReader::setRecordingCheck([](const QString &) { return false; });
        const int seconds = 7;
        for (int quarter = 0; quarter < seconds * 4; ++quarter) {
            writer.writeData(edftest::block(2, quarter * 62, 62, ramp));
            QTest::qWait(250);
            EDFReader page(seen);
            page.setMayFinish(true);
            if (page.open())
                QVERIFY2(!page.errorString().contains("now counts"), qPrintable(page.errorString()));
        }
        QVERIFY(writer.close());
        EDFReader after(seen);
        QVERIFY2(after.open(), qPrintable(after.errorString()));
        QCOMPARE(after.unfinishedRecords(), 0);
        const int samples = after.samplesInFile();
        QVERIFY(samples >= (seconds - 1) * 250);
        const QList<float> got = after.getChannelDataFloat(0, 0, samples);
        for (int k = 0; k < samples; ++k)
            QVERIFY2(std::abs(got.at(k) - ramp(0, k)) < 0.05f, qPrintable(QString::number(k)));
    }

    // A pipe put at a record's name: its open returns at once with the
    // reason, and the other records open after it.
    void pipeAtTheNameRefusedAtOnce()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("100.edf");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        const QString other = writeCutRecording(dir.filePath("other"), ".edf", 2, 0);
        QVERIFY(!other.isEmpty());
        const pid_t child = krtest::forkAlone();
        QVERIFY(child >= 0);
        if (child == 0) {
            EDFReader pipe(fifo);
            pipe.setMayFinish(true);
            const bool refused = !pipe.open() && !pipe.errorString().isEmpty();
            EDFReader record(other);
            ::_exit(refused && record.open() ? 0 : 1);
        }
        int status = 0;
        QElapsedTimer clock;
        clock.start();
        while (::waitpid(child, &status, WNOHANG) == 0 && clock.elapsed() < 5000)
            QThread::msleep(20);
        if (clock.elapsed() >= 5000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            QFAIL("the open of a pipe did not return");
        }
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

KR_TEST_MAIN(TestEdfFinish)
#include "tst_edffinish.moc"
