// What an open reads of a record, and where. The records table's read of a
// record (its subject, comment and segments beside its rate and length)
// reads the header and what the EDF library reads with it, whatever the
// record's size, and starts no thread. The record page's open reads as much
// on the window's thread; an EDF+ or BDF+ record's annotations, which lie in
// every data record, are read once, on a worker, and a plain EDF or BDF
// record has nothing more to read: its open starts no thread. The bytes
// read of the record's file are counted by thread as they are asked for
// (through the C library's streams, as the EDF library reads, and with
// read and pread), threads as they are created.

#include "KrCutRecording.h"
#include "KrEdfBytes.h"
#include "KrTest.h"
#include "KrThreadStarts.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLayout.h"
#include "records/providers/EDFDataProvider.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRate = 500;
constexpr int kSeconds = 4000; // about 8 MiB of two leads
constexpr int kLabels = 6;

// The file whose reads are counted (device and inode), the window's
// thread, and the bytes read of the file: by every thread, by the window's.
std::atomic<dev_t> countedDevice{0};
std::atomic<ino_t> countedInode{0};
std::atomic<QThread *> windowThread{nullptr};
std::atomic<qint64> bytesRead{0};
std::atomic<qint64> windowBytesRead{0};

void count(int fd, qint64 bytes)
{
    struct stat st
    {
    };
    if (bytes <= 0 || countedInode.load() == 0 || ::fstat(fd, &st) != 0 || st.st_dev != countedDevice.load() ||
        st.st_ino != countedInode.load())
        return;
    bytesRead += bytes;
    if (QThread::currentThread() == windowThread.load())
        windowBytesRead += bytes;
}

// What the header and the library's reads with it may take: the header,
// the first data record and the last block, each read at most a few times
// (by the reader, by the library, and for a recording read in place from
// its image in memory), the recording's log and the system's own files.
qint64 headerAllowance(const EdfLayout &layout)
{
    return 4 * (layout.headerBytes + layout.recordBytes) + 64 * 1024;
}

QList<QList<float>> second(int channels, int s)
{
    QList<QList<float>> block(channels);
    for (int c = 0; c < channels; ++c) {
        for (int k = 0; k < kRate; ++k)
            block[c].append(krtest::ramp(c, s * kRate + k));
    }
    return block;
}

// The program's own recording, EDF+ or BDF+ (by the suffix), of
// `channels` leads, with kLabels labels in its first minute.
bool writeRecording(const QString &path, int channels, int seconds, qint64 startMs = 0)
{
    QStringList labels;
    for (int c = 0; c < channels; ++c)
        labels << QStringLiteral("ECG%1").arg(c + 1);
    EDFWriter writer(path, labels, kRate);
    if (!writer.isFileOpen())
        return false;
    if (startMs > 0)
        writer.takeStartTime(startMs);
    for (int s = 0; s < seconds; ++s)
        writer.writeData(second(channels, s));
    for (int i = 0; i < kLabels; ++i)
        writer.addAnnotation(QStringLiteral("label %1").arg(i + 1), 1000 + 7000 * i, 0);
    return writer.close();
}

enum class Kind
{
    PlainEdf,
    PlainBdf,
    EdfPlus,
    BdfPlus,
    LongDataRecords,
    Discontinuous,
    CutRecording,
    GrowingRecording
};

} // namespace

Q_DECLARE_METATYPE(Kind)

// The system's function of that name.
template <typename Function> Function systemCall(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

extern "C" {

size_t fread(void *to, size_t size, size_t items, FILE *stream)
{
    static const auto system = systemCall<size_t (*)(void *, size_t, size_t, FILE *)>("fread");
    const size_t n = system(to, size, items, stream);
    if (stream)
        count(fileno(stream), qint64(n * size));
    return n;
}

ssize_t read(int fd, void *to, size_t bytes)
{
    static const auto system = systemCall<ssize_t (*)(int, void *, size_t)>("read");
    const ssize_t n = system(fd, to, bytes);
    count(fd, n);
    return n;
}

ssize_t pread(int fd, void *to, size_t bytes, off_t offset)
{
    static const auto system = systemCall<ssize_t (*)(int, void *, size_t, off_t)>("pread");
    const ssize_t n = system(fd, to, bytes, offset);
    count(fd, n);
    return n;
}

ssize_t pread64(int fd, void *to, size_t bytes, off_t offset)
{
    static const auto system = systemCall<ssize_t (*)(int, void *, size_t, off_t)>("pread64");
    const ssize_t n = system(fd, to, bytes, offset);
    count(fd, n);
    return n;
}

} // extern "C"

class TestOpenReads : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<EDFWriter> m_growing; // a recording still being written

    // A record of that kind in a folder of its own; empty when it cannot be made.
    QString record(Kind kind)
    {
        const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        if (!QDir().mkpath(folder))
            return QString();
        const QString edf = folder + QStringLiteral("/2024.03.01-10.15.30.123.edf");
        const QString bdf = folder + QStringLiteral("/2024.03.01-10.15.30.123.raw.bdf");
        switch (kind) {
        case Kind::PlainEdf:
            return krtest::putBytes(edf, krtest::plainRecording(false, 2, kRate, kSeconds)) ? edf : QString();
        case Kind::PlainBdf:
            return krtest::putBytes(bdf, krtest::plainRecording(true, 2, kRate, kSeconds)) ? bdf : QString();
        case Kind::EdfPlus:
            return writeRecording(edf, 2, kSeconds) ? edf : QString();
        case Kind::BdfPlus:
            return writeRecording(bdf, 2, kSeconds) ? bdf : QString();
        case Kind::LongDataRecords:
            // 80 KiB a data record: its annotations are read apart.
            return writeRecording(edf, 80, 100) ? edf : QString();
        case Kind::Discontinuous: {
            if (!writeRecording(edf, 2, kSeconds))
                return QString();
            QByteArray bytes = krtest::bytesOf(edf);
            bytes.replace(192, 5, "EDF+D");
            return krtest::putBytes(edf, bytes) ? edf : QString();
        }
        case Kind::CutRecording: {
            const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(kSeconds) * 1000;
            const bool ok = writeRecording(edf, 2, kSeconds, start) && krtest::cutAsKilled(edf, kSeconds - 3, 700) &&
                            krtest::writeRecordingLog(edf.chopped(4), start);
            return ok ? edf : QString();
        }
        case Kind::GrowingRecording: {
            m_growing = std::make_unique<EDFWriter>(edf, QStringList{"ECG1", "ECG2"}, kRate);
            if (!m_growing->isFileOpen())
                return QString();
            for (int s = 0; s < kSeconds; ++s)
                m_growing->writeData(second(2, s));
            return edf;
        }
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        windowThread = QThread::currentThread();
    }

    void cleanup()
    {
        m_growing.reset();
        countedInode = 0;
    }

    void reads_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("annotated"); // its data records hold annotations
        QTest::newRow("plain EDF") << Kind::PlainEdf << true << false;
        QTest::newRow("plain BDF") << Kind::PlainBdf << true << false;
        QTest::newRow("EDF+C with labels") << Kind::EdfPlus << true << true;
        QTest::newRow("BDF+C with labels") << Kind::BdfPlus << true << true;
        QTest::newRow("EDF+C of long data records") << Kind::LongDataRecords << true << true;
        QTest::newRow("EDF+D") << Kind::Discontinuous << false << true;
        QTest::newRow("the program's cut recording") << Kind::CutRecording << true << true;
        QTest::newRow("a recording being written") << Kind::GrowingRecording << true << true;
    }
    void reads()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, opens);
        QFETCH(bool, annotated);
        const QString path = record(kind);
        QVERIFY(!path.isEmpty());
        EdfLayout layout;
        QVERIFY(EdfLayout::read(path, &layout));
        QVERIFY(layout.fileBytes > 4 * 1024 * 1024);
        const qint64 allowance = headerAllowance(layout);
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        countedDevice = st.st_dev;
        countedInode = st.st_ino;

        // The records table's read: the header, on this thread, no thread started.
        krtest::threadsStarted() = 0;
        bytesRead = 0;
        const RecordSummary summary = PageAmbrelViewRecord::recordSummary(path);
        const qint64 tableRead = bytesRead;
        QVERIFY2(
            tableRead <= allowance,
            qPrintable(
                QStringLiteral("the table's read read %1 bytes of a file of %2").arg(tableRead).arg(layout.fileBytes)));
        QCOMPARE(krtest::threadsStarted().load(), 0);
        QCOMPARE(summary.segments.isEmpty(), !opens);

        // The page's open: the header on the window's thread, an annotated
        // record's data records once, on a worker.
        krtest::threadsStarted() = 0;
        bytesRead = 0;
        windowBytesRead = 0;
        {
            const EDFReader::MayFinish page;
            Experiment experiment(path);
            QCOMPARE(experiment.dataProvider()->isValid(), opens);
            if (opens && kind != Kind::CutRecording && kind != Kind::GrowingRecording)
                QCOMPARE(experiment.dataProvider()->getMarkers().size(), annotated ? kLabels : 0);
        }
        const qint64 windowRead = windowBytesRead;
        const qint64 pageRead = bytesRead;
        const QString figures = QStringLiteral("the page's open read %1 bytes of a file of %2, %3 on the window's "
                                               "thread; %4 threads started")
                                    .arg(pageRead)
                                    .arg(layout.fileBytes)
                                    .arg(windowRead)
                                    .arg(krtest::threadsStarted().load());
        qInfo("the table's read read %lld bytes; %s", tableRead, qPrintable(figures));
        QVERIFY2(windowRead <= allowance, qPrintable(figures));
        if (annotated && opens) {
            QVERIFY2(pageRead <= layout.fileBytes + allowance, qPrintable(figures));
            QVERIFY2(krtest::threadsStarted().load() >= 1, qPrintable(figures));
        } else {
            QVERIFY2(pageRead <= allowance, qPrintable(figures));
            QVERIFY2(krtest::threadsStarted().load() == 0, qPrintable(figures));
        }
    }
};

KR_TEST_MAIN(TestOpenReads)
#include "tst_openreads.moc"
