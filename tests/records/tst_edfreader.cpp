#include "EdfTestUtil.h"
#include "FileBytes.h"
#include "KrEdfBytes.h"
#include "KrFolderSnapshot.h"
#include "KrSmallFileSystem.h"
#include "KrTest.h"
#include "UnfinishedFiles.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLayout.h"
#include "records/providers/EDFDataProvider.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <unistd.h>
#include <fcntl.h>
#include <atomic>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

float ramp(int channel, int k)
{
    return float((k % 700) * (channel == 0 ? 1 : -2));
}

// A recording of 3 s (2 channels, 250 Hz) whose process died before it closed
// the file: the header still says -1 data records, and the file ends after
// `keepRecords` whole records and `tailBytes` bytes of the next one.
QString unfinishedFile(const QTemporaryDir &dir, const QString &suffix, int keepRecords, int tailBytes)
{
    const QString path = dir.filePath("unfinished" + suffix);
    EDFWriter writer(path, {"A", "B"}, 250);
    writer.writeData(edftest::block(2, 0, 750, ramp));
    writer.close();
    QByteArray bytes = recordstest::readAll(path);
    const int header = bytes.mid(184, 8).trimmed().toInt();
    const int record = (int(bytes.size()) - header) / 3;
    bytes.replace(236, 8, "-1      ");
    bytes.truncate(header + keepRecords * record + tailBytes);
    recordstest::writeBytes(path, bytes);
    return path;
}

// The log that a recording of the program writes beside its files
// ("<name>.log" for "<name>.edf" and "<name>.raw.bdf"), noting the start
// `startMs` (ms since the epoch; now by default) as the recording does.
bool writeRecordingLog(const QString &record, qint64 startMs = 0)
{
    if (startMs == 0)
        startMs = QDateTime::currentMSecsSinceEpoch();
    QString base = record;
    base.chop(record.endsWith(".raw.bdf") ? 8 : 4);
    const QByteArray ms = QByteArray::number(startMs);
    return recordstest::writeBytes(base + ".log", ms + "\tDate\t" + ms + "\r\n" + ms + "\tTimestamp\t" + ms +
                                                      "\r\n" + ms + "\tFrequency\t250\r\n");
}

enum Unfinished
{
    WriterEdf,
    WriterRawBdf,
    LibraryEdfPlus,
    LibraryBdfPlus,
    HandMadeTals,
    MarksInTexts,
    OtherWriter,
    MitBih100
};

// An unfinished file of that kind in the folder; empty when it cannot be made.
QString unfinishedOfKind(const QTemporaryDir &dir, Unfinished kind)
{
    using namespace recordstest;
    const QString path = dir.filePath(kind == LibraryBdfPlus || kind == WriterRawBdf ? "rec.bdf" : "rec.edf");
    switch (kind) {
    case WriterEdf:
        return unfinishedFile(dir, ".edf", 2, 700);
    case WriterRawBdf:
        return unfinishedFile(dir, ".raw.bdf", 2, 5);
    case LibraryEdfPlus:
    case LibraryBdfPlus:
        return writeLibraryRecording(path, kind == LibraryBdfPlus, 40) && makeUnfinished(path, 33, 17) ? path
                                                                                                        : QString();
    case HandMadeTals: {
        // Record 3 starts at 1.75 s: TALs with a duration, two texts, an
        // empty text, an onset before the start; digital values past the
        // first signal's digital range (-2000 .. 3000).
        static const char bytes[] = "+1.75\x15" "0.25\x14two\x14texts\x14\0+1.9\x14\x14\0-0.5\x14" "before the start\x14";
        const QByteArray tals(bytes, sizeof bytes); // the final zero ends the last TAL
        const bool ok = writeLibraryRecording(path, false, 12) && setAnnotationSlot(path, 3, 1, tals) &&
                        setDigitalSample(path, 2, 0, 3, 32767) && setDigitalSample(path, 2, 0, 4, -32768) &&
                        setDigitalSample(path, 2, 1, 5, -32768) && makeUnfinished(path, 12, 0);
        return ok ? path : QString();
    }
    case MarksInTexts: {
        // Bytes 0x15, the mark of a duration, inside texts of another
        // writer's TALs: one with a duration, one alone as a text, one in the
        // text of a record's time.
        static const char bytes[] = "+1.8\x15" "0.5\x14" "before\x15" "after\x14\0+1.9\x14\x15\x14";
        static const char timeKeeping[] = "+1.75\x14\x14" "time\x15" "text\x14";
        const QByteArray tals(bytes, sizeof bytes);
        const QByteArray time(timeKeeping, sizeof timeKeeping);
        const bool ok = writeLibraryRecording(path, false, 12) && setAnnotationSlot(path, 3, 1, tals) &&
                        setAnnotationSlot(path, 3, 0, time) && makeUnfinished(path, 12, 0);
        return ok ? path : QString();
    }
    case OtherWriter:
        return QFile::copy(krtest::dataPath("corrupt/countminus1.edf"), path) ? path : QString();
    case MitBih100: {
        const QString shared = krtest::sharedDataPath("mitdb-100/100.edf");
        return QFile::copy(shared, path) && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner) &&
                       makeUnfinished(path, 600, 100)
                   ? path
                   : QString();
    }
    }
    return QString();
}

// A recording of the library's writer of 6 data records, unfinished, with
// the annotation signal `slot` of data record `record` holding `tals`.
QString unfinishedWithTals(const QTemporaryDir &dir, int record, int slot, const QByteArray &tals)
{
    const QString path = dir.filePath("rec.edf");
    const bool ok = recordstest::writeLibraryRecording(path, false, 6) &&
                    recordstest::setAnnotationSlot(path, record, slot, tals) && recordstest::makeUnfinished(path, 6, 0);
    return ok ? path : QString();
}

// Where a mutation changes a byte of a file's bytes, in a round.
using MutationPlace = std::function<int(QRandomGenerator &rng, int round, const QByteArray &bytes)>;
// Reads a channel of a mutated file.
using ChannelRead = std::function<void(EDFReader &reader, unsigned channel)>;

// Writes 400 mutations of a file's bytes to `path`, one after the other: 1
// to 4 bytes changed, each at the place `place` picks, to a character of
// `alphabet` or to any byte, and every fifth copy cut anywhere. The reader
// refuses each with a reason, or opens it, reads every channel with
// `readChannel`, its annotations and texts, and closes it; no file stays
// open. `opened` counts the copies it opened.
void openMutations(const QByteArray &valid, const QString &path, quint32 seed, const QByteArray &alphabet,
                   const MutationPlace &place, const ChannelRead &readChannel, int *opened)
{
    QRandomGenerator rng(seed);
    for (int round = 0; round < 400; ++round) {
        QByteArray data = valid;
        const int edits = 1 + int(rng.bounded(4));
        for (int e = 0; e < edits; ++e) {
            const int at = place(rng, round, data);
            data[at] = rng.bounded(2) ? alphabet[rng.bounded(int(alphabet.size()))] : char(rng.bounded(256));
        }
        if (round % 5 == 0)
            data.truncate(int(rng.bounded(qint64(data.size()))));
        QVERIFY(recordstest::writeBytes(path, data));
        EDFReader r(path);
        if (r.open()) {
            ++*opened;
            QVERIFY(r.channelCount() > 0);
            for (int c = 0; c < r.channelCount(); ++c)
                readChannel(r, unsigned(c));
            r.getAnnotations();
            r.infoFull();
            QVERIFY(r.close());
        } else {
            QVERIFY(!r.errorString().isEmpty());
        }
        QCOMPARE(edflib_get_number_of_open_files(), 0);
    }
}

// The library's own reading of a file, annotations included.
struct LibraryReading
{
    int code = 0;
    EdfLib::HeaderPtr header = EdfLib::newHeader();
    QList<edf_annotation_struct> annotations;
};
LibraryReading libraryReading(const QString &path)
{
    LibraryReading reading;
    reading.code = EdfLib::openRead(path, reading.header.get(), true);
    if (reading.code < 0)
        return reading;
    edf_annotation_struct a;
    for (int i = 0; EdfLib::annotation(reading.header->handle, i, &a) == 0; ++i)
        reading.annotations.append(a);
    EdfLib::closeFile(reading.header->handle);
    return reading;
}

// Moves the signal at `index` (its header fields and its bytes in every data
// record) before every other signal.
bool moveSignalFirst(const QString &path, int index)
{
    EdfLayout layout;
    if (!EdfLayout::read(path, &layout) || index >= layout.signalCount)
        return false;
    const QByteArray bytes = recordstest::readAll(path);
    const int ns = layout.signalCount;
    const auto order = [ns, index](int k) { return k == 0 ? index : (k <= index ? k - 1 : k); };
    QByteArray out = bytes.left(256);
    qint64 field = 256;
    for (const int width : {16, 80, 8, 8, 8, 8, 8, 80, 8, 32}) {
        for (int k = 0; k < ns; ++k)
            out += bytes.mid(field + qint64(width) * order(k), width);
        field += qint64(width) * ns;
    }
    const int size = layout.bdf ? 3 : 2;
    QList<qint64> offsets;
    for (qint64 offset = 0, i = 0; i < ns; offset += layout.samplesPerRecord.at(int(i)) * size, ++i)
        offsets.append(offset);
    for (qint64 r = 0; r < layout.recordCount; ++r) {
        const qint64 record = layout.headerBytes + r * layout.recordBytes;
        for (int k = 0; k < ns; ++k)
            out += bytes.mid(record + offsets.at(order(k)), layout.samplesPerRecord.at(order(k)) * size);
    }
    return recordstest::writeBytes(path, out);
}

// A recording of the program's writer, EDF+ or BDF+ by the suffix, of
// `channels` ramps at 250 Hz for `seconds`, with `labels` labels.
bool writeLabelledRecording(const QString &path, int channels, int seconds, int labels)
{
    QStringList names;
    for (int c = 0; c < channels; ++c)
        names << QStringLiteral("L%1").arg(c + 1);
    EDFWriter writer(path, names, 250);
    writer.takeStartTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)).toMSecsSinceEpoch());
    for (int s = 0; s < seconds; ++s)
        writer.writeData(edftest::block(channels, s * 250, 250, ramp));
    for (int i = 0; i < labels; ++i)
        writer.addAnnotation(QStringLiteral("метка %1").arg(i), 300 + i * 450, i % 3 == 0 ? 0 : 120);
    return writer.close();
}

bool sameDoubles(const QList<double> &a, const QList<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(double)) == 0;
}

// Every accessor of the reader of an unfinished file gives what the reader
// of its repaired copy gives; samples bit for bit.
void compareReaders(EDFReader &got, EDFReader &expected)
{
    QCOMPARE(got.startTime(), expected.startTime());
    QCOMPARE(got.channelCount(), expected.channelCount());
    QCOMPARE(got.samplingRate(), expected.samplingRate());
    QCOMPARE(got.samplesPerRecord(), expected.samplesPerRecord());
    QCOMPARE(got.samplesInFile(), expected.samplesInFile());
    QCOMPARE(got.durationSeconds(), expected.durationSeconds());
    QCOMPARE(got.physicalDimension(), expected.physicalDimension());
    QCOMPARE(got.getChannelNames(), expected.getChannelNames());
    for (int c = 0; c < expected.channelCount(); ++c)
        QCOMPARE(got.getChannelName(c), expected.getChannelName(c));
    QCOMPARE(got.getFileMontage()->getCurrentSampleFreq(), expected.getFileMontage()->getCurrentSampleFreq());
    QCOMPARE(got.getPatientName(), expected.getPatientName());
    QCOMPARE(got.getPatientGender(), expected.getPatientGender());
    QCOMPARE(got.getPatientData(), expected.getPatientData());
    QCOMPARE(got.getEquipmentInfo(), expected.getEquipmentInfo());
    PatientInfo a, b;
    QCOMPARE(got.getPatientInfo(a), expected.getPatientInfo(b));
    QCOMPARE(a.patientName, b.patientName);
    QCOMPARE(a.equipment, b.equipment);
    QCOMPARE(a.sex, b.sex);
    QCOMPARE(got.getPrefilters(), expected.getPrefilters());
    QCOMPARE(got.isBDF(), expected.isBDF());
    QCOMPARE(got.infoShort(), expected.infoShort());
    QCOMPARE(got.infoFull(), expected.infoFull());
    QCOMPARE(got.getAnnotations(), expected.getAnnotations());
    QList<edf_annotation_struct> gotList, expectedList;
    got.getAnnotationList(gotList);
    expected.getAnnotationList(expectedList);
    QCOMPARE(gotList.size(), expectedList.size());
    for (qsizetype i = 0; i < gotList.size(); ++i) {
        QCOMPARE(gotList[i].onset, expectedList[i].onset);
        QCOMPARE(gotList[i].duration_l, expectedList[i].duration_l);
        QCOMPARE(QByteArray(gotList[i].duration), QByteArray(expectedList[i].duration));
        QCOMPARE(QByteArray(gotList[i].annotation), QByteArray(expectedList[i].annotation));
    }
    // The library's header record, as callers read it (a filtered copy
    // takes its record length and samples per record from it).
    QVERIFY(got.header() && expected.header());
    EdfLib::HeaderPtr gotHeader = EdfLib::newHeader();
    EdfLib::HeaderPtr expectedHeader = EdfLib::newHeader();
    *gotHeader = *got.header();
    *expectedHeader = *expected.header();
    gotHeader->handle = expectedHeader->handle = -1;
    QVERIFY(std::memcmp(gotHeader.get(), expectedHeader.get(), sizeof(EdfLib::Header)) == 0);

    const int n = expected.samplesInFile();
    for (int c = 0; c < expected.channelCount(); ++c) {
        const auto channel = unsigned(c);
        QVERIFY2(sameDoubles(got.getChannelData(channel, 0, n), expected.getChannelData(channel, 0, n)),
                 qPrintable(QString("channel %1").arg(c)));
        QCOMPARE(got.getChannelDataFloat(channel, 0, n), expected.getChannelDataFloat(channel, 0, n));
        for (const long long start : {0LL, 1LL, 124LL, 125LL, qMax(0LL, n - 37LL), qMax(0LL, n - 1LL), n + 0LL, n + 5LL})
            QVERIFY2(sameDoubles(got.getChannelData(channel, start, 100), expected.getChannelData(channel, start, 100)),
                     qPrintable(QString("channel %1 from %2").arg(c).arg(start)));
        std::vector<double> gotBuffer(300, 7.0), expectedBuffer(300, 7.0);
        QCOMPARE(got.getChannelBuffData(channel, qMax(0, n - 150), 300, gotBuffer.data()),
                 expected.getChannelBuffData(channel, qMax(0, n - 150), 300, expectedBuffer.data()));
        QVERIFY(std::memcmp(gotBuffer.data(), expectedBuffer.data(), 300 * sizeof(double)) == 0);
    }
    QCOMPARE(got.getChannelDataFloat(unsigned(expected.channelCount()), 0, 3), QList<float>(3, 0.0f));
    std::vector<double> gotAll(size_t(expected.channelCount()) * 64, 3.0), expectedAll(gotAll);
    QCOMPARE(got.getBuffData(5, 64, gotAll.data()), expected.getBuffData(5, 64, expectedAll.data()));
    QVERIFY(std::memcmp(gotAll.data(), expectedAll.data(), gotAll.size() * sizeof(double)) == 0);
}

} // namespace

class TestEDFReader : public QObject
{
    Q_OBJECT
private slots:
    void mitdbRecord()
    {
        const QString path = krtest::sharedDataPath("mitdb-100/100.edf");
        if (!QFile::exists(path))
            QSKIP("shared recording missing");
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.channelCount(), 2);
        QCOMPARE(r.getChannelNames(), (QStringList{"MLII", "V5"}));
        QCOMPARE(r.samplingRate(), 360.0f);
        QCOMPARE(r.samplesInFile(), 1805 * 360);
        QCOMPARE(r.durationSeconds(), 1805.0);
        QCOMPARE(r.physicalDimension(), QStringLiteral("uV"));
        QCOMPARE(r.infoShort(), QStringLiteral("30:05, 2ch, 360.00Hz"));
        // Reads anywhere in the file equal the library's own physical values, negated.
        const QList<double> mid = r.getChannelData(1, 300000, 64);
        QVERIFY(r.close()); // the library opens a file only once
        EdfLib::HeaderPtr h = EdfLib::newHeader();
        QCOMPARE(EdfLib::openRead(path, h.get(), false), 0);
        std::vector<double> direct(64);
        EdfLib::seek(h->handle, 1, 300000);
        QCOMPARE(EdfLib::readPhysical(h->handle, 1, 64, direct.data()), 64);
        EdfLib::closeFile(h->handle);
        for (int k = 0; k < 64; ++k)
            QCOMPARE(mid[k], -direct[size_t(k)]);
    }

    void subSecondStartAndAnnotations()
    {
        EDFReader r(krtest::dataPath("subsecond.edf"));
        QVERIFY2(r.open(), qPrintable(r.errorString()));
        QCOMPARE(r.startTime(), QDateTime(QDate(2024, 2, 1), QTime(10, 0, 0, 500)));
        QCOMPARE(r.getChannelNames(), (QStringList{"ECG", "Omega"}));
        QCOMPARE(r.samplingRate(), 250.0f);
        QCOMPARE(r.durationSeconds(), 4.0);
        QCOMPARE(r.infoShort(), QStringLiteral("00:04, 2ch, 250.00Hz"));
        const QMap<long long, QString> ann = r.getAnnotations();
        QCOMPARE(ann.size(), 2);
        QCOMPARE(ann.value(1250), QStringLiteral("Start"));
        QCOMPARE(ann.value(2000), QStringLiteral("Second"));
        // The second notch keeps its own key.
        const QMap<QString, float> pf = r.getPrefilters();
        QCOMPARE(pf.value("HP"), 0.5f);
        QCOMPARE(pf.value("LP"), 40.0f);
        QCOMPARE(pf.value("BS"), 50.0f);
        QCOMPARE(pf.value("BS2"), 60.0f);
        const QList<float> ecg = r.getChannelDataFloat(0, 290, 20);
        const QList<float> omega = r.getChannelDataFloat(1, 290, 20);
        for (int k = 0; k < 20; ++k) {
            QCOMPARE(ecg[k], -float((290 + k) % 100));
            QCOMPARE(omega[k], float((290 + k) % 100));
        }
    }

    void montageOfTheFile()
    {
        EDFReader r(krtest::dataPath("subsecond.edf"));
        QSharedPointer<Montage> m = r.getFileMontage();
        QVERIFY(m);
        QCOMPARE(m->size(), 0);
        QVERIFY(r.open());
        QCOMPARE(m->size(), 2);
        QCOMPARE(m->getCurrentSampleFreq(), 250.0f);
        QCOMPARE((*m)[1]->getName(), QStringLiteral("Omega"));
        QCOMPARE((*m)[1]->getIndex(), 1);
        QCOMPARE((*m)[0]->getChannelType(), EEG);
        QVERIFY(r.close());
        QCOMPARE(m->size(), 0);
    }

    void readsPastTheEndArePadded()
    {
        EDFReader r(krtest::dataPath("padding.edf"));
        QVERIFY(r.open());
        QCOMPARE(r.samplesInFile(), 10000);
        r.getChannelDataFloat(0, 100, 100); // fills the shared read buffer
        const QList<float> tail = r.getChannelDataFloat(0, 9950, 100);
        QCOMPARE(tail.size(), 100);
        for (int k = 0; k < 50; ++k)
            QCOMPARE(tail[k], -float(9950 + k));
        for (int k = 50; k < 100; ++k)
            QCOMPARE(tail[k], 0.0f);
        const QList<double> beyond = r.getChannelData(0, 20000, 5);
        QCOMPARE(beyond, QList<double>(5, 0.0));

        std::vector<double> out(100, 7.0);
        QCOMPARE(r.getChannelBuffData(0, 9950, 100, out.data()), 0);
        QCOMPARE(out[0], -9950.0);
        QCOMPARE(out[49], -9999.0);
        QCOMPARE(out[50], 7.0); // left as the caller had it
        QCOMPARE(r.getChannelBuffData(1, 0, 10, out.data()), -2);
        std::vector<double> all(20, 0.0);
        QCOMPARE(r.getBuffData(5, 20, all.data()), 0);
        QCOMPARE(all[0], -5.0);
        QCOMPARE(r.getChannelData(3, 0, 2), QList<double>(2, 0.0)); // no such channel
    }

    void plainEdf()
    {
        EDFReader r(krtest::dataPath("plain.edf"));
        QVERIFY(r.open());
        QCOMPARE(r.getPatientName(), QStringLiteral("Patient One"));
        QCOMPARE(r.getChannelName(0), QStringLiteral("Lead I"));
        QCOMPARE(r.getPrefilters(), (QMap<QString, float>{{QString(), 0.0f}}));
        // 2 uV per digital step.
        QCOMPARE(r.getChannelData(0, 12, 3), (QList<double>{-24, -26, -28}));
        PatientInfo info;
        QVERIFY(r.getPatientInfo(info));
        QCOMPARE(info.sex, -1); // no sex in a plain EDF header
        QVERIFY(r.infoFull().contains(QStringLiteral("Subject:       Patient One")));
    }

    void sameMillisecondKeepsTheLater()
    {
        EDFReader r(krtest::dataPath("samems.edf"));
        QVERIFY(r.open());
        QList<edf_annotation_struct> list;
        r.getAnnotationList(list);
        QCOMPARE(list.size(), 2);
        const QMap<long long, QString> ann = r.getAnnotations();
        QCOMPARE(ann.size(), 1);
        QCOMPARE(ann.value(1234), QStringLiteral("second"));
    }

    // An EDF+ or BDF+ file's annotations, which lie in every data record,
    // are read apart from the library's open of the file, and they are the
    // library's own reading of it: the same annotations, the same header
    // record, the same refusals. A reader opened on its header alone reads
    // the same once opened whole; it opens files whose annotations the
    // library refuses.
    void annotationsAsTheLibraryReadsThem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("headerOpens");
        QTest::newRow("the writer's EDF+") << "writer edf" << true;
        QTest::newRow("the writer's BDF+") << "writer bdf" << true;
        QTest::newRow("more labels than data records") << "many labels" << true;
        QTest::newRow("data records of 80 KiB") << "long records" << true;
        QTest::newRow("the library's EDF+") << "library edf" << true;
        QTest::newRow("the library's BDF+") << "library bdf" << true;
        QTest::newRow("an annotation signal first") << "annotations first" << true;
        QTest::newRow("hand-made TALs") << "hand-made" << true;
        QTest::newRow("a data record out of time") << "out of time" << true;
        QTest::newRow("a TAL without its end") << "unended" << true;
        QTest::newRow("EDF+D") << "discontinuous" << false;
        QTest::newRow("plain EDF") << "plain" << true;
    }
    void annotationsAsTheLibraryReadsThem()
    {
        QFETCH(QString, kind);
        QFETCH(bool, headerOpens);
        QTemporaryDir dir;
        const QString path = dir.filePath(kind.contains("bdf") ? "rec.bdf" : "rec.edf");
        bool made = false;
        if (kind == "writer edf" || kind == "writer bdf")
            made = writeLabelledRecording(path, 2, 30, 12);
        else if (kind == "many labels")
            made = writeLabelledRecording(path, 1, 3, 40);
        else if (kind == "long records")
            made = writeLabelledRecording(path, 160, 6, 9);
        else if (kind == "library edf" || kind == "library bdf")
            made = recordstest::writeLibraryRecording(path, kind == "library bdf", 40);
        else if (kind == "annotations first")
            made = recordstest::writeLibraryRecording(path, false, 40) && moveSignalFirst(path, 2);
        else if (kind == "hand-made") {
            static const char bytes[] = "+1.75\x15" "0.25\x14two\x14texts\x14\0+1.9\x14\x14\0-0.5\x14" "before\x14";
            made = recordstest::writeLibraryRecording(path, false, 12) &&
                   recordstest::setAnnotationSlot(path, 3, 1, QByteArray(bytes, sizeof bytes));
        } else if (kind == "out of time") {
            static const char bytes[] = "+9.25\x14\x14";
            made = recordstest::writeLibraryRecording(path, false, 12) &&
                   recordstest::setAnnotationSlot(path, 5, 0, QByteArray(bytes, sizeof bytes));
        } else if (kind == "unended") {
            made = recordstest::writeLibraryRecording(path, false, 12) &&
                   recordstest::setAnnotationSlot(path, 4, 1, QByteArray("+2.3\x14no end"));
        } else if (kind == "discontinuous") {
            made = writeLabelledRecording(path, 2, 30, 12);
            QByteArray bytes = recordstest::readAll(path);
            bytes.replace(192, 5, "EDF+D");
            made = made && recordstest::writeBytes(path, bytes);
        } else if (kind == "plain") {
            made = QFile::copy(krtest::dataPath("plain.edf"), path);
        }
        QVERIFY(made);
        const LibraryReading expected = libraryReading(path);
        const bool opens = expected.code == 0;

        const auto verifySame = [&](EDFReader &reader) {
            QCOMPARE(reader.isFileOpened(), opens);
            QCOMPARE(reader.isHeaderOnly(), false);
            if (!opens) {
                QCOMPARE(reader.openResult(), expected.code);
                QCOMPARE(reader.handle(), -1);
                QVERIFY(reader.getAnnotations().isEmpty());
                return;
            }
            EdfLib::Header got = *reader.header();
            EdfLib::Header want = *expected.header;
            got.handle = want.handle = -1;
            QVERIFY(std::memcmp(&got, &want, sizeof got) == 0);
            QList<edf_annotation_struct> list;
            reader.getAnnotationList(list);
            QCOMPARE(list.size(), expected.annotations.size());
            for (qsizetype i = 0; i < list.size(); ++i) {
                const edf_annotation_struct &a = list.at(i);
                const edf_annotation_struct &b = expected.annotations.at(i);
                QCOMPARE(a.onset, b.onset);
                QCOMPARE(a.duration_l, b.duration_l);
                QCOMPARE(QByteArray(a.duration), QByteArray(b.duration));
                QCOMPARE(QByteArray(a.annotation), QByteArray(b.annotation));
            }
        };
        EDFReader whole(path);
        whole.open();
        verifySame(whole);
        QVERIFY(!whole.isFileOpened() || whole.close());

        EDFReader first(path);
        QCOMPARE(first.openHeader(), headerOpens);
        if (headerOpens) {
            QCOMPARE(first.isHeaderOnly(), kind != "plain");
            QVERIFY(first.getAnnotations().isEmpty());
            QCOMPARE(first.header()->annotations_in_file, 0);
        }
        first.open();
        verifySame(first);
        first.close();

        // An open only reads: a limit on the size of the files this
        // process writes changes nothing of what it reads.
        {
            const krtest::FileSizeLimit limit(0);
            QVERIFY(limit.isActive());
            EDFReader limited(path);
            limited.open();
            verifySame(limited);
            limited.close();
        }
        QCOMPARE(edflib_get_number_of_open_files(), 0);
    }

    // Every file the reader cannot read faithfully is refused with a reason.
    void refused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "no-such-file.edf" << "does not exist";
        QTest::newRow("EDF+D") << "discontinuous.edf" << "discontinuous";
        QTest::newRow("mixed rates") << "mixedrates.edf" << "different sampling rates";
        QTest::newRow("record duration 0") << "corrupt/duration0.edf" << "format";
        QTest::newRow("negative record duration") << "corrupt/durationneg.edf" << "format";
        QTest::newRow("huge record count") << "corrupt/hugecount.edf" << "format";
        QTest::newRow("zero signals") << "corrupt/zerosignals.edf" << "format";
        QTest::newRow("huge signal count") << "corrupt/hugesignals.edf" << "format";
        QTest::newRow("count not a number") << "corrupt/textcount.edf" << "format";
        QTest::newRow("short header") << "corrupt/shortheader.edf" << "read error";
        QTest::newRow("short signal header") << "corrupt/shortsignalheader.edf" << "read error";
        QTest::newRow("short data") << "corrupt/shortdata.edf" << "format";
        QTest::newRow("empty") << "corrupt/empty.edf" << "read error";
        QTest::newRow("garbage") << "corrupt/garbage.edf" << "format";
        QTest::newRow("zero samples per record") << "corrupt/zerosamples.edf" << "format";
        QTest::newRow("digital range swapped") << "corrupt/digitalswap.edf" << "format";
        QTest::newRow("annotations only") << "corrupt/annotationsonly.edf" << "no signals";
    }
    void refused()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        EDFReader r(krtest::dataPath(file));
        QVERIFY(!r.open());
        QVERIFY(!r.isFileOpened());
        QVERIFY(r.openResult() < 0);
        QVERIFY2(r.errorString().contains(reason), qPrintable(r.errorString()));
        QCOMPARE(r.handle(), -1);
        QCOMPARE(r.channelCount(), 0);
        QVERIFY(r.getAnnotations().isEmpty());
        QCOMPARE(r.getChannelData(0, 0, 3), QList<double>(3, 0.0));
        double out[3] = {};
        QCOMPARE(r.getBuffData(0, 3, out), -2);
        QVERIFY(!r.close());
        // The library has no file left open for it.
        QCOMPARE(edflib_get_number_of_open_files(), 0);
    }

    // A recording that was never finished (its header says -1 data records) is
    // read in place, up to its whole data records; the file itself is never
    // changed and never copied. Without a whole record it is refused.
    void unfinishedRecordings_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("keepRecords");
        QTest::addColumn<int>("tailBytes");
        QTest::addColumn<int>("records"); // read; 0: refused
        QTest::newRow("EDF, cut inside a record") << ".edf" << 2 << 700 << 2;
        QTest::newRow("EDF, cut after a record") << ".edf" << 3 << 0 << 3;
        QTest::newRow("BDF, cut inside a record") << ".raw.bdf" << 1 << 5 << 1;
        QTest::newRow("header only") << ".edf" << 0 << 0 << 0;
        QTest::newRow("part of the first record") << ".edf" << 0 << 999 << 0;
    }
    void unfinishedRecordings()
    {
        QFETCH(QString, suffix);
        QFETCH(int, keepRecords);
        QFETCH(int, tailBytes);
        QFETCH(int, records);
        QTemporaryDir dir;
        const QString path = unfinishedFile(dir, suffix, keepRecords, tailBytes);
        const QByteArray before = recordstest::readAll(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        {
            EDFReader r(path);
            if (records == 0) {
                QVERIFY(!r.open());
                QVERIFY2(r.errorString().contains("format"), qPrintable(r.errorString()));
                QCOMPARE(r.unfinishedRecords(), 0);
            } else {
                QVERIFY2(r.open(), qPrintable(r.errorString()));
                QVERIFY2(r.errorString().contains("not finished"), qPrintable(r.errorString()));
                QCOMPARE(r.unfinishedRecords(), records);
                QCOMPARE(r.handle(), -1); // the library holds no file for it
                QCOMPARE(r.getChannelNames(), (QStringList{"A", "B"}));
                QCOMPARE(r.samplingRate(), 250.0f);
                QCOMPARE(r.samplesInFile(), records * 250);
                QCOMPARE(r.durationSeconds(), double(records));
                for (int c = 0; c < 2; ++c) {
                    const QList<float> got = r.getChannelDataFloat(unsigned(c), 0, records * 250);
                    for (int k = 0; k < records * 250; ++k) // BDF steps are 0.048 uV, EDF steps 1 uV
                        QVERIFY2(std::abs(got.at(k) - ramp(c, k)) < 0.05f,
                                 qPrintable(QString("%1 %2: %3").arg(c).arg(k).arg(got.at(k))));
                }
            }
        }
        QCOMPARE(recordstest::readAll(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QCOMPARE(edflib_get_number_of_open_files(), 0);
    }

    // An unfinished recording that no program records any more is finished
    // as it opens: its header counts its whole data records and a part of one
    // after them is cut off, so that the library (every other program) reads
    // it; a finish cut short (the count written, the part still there) is
    // finished at the next open. An EDF file's raw BDF file, cut with it, is
    // finished with it. A file being recorded is only read.
    void unfinishedFinishedAsItOpens_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("count"); // in the header; -1 as the library begins a file
        QTest::addColumn<int>("keepRecords");
        QTest::addColumn<int>("tailBytes");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("EDF, no count, a part of a record after") << ".edf" << -1 << 2 << 700 << false;
        QTest::newRow("EDF, the count behind") << ".edf" << 1 << 3 << 0 << false;
        QTest::newRow("BDF, the count behind, a part after") << ".raw.bdf" << 2 << 3 << 5 << false;
        QTest::newRow("EDF, a finish cut short") << ".edf" << 2 << 2 << 700 << false;
        QTest::newRow("EDF, being recorded") << ".edf" << 1 << 3 << 0 << true;
        QTest::newRow("BDF, being recorded, no count") << ".raw.bdf" << -1 << 2 << 5 << true;
    }
    void unfinishedFinishedAsItOpens()
    {
        QFETCH(QString, suffix);
        QFETCH(int, count);
        QFETCH(int, keepRecords);
        QFETCH(int, tailBytes);
        QFETCH(bool, recorded);
        QTemporaryDir dir;
        const QString path = unfinishedFile(dir, suffix, keepRecords, tailBytes);
        QByteArray bytes = recordstest::readAll(path);
        bytes.replace(236, 8, QByteArray::number(count).leftJustified(8, ' '));
        QVERIFY(recordstest::writeBytes(path, bytes));
        const QString raw = suffix == ".edf" ? unfinishedFile(dir, ".raw.bdf", 2, 5) : QString();
        QVERIFY(writeRecordingLog(path));
        const auto reset = qScopeGuard([] { EDFReader::setRecordingCheck({}); });
        QStringList asked;
        EDFReader::setRecordingCheck([&asked, recorded](const QString &file) {
            asked << file;
            return recorded;
        });
        {
            EDFReader r(path);
            r.setMayFinish(true);
            QVERIFY2(r.open(), qPrintable(r.errorString()));
            QCOMPARE(r.samplesInFile(), keepRecords * 250);
            for (int c = 0; c < 2; ++c) {
                const QList<float> got = r.getChannelDataFloat(unsigned(c), 0, keepRecords * 250);
                for (int k = 0; k < keepRecords * 250; ++k)
                    QVERIFY2(std::abs(got.at(k) - ramp(c, k)) < 0.05f, qPrintable(QString("%1 %2").arg(c).arg(k)));
            }
        }
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first(), path);
        if (recorded) {
            QCOMPARE(recordstest::readAll(path), bytes);
            if (!raw.isEmpty())
                QCOMPARE(krtest::edfSize(raw).records, -1);
            return;
        }
        if (!raw.isEmpty()) {
            QCOMPARE(asked, (QStringList{path, raw}));
            EdfLayout layout;
            QVERIFY(EdfLayout::read(raw, &layout));
            QCOMPARE(layout.recordCount, 2);
            QCOMPARE(layout.fileBytes, layout.headerBytes + 2 * layout.recordBytes);
        }
        const int header = bytes.mid(184, 8).trimmed().toInt();
        const int record = suffix == ".edf" ? 2 * 250 * 2 + 2 * 114 : 2 * 250 * 3 + 2 * 114;
        QByteArray expected = bytes.left(header + keepRecords * record);
        expected.replace(236, 8, QByteArray::number(keepRecords).leftJustified(8, ' '));
        QCOMPARE(recordstest::readAll(path), expected);
        const EdfLib::HeaderPtr h = edftest::readHeader(path);
        QVERIFY(h);
        QCOMPARE(h->datarecords_in_file, qint64(keepRecords));
        // Finished, it opens through the library, with the same samples.
        EDFReader again(path);
        QVERIFY(again.open());
        QCOMPARE(again.unfinishedRecords(), 0);
        QVERIFY(again.handle() >= 0);
        const QList<float> got = again.getChannelDataFloat(1, 0, keepRecords * 250);
        for (int k = 0; k < keepRecords * 250; ++k)
            QVERIFY2(std::abs(got.at(k) - ramp(1, k)) < 0.05f, qPrintable(QString::number(k)));
    }

    // Read in place, an unfinished file gives exactly what the copy with a
    // repaired header (its whole data records) gives: header, texts,
    // annotations and every sample, bit for bit.
    void unfinishedReadsAsItsRepairedCopy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("EDF of the program's writer, cut inside a record") << int(WriterEdf);
        QTest::newRow("raw BDF of the program's writer") << int(WriterRawBdf);
        QTest::newRow("EDF+ of the library: ranges, 0.5 s records, subject, labels") << int(LibraryEdfPlus);
        QTest::newRow("BDF+ of the library") << int(LibraryBdfPlus);
        QTest::newRow("hand-made TALs, digital values past the range") << int(HandMadeTals);
        QTest::newRow("bytes 0x15 inside texts") << int(MarksInTexts);
        QTest::newRow("another writer's file") << int(OtherWriter);
        QTest::newRow("MIT-BIH record 100, cut after 10 minutes") << int(MitBih100);
    }
    void unfinishedReadsAsItsRepairedCopy()
    {
        QFETCH(int, kind);
        if (kind == MitBih100 && !QFile::exists(krtest::sharedDataPath("mitdb-100/100.edf")))
            QSKIP("shared recording missing");
        QTemporaryDir dir;
        const QString path = unfinishedOfKind(dir, Unfinished(kind));
        QVERIFY(!path.isEmpty());
        const QString copy = dir.filePath("repaired." + QFileInfo(path).suffix());
        QVERIFY(recordstest::writeRepairedCopy(path, copy));

        EDFReader got(path);
        QVERIFY2(got.open(), qPrintable(got.errorString()));
        QVERIFY2(got.errorString().contains("not finished"), qPrintable(got.errorString()));
        EDFReader expected(copy);
        QVERIFY2(expected.open(), qPrintable(expected.errorString()));
        QCOMPARE(got.unfinishedRecords(), expected.header()->datarecords_in_file);
        if (kind == HandMadeTals || kind == LibraryEdfPlus)
            QVERIFY(expected.getAnnotations().size() >= 4);
        if (kind == MarksInTexts) {
            const QStringList texts = got.getAnnotations().values();
            QVERIFY2(texts.contains("before.after") && texts.contains(".") && texts.contains("time.text"),
                     qPrintable(texts.join(", ")));
        }
        compareReaders(got, expected);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(got.close());
        QVERIFY(!got.header());
        QCOMPARE(got.getChannelDataFloat(0, 0, 2), QList<float>(2, 0.0f));
    }

    // Annotation signals that the library finds faulty in the repaired copy
    // make the unfinished file unreadable in place too.
    void unfinishedRefusedAsItsRepairedCopy_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QByteArray>("tals");
        // Record 2 starts at 1.25 s.
        QTest::newRow("a record out of step") << 2 << 0 << QByteArray("+1.5\x14\x14", 7);
        QTest::newRow("a record's time with a duration") << 2 << 0 << QByteArray("+1.25\x15" "1\x14\x14", 10);
        QTest::newRow("no time in a record") << 2 << 0 << QByteArray();
        QTest::newRow("an onset without sign") << 2 << 1 << QByteArray("1.3\x14z\x14", 7);
        QTest::newRow("an onset without digits") << 2 << 1 << QByteArray("+\x14z\x14", 5);
        QTest::newRow("a fraction without digits") << 2 << 1 << QByteArray("+1.\x14z\x14", 7);
        QTest::newRow("an empty duration") << 2 << 1 << QByteArray("+1.3\x15\x14z\x14", 9);
        QTest::newRow("a signed duration") << 2 << 1 << QByteArray("+1.3\x15+1\x14z\x14", 11);
        QTest::newRow("a TAL after the end") << 2 << 1 << QByteArray("+1.3\x14z\x14\0\0+1.4\x14y\x14", 17);
    }
    void unfinishedRefusedAsItsRepairedCopy()
    {
        QFETCH(int, record);
        QFETCH(int, slot);
        QFETCH(QByteArray, tals);
        QTemporaryDir dir;
        const QString path = unfinishedWithTals(dir, record, slot, tals);
        QVERIFY(!path.isEmpty());
        const QString copy = dir.filePath("repaired.edf");
        QVERIFY(recordstest::writeRepairedCopy(path, copy));
        EDFReader expected(copy);
        QVERIFY(!expected.open());
        EDFReader got(path);
        QVERIFY(!got.open());
        QCOMPARE(got.openResult(), expected.openResult());
        QVERIFY2(got.errorString().contains("format errors"), qPrintable(got.errorString()));
        QCOMPARE(got.unfinishedRecords(), 0);
        QCOMPARE(got.handle(), -1);
        QCOMPARE(got.getChannelData(0, 0, 3), QList<double>(3, 0.0));
        QCOMPARE(edflib_get_number_of_open_files(), 0);
    }

    // Onsets and durations at the edge of what 64 bits of 100 ns hold: those
    // that fit read in place as the library reads them in the repaired
    // copy, leading zeros and all; those past it (which the library wraps
    // around to other times) make the file unreadable in place, without
    // undefined arithmetic on the way.
    void unfinishedTimesAtTheEdge_data()
    {
        QTest::addColumn<QByteArray>("tal");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("onset"); // as read: less the start's 0.25 s
        const qint64 quarter = 2500000;
        const qint64 longest = std::numeric_limits<qint64>::max();
        QTest::newRow("an onset of 11 digits") << QByteArray("+99999999999\x14" "a\x14") << true
                                               << 999999999990000000LL - quarter;
        QTest::newRow("the latest onset") << QByteArray("+922337203685.4775807\x14" "a\x14") << true
                                          << longest - quarter;
        QTest::newRow("leading zeros") << QByteArray("+0000000000000000001.5\x14" "a\x14") << true << 15000000 - quarter;
        QTest::newRow("a duration of 11 digits") << QByteArray("+1\x15" "99999999999\x14" "a\x14") << true
                                                 << 10000000 - quarter;
        QTest::newRow("an onset of 12 digits") << QByteArray("+999999999999\x14" "a\x14") << false << qint64(0);
        QTest::newRow("an onset of 20 digits") << QByteArray("+99999999999999999999\x14" "a\x14") << false
                                               << qint64(0);
        QTest::newRow("one unit past the latest onset") << QByteArray("+922337203685.4775808\x14" "a\x14") << false
                                                        << qint64(0);
        QTest::newRow("the earliest onset, less the start's fraction")
            << QByteArray("-922337203685.4775807\x14" "a\x14") << false << qint64(0);
        QTest::newRow("a duration of 12 digits") << QByteArray("+1\x15" "999999999999\x14" "a\x14") << false
                                                 << qint64(0);
    }
    void unfinishedTimesAtTheEdge()
    {
        QFETCH(QByteArray, tal);
        QFETCH(bool, readable);
        QFETCH(qint64, onset);
        QTemporaryDir dir;
        const QString path = unfinishedWithTals(dir, 2, 1, tal + QByteArray(1, '\0'));
        QVERIFY(!path.isEmpty());
        EDFReader got(path);
        if (!readable) {
            QVERIFY(!got.open());
            QVERIFY2(got.errorString().contains("format errors"), qPrintable(got.errorString()));
            QCOMPARE(got.handle(), -1);
            QCOMPARE(edflib_get_number_of_open_files(), 0);
            return;
        }
        QVERIFY2(got.open(), qPrintable(got.errorString()));
        QList<edf_annotation_struct> list;
        got.getAnnotationList(list);
        const auto it = std::find_if(list.cbegin(), list.cend(),
                                     [](const edf_annotation_struct &a) { return QByteArray(a.annotation) == "a"; });
        QVERIFY(it != list.cend());
        QCOMPARE(qint64(it->onset), onset);
        const QString copy = dir.filePath("repaired.edf");
        QVERIFY(recordstest::writeRepairedCopy(path, copy));
        EDFReader expected(copy);
        QVERIFY2(expected.open(), qPrintable(expected.errorString()));
        compareReaders(got, expected);
    }

    // Data records of 99999999 s each (a header claims it): a finished file
    // of 3 KB and its unfinished twin tell their 36 million hours; where the
    // records together last past 64 bits of 100 ns, the unfinished file is
    // refused rather than given a wrapped duration.
    void recordsOfThreeYearsEach_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("readable");
        QTest::newRow("finished, 1300 records (3 KB)") << true << 1300 << true;
        QTest::newRow("unfinished, 1300 records (3 KB)") << false << 1300 << true;
        QTest::newRow("unfinished, 9300 records: past 64 bits") << false << 9300 << false;
    }
    void recordsOfThreeYearsEach()
    {
        QFETCH(bool, finished);
        QFETCH(int, records);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        const QString path = dir.filePath("long.edf");
        const QByteArray bytes = krtest::plainEdf(records, finished, "99999999");
        QVERIFY(recordstest::writeBytes(path, bytes));
        EDFReader r(path);
        if (!readable) {
            QVERIFY(!r.open());
            QVERIFY2(r.errorString().contains("format errors"), qPrintable(r.errorString()));
            return;
        }
        QVERIFY2(r.open(), qPrintable(r.errorString()));
        QCOMPARE(r.durationSeconds(), 99999999.0 * records);
        QCOMPARE(r.infoShort(), QStringLiteral("36111110:45:00, 1ch, 0.00Hz"));
        QVERIFY2(r.infoFull().contains(QStringLiteral("36111110:45:00")), qPrintable(r.infoFull()));
        QCOMPARE(r.getChannelDataFloat(0, records - 2, 2).size(), 2);
    }

    // Opening an unfinished recording, and reading all of it, writes
    // nothing anywhere: no file appears in the temporary folder or beside
    // the record, and on a file system of its own the free space stays.
    void unfinishedOpenCopiesNothing()
    {
        QTemporaryDir dir;
        krtest::SmallFileSystem disk(dir.filePath("disk"), 8 << 20);
        const QString root = disk.isMounted() ? disk.folder() : dir.path();
        const QString records = root + "/records";
        const QString temp = root + "/tmp";
        QVERIFY(QDir().mkpath(records) && QDir().mkpath(temp));
        const QString path = records + "/long.edf";
        QVERIFY(recordstest::writeLibraryRecording(path, false, 4800)); // 40 minutes, 3.5 MB
        QVERIFY(recordstest::makeUnfinished(path, 4790, 300));
        const qint64 size = QFileInfo(path).size();

        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        QCOMPARE(QDir::tempPath(), temp);
        const QMap<QString, QByteArray> before = krtest::folderSnapshot(root);
        const qint64 freeBefore = disk.freeBytes();
        {
            EDFReader reader(path);
            QVERIFY2(reader.open(), qPrintable(reader.errorString()));
            QCOMPARE(reader.samplesInFile(), 4790 * 125);
            QCOMPARE(krtest::folderSnapshot(root), before);
            EDFDataProvider provider(path); // as the record page opens it
            QVERIFY(provider.isValid());
            QCOMPARE(provider.getSingleChannelDataSamples(1, 0, -1).size(), 4790 * 125);
            QCOMPARE(krtest::folderSnapshot(root), before);
            if (disk.isMounted())
                QVERIFY2(freeBefore - disk.freeBytes() < size / 8,
                         qPrintable(QString("%1 bytes less free").arg(freeBefore - disk.freeBytes())));
        }
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
        QCOMPARE(krtest::folderSnapshot(root), before);
        if (!disk.isMounted())
            QSKIP("no file system of its own (needs the superuser): the free space was not watched");
    }

    // The same for a file of another writer (one signal at 10 Hz, 3 records).
    void unfinishedFileOfAnotherWriter()
    {
        EDFReader r(krtest::dataPath("corrupt/countminus1.edf"));
        QVERIFY2(r.open(), qPrintable(r.errorString()));
        QCOMPARE(r.samplesInFile(), 30);
        QCOMPARE(r.samplingRate(), 10.0f);
    }

    // A recording as its writer grows it: a data record is appended, then
    // the header's count brought up to it. Every open succeeds, also when
    // the count reaches the file's size between the library's look at the
    // header and the reader's own (the file then holds what its header
    // says: it is read as a whole file).
    void growingRecordingOpensEveryTime()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("growing.edf"));
        QVERIFY(recordstest::writeBytes(path, krtest::plainEdf(10, true, "1")));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        std::atomic<bool> stop{false};
        std::unique_ptr<QThread> writer(QThread::create([&] {
            for (int records = 10; !stop && records < 100000;) {
                const char sample[2] = {0x10, 0x00};
                if (::pwrite(fd, sample, 2, 512 + 2 * records) != 2)
                    return;
                ++records;
                QThread::usleep(150);
                const QByteArray count = QByteArray::number(records).leftJustified(8, ' ');
                if (::pwrite(fd, count.constData(), 8, 236) != 8)
                    return;
                QThread::usleep(150);
            }
        }));
        writer->start();
        int failed = 0;
        QString firstError;
        for (int i = 0; i < 400; ++i) {
            EDFReader r(path);
            if (!r.open()) {
                if (failed++ == 0)
                    firstError = r.errorString();
            }
        }
        stop = true;
        QVERIFY(writer->wait(10000));
        QVERIFY2(failed == 0, qPrintable(QStringLiteral("%1 of 400 opens failed: %2").arg(failed).arg(firstError)));
    }

    // Mutated headers and cut files never crash the reader: it refuses them or
    // reads what they hold.
    void mutatedFilesDoNotCrash()
    {
        QFile base(krtest::dataPath("subsecond.edf"));
        QVERIFY(base.open(QIODevice::ReadOnly));
        const QByteArray valid = base.readAll();
        QTemporaryDir dir;
        const QString path = dir.path() + "/mutated.edf";
        int opened = 0;
        openMutations(
            valid, path, 20240305, "0123456789 -.+eE",
            [](QRandomGenerator &rng, int, const QByteArray &) {
                return int(rng.bounded(qint64(768))); // main and signal headers
            },
            [](EDFReader &r, unsigned c) { r.getChannelDataFloat(c, 0, 300); }, &opened);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(opened > 0); // some mutations leave a readable file
    }

    // The same for unfinished recordings, read in place: their headers and
    // the annotation signals of their data records mutated (the record count
    // stays -1), and the file cut anywhere.
    void mutatedUnfinishedFilesDoNotCrash()
    {
        QTemporaryDir dir;
        const QString base = dir.filePath("base.edf");
        QVERIFY(recordstest::writeLibraryRecording(base, false, 8));
        QVERIFY(recordstest::makeUnfinished(base, 8, 0));
        const QByteArray valid = recordstest::readAll(base);
        const int header = valid.mid(184, 8).trimmed().toInt();
        const QString path = dir.filePath("mutated.edf");
        static const char characters[] = "0123456789 -+.\x14\x15\0";
        int opened = 0;
        openMutations(
            valid, path, 20240611, QByteArray(characters, sizeof(characters) - 1),
            [header](QRandomGenerator &rng, int round, const QByteArray &bytes) {
                int at = int(rng.bounded(qint64(bytes.size())));
                if (at >= 236 && at < 244)
                    at += 8; // the count stays -1
                if (round % 2 == 0 && at < header)
                    at = header + int(rng.bounded(qint64(bytes.size() - header)));
                return at;
            },
            [](EDFReader &r, unsigned c) {
                r.getChannelDataFloat(c, 0, r.samplesInFile() + 10);
                r.getChannelDataFloat(c, r.samplesInFile() - 3, 300);
            },
            &opened);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(opened > 0);
    }

    void validCorruptBase()
    {
        EDFReader r(krtest::dataPath("corrupt/valid.edf"));
        QVERIFY(r.open());
        QCOMPARE(r.samplesInFile(), 30);
    }

    void afterClose()
    {
        EDFReader r(krtest::dataPath("subsecond.edf"));
        QVERIFY(r.open());
        QVERIFY(r.open()); // already open
        QVERIFY(r.header());
        QCOMPARE(r.getChannelDataFloat(0, 0, 2).size(), 2);
        QVERIFY(r.close());
        // The library's header goes with the file; the values taken from it stay.
        QVERIFY(!r.header());
        QCOMPARE(r.samplingRate(), 250.0f);
        QCOMPARE(r.getChannelNames(), (QStringList{QString(), QString()}));
        QCOMPARE(r.getChannelName(0), QString());
        QCOMPARE(r.channelCount(), 2);
        QCOMPARE(r.getChannelDataFloat(0, 0, 2), QList<float>(2, 0.0f));
        QVERIFY(!r.close());
    }

    void prefilterParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<float>>("values");
        QTest::newRow("recording") << "BS:50.0Hz HP:0.5Hz LP:40.0Hz" << QStringList{"BS", "HP", "LP"}
                                   << QList<float>{50, 0.5f, 40};
        QTest::newRow("raw") << "0" << QStringList{""} << QList<float>{0};
        QTest::newRow("empty") << "" << QStringList{} << QList<float>{};
        QTest::newRow("second notch apart") << "BS:50.0Hz BS2:60.0Hz" << QStringList{"BS", "BS2"}
                                            << QList<float>{50, 60};
        QTest::newRow("later wins") << "LP:40.0Hz LP:35.0Hz" << QStringList{"LP"} << QList<float>{35};
    }
    void prefilterParsing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(QList<float>, values);
        const QMap<QString, float> map = EDFReader::parsePrefilter(text);
        QCOMPARE(map.keys(), keys);
        QCOMPARE(map.values(), values);
    }

    void infoTexts()
    {
        QCOMPARE(EDFReader::timeToText(65.5, false), QStringLiteral("01:05"));
        QCOMPARE(EDFReader::timeToText(65.5, true), QStringLiteral("01:05.500"));
        QCOMPARE(EDFReader::timeToText(3725, false), QStringLiteral("01:02:05"));
        QCOMPARE(EDFReader::alignedText({}, ":"), QString());
        QCOMPARE(EDFReader::alignedText({{"a", "1"}, {"bbb", "2"}}, ":"), QStringLiteral("a:   1\r\nbbb: 2"));

        EDFReader r(krtest::dataPath("subsecond.edf"));
        QVERIFY(r.open());
        const QStringList lines = r.infoFull().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("Channels:      2"));
        QCOMPARE(lines[1], QStringLiteral("Duration:      00:04"));
        QCOMPARE(lines[2], QStringLiteral("Sampling rate: 250.00Hz"));
        QCOMPARE(lines[3], QStringLiteral("Start time:    2024/02/01 10:00:00"));
        QCOMPARE(lines[4], QStringLiteral("Subject:"));
    }

    void fileInfo()
    {
        const EDFFileInfo ok = EDFReader::fileInfo(krtest::dataPath("subsecond.edf"));
        QVERIFY(ok.exists);
        QCOMPARE(ok.channelCount, 2);
        QCOMPARE(ok.samplingRate, 250.0f);
        QCOMPARE(ok.durationSeconds, 4.0f);
        QCOMPARE(ok.physicalDimension, QStringLiteral("uV"));
        const EDFFileInfo bad = EDFReader::fileInfo(krtest::dataPath("discontinuous.edf"));
        QVERIFY(bad.exists);
        QCOMPARE(bad.channelCount, 0);
        QVERIFY(!bad.startTime.isValid());
        QVERIFY(!EDFReader::fileInfo(krtest::dataPath("none.edf")).exists);
    }

    void writtenFileReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/rt.edf";
        EDFWriter w(path, QStringList{"A", "B"}, 250);
        QList<QList<float>> data(2);
        for (int k = 0; k < 250 * 65; ++k) {
            data[0].append(100.0f);
            data[1].append(float(k % 1000) - 500.0f);
        }
        w.writeData(data);
        QVERIFY(w.close());
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.infoShort(), QStringLiteral("01:05, 2ch, 250.00Hz"));
        QCOMPARE(r.getChannelDataFloat(0, 1000, 1), QList<float>{100.0f});
        QCOMPARE(r.getChannelDataFloat(1, 1234, 2), (QList<float>{-266.0f, -265.0f}));
        QCOMPARE(r.getPrefilters(), (QMap<QString, float>{{QString(), 0.0f}}));
    }
};

KR_TEST_MAIN(TestEDFReader)
#include "tst_edfreader.moc"
