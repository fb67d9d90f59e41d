// Recording through the acquisition core: the files of one recording, the
// recording log, pause and continue, annotations and failures.

#include "CoreTestSupport.h"
#include "KrFileBytes.h"
#include "KrFileSetups.h"
#include "KrTest.h"

#include "core/RecordTextSink.h"
#include "core/RizevuCore.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"
#include "records/tdf/TextDataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <cstdio>

using namespace coretest;

namespace {

// Text data file stand-in: keeps what the core hands it.
struct MemorySink : RecordTextSink
{
    explicit MemorySink(QString p) : filePath(std::move(p)) { last = this; }
    ~MemorySink() override
    {
        if (last == this)
            last = nullptr;
    }
    bool openForWrite(const QStringList &n, double r, const QMap<QString, QVariant> &e) override
    {
        names = n;
        rate = r;
        extra = e;
        return !refuse;
    }
    bool writeMultiSamples(const QList<QList<float>> &block) override
    {
        if (data.isEmpty())
            data.resize(block.size());
        for (int c = 0; c < block.size(); ++c)
            data[c].append(block.at(c));
        return true;
    }
    bool close() override
    {
        closed = true;
        return true;
    }
    QString path() const override { return filePath; }

    QString filePath;
    QStringList names;
    double rate = 0;
    QMap<QString, QVariant> extra;
    QList<QList<float>> data;
    bool closed = false;
    static inline MemorySink *last = nullptr;
    static inline bool refuse = false;
    // The last sink's content, kept after the core has deleted it.
    static inline QList<QList<float>> keptData;
    static inline QMap<QString, QVariant> keptExtra;
};

struct KeepingSink : MemorySink
{
    using MemorySink::MemorySink;
    ~KeepingSink() override
    {
        keptData = data;
        keptExtra = extra;
    }
};

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QJsonObject readWithMne(const QString &path)
{
    const QByteArray out = krtest::runPython(QStringLiteral("tests/core/read_edf.py"), {path});
    return QJsonDocument::fromJson(out).object();
}

void ticks(Rig &rig, int count, int ms = 50)
{
    for (int i = 0; i < count; ++i)
        rig.tick(ms);
}

// Takes the EDF library's file slots (it keeps a fixed number of files
// open) with files of a folder of its own, all but `free` of them, so that
// the writers beyond those are refused.
class LibrarySlots
{
public:
    explicit LibrarySlots(int free)
    {
        for (int h; (h = EdfLib::openWrite(m_dir.filePath(QString("slot%1.edf").arg(m_handles.size())), false, 1)) >= 0;)
            m_handles << h;
        for (int i = 0; i < free && !m_handles.isEmpty(); ++i)
            EdfLib::closeFile(m_handles.takeLast());
    }
    ~LibrarySlots()
    {
        for (int h : std::as_const(m_handles))
            EdfLib::closeFile(h);
    }
    bool taken() const { return !m_handles.isEmpty(); }

private:
    QTemporaryDir m_dir;
    QList<int> m_handles;
};

} // namespace

class TestCoreRecord : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        RecordTextSink::setFactory(
            [](const QString &path) -> std::unique_ptr<RecordTextSink> { return std::make_unique<KeepingSink>(path); });
        MemorySink::refuse = false;
    }
    void cleanup() { RecordTextSink::setFactory({}); }

    // A whole recording from the signal generator on a hand-driven clock:
    // pending annotations, pause, continue, a label, stop.
    void generatorRecording()
    {
        QList<QByteArray> order; // outlives the core, whose destruction still signals
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250));
        rig.core->enableRecordRawEDF(true);
        rig.core->enableRecordTDF(true);
        rig.tick(50); // starts the generator's clock

        rig.core->addAnnotation(QStringLiteral("too early"), -1, -1);
        rig.tick(1);
        rig.core->addAnnotation(QStringLiteral("Метка\tone\r\nline"), -1, -1);
        ticks(rig, 99);
        rig.tick(49);
        const qint64 start = rig.clock.now();

        connect(rig.core.get(), &RizevuCore::isRecordingChanged, this,
                [&](bool on) { order << (on ? "recording" : "not recording"); });
        connect(rig.core.get(), &RizevuCore::recordStarted, this, [&] { order << "started"; });
        connect(rig.core.get(), &RizevuCore::recordPaused, this, [&] { order << "paused"; });
        connect(rig.core.get(), &RizevuCore::recordContinued, this, [&] { order << "continued"; });
        connect(rig.core.get(), &RizevuCore::recordStopped, this, [&] { order << "stopped"; });
        QSignalSpy stopped(rig.core.get(), &RizevuCore::recordStopped);
        QSignalSpy durations(rig.core.get(), &RizevuCore::recordDurationChanged);
        QSignalSpy annotations(rig.core.get(), &RizevuCore::newAnnotation);

        const QString base = QDir(rig.dir.path()).filePath(QStringLiteral("records/2024.01.02-03.04.05.678"));
        QVERIFY(rig.core->startRecord(base + QStringLiteral(".EdF"), true));
        QCOMPARE(rig.core->lastRecordFileName(), base);
        QVERIFY(rig.core->isRecording());
        ticks(rig, 40);
        QVERIFY(rig.core->pauseRecord());
        QVERIFY(!rig.core->pauseRecord());
        const int durationsBeforePause = int(durations.size());
        ticks(rig, 45);
        rig.tick(10);
        QCOMPARE(durations.size(), durationsBeforePause); // nothing written while paused
        QVERIFY(rig.core->continueRecord(QString()));
        ticks(rig, 40);
        rig.core->addAnnotation(QStringLiteral("Label"), -1, -1);
        ticks(rig, 40);
        const qint64 stopAt = rig.clock.now();
        const QStringList paths = rig.core->stopRecord();

        QCOMPARE(order, (QList<QByteArray>{"recording", "started", "paused", "continued", "not recording", "stopped"}));
        // The computed-values table is on by default (the application switches it off).
        const QStringList expectedPaths{base + ".edf", base + ".raw.bdf", base + ".log", base + ".cnd"};
        QCOMPARE(paths, expectedPaths);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped.at(0).at(0).toStringList(), expectedPaths);
        const float duration = stopped.at(0).at(1).toFloat();
        QCOMPARE(duration, 6.0f);
        QCOMPARE(rig.core->currentRecordDuration(), 0.0f);
        QCOMPARE(annotations.size(), 2);
        QCOMPARE(annotations.at(1).at(0).toString(), QStringLiteral("Label"));
        QCOMPARE(annotations.at(1).at(1).toInt(), 4000);

        // The log, line by line.
        const QString date = QVariant(QDateTime::fromMSecsSinceEpoch(start)).toString();
        const qint64 pauseAt = start + 2000, continueAt = pauseAt + 2260, labelAt = continueAt + 2000;
        auto line = [](qint64 t, const QString &key, const QString &value) {
            return QString::number(t) + "\t" + key + "\t" + value + "\r\n";
        };
        const QString golden = line(start, "Device", "GeneratorDevice") + line(start, "Date", date) +
                               line(start, "Timestamp", QString::number(start)) + line(start, "Frequency", "250") +
                               line(start, "Channels", "A,B") + line(start, "ChannelCount", "2") +
                               line(start, "HPF", "2") + line(start, "LPF", "40") + line(start, "BSF", "50") +
                               line(start, "BSF2", "0") + line(start, "Annotation", "Метка one  line") +
                               line(pauseAt, "RECORD_PAUSE", "") + line(continueAt, "PAUSED", "2.3s") +
                               line(continueAt, "RECORD_CONTINUE", "") + line(continueAt, "Annotation", "PAUSED 2.3s") +
                               line(labelAt, "Annotation", "Label") + line(stopAt, "StopRecord", "");
        QCOMPARE(readAll(base + ".log"), golden);

        // The text data file got the filtered blocks and the per-channel keys.
        QCOMPARE(MemorySink::keptExtra.value("A_LPF").toString(), QStringLiteral("40.00"));
        QCOMPARE(MemorySink::keptExtra.value("B_HPF").toString(), QStringLiteral("2.00"));
        QCOMPARE(MemorySink::keptExtra.size(), 6);
        const QList<QList<float>> tdf = MemorySink::keptData;
        QCOMPARE(tdf.size(), 2);
        QVERIFY(tdf.at(0).size() >= 1500);

        if (!krtest::havePython())
            QSKIP("python3 with mne is not installed");
        const QJsonObject edf = readWithMne(base + ".edf");
        QCOMPARE(edf.value("sfreq").toDouble(), 250.0);
        QCOMPARE(edf.value("n_times").toInt(), 1500); // the unpaused six seconds
        QCOMPARE(edf.value("ch_names").toArray().size(), 2);
        const QJsonArray anns = edf.value("annotations").toArray();
        QMap<QString, double> onsets;
        for (const auto &a : anns)
            onsets.insert(a.toObject().value("description").toString(), a.toObject().value("onset").toDouble());
        QVERIFY2(onsets.contains("PAUSED 2.3s"), qPrintable(QJsonDocument(anns).toJson()));
        QCOMPARE(onsets.value("PAUSED 2.3s"), 2.0);
        QCOMPARE(onsets.value("Label"), 4.0);
        bool replayed = false;
        for (auto it = onsets.cbegin(); it != onsets.cend(); ++it)
            replayed = replayed || (it.key().startsWith(QStringLiteral("Метка")) && it.value() == 0.0);
        QVERIFY(replayed);
        QVERIFY(!onsets.contains("too early"));
        // Stored with inverted sign in 16-bit steps of 1 uV (the library truncates).
        const QJsonArray data = edf.value("data").toArray();
        for (int c = 0; c < 2; ++c) {
            const QJsonArray ch = data.at(c).toArray();
            QCOMPARE(ch.size(), 1500);
            for (int k = 0; k < 1500; ++k)
                QVERIFY2(std::abs(-ch.at(k).toDouble() - tdf.at(c).at(k)) < 1.0,
                         qPrintable(QString("channel %1 sample %2: %3 vs %4")
                                        .arg(c)
                                        .arg(k)
                                        .arg(ch.at(k).toDouble())
                                        .arg(tdf.at(c).at(k))));
        }
        const QJsonObject bdf = readWithMne(base + ".raw.bdf");
        QCOMPARE(bdf.value("n_times").toInt(), 1500);
    }

    // Which paths belong to the open recording: its files (whether written
    // yet or not) and the folders that hold them; no other record, not even
    // one whose name starts like it, and nothing once it has stopped.
    void partOfRecording_data()
    {
        QTest::addColumn<QString>("path"); // relative to the test folder
        QTest::addColumn<bool>("part");
        QTest::newRow("EDF file") << "rec/Study/r.edf" << true;
        QTest::newRow("raw BDF file") << "rec/Study/r.raw.bdf" << true;
        QTest::newRow("text data file") << "rec/Study/r.tdf" << true;
        QTest::newRow("log") << "rec/Study/r.log" << true;
        QTest::newRow("sidecar, not written yet") << "rec/Study/r.edf.settings" << true;
        QTest::newRow("pulse ranges") << "rec/Study/r-bp.csv" << true;
        QTest::newRow("a file added to the record") << "rec/Study/r.note" << true;
        QTest::newRow("its folder") << "rec/Study" << true;
        QTest::newRow("its folder with a slash") << "rec/Study/" << true;
        QTest::newRow("a folder above it") << "rec" << true;
        QTest::newRow("the same folder through \"..\"") << "rec/Other/../Study" << true;
        QTest::newRow("another record starting like it") << "rec/Study/r.b.edf" << false;
        QTest::newRow("its sidecar") << "rec/Study/r.b.edf.settings" << false;
        QTest::newRow("a record of another name") << "rec/Study/s.edf" << false;
        QTest::newRow("the same name in another folder") << "rec/Other/r.edf" << false;
        QTest::newRow("a folder beside it") << "rec/Other" << false;
        QTest::newRow("a folder named like it") << "rec/Study/r" << false;
        QTest::newRow("a folder whose name starts like its folder") << "rec/Stu" << false;
        // Its files in any case, and a record of its name up to the case,
        // whose files would be its own.
        QTest::newRow("its EDF, suffix in capitals") << "rec/Study/r.EDF" << true;
        QTest::newRow("its log in capitals") << "rec/Study/R.LOG" << true;
        QTest::newRow("pulse ranges in capitals") << "rec/Study/r-BP.CSV" << true;
        QTest::newRow("a file added to it, in capitals") << "rec/Study/r.NOTE" << true;
        QTest::newRow("a BDF record of its name") << "rec/Study/r.bdf" << true;
        QTest::newRow("a record of its name in capitals") << "rec/Study/R.Edf" << true;
        QTest::newRow("a BDF record of its name in another folder") << "rec/Other/r.bdf" << false;
        QTest::newRow("a record of another name in capitals") << "rec/Study/S.EDF" << false;
        QTest::newRow("its signal PDF") << "rec/Study/r-signal.pdf" << false;
    }
    void partOfRecording()
    {
        QFETCH(QString, path);
        QFETCH(bool, part);
        Rig rig;
        QVERIFY(rig.startGenerator({"A"}, 250));
        rig.core->enableRecordRawEDF(true);
        const QString folder = rig.dir.path() + QStringLiteral("/");
        QDir().mkpath(folder + "rec/Other");
        QVERIFY(!rig.core->isPartOfRecording(folder + path));
        QVERIFY(rig.core->startRecord(folder + "rec/Study/r", true));
        rig.core->addFileToRecord(QStringLiteral("note"), "n");
        ticks(rig, 5);
        QCOMPARE(rig.core->isPartOfRecording(folder + path), part);
        rig.core->stopRecord();
        QVERIFY(!rig.core->isPartOfRecording(folder + path));
    }

    // Recording into rec/A/L, where L is a symbolic link to rec/B: the
    // folders that hold it are recognised whether the path goes through a
    // link or not; "LA" is a link to A, "LB" one to B.
    void partOfRecordingThroughLinks_data()
    {
        QTest::addColumn<QString>("path"); // relative to the test folder
        QTest::addColumn<bool>("part");
        QTest::newRow("A") << "rec/A" << true;
        QTest::newRow("the link L") << "rec/A/L" << true;
        QTest::newRow("B") << "rec/B" << true;
        QTest::newRow("the records folder") << "rec" << true;
        QTest::newRow("a link to A") << "LA" << true;
        QTest::newRow("a link to B") << "LB" << true;
        QTest::newRow("L through the link to A") << "LA/L" << true;
        QTest::newRow("its EDF as written") << "rec/A/L/r.edf" << true;
        QTest::newRow("its log in B") << "rec/B/r.log" << true;
        QTest::newRow("its EDF through the link to A") << "LA/L/r.EDF" << true;
        QTest::newRow("B through A, L and ..") << "rec/A/L/../B" << true;
        QTest::newRow("another file of A") << "rec/A/notes.txt" << false;
        QTest::newRow("a folder beside A") << "rec/C" << false;
        QTest::newRow("a folder whose name starts like B") << "rec/B2" << false;
    }
    void partOfRecordingThroughLinks()
    {
        QFETCH(QString, path);
        QFETCH(bool, part);
        Rig rig;
        QVERIFY(rig.startGenerator({"A"}, 250));
        const QString folder = rig.dir.path() + QStringLiteral("/");
        for (const char *made : {"rec/A", "rec/B", "rec/C", "rec/B2"})
            QVERIFY(QDir().mkpath(folder + made));
        QVERIFY(QFile::link(folder + "rec/B", folder + "rec/A/L"));
        QVERIFY(QFile::link(folder + "rec/A", folder + "LA"));
        QVERIFY(QFile::link(folder + "rec/B", folder + "LB"));
        QVERIFY(rig.core->startRecord(folder + "rec/A/L/r", true));
        ticks(rig, 5);
        QVERIFY(QFileInfo::exists(folder + "rec/B/r.edf"));
        QCOMPARE(rig.core->isPartOfRecording(folder + path), part);
        rig.core->stopRecord();
        QVERIFY(!rig.core->isPartOfRecording(folder + path));
    }

    // The real text data file beside the EDF file holds the same samples.
    void textDataFileMatchesEdf()
    {
        RecordTextSink::setFactory({});
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250));
        rig.core->enableRecordTDF(true);
        rig.tick(50);
        const QString base = QDir(rig.dir.path()).filePath("tdf/rec");
        QVERIFY(rig.core->startRecord(base, true));
        ticks(rig, 60);
        const QStringList paths = rig.core->stopRecord();
        QVERIFY(!paths.contains(base + ".tdf")); // never listed
        TextDataFile tdf(base + ".tdf");
        QVERIFY(tdf.openForRead());
        QCOMPARE(tdf.channels(), (QStringList{"A", "B"}));
        QCOMPARE(tdf.frequency(), 250.0);
        QCOMPARE(tdf.sampleCount(), 750);
        QCOMPARE(tdf.lineCount(), 750);
        EDFReader edf(base + ".edf");
        QVERIFY(edf.open());
        QCOMPARE(edf.samplesInFile(), 750);
        const QList<QList<float>> text = tdf.readChannelWise(0, 750);
        for (int c = 0; c < 2; ++c) {
            const QList<float> stored = edf.getChannelDataFloat(unsigned(c), 0, 750);
            for (int k = 0; k < 750; ++k)
                QVERIFY2(std::abs(stored.at(k) - text.at(c).at(k)) < 1.01,
                         qPrintable(QString("%1 %2: %3 vs %4").arg(c).arg(k).arg(stored.at(k)).arg(text.at(c).at(k))));
        }
    }

    // Destroying the core closes the recording, stops the device, ends the search.
    void destructionClosesEverything()
    {
        QList<QByteArray> order;
        Rig rig;
        QVERIFY(rig.startGenerator({"A"}, 250));
        rig.tick(50);
        const QString base = QDir(rig.dir.path()).filePath("d/rec");
        QVERIFY(rig.core->startRecord(base, false));
        ticks(rig, 30);
        connect(rig.core.get(), &RizevuCore::isRecordingChanged, this, [&](bool on) { order << (on ? "on" : "off"); });
        connect(rig.core.get(), &RizevuCore::recordStopped, this, [&] { order << "recordStopped"; });
        connect(rig.core.get(), &RizevuCore::deviceStopped, this, [&] { order << "deviceStopped"; });
        connect(rig.core.get(), &RizevuCore::deviceSearchFinished, this, [&] { order << "searchFinished"; });
        rig.core.reset();
        QCOMPARE(order, (QList<QByteArray>{"off", "recordStopped", "deviceStopped", "searchFinished"}));
        EDFReader edf(base + ".edf");
        QVERIFY(edf.open());
        QVERIFY(readAll(base + ".log").endsWith("\tStopRecord\t\r\n"));
    }

    void unwritableFolderFailsVisibly()
    {
        Rig rig;
        QVERIFY(rig.startGenerator({"A"}, 250));
        rig.core->enableRecordRawEDF(true);
        rig.core->enableRecordTDF(true);
        // A folder below a plain file can never be created, whoever runs the test.
        QFile blocker(QDir(rig.dir.path()).filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        QSignalSpy recording(rig.core.get(), &RizevuCore::isRecordingChanged);
        QSignalSpy started(rig.core.get(), &RizevuCore::recordStarted);
        QVERIFY(!rig.core->startRecord(blocker.fileName() + "/sub/rec", true));
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(1).toString().contains("rec.edf"));
        QCOMPARE(recording.size(), 0);
        QCOMPARE(started.size(), 0);
        QVERIFY(!rig.core->isRecording());
        rig.tick(50);
        rig.tick(50);
        QCOMPARE(rig.core->currentRecordDuration(), 0.0f);
        QCOMPARE(rig.core->stopRecord(), QStringList());
        QCOMPARE(QDir(rig.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(),
                 2); // blocker, settings
    }

    // A record file whose writer is refused after the start made the file
    // (the EDF library keeps no more files open) does not stay behind as an
    // empty record: without the EDF file the start fails visibly and leaves
    // nothing of the record; without the raw BDF file the recording goes on
    // and has none. A file that was there before the start is kept as it was.
    void refusedWriterLeavesNoEmptyFile_data()
    {
        QTest::addColumn<int>("freeSlots");
        QTest::addColumn<bool>("earlierFile");
        QTest::newRow("the EDF file refused") << 0 << false;
        QTest::newRow("the EDF file refused, a file there before") << 0 << true;
        QTest::newRow("the raw BDF file refused") << 1 << false;
    }
    void refusedWriterLeavesNoEmptyFile()
    {
        QFETCH(int, freeSlots);
        QFETCH(bool, earlierFile);
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250));
        rig.core->enableRecordRawEDF(true);
        rig.tick(50);
        const QString base = QDir(rig.dir.path()).filePath("records/rec");
        QVERIFY(QDir().mkpath(QFileInfo(base).absolutePath()));
        if (earlierFile)
            QVERIFY(krtest::putBytes(base + ".edf", "an earlier file"));
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        bool started = false;
        {
            LibrarySlots library(freeSlots);
            QVERIFY(library.taken());
            started = rig.core->startRecord(base, true);
            ticks(rig, 30);
            rig.core->stopRecord();
        }
        QVERIFY(!QFileInfo::exists(base + ".raw.bdf"));
        if (freeSlots > 0) {
            QVERIFY(started);
            EDFReader reader(base + ".edf");
            QVERIFY2(reader.open(), qPrintable(reader.errorString()));
            QVERIFY(reader.durationSeconds() >= 1);
            return;
        }
        QVERIFY(!started);
        QCOMPARE(failed.size(), 1);
        // Beside an earlier file the recording took the next free name.
        const QString tried = earlierFile ? base + "(2).edf" : base + ".edf";
        QCOMPARE(failed.at(0).at(1).toString(), "The record file cannot be written: " + QDir::toNativeSeparators(tried));
        if (earlierFile)
            QCOMPARE(krtest::bytesOf(base + ".edf"), QByteArray("an earlier file"));
        QCOMPARE(QDir(QFileInfo(base).absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 earlierFile ? QStringList{"rec.edf"} : QStringList());
    }

    // The disk fills up during a recording (here a file-size limit): the
    // recording ends visibly, and both record files are closed with what
    // reached them, so they read back.
    void fullDiskEndsTheRecording()
    {
        RecordTextSink::setFactory({});
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250));
        rig.core->enableRecordRawEDF(true);
        rig.tick(50);
        const QString base = QDir(rig.dir.path()).filePath("full/rec");
        QVERIFY(rig.core->startRecord(base, true));
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        QSignalSpy stopped(rig.core.get(), &RizevuCore::recordStopped);
        int ticksRun = 0;
        {
            krtest::FileSizeLimit limit(32 * 1024);
            QVERIFY(limit.isActive());
            for (; ticksRun < 2400 && rig.core->isRecording(); ++ticksRun) // up to two minutes
                rig.tick(50);
        }
        QVERIFY2(!rig.core->isRecording(), "the recording went on after the disk was full");
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), base + ".raw.bdf"); // the larger file fills up first
        QVERIFY(failed.at(0).at(1).toString().contains("rec.raw.bdf"));
        QCOMPARE(stopped.size(), 1);
        const QStringList paths = stopped.at(0).at(0).toStringList();
        QVERIFY(paths.contains(base + ".edf") && paths.contains(base + ".raw.bdf"));
        const int seconds = int(stopped.at(0).at(1).toFloat());
        QVERIFY2(seconds > 5 && seconds <= ticksRun / 20, qPrintable(QString("%1 s in %2 ticks").arg(seconds).arg(ticksRun)));
        QCOMPARE(rig.core->stopRecord(), QStringList());

        EDFReader edf(base + ".edf");
        QVERIFY2(edf.open(), qPrintable(edf.errorString()));
        QCOMPARE(edf.samplesInFile(), seconds * 250);
        EDFReader bdf(base + ".raw.bdf");
        QVERIFY2(bdf.open(), qPrintable(bdf.errorString()));
        QVERIFY(bdf.samplesInFile() >= 250);
        QVERIFY(bdf.samplesInFile() <= edf.samplesInFile());
    }

    // The disk fills up (here a file-size limit) while the last lines of a
    // text file of the recording wait in its write buffer: the recording ends
    // as it does when a record file cannot be written, and the user is told
    // which file. The file keeps what reached it; the log keeps whole lines
    // (a line cut short is taken back).
    void lastBufferedLinesNotWritten_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("atStop");
        QTest::newRow("text data file, at the stop") << "tdf" << true;
        QTest::newRow("log, a label") << "log" << false;
        QTest::newRow("log, its last line at the stop") << "log" << true;
    }
    void lastBufferedLinesNotWritten()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, atStop);
        RecordTextSink::setFactory({});
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250));
        const bool text = suffix == "tdf";
        rig.core->enableRecordTDF(text);
        rig.tick(50);
        const QString base = QDir(rig.dir.path()).filePath("last/rec");
        const QString path = base + "." + suffix;
        QVERIFY(rig.core->startRecord(base, false));
        // The file under test is the largest, so that the limit leaves the others be.
        if (!text)
            QVERIFY(rig.core->addLogItem(QString(20000, 'x'), "Padding", QDateTime::fromMSecsSinceEpoch(1000)));
        // Text data lines reach the file once per second: ten and a half seconds
        // leave half a second in the buffer.
        ticks(rig, text ? 210 : 20);
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        QSignalSpy stopped(rig.core.get(), &RizevuCore::recordStopped);
        const qint64 before = QFileInfo(path).size();
        {
            krtest::FileSizeLimit limit(before + 16);
            QVERIFY(limit.isActive());
            if (atStop)
                rig.core->stopRecord();
            else
                rig.core->addAnnotation("Label", -1, -1);
        }
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), path);
        QCOMPARE(failed.at(0).at(1).toString(),
                 "The recording was stopped: the record file cannot be written (is the disk full?): " +
                     QDir::toNativeSeparators(path));
        QVERIFY(!rig.core->isRecording());
        QCOMPARE(stopped.size(), 1);
        rig.tick(50);
        QCOMPARE(failed.size(), 1);
        if (text && atStop)
            QCOMPARE(QFileInfo(path).size(), before + 16);
        if (!text) {
            const QByteArray log = krtest::bytesOf(path);
            if (atStop)
                QCOMPARE(log.size(), before);
            const QList<QByteArray> lines = log.split('\n');
            QVERIFY(lines.size() > 1 && lines.last().isEmpty());
            for (qsizetype i = 0; i + 1 < lines.size(); ++i)
                QVERIFY2(lines.at(i).endsWith('\r') && lines.at(i).count('\t') == 2, lines.at(i).left(100).constData());
        }
        EDFReader edf(base + ".edf");
        QVERIFY2(edf.open(), qPrintable(edf.errorString()));
        if (text) {
            TextDataFile tdf(path);
            QVERIFY(tdf.openForRead());
            QCOMPARE(tdf.sampleCount(), tdf.lineCount()); // counted from the lines that are there
            QVERIFY(tdf.lineCount() >= 2500 && tdf.lineCount() <= 2502);
        }
    }

    // More labels than the EDF file's data records hold: at the close the file
    // is rewritten with room for them. When the disk cannot take that copy,
    // the user is told so, naming the file: it keeps its data and the labels
    // that fit (no full disk lost anything of the recording); the file stays
    // readable.
    void labelsWithoutRoomAtTheStop()
    {
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250));
        rig.tick(50);
        const QString base = QDir(rig.dir.path()).filePath("labels/rec");
        QVERIFY(rig.core->startRecord(base, false));
        ticks(rig, 100); // five data records
        for (int i = 0; i < 30; ++i) {
            rig.core->addAnnotation(QStringLiteral("Label %1").arg(i), -1, -1);
            rig.tick(50);
        }
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        const QString edf = base + ".edf";
        {
            krtest::FileSizeLimit limit(QFileInfo(edf).size() + 16);
            QVERIFY(limit.isActive());
            rig.core->stopRecord();
        }
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), edf);
        const QString told = failed.at(0).at(1).toString();
        QVERIFY2(told.startsWith("The record file " + QDir::toNativeSeparators(edf) +
                                 " has no room for all of its labels") &&
                     told.count(QDir::toNativeSeparators(edf)) == 1 && !told.contains("disk full"),
                 qPrintable(told));
        EDFReader reader(edf);
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        QVERIFY(!reader.getAnnotations().isEmpty());
        QDir folder(QFileInfo(edf).path());
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).filter(".tmp").size(), 0);

        // With room on the disk every label reaches the file.
        QVERIFY(rig.core->startRecord(base + "2", false));
        ticks(rig, 100);
        for (int i = 0; i < 30; ++i) {
            rig.core->addAnnotation(QStringLiteral("Label %1").arg(i), -1, -1);
            rig.tick(50);
        }
        rig.core->stopRecord();
        rig.tick(50);
        QCOMPARE(failed.size(), 1);
        EDFReader whole(base + "2.edf");
        QVERIFY(whole.open());
        // The labels of the last, unfinished second share the data's end.
        QList<edf_annotation_struct> list;
        whole.getAnnotationList(list);
        QCOMPARE(list.size(), 30);
        for (const edf_annotation_struct &a : std::as_const(list))
            QVERIFY(a.onset <= qint64(whole.durationSeconds() * 10000000.0));
    }

    // A file added to the recording that the disk cannot take: the call says
    // so and the failure is told once, until a write of that file succeeds
    // again; the recording goes on.
    void addedFileOnAFullDisk()
    {
        Rig rig;
        QVERIFY(rig.startGenerator({"A"}, 250));
        rig.tick(50);
        const QString base = QDir(rig.dir.path()).filePath("added/rec");
        QVERIFY(rig.core->startRecord(base, false));
        ticks(rig, 40);
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        const QByteArray data(4096, 'x');
        {
            krtest::FileSizeLimit limit(1024);
            QVERIFY(limit.isActive());
            QVERIFY(!rig.core->addFileToRecord("json", data));
            QVERIFY(!rig.core->addFileToRecord("json", data));
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), base + ".json");
        QVERIFY2(failed.at(0).at(1).toString().contains(QDir::toNativeSeparators(base + ".json")),
                 qPrintable(failed.at(0).at(1).toString()));
        QVERIFY(rig.core->isRecording());
        QVERIFY(rig.core->addFileToRecord("json", data));
        QCOMPARE(QFileInfo(base + ".json").size(), qint64(data.size()));
        {
            krtest::FileSizeLimit limit(1024);
            QVERIFY(!rig.core->addFileToRecord("json", QByteArray(4096, 'y')));
        }
        QCOMPARE(failed.size(), 2);
        // The file written before is kept whole, and nothing is left beside it.
        QCOMPARE(krtest::bytesOf(base + ".json"), data);
        QCOMPARE(krtest::hiddenEntries(QFileInfo(base).absolutePath()), QStringList());
        ticks(rig, 40);
        QVERIFY(rig.core->isRecording());
        QCOMPARE(rig.core->stopRecord().last(), base + ".json");
        QCOMPARE(failed.size(), 2);
    }

    void startAndStopRules()
    {
        Rig rig;
        // No device: nothing opens, the failure is visible.
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        QVERIFY(!rig.core->startRecord(QDir(rig.dir.path()).filePath("none/rec"), true));
        QCOMPARE(failed.size(), 1);
        QVERIFY(!QDir(rig.dir.path()).exists("none/rec.edf"));
        QCOMPARE(rig.core->stopRecord(), QStringList());

        QVERIFY(rig.startGenerator({"A"}, 250));
        rig.core->enableRecordRawEDF(true);
        // Without the auxiliary files: EDF and log only.
        const QString base = QDir(rig.dir.path()).filePath("r/one");
        QVERIFY(rig.core->startRecord(base, false));
        QVERIFY(!rig.core->continueRecord("x"));
        QStringList paths = rig.core->stopRecord();
        QCOMPARE(paths, (QStringList{base + ".edf", base + ".log"}));
        QVERIFY(!QFile::exists(base + ".raw.bdf"));

        // An empty base path: the data folder and the time text, glued.
        rig.core->setDataFolder(QDir(rig.dir.path()).filePath("data"));
        QVERIFY(rig.core->startRecord(QString(), false));
        QVERIFY(rig.core->lastRecordFileName().startsWith(QDir(rig.dir.path()).filePath("data2")));
        QVERIFY(rig.core->addFileToRecord("json", "{}"));
        // A second start closes and reports the first recording.
        QSignalSpy stopped(rig.core.get(), &RizevuCore::recordStopped);
        QVERIFY(rig.core->startRecord(base + "2", false));
        QCOMPARE(stopped.size(), 1);
        QVERIFY(stopped.at(0).at(0).toStringList().last().endsWith(".json"));
        paths = rig.core->stopRecord();
        QCOMPARE(paths.size(), 2);
    }

    // A log value with tabs and line breaks stays on its own line.
    void logValuesCannotBreakLines()
    {
        Rig rig;
        QVERIFY(rig.startGenerator({"A"}, 250));
        const QString base = QDir(rig.dir.path()).filePath("log/rec");
        QVERIFY(rig.core->startRecord(base, false));
        QVERIFY(rig.core->addLogItem("a\tb\nc\rd", "Key\twith tab", QDateTime::fromMSecsSinceEpoch(1000)));
        rig.core->stopRecord();
        const QStringList lines = readAll(base + ".log").split("\r\n");
        QVERIFY(lines.contains("1000\tKey with tab\ta b c d"));
        for (const QString &l : lines)
            QVERIFY(l.isEmpty() || l.count('\t') == 2);
    }

    // While the recording runs, a rebuild of the filters annotates the new ones
    // as the channels really use them.
    void filterChangeAnnotation_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("expected");
        QTest::newRow("generic") << "gen"
                                 << "LP:40.0;HP:2.0;BS:60.0;";
        QTest::newRow("per channel") << "edited"
                                     << "A LP:40.0;HP:0.5;BS:60.0;|B LP:40.0;HP:2.0;BS:60.0;";
    }
    void filterChangeAnnotation()
    {
        QFETCH(QString, device);
        QFETCH(QString, expected);
        Rig rig;
        QVERIFY(rig.startGenerator({"A", "B"}, 250));
        const QString base = QDir(rig.dir.path()).filePath("f/rec");
        QVERIFY(rig.core->startRecord(base, false));
        ticks(rig, 30);
        rig.core->setBSF(60, true);
        if (device == "edited")
            rig.core->setFilter(RizevuCore::HPF, 0, 0.5f, true);
        ticks(rig, 30);
        rig.core->stopRecord();
        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        QList<edf_annotation_struct> list;
        reader.getAnnotationList(list);
        QStringList texts;
        for (const auto &a : list)
            texts << QString::fromUtf8(a.annotation);
        for (const QString &text : expected.split('|'))
            QVERIFY2(texts.contains(text), qPrintable(texts.join(" | ")));
        // The file's prefilter: the values every channel shares.
        const QMap<QString, float> prefilter = reader.getPrefilters();
        QCOMPARE(prefilter.value("LP"), 40.0f);
        QCOMPARE(prefilter.value("BS"), 50.0f);
    }

    // The process dies in the middle of a recording (it is killed): what it
    // wrote reads back through the program's reader and through mne, the EDF
    // file, the raw BDF file and the text data file with the generator's values,
    // and the log holds every annotation made before the kill. The headers
    // count the data records of the last seconds, and the EDF and raw BDF
    // files hold the annotations whose data reached them.
    void killedRecordingStaysReadable()
    {
        const QList<MontageChannel> plain{plainChannel("A", 0), plainChannel("B", 1)};
        if (qEnvironmentVariableIsSet("KR_CORE_CHILD_RECORD")) {
            RecordTextSink::setFactory({}); // the real text data file
            Rig rig;
            rig.core->setFilters(0, 0, 0, 0); // the files hold the generator's values
            QVERIFY(rig.startGenerator({"A", "B"}, 250, plain));
            rig.core->enableRecordRawEDF(true);
            rig.core->enableRecordTDF(true);
            rig.tick(50);
            QVERIFY(rig.core->startRecord(qEnvironmentVariable("KR_CORE_CHILD_RECORD"), true));
            ticks(rig, 100); // five seconds
            tickUntilKilled(rig, [&rig](int n) {
                if (n % 10 != 0)
                    return;
                const QByteArray label = "Label " + QByteArray::number(n / 10);
                rig.core->addAnnotation(QString::fromLatin1(label), -1, -1);
                std::printf("ANNOTATED %s\n", label.constData());
                if (n == 30)
                    std::fputs("READY\n", stdout);
                std::fflush(stdout);
            });
        }
        RecordingChild child;
        child.start("killedRecordingStaysReadable", "KR_CORE_CHILD_RECORD");
        if (QTest::currentTestFailed())
            return;
        child.process.kill();
        QVERIFY(child.process.waitForFinished());
        const QString base = child.base;
        const QByteArray out = child.out + child.process.readAllStandardOutput();

        // Every annotation the child made before it died is in the log.
        const QString log = readAll(base + ".log");
        int annotated = 0;
        for (const QByteArray &line : out.split('\n')) {
            if (!line.startsWith("ANNOTATED "))
                continue;
            ++annotated;
            const QString entry = "\tAnnotation\t" + QString::fromLatin1(line.mid(10)) + "\r\n";
            QVERIFY2(log.contains(entry), qPrintable(entry + " missing in\n" + log));
        }
        QVERIFY(annotated >= 4);

        for (const QString &path : {base + ".edf", base + ".raw.bdf"}) {
            EdfLayout layout;
            QVERIFY(EdfLayout::read(path, &layout));
            QVERIFY2(layout.recordCount >= layout.wholeRecords() - 3 && layout.recordCount <= layout.wholeRecords(),
                     qPrintable(QString("%1: %2 of %3").arg(path).arg(layout.recordCount).arg(layout.wholeRecords())));
        }
        EDFReader edf(base + ".edf");
        QVERIFY2(edf.open(), qPrintable(edf.errorString()));
        EDFReader bdf(base + ".raw.bdf");
        QVERIFY2(bdf.open(), qPrintable(bdf.errorString()));
        for (EDFReader *file : {&edf, &bdf}) {
            // A label waits at most a second for its data.
            const QMap<long long, QString> labels = file->getAnnotations();
            // (The kill may come between a label and its line on the output.)
            QVERIFY2(labels.size() >= annotated - 3 && labels.size() <= annotated + 1,
                     qPrintable(QString("%1 of %2 labels").arg(labels.size()).arg(annotated)));
            int n = 0;
            for (const QString &text : labels)
                QCOMPARE(text, QStringLiteral("Label %1").arg(n++));
        }
        TextDataFile tdf(base + ".tdf");
        QVERIFY(tdf.openForRead());
        const int samples = edf.samplesInFile();
        QVERIFY2(samples >= 250 * 5, qPrintable(QString::number(samples)));
        QVERIFY(bdf.samplesInFile() >= 250 * 5);
        QVERIFY(tdf.lineCount() >= 250 * 5);

        // The generator's values: a second core started the same way hands them out.
        Rig reference;
        reference.core->setFilters(0, 0, 0, 0);
        QVERIFY(reference.startGenerator({"A", "B"}, 250, plain));
        reference.tick(50);
        QList<QList<float>> expected(2);
        connect(reference.core.get(), &RizevuCore::newDataByChannel, this, [&](const QList<QList<float>> &block) {
            for (int c = 0; c < 2; ++c)
                expected[c] += block.at(c);
        });
        const int longest = std::max({samples, bdf.samplesInFile(), tdf.lineCount()});
        while (expected.at(0).size() < longest)
            reference.tick(50);
        const QList<QList<float>> text = tdf.readChannelWise(0, tdf.lineCount());
        for (int c = 0; c < 2; ++c) {
            const QList<float> stored = edf.getChannelDataFloat(unsigned(c), 0, samples);
            const QList<float> raw = bdf.getChannelDataFloat(unsigned(c), 0, bdf.samplesInFile());
            for (int k = 0; k < longest; ++k) {
                const float x = expected.at(c).at(k);
                const QString where = QString("channel %1 sample %2: %3").arg(c).arg(k).arg(x);
                if (k < samples)
                    QVERIFY2(std::abs(stored.at(k) - x) < 1.01f, qPrintable(where)); // 1 uV steps
                if (k < raw.size())
                    QVERIFY2(std::abs(raw.at(k) - x) < 0.05f, qPrintable(where));
                if (k < text.at(c).size())
                    QVERIFY2(std::abs(text.at(c).at(k) - x) < 0.006f, qPrintable(where));
            }
        }

        if (!krtest::havePython())
            QSKIP("python3 with mne is not installed");
        // mne takes the record count from the file's size and gives what the
        // program reads.
        for (const QString &path : {base + ".edf"}) {
            const QJsonObject mne = readWithMne(path);
            QCOMPARE(mne.value("sfreq").toDouble(), 250.0);
            QCOMPARE(mne.value("n_times").toInt(), samples);
            const QJsonArray data = mne.value("data").toArray();
            for (int c = 0; c < 2; ++c) {
                const QList<float> stored = edf.getChannelDataFloat(unsigned(c), 0, samples);
                for (int k = 0; k < samples; ++k)
                    QVERIFY(std::abs(-data.at(c).toArray().at(k).toDouble() - stored.at(k)) < 0.001);
            }
        }
    }
};

KR_TEST_MAIN(TestCoreRecord)
#include "tst_corerecord.moc"
