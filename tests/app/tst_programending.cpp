// The built program ends as it is asked to, in a virtual X server, driven as
// a user drives it (tests/app/driver): a generator recording with a subject
// and two labels is running.
//
// Termination signals sent back to back (a session manager's SIGTERM and
// SIGHUP at logout, Ctrl+C twice) end it as one signal does: the recording
// whole (its header counts the data records the file holds, the labels in
// it, the subject in the sidecar, the stop in the log) and exit code 0.
// During the first analysis of a long record, a signal or the close button
// ends the recording within seconds and then the program; its main window is
// shown until the program has ended. While a day-long record opens, the
// window answers within a second, the recording goes on without a gap, a
// signal or the close button ends the program within seconds with the
// recording whole, and a filtered copy being written or read goes with the
// program. A start on a read-only home shows
// its message box over the main window, with no splash left standing.
//
// The machine may be busy (builds beside the tests, a sanitized build): a
// wait ends on what it waits for, its time limit only a safety net, and how
// quickly the program answers or ends is measured against what the same
// program takes in the same run without the record being opened. The X
// server gone while a day-long record opens ends the program with exit code
// 1, never by a signal, the recording whole and the filtered copy gone; so
// does exit(1) without the toolkit's word, also where the user's logging
// rules turn warnings off, with the sidecar written at the stop. A
// colleague who puts her link to the owner's private notes, or her pipe,
// at the names of the log and the pulse-range file of his recording in a
// folder that their group shares gets nothing written through them: the
// window answers, the recording grows, he is told once of each file, and
// SIGTERM ends the program with the record whole. Her file made at the name
// of his log or pulse-range file the instant his record appears never
// becomes part of it. The program killed between two files of a record it
// moves (a Cut and Paste in the records tree) shows the record whole, in the
// folder it was pasted into, at its next start.

#include "KrAccounts.h"
#include "KrColleague.h"
#include "KrEdfBytes.h"
#include "KrFileBytes.h"
#include "KrNameWatcher.h"
#include "KrTest.h"
#include "ProgramRun.h"
#include "XWriteCut.h"

#include "app/PostProcessingSettings.h"
#include "app/settings/CorvaneSettings.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "records/RizevuCommon.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {

// The safety net of a wait that ends on its event: a start, a command's
// answer, an end that was asked for.
constexpr int kPatience = 120000;

// The message of a failed end (see Program::endsWithin).
constexpr char kNotEnded[] = "the program has not ended: all that it said and its stacks are above";

const QString kProgram = programrun::program();
const QString kDriverPlugins = programrun::driverPlugins();
using programrun::XServer;

// The ids of the visible windows of the process whose title is `title`.
QStringList visibleWindows(const QString &display, qint64 pid, const QString &title)
{
    QProcess search;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    search.setProcessEnvironment(env);
    search.start("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", title});
    if (!search.waitForFinished(5000))
        return {};
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// A record of `hours` of a synthetic ECG (a beat every 0.8 s) at 250 Hz.
bool writeLongRecord(const QString &path, int hours)
{
    constexpr int rate = 250;
    EDFWriter writer(path, {"ECG"}, rate);
    if (!writer.isFileOpen())
        return false;
    QList<float> second(rate);
    for (qint64 s = 0; s < qint64(hours) * 3600; ++s) {
        for (int i = 0; i < rate; ++i) {
            const double t = double(s * rate + i) / rate;
            const double phase = std::fmod(t, 0.8) - 0.4;
            second[i] = float(1000.0 * std::exp(-phase * phase / (2 * 0.01 * 0.01)) + 30.0 * std::sin(t));
        }
        writer.writeData(QList<QList<float>>{second});
    }
    return writer.close();
}

// A record of a day of a synthetic ECG (a beat every 0.8 s) on two leads at
// 360 Hz: a pattern of four seconds written over and over, so that making it
// takes seconds.
bool writeDayRecord(const QString &path)
{
    constexpr int rate = 360;
    EDFWriter writer(path, {"ECG1", "ECG2"}, rate);
    if (!writer.isFileOpen())
        return false;
    QList<float> pattern(4 * rate);
    for (int i = 0; i < pattern.size(); ++i) {
        const double t = double(i) / rate;
        const double phase = std::fmod(t, 0.8) - 0.4;
        pattern[i] = float(1000.0 * std::exp(-phase * phase / (2 * 0.01 * 0.01)) + 30.0 * std::sin(2 * M_PI * t / 4));
    }
    for (int s = 0; s < 24 * 3600; ++s) {
        const QList<float> second = pattern.mid((s % 4) * rate, rate);
        writer.writeData(QList<QList<float>>{second, second});
    }
    return writer.close();
}

// The hidden temporaries of staged writes in a folder.
QStringList hiddenTemporaries(const QString &folder)
{
    return QDir(folder).entryList({".*.part"}, QDir::Files | QDir::Hidden | QDir::System);
}

// The program in a home of its own on the X server, with the driver loaded.
class Program
{
public:
    // Runs as that user (0: as this process) in that group alone, with the
    // library `preload` preloaded when one is given.
    Program(const QString &home, const QString &display, uid_t user = 0, const QString &preload = QString())
        : m_files(programrun::filesFor(user)), m_display(display)
    {
        programrun::runAs(m_process, user);
        QProcessEnvironment env = programrun::environment(home, m_files);
        if (!preload.isEmpty()) {
            env.insert("LD_PRELOAD", preload);
            // A sanitized program lets a library come before its runtime.
            const QString asan = env.value("ASAN_OPTIONS");
            env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0");
        }
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_PLUGIN_PATH", m_files.plugins);
        env.insert("QT_QPA_GENERIC_PLUGINS", "ambreldriver");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool start()
    {
        m_process.start(m_files.program, {});
        return m_process.waitForStarted(kPatience);
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    const QByteArray &output()
    {
        m_output += m_process.readAll();
        return m_output;
    }
    // Waits until the output holds the text (or the program ended).
    bool waitFor(const QByteArray &text, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!output().contains(text) && clock.elapsed() < ms && running())
            m_process.waitForReadyRead(100);
        return output().contains(text);
    }
    // Sets a variable of the program's environment (before start()).
    void setVariable(const QString &name, const QString &value)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(name, value);
        m_process.setProcessEnvironment(env);
    }
    bool command(const QByteArray &line)
    {
        m_process.write(line + '\n');
        return waitFor("driver: done " + line, kPatience);
    }
    void sendAsync(const QByteArray &line) { m_process.write(line + '\n'); }
    // The slowest turn of the window thread's event loop since the last
    // call (see the driver's "stall"): how long it took, how much of that
    // the thread ran and how much it waited for a processor that others
    // held (the rest it was blocked), and how long the X server waited for
    // a processor meanwhile; -1 without an answer.
    struct Stall
    {
        qint64 ms = -1;
        qint64 cpuMs = -1;
        qint64 queuedMs = -1;
        qint64 xQueuedMs = -1;
        qint64 blockedMs() const { return ms - cpuMs - queuedMs; }
    };
    Stall stall()
    {
        const QByteArray tag = QByteArray::number(++m_stalls);
        if (!command("stall " + tag))
            return {};
        const QByteArray said = "driver: stall " + tag + ' ';
        const qsizetype at = m_output.lastIndexOf(said);
        const QList<QByteArray> fields =
            m_output.mid(at + said.size(), m_output.indexOf('\n', at) - at - said.size()).split(' ');
        if (fields.size() != 7)
            return {};
        return {fields.at(0).toLongLong(), fields.at(2).toLongLong(), fields.at(4).toLongLong(),
                fields.at(6).toLongLong()};
    }
    bool waitForEnd(int ms)
    {
        const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
        output();
        return ended;
    }
    // Tells all that the program said and, while it runs, where its
    // threads are: what a failure's message would cut short.
    void tellAll()
    {
        output();
        qWarning("all that the program said:\n%s", m_output.constData());
        if (running())
            qWarning("%s", qPrintable(programrun::stacksOf(pid())));
    }
    // Waits for the end as waitForEnd() does, and tells all (tellAll())
    // when the program has not ended by then.
    bool endsWithin(int ms)
    {
        if (waitForEnd(ms))
            return true;
        tellAll();
        return false;
    }
    QProcess &process() { return m_process; }
    bool mainWindowVisible() { return !visibleWindows(m_display, pid(), "^Ambrel ").isEmpty(); }

private:
    const programrun::Files &m_files;
    QProcess m_process;
    QByteArray m_output;
    QString m_display;
    int m_stalls = 0;
};

// Settings that start the generator (the favourite) and give two labels;
// a pulse range every `pulseRangeSeconds` when given.
void writeSettings(const QString &data, int pulseRangeSeconds = 0)
{
    QVERIFY(QDir().mkpath(data));
    const QString previous = BaseCorvaneSettings::settingsFilePath;
    BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
    {
        CorvaneSettings settings;
        settings.setDeviceDebug(true);
        settings.setFavoriteDevice(GeneratorVirtualDevice::deviceName);
        settings.setRecordLabels(QStringLiteral("first label;Key_1\nsecond label;Key_2"));
        if (pulseRangeSeconds > 0)
            settings.setPulseRangeInterval(pulseRangeSeconds);
    }
    BaseCorvaneSettings::settingsFilePath = previous;
}

// The owner's private notes (0600 in his 0700 folder below his home).
const QByteArray kNotesBytes = "his private notes\n";

// Makes `home` the owner's (as the superuser), with his private notes, the
// settings of writeSettings() and the generator's ECG, and its records
// folder a link to `shared`, a folder that his group shares (02775).
void makeSharedRecordsHome(const QString &home, const QString &shared, int pulseRangeSeconds = 0)
{
    using krtest::kOwner;
    const QString data = home + "/Documents/Tarvix/Ambrel/";
    writeSettings(data, pulseRangeSeconds);
    {
        VirtualDevicesSettings generator(data + "VirtualDevices.xml");
        generator.setSignalType(GeneratorVirtualDevice::ECG);
    }
    const QString notes = home + "/private/notes.txt";
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(home + "/private"));
    QVERIFY(krtest::putBytes(notes, kNotesBytes));
    QVERIFY(QFile::link(shared, data + "Records"));
    QVERIFY(programrun::chownTree(home, kOwner));
    QVERIFY(krtest::setOwner(home + "/private", kOwner, kOwner, 0700));
    QVERIFY(krtest::setOwner(notes, kOwner, kOwner, 0600));
    QVERIFY(krtest::setOwner(shared, kOwner, krtest::kClinicGroup, 02775));
}

// The one record in the records folder, without ".edf".
QString onlyRecord(const QString &data)
{
    const QStringList edf = QDir(data + "Records").entryList({"*.edf"}, QDir::Files);
    return edf.size() == 1 ? data + "Records/" + edf.first().chopped(4) : QString();
}

// The EDF header's count of data records (-2: no file).
qint64 headerRecords(const QString &edf)
{
    return QFileInfo::exists(edf) ? krtest::edfSize(edf).records : -2;
}

// Whether the record's log ends with the stop of its recording.
bool logStopped(const QString &base)
{
    QFile log(base + ".log");
    return log.open(QIODevice::ReadOnly) && log.readAll().trimmed().split('\n').last().contains("\tStopRecord");
}

// The record is whole: its header counts the data records the file holds,
// the labels are in it, the subject in the sidecar and (`withLog`) the stop
// in the log.
void verifyWhole(const QString &base, const QStringList &labels, qint64 atLeastRecords, bool withLog = true)
{
    const QString edf = base + ".edf";
    const krtest::EdfSize size = krtest::edfSize(edf);
    QVERIFY2(size.records >= atLeastRecords && size.expectedBytes == QFileInfo(edf).size(),
             qPrintable(QStringLiteral("%1 records, %2 bytes").arg(size.records).arg(QFileInfo(edf).size())));

    EDFReader reader(edf);
    QVERIFY2(reader.open(), qPrintable(reader.errorString()));
    QList<edf_annotation_struct> annotations;
    reader.getAnnotationList(annotations);
    QStringList texts;
    for (const edf_annotation_struct &a : std::as_const(annotations))
        texts << QString::fromUtf8(a.annotation);
    reader.close();
    for (const QString &label : labels)
        QVERIFY2(texts.contains(label), qPrintable(texts.join(", ")));

    PostProcessingSettings sidecar(edf + ".settings");
    sidecar.reload();
    QCOMPARE(sidecar.getPatientName(), QStringLiteral("Petrova"));
    if (!withLog)
        return;

    QFile log(base + ".log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QVERIFY(lines.size() >= 2);
    QVERIFY2(lines.at(lines.size() - 2).contains("\tStopRecord\t"), lines.at(lines.size() - 2).constData());
}

// Whether the file was changed last no earlier than `other`: written at the
// same moment or after it.
bool changedSince(const QString &path, const QString &other)
{
    struct stat a {};
    struct stat b {};
    if (::stat(QFile::encodeName(path).constData(), &a) != 0 || ::stat(QFile::encodeName(other).constData(), &b) != 0)
        return false;
    return a.st_mtim.tv_sec > b.st_mtim.tv_sec ||
           (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec);
}

// Waits (kPatience at most, while the program runs) until `done` holds.
bool waitUntil(Program &program, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kPatience && program.running())
        program.process().waitForReadyRead(50);
    return done();
}

} // namespace

class TestProgramEnding : public QObject
{
    Q_OBJECT
    std::unique_ptr<XServer> m_x;
    QTemporaryDir m_records;
    QString m_longRecord;
    QString m_dayRecord;
    QElapsedTimer m_recording; // since the record button was clicked

    // Starts the program with a recording of subject "Petrova" running and
    // both labels filed.
    bool startRecording(Program &program, const QString &data)
    {
        if (!program.start())
            return false;
        if (!program.waitFor("START DEVICE \"GeneratorDevice\"", kPatience))
            return false;
        if (!program.command("name Petrova") || !program.command("record"))
            return false;
        m_recording.start();
        QTest::qWait(1200);
        if (!program.command("key 1"))
            return false;
        QTest::qWait(1000);
        if (!program.command("key 2"))
            return false;
        QTest::qWait(500);
        return !onlyRecord(data).isEmpty() && !logStopped(onlyRecord(data));
    }

    // Starts the program with a recording running (see startRecording) and
    // drops the record on its window; true once the driver is opening it.
    bool recordAndOpen(Program &program, const QString &data, const QString &record)
    {
        if (record.isEmpty() || !startRecording(program, data) || program.stall().ms < 0)
            return false;
        program.sendAsync("open " + record.toUtf8());
        return program.waitFor("driver: opening", kPatience);
    }

    // The window's thread is never held up by the open that began since the
    // last look: every turn of its event loop came within a second, the
    // time it waited for a processor that other processes held not counted
    // (on a busy machine that is most of a turn that needs the processor for
    // a moment, and no work of the program's). The time it was blocked is
    // told beside how long the X server waited for a processor meanwhile:
    // a round trip to the server waits for the rig, a read or a lock for
    // the program.
    void verifyWindowAnswered(Program &program)
    {
        const Program::Stall stall = program.stall();
        QVERIFY2(stall.ms >= 0, program.output().right(2000).constData());
        const QString turn = QStringLiteral("%1 ms, %2 ms of them run, %3 ms waited for a processor, %4 ms blocked "
                                            "(the X server waited %5 ms for a processor meanwhile)")
                                 .arg(stall.ms)
                                 .arg(stall.cpuMs)
                                 .arg(stall.queuedMs)
                                 .arg(stall.blockedMs())
                                 .arg(stall.xQueuedMs);
        qInfo("the window thread's slowest turn: %s", qPrintable(turn));
        QVERIFY2(stall.ms - stall.queuedMs < 1000,
                 qPrintable(QStringLiteral("the window's thread took too long to come round: ") + turn));
    }

    // Waits until the filtered copy of the record being opened is being
    // written (its hidden temporary is in the folder), which on a busy
    // machine may take a while after the click; false when the open or the
    // program ended first.
    static bool filteredCopyBegun(Program &program, const QString &folder)
    {
        QElapsedTimer clock;
        clock.start();
        while (hiddenTemporaries(folder).isEmpty()) {
            if (!program.running() || program.output().contains("driver: done open") || clock.elapsed() > kPatience)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    // How long the program takes to end as `how` ends it ("signal": SIGTERM,
    // "close": the close button) while it records and does nothing else, in
    // a home of its own: the measure of an end that must come soon; -1 when
    // it did not start or end.
    qint64 idleEndMs(const QString &how)
    {
        QElapsedTimer took;
        took.start();
        auto tell = qScopeGuard([&took] { qInfo("the end without the open measured in %lld ms", took.elapsed()); });
        QTemporaryDir home;
        const QString data = dataIn(home.path());
        Program program(home.path(), m_x->display());
        if (!startRecording(program, data))
            return -1;
        QElapsedTimer clock;
        clock.start();
        if (how == "signal")
            ::kill(pid_t(program.pid()), SIGTERM);
        else
            program.sendAsync("close");
        if (!program.endsWithin(kPatience))
            return -1;
        return program.process().exitCode() == 0 ? clock.elapsed() : -1;
    }

    // Waits for the program to end after it was asked, at most four times as
    // long as it took in `idleEndMs` and no less than `withinMs`; kills it
    // when it has not ended by then (as a session manager kills a program
    // that outlasts its logout). The time it took, or -1 when it was killed.
    static qint64 endedWithin(Program &program, const QElapsedTimer &asked, qint64 idleEnd, int withinMs)
    {
        const qint64 bound = std::max<qint64>(withinMs, 4 * idleEnd);
        if (!program.endsWithin(int(std::max<qint64>(0, bound - asked.elapsed())))) {
            ::kill(pid_t(program.pid()), SIGKILL);
            program.waitForEnd(kPatience);
            return -1;
        }
        return asked.elapsed();
    }

    // The day-long record, made once for the tests that need it.
    QString dayRecord()
    {
        if (m_dayRecord.isEmpty() && m_records.isValid()) {
            const QString path = m_records.filePath("day.edf");
            QElapsedTimer took;
            took.start();
            if (writeDayRecord(path))
                m_dayRecord = path;
            qInfo("the day-long record made in %lld ms", took.elapsed());
        }
        return m_dayRecord;
    }

    // The program's data folder in the home, with the settings of writeSettings.
    static QString dataIn(const QString &home)
    {
        const QString data = home + "/Documents/Tarvix/Ambrel/";
        writeSettings(data);
        return data;
    }

    // A copy of the day-long record in the folder; empty when it cannot be made.
    QString dayRecordIn(const QString &folder)
    {
        const QString copy = folder + "/day.edf";
        return QFile::copy(dayRecord(), copy) ? copy : QString();
    }

private slots:
    void initTestCase()
    {
        if (kDriverPlugins.isEmpty())
            QSKIP("the driver plugin was not built (no xcb)");
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("Xvfb or xdotool is missing");
        QVERIFY2(QFileInfo(kProgram).isExecutable(), qPrintable(kProgram));
        m_x = std::make_unique<XServer>();
        QVERIFY2(!m_x->display().isEmpty(), "the virtual X server did not start");
    }

    void signalsBackToBack_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("SIGTERM, SIGHUP at once (logout)") << int(SIGTERM) << int(SIGHUP) << 0;
        QTest::newRow("SIGTERM, SIGHUP 30 ms apart") << int(SIGTERM) << int(SIGHUP) << 30;
        QTest::newRow("SIGTERM twice, 30 ms apart") << int(SIGTERM) << int(SIGTERM) << 30;
        QTest::newRow("SIGINT twice, 30 ms apart (Ctrl+C twice)") << int(SIGINT) << int(SIGINT) << 30;
    }
    void signalsBackToBack()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, gapMs);
        QTemporaryDir home;
        const QString data = home.path() + "/Documents/Tarvix/Ambrel/";
        writeSettings(data);
        Program program(home.path(), m_x->display());
        QVERIFY2(startRecording(program, data), program.output().constData());
        const QString base = onlyRecord(data);

        QCOMPARE(::kill(pid_t(program.pid()), first), 0);
        if (gapMs > 0)
            ::usleep(useconds_t(gapMs) * 1000);
        QCOMPARE(::kill(pid_t(program.pid()), second), 0);
        QVERIFY2(program.endsWithin(kPatience), kNotEnded);
        QVERIFY2(program.process().exitStatus() == QProcess::NormalExit && program.process().exitCode() == 0,
                 qPrintable(QStringLiteral("status %1, code %2: %3")
                                .arg(int(program.process().exitStatus()))
                                .arg(program.process().exitCode())
                                .arg(QString::fromLocal8Bit(program.output().right(3000)))));
        // One of them closes the program (both pending at once, the kernel
        // may hand over the lower number first); the other changes nothing.
        const QByteArray &said = program.output();
        QCOMPARE(said.count("received: the program closes"), 1);
        QVERIFY2(said.contains(QStringLiteral("Signal %1 received: the program closes").arg(first).toUtf8()) ||
                     said.contains(QStringLiteral("Signal %1 received: the program closes").arg(second).toUtf8()),
                 said.right(2000).constData());
        verifyWhole(base, {"first label", "second label"}, 2);
    }

    // The first analysis of a long record (no sidecar) runs on a worker
    // thread; a signal, or the main window's close button, ends the
    // recording within seconds (five, or four times what the end takes
    // without the analysis on a busy machine) and the program soon after;
    // the main window stays visible until the program has ended.
    void endDuringLongAnalysis_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("SIGTERM") << "signal";
        QTest::newRow("close button") << "close";
    }
    void endDuringLongAnalysis()
    {
        QFETCH(QString, how);
        if (m_longRecord.isEmpty()) {
            QVERIFY(m_records.isValid());
            m_longRecord = m_records.filePath("long.edf");
            QVERIFY(writeLongRecord(m_longRecord, 8));
        }
        const qint64 idleEnd = idleEndMs(how);
        QVERIFY(idleEnd >= 0);
        const qint64 closeBound = std::max<qint64>(5000, 4 * idleEnd);
        // A copy without a sidecar: its peaks are found when it opens.
        QTemporaryDir home;
        const QString record = home.filePath("long.edf");
        QVERIFY(QFile::copy(m_longRecord, record));
        const QString data = home.path() + "/Documents/Tarvix/Ambrel/";
        writeSettings(data);
        Program program(home.path(), m_x->display());
        QVERIFY2(startRecording(program, data), program.output().constData());
        const QString base = onlyRecord(data);
        QVERIFY(program.mainWindowVisible());

        program.sendAsync("open " + record.toUtf8());
        QVERIFY2(program.waitFor("driver: opening", kPatience), program.output().constData());
        QTest::qWait(1500);
        QVERIFY2(!program.output().contains("driver: done open"), "the analysis was over too soon");

        const qint64 recordedBeforeEnd = m_recording.elapsed();
        QElapsedTimer clock;
        clock.start();
        if (how == "signal")
            QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        else
            program.sendAsync("close");
        // The stop is looked for apart from the window checks, which take
        // their time on a loaded machine.
        std::atomic<qint64> recordingClosedAt{-1};
        std::atomic<bool> watching{true};
        std::thread stopWatch([&] {
            while (watching && recordingClosedAt < 0) {
                if (logStopped(base))
                    recordingClosedAt = clock.elapsed();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        bool windowGoneWhileRunning = false;
        const int lastMoments = int(std::max<qint64>(1000, 2 * idleEnd));
        while (program.running() && clock.elapsed() < kPatience) {
            const bool visible = program.mainWindowVisible();
            if (!visible && program.running() && !program.waitForEnd(lastMoments))
                windowGoneWhileRunning = true;
            QTest::qWait(50);
        }
        const qint64 endedAt = clock.elapsed();
        watching = false;
        stopWatch.join();
        QVERIFY2(program.endsWithin(kPatience), kNotEnded);
        QVERIFY2(!windowGoneWhileRunning, program.output().constData());
        const qint64 closedAt = recordingClosedAt < 0 ? endedAt : qint64(recordingClosedAt);
        QVERIFY2(closedAt < closeBound,
                 qPrintable(QStringLiteral("the recording closed %1 ms after the end was asked for (%2 ms without "
                                           "the analysis)")
                                .arg(closedAt)
                                .arg(idleEnd)));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        // Whole, however much the device sent while the record was read (a
        // loaded machine may leave it a second or two).
        verifyWhole(base, {"first label", "second label"}, 1);
        // The recording holds no data from after the end was asked for.
        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        QVERIFY2(reader.durationSeconds() * 1000.0 <= recordedBeforeEnd + closeBound,
                 qPrintable(QStringLiteral("%1 s recorded, the end asked for after %2 ms")
                                .arg(reader.durationSeconds())
                                .arg(recordedBeforeEnd)));
    }

    // The first open of a day-long record (two leads at 360 Hz, no sidecar)
    // while a recording runs: the window's thread is never held up by it
    // (see verifyWindowAnswered), also where the record lies on a busy or
    // slow disk that gives each mebibyte read in 30 ms (four seconds for
    // the record); a signal or the close button ends the program soon,
    // with exit code 0 and the recording whole: within two or three
    // seconds, or four times what the same end takes without the open on a
    // busy machine (a session manager's SIGKILL follows then).
    void endWhileDayRecordOpens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<int>("withinMs");
        QTest::addColumn<bool>("slowDisk");
        QTest::newRow("SIGTERM 0.5 s after the click") << "signal" << 500 << 2000 << false;
        QTest::newRow("SIGTERM 3 s after the click") << "signal" << 3000 << 2000 << false;
        QTest::newRow("close button 1 s after the click") << "close" << 1000 << 3000 << false;
        QTest::newRow("slow disk, SIGTERM 1 s after the click") << "signal" << 1000 << 2000 << true;
        QTest::newRow("slow disk, close button 5 s after the click") << "close" << 5000 << 3000 << true;
    }
    void endWhileDayRecordOpens()
    {
        QFETCH(QString, how);
        QFETCH(int, afterMs);
        QFETCH(int, withinMs);
        QFETCH(bool, slowDisk);
        const qint64 idleEnd = idleEndMs(how);
        QVERIFY(idleEnd >= 0);
        QTemporaryDir home;
        const QString record = dayRecordIn(home.path());
        const QString data = dataIn(home.path());
        Program program(home.path(), m_x->display(), 0, slowDisk ? QStringLiteral(KR_SLOW_READ_LIB) : QString());
        if (slowDisk) {
            program.setVariable("KR_SLOW_READ_NAME", "/day.edf");
            program.setVariable("KR_SLOW_READ_MS", "30");
        }
        QVERIFY2(recordAndOpen(program, data, record), program.output().constData());
        const QString base = onlyRecord(data);
        QTest::qWait(afterMs);
        verifyWindowAnswered(program);
        QVERIFY2(!program.output().contains("driver: done open"), "the analysis was over too soon");

        QElapsedTimer clock;
        clock.start();
        if (how == "signal")
            QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        else
            program.sendAsync("close");
        const qint64 endedAt = endedWithin(program, clock, idleEnd, withinMs);
        QVERIFY2(endedAt >= 0, qPrintable(QStringLiteral("still running %1 ms after it was asked to end (%2 ms "
                                                          "without the open); killed: %3")
                                               .arg(clock.elapsed())
                                               .arg(idleEnd)
                                               .arg(QString::fromLocal8Bit(program.output().right(2000)))));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        verifyWhole(base, {"first label", "second label"}, 1);
    }

    // While a day-long record's R peaks are found, the recording goes on
    // without a gap: its EDF file grows by a data record every second all
    // along (it stands still no longer than 2.5 s, or twice as long as it
    // did in as much time before the open on a busy machine), and it holds
    // every second recorded once it is closed.
    void recordingGoesOnWhileDayRecordOpens()
    {
        QTemporaryDir home;
        const QString record = dayRecordIn(home.path());
        QVERIFY(!record.isEmpty());
        const QString data = dataIn(home.path());
        Program program(home.path(), m_x->display());
        QVERIFY2(startRecording(program, data), program.output().constData());
        const QString edf = onlyRecord(data) + ".edf";
        // The longest time in `ms` that the file did not grow.
        auto longestStill = [&](int ms) {
            QElapsedTimer clock;
            clock.start();
            qint64 size = QFileInfo(edf).size();
            qint64 grewAt = 0;
            qint64 longest = 0;
            while (clock.elapsed() < ms && program.running()) {
                QTest::qWait(50);
                const qint64 now = QFileInfo(edf).size();
                if (now != size) {
                    size = now;
                    grewAt = clock.elapsed();
                }
                longest = std::max(longest, clock.elapsed() - grewAt);
            }
            return longest;
        };
        const qint64 stillBefore = longestStill(6000);
        program.sendAsync("open " + record.toUtf8());
        QVERIFY2(program.waitFor("driver: opening", kPatience), program.output().constData());
        const qint64 stillDuring = longestStill(6000);
        QVERIFY2(!program.output().contains("driver: done open"), "the analysis was over too soon");
        QVERIFY2(stillDuring < std::max<qint64>(2500, 2 * stillBefore),
                 qPrintable(QStringLiteral("the recording wrote nothing for %1 ms, %2 ms at most before the open")
                                .arg(stillDuring)
                                .arg(stillBefore)));

        const qint64 recordedMs = m_recording.elapsed();
        QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        QVERIFY2(program.endsWithin(kPatience), kNotEnded);
        QCOMPARE(program.process().exitCode(), 0);
        verifyWhole(onlyRecord(data), {"first label", "second label"}, recordedMs / 1000 - 3);
    }

    // A record whose sidecar sets a filter opens through its filtered copy,
    // a hidden file beside it, and the window's thread is never held up by
    // it; a signal while the copy is written or its peaks are found ends the
    // program soon (within 2 s, or four times what the end takes without
    // the open on a busy machine), and the copy goes with it.
    void filteredCopyGoesWithTheProgram_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::newRow("SIGTERM 1 s after the click") << 1000;
        QTest::newRow("SIGTERM 4 s after the click") << 4000;
    }
    void filteredCopyGoesWithTheProgram()
    {
        QFETCH(int, afterMs);
        const qint64 idleEnd = idleEndMs("signal");
        QVERIFY(idleEnd >= 0);
        QTemporaryDir home;
        const QString folder = home.filePath("shared");
        QVERIFY(QDir().mkpath(folder));
        const QString record = folder + "/day.edf";
        QVERIFY(QFile::copy(dayRecord(), record));
        {
            PostProcessingSettings sidecar(record + ".settings");
            sidecar.setHPF(0.5f);
            QVERIFY(sidecar.save());
        }
        const QString data = dataIn(home.path());
        Program program(home.path(), m_x->display());
        QVERIFY2(recordAndOpen(program, data, record), program.output().constData());
        QElapsedTimer sinceClick;
        sinceClick.start();
        const QString base = onlyRecord(data);
        QVERIFY2(filteredCopyBegun(program, folder), "no filtered copy is being written");
        QTest::qWait(int(std::max<qint64>(0, afterMs - sinceClick.elapsed())));
        verifyWindowAnswered(program);
        QVERIFY2(!program.output().contains("driver: done open"), "the analysis was over too soon");
        QVERIFY2(!hiddenTemporaries(folder).isEmpty(), "no filtered copy is being written");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        QVERIFY2(endedWithin(program, clock, idleEnd, 2000) >= 0,
                 qPrintable(QStringLiteral("still running %1 ms after the signal (%2 ms without the open)")
                                .arg(clock.elapsed())
                                .arg(idleEnd)));
        QCOMPARE(program.process().exitCode(), 0);
        QCOMPARE(hiddenTemporaries(folder), QStringList());
        verifyWhole(base, {"first label", "second label"}, 1);
    }

    // The program ends without closing its recording: the X server goes
    // under it (a session's end, before any signal), or it is killed. Qt
    // ends the process with exit() when the X server goes: the recording is
    // closed on that way out. Killed, nothing runs; the file holds all but
    // the last seconds' count. Either way a new start on the same home opens
    // the record with every second recorded, both labels and the subject,
    // and the file is finished so that other programs read it too.
    void cutRecordingOpensWhole_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("X server killed") << "x";
        QTest::newRow("kill -9") << "kill";
        // The raw file's syncs take 20 s (a slow disk): its header still
        // says -1 when the program is killed just after the EDF file's
        // header was brought up to date.
        QTest::newRow("kill -9, the raw file's syncs slow, the EDF header true") << "slow";
    }
    void cutRecordingOpensWhole()
    {
        QFETCH(QString, how);
        QTemporaryDir home;
        const QString data = home.path() + "/Documents/Tarvix/Ambrel/";
        writeSettings(data);
        XServer session; // the first run's, killed in the first row
        QVERIFY2(!session.display().isEmpty(), "the virtual X server did not start");
        qint64 recordedMs = 0;
        {
            Program program(home.path(), session.display(), 0, how == "slow" ? QStringLiteral(KR_SLOW_SYNC_LIB) : QString());
            QVERIFY2(startRecording(program, data), program.output().constData());
            QTest::qWait(3000);
            if (how == "slow") {
                // Killed while the EDF file's header counts all it holds.
                const QString edf = onlyRecord(data) + ".edf";
                QElapsedTimer wait;
                wait.start();
                EdfLayout layout;
                while (!(EdfLayout::read(edf, &layout) && layout.recordCount >= 2 &&
                         layout.fileBytes == layout.headerBytes + layout.recordCount * layout.recordBytes)) {
                    QVERIFY2(wait.elapsed() < kPatience, "the EDF file's header never counted all it held");
                    QTest::qWait(5);
                }
            }
            recordedMs = m_recording.elapsed();
            if (how == "x")
                session.kill();
            else
                QCOMPARE(::kill(pid_t(program.pid()), SIGKILL), 0);
            QVERIFY2(program.endsWithin(kPatience), kNotEnded);
            if (how == "x")
                QVERIFY2(program.output().contains("X11 connection broke"), program.output().right(2000).constData());
        }
        const QString base = onlyRecord(data);
        QVERIFY(!base.isEmpty());
        // Closed on the way out of exit(); killed, the log just ends.
        QCOMPARE(logStopped(base), how == "x");

        Program again(home.path(), m_x->display());
        QVERIFY(again.start());
        QVERIFY2(again.waitFor("START DEVICE \"GeneratorDevice\"", kPatience), again.output().constData());
        again.sendAsync("open " + QFile::encodeName(base + ".edf"));
        QVERIFY2(again.waitFor("driver: done open", kPatience), again.output().constData());
        QVERIFY2(again.command("show"), again.output().constData());
        // As the record page shows it: the subject, and the duration.
        const QList<QByteArray> lines = again.output().split('\n');
        double shownSeconds = -1;
        bool subjectShown = false;
        const QRegularExpression duration(QStringLiteral("\\[([0-9.]+) "));
        for (const QByteArray &line : lines) {
            if (line.startsWith("driver: label ") && line.contains("Petrova"))
                subjectShown = true;
            const QRegularExpressionMatch m = duration.match(QString::fromUtf8(line));
            if (line.startsWith("driver: tip ") && m.hasMatch())
                shownSeconds = m.captured(1).toDouble();
        }
        QVERIFY2(subjectShown, again.output().right(3000).constData());
        QVERIFY2(shownSeconds >= double(recordedMs / 1000 - 2),
                 qPrintable(QStringLiteral("%1 s shown, %2 ms recorded").arg(shownSeconds).arg(recordedMs)));
        QCOMPARE(::kill(pid_t(again.pid()), SIGTERM), 0);
        QVERIFY2(again.endsWithin(kPatience), kNotEnded);

        // The file is finished: the library reads it as it lies, every
        // second the page showed, both labels in it.
        const QString edf = base + ".edf";
        QCOMPARE(headerRecords(edf), qint64(shownSeconds));
        QCOMPARE(krtest::edfSize(edf).expectedBytes, QFileInfo(edf).size());
        EdfLib::HeaderPtr header = EdfLib::newHeader();
        QCOMPARE(EdfLib::openRead(edf, header.get(), true), 0);
        QStringList texts;
        edf_annotation_struct a;
        for (int i = 0; EdfLib::annotation(header->handle, i, &a) == 0; ++i)
            texts << QString::fromUtf8(a.annotation);
        EdfLib::closeFile(header->handle);
        QVERIFY2(texts.contains("first label") && texts.contains("second label"), qPrintable(texts.join(", ")));
        // The raw file of the recording with it.
        const QString raw = base + ".raw.bdf";
        EdfLayout rawLayout;
        QVERIFY(EdfLayout::read(raw, &rawLayout));
        QVERIFY2(qAbs(rawLayout.recordCount - qint64(shownSeconds)) <= 1, qPrintable(QString::number(rawLayout.recordCount)));
        QCOMPARE(rawLayout.fileBytes, rawLayout.headerBytes + rawLayout.recordCount * rawLayout.recordBytes);
        PostProcessingSettings sidecar(edf + ".settings");
        sidecar.reload();
        QCOMPARE(sidecar.getPatientName(), QStringLiteral("Petrova"));
    }

    // A first start in a home that cannot be written: the settings file
    // cannot be saved, and the box that says so stands over the main
    // window, the splash gone; the window is there and the program runs.
    void readOnlyHomeShowsItsBoxOverTheWindow()
    {
        if (::geteuid() != 0)
            QSKIP("needs the superuser to run the program as another user");
        constexpr uid_t user = 1000;
        if (const QString why = programrun::filesFor(user).unreachable; !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir base;
        const QString home = programrun::homeBelow(base.path());
        QVERIFY(!home.isEmpty());
        QVERIFY(QDir().mkpath(home));
        QCOMPARE(::chown(QFile::encodeName(home).constData(), user, user), 0);
        QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0555), 0);
        Program program(home, m_x->display(), user);
        QVERIFY(program.start());
        QVERIFY2(program.waitFor("driver: box ", kPatience), program.output().constData());
        QVERIFY(program.waitFor("\n", 1000));
        const QByteArray &said = program.output();
        const qsizetype at = said.indexOf("driver: box ");
        const QByteArray line = said.mid(at, said.indexOf('\n', at) - at);
        QVERIFY2(line.endsWith("| splash 0"), line.constData());
        QTest::qWait(1000);
        QVERIFY(program.running());
        QVERIFY(program.mainWindowVisible());
        QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        QVERIFY2(program.endsWithin(kPatience), kNotEnded);
        QCOMPARE(program.process().exitCode(), 0);
    }

    // The X server goes at a session's end, before any signal, while the
    // program opens a day-long record for the first time (its samples read
    // and its R peaks found on a worker thread, or its filtered copy
    // written) during a recording. Qt says that the connection broke and
    // ends the program: with the exit code 1 it asks for, never by a signal
    // (a crash, a write to the lost connection), after closing the
    // recording whole; a filtered copy being written goes with it. Either
    // the server is killed, or the program's next write to it meets the
    // lost connection before its reading thread has heard of it (which it
    // does right after).
    void displayGoesWhileRecordOpens_data()
    {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("writeFirst");
        QTest::newRow("peaks found, X server killed 1.5 s after the click") << false << 1500 << false;
        QTest::newRow("filtered copy written, X server killed 1.5 s after the click") << true << 1500 << false;
        QTest::newRow("X server killed right after the click") << false << 0 << false;
        QTest::newRow("peaks found, a write meets the lost server 1.5 s after the click") << false << 1500 << true;
    }
    void displayGoesWhileRecordOpens()
    {
        QFETCH(bool, filtered);
        QFETCH(int, afterMs);
        QFETCH(bool, writeFirst);
        QTemporaryDir home;
        const QString folder = home.filePath("shared");
        QVERIFY(QDir().mkpath(folder));
        const QString record = folder + "/day.edf";
        QVERIFY(QFile::copy(dayRecord(), record));
        if (filtered) {
            PostProcessingSettings sidecar(record + ".settings");
            sidecar.setHPF(0.5f);
            QVERIFY(sidecar.save());
        }
        const QString data = dataIn(home.path());
        XServer session; // killed under the program
        QVERIFY2(!session.display().isEmpty(), "the virtual X server did not start");
        std::unique_ptr<programrun::XWriteCut> cut;
        if (writeFirst) {
            cut = std::make_unique<programrun::XWriteCut>(session.display());
            QVERIFY2(!cut->display().isEmpty(), "no display in front of the virtual X server");
        }
        Program program(home.path(), cut ? cut->display() : session.display());
        QVERIFY2(recordAndOpen(program, data, record), program.output().constData());
        QElapsedTimer sinceClick;
        sinceClick.start();
        const QString base = onlyRecord(data);
        if (cut)
            QVERIFY2(program.command("watch"), program.output().right(800).constData());
        if (filtered)
            QVERIFY2(filteredCopyBegun(program, folder), "no filtered copy is being written");
        QTest::qWait(int(std::max<qint64>(0, afterMs - sinceClick.elapsed())));
        QVERIFY2(!program.output().contains("driver: done open"), "the analysis was over too soon");
        if (filtered)
            QVERIFY2(!hiddenTemporaries(folder).isEmpty(), "no filtered copy is being written");
        if (cut) {
            cut->cut();
            // The window's thread writes to the server often while the
            // recording is shown: its next write fails (the program may
            // end on that alone). Then the end reaches its reader, as it
            // soon does from a server that has gone.
            const bool met = program.waitFor("driver: x connection failed", kPatience) || !program.running();
            if (!met)
                program.tellAll();
            QVERIFY2(met, "no write met the lost server: all that the program said and its stacks are above");
            cut->hangUp();
        } else {
            session.kill();
        }
        QVERIFY2(program.endsWithin(kPatience), kNotEnded);
        const QString said = QString::fromLocal8Bit(program.output().right(800));
        QVERIFY2(program.process().exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("ended by signal %1: ...%2").arg(program.process().exitCode()).arg(said)));
        QVERIFY2(program.process().exitCode() == 1,
                 qPrintable(QStringLiteral("exit code %1: %2").arg(program.process().exitCode()).arg(said)));
        QVERIFY2(said.contains("X11 connection broke"), qPrintable(said));
        verifyWhole(base, {"first label", "second label"}, 1);
        EdfLayout raw;
        QVERIFY(EdfLayout::read(base + ".raw.bdf", &raw));
        QVERIFY2(raw.recordCount >= 1, qPrintable(QString::number(raw.recordCount)));
        QCOMPARE(raw.fileBytes, raw.headerBytes + raw.recordCount * raw.recordBytes);
        QCOMPARE(hiddenTemporaries(folder), QStringList());
    }

    // The user's Qt logging rules turn warnings off (in their qtlogging.ini,
    // or in QT_LOGGING_RULES) while a day-long record opens for the first
    // time during a recording. The X server goes: the toolkit's word that
    // the connection broke is not shown, and its exit(1) follows. Or exit(1)
    // comes on the window's thread without any word before it. Either way
    // the program ends with that exit code, never by a signal, after closing
    // the recording whole and writing its sidecar at the stop, and shows
    // nothing that the rules turn off.
    void endWithWarningsOff_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("X server killed right after the click, qtlogging.ini") << "x" << "ini" << 0;
        QTest::newRow("X server killed 1.5 s after the click, qtlogging.ini") << "x" << "ini" << 1500;
        QTest::newRow("X server killed 3 s after the click, qtlogging.ini") << "x" << "ini" << 3000;
        QTest::newRow("X server killed 1.5 s after the click, QT_LOGGING_RULES") << "x" << "env" << 1500;
        QTest::newRow("exit(1) without a word right after the click") << "exit" << "ini" << 0;
        QTest::newRow("exit(1) without a word 1.5 s after the click") << "exit" << "ini" << 1500;
        QTest::newRow("exit(1) without a word 3 s after the click") << "exit" << "env" << 3000;
    }
    void endWithWarningsOff()
    {
        QFETCH(QString, how);
        QFETCH(QString, rules);
        QFETCH(int, afterMs);
        QTemporaryDir home;
        const QString record = dayRecordIn(home.path());
        const QString data = dataIn(home.path());
        const QByteArray warningsOff = "*.warning=false";
        if (rules == "ini") {
            const QString config = home.filePath(".config/QtProject");
            QVERIFY(QDir().mkpath(config));
            QFile ini(config + "/qtlogging.ini");
            QVERIFY(ini.open(QIODevice::WriteOnly));
            QVERIFY(ini.write("[Rules]\n" + warningsOff + "\n") > 0);
        }
        XServer session; // killed under the program in the first rows
        QVERIFY2(!session.display().isEmpty(), "the virtual X server did not start");
        Program program(home.path(), session.display());
        if (rules == "env") {
            const QString others = qEnvironmentVariable("QT_LOGGING_RULES");
            program.setVariable("QT_LOGGING_RULES", (others.isEmpty() ? QString() : others + ';') + warningsOff);
        }
        QVERIFY2(recordAndOpen(program, data, record), program.output().constData());
        const QString base = onlyRecord(data);
        QTest::qWait(afterMs);
        QVERIFY2(!program.output().contains("driver: done open"), "the analysis was over too soon");
        if (how == "x")
            session.kill();
        else
            program.sendAsync("exit 1");
        QVERIFY2(program.endsWithin(kPatience), kNotEnded);
        const QString said = QString::fromLocal8Bit(program.output().right(800));
        QVERIFY2(program.process().exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("ended by signal %1: ...%2").arg(program.process().exitCode()).arg(said)));
        QVERIFY2(program.process().exitCode() == 1,
                 qPrintable(QStringLiteral("exit code %1: %2").arg(program.process().exitCode()).arg(said)));
        QVERIFY2(!program.output().contains("X11 connection broke"), qPrintable(said));
        // The toolkit's word reached the program, which ended before exit()
        // ran; without the word, exit() ran and its handlers ended it.
        QCOMPARE(program.output().contains("driver: exit() runs its handlers"), how == "exit");
        verifyWhole(base, {"first label", "second label"}, 1);
        EdfLayout raw;
        QVERIFY(EdfLayout::read(base + ".raw.bdf", &raw));
        QVERIFY2(raw.recordCount >= 1, qPrintable(QString::number(raw.recordCount)));
        QCOMPARE(raw.fileBytes, raw.headerBytes + raw.recordCount * raw.recordBytes);
        // Written at the stop, after the log's last line.
        QVERIFY2(changedSince(base + ".edf.settings", base + ".log"), "the sidecar was not written at the stop");
    }

    // The owner (uid 1000) records the generator's ECG into his link to a
    // folder that his group shares (2775), a pulse range every 2 s. Once the
    // recording's pulse-range file is there, the colleague (uid 1002, of the
    // same group) puts her link to his private notes (0600 in his 0700
    // folder), or her pipe that no one reads, at the names of the record's
    // log and pulse-range file. Then a label: the window carries it out and
    // answers on, nothing reaches his notes, the recording grows, he is told
    // once of each file, naming it, and SIGTERM ends the program with the
    // record whole; her link or pipe stays as it is at both names.
    void colleagueReplacesTheRecordingsFiles_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("her link to his private notes") << false;
        QTest::newRow("her pipe") << true;
    }
    void colleagueReplacesTheRecordingsFiles()
    {
        QFETCH(bool, pipe);
        using krtest::kColleague;
        using krtest::kOwner;
        if (::geteuid() != 0)
            QSKIP("needs the superuser to run the program as the owner and to act as the colleague");
        if (const QString why = programrun::filesFor(kOwner).unreachable; !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir base;
        const QString home = programrun::homeBelow(base.path());
        QVERIFY(!home.isEmpty());
        const QString data = home + "/Documents/Tarvix/Ambrel/";
        const QString shared = base.filePath("shared");
        const QString notes = home + "/private/notes.txt";
        const QByteArray notesBytes = kNotesBytes;
        makeSharedRecordsHome(home, shared, 2);
        if (QTest::currentTestFailed())
            return;

        Program program(home, m_x->display(), kOwner);
        QVERIFY(program.start());
        QVERIFY2(program.waitFor("START DEVICE \"GeneratorDevice\"", kPatience), program.output().constData());
        QVERIFY2(program.command("name Petrova") && program.command("record"), program.output().constData());
        // Waits (a minute at most) until `done` holds.
        const auto waitUntil = [&program](const std::function<bool()> &done) {
            QElapsedTimer clock;
            clock.start();
            while (!done() && clock.elapsed() < 60000 && program.running())
                program.process().waitForReadyRead(50);
            return done();
        };
        QString record;
        QVERIFY2(waitUntil([&] {
                     record = onlyRecord(data);
                     return !record.isEmpty() && QFileInfo::exists(record + "-bp.csv");
                 }),
                 program.output().constData());
        const QString log = record + ".log";
        const QString csv = record + "-bp.csv";
        QVERIFY(QFileInfo::exists(log));
        const QByteArray notesName = QFile::encodeName(notes);
        QCOMPARE(krtest::runAs(kColleague,
                               [&](int) {
                                   for (const QString &path : {log, csv}) {
                                       const QByteArray name = QFile::encodeName(path);
                                       if (::unlink(name.constData()) != 0)
                                           return 1;
                                       // Her pipe, open to all to write (as her link is to all to follow).
                                       if (pipe ? ::mkfifo(name.constData(), 0666) != 0 ||
                                                      ::chmod(name.constData(), 0666) != 0
                                                : ::symlink(notesName.constData(), name.constData()) != 0)
                                           return 2;
                                   }
                                   return 0;
                               }),
                 0);
        const QString edf = record + ".edf";
        const qint64 edfBefore = QFileInfo(edf).size();

        // The label is carried out: the window's thread does not wait on her
        // pipe, and answers on.
        program.sendAsync("key 1");
        QVERIFY2(program.waitFor("driver: done key 1", kPatience), program.output().right(3000).constData());
        program.sendAsync("probe 1");
        QVERIFY2(program.waitFor("driver: failed probe 1\n", kPatience), program.output().right(3000).constData());
        // He is told of each file, naming it; the recording grows.
        const auto told = [&program](const QString &path) {
            int lines = 0;
            for (const QByteArray &line : program.output().split('\n'))
                lines += line.contains("Recording failed:") && line.contains(path.toUtf8()) ? 1 : 0;
            return lines;
        };
        QVERIFY2(waitUntil([&] { return told(log) > 0 && told(csv) > 0; }), program.output().right(3000).constData());
        QVERIFY2(waitUntil([&] { return QFileInfo(edf).size() > edfBefore; }),
                 qPrintable(QStringLiteral("%1 bytes, %2 before").arg(QFileInfo(edf).size()).arg(edfBefore)));
        program.sendAsync("key 2");
        QVERIFY2(program.waitFor("driver: done key 2", kPatience), program.output().right(3000).constData());
        // One more pulse range, and the stop: still told once each.
        const qsizetype toldAt = program.output().size();
        QVERIFY(waitUntil([&] { return program.output().indexOf("-bp.csv", toldAt) >= 0; }));

        QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        QVERIFY2(program.endsWithin(60000), kNotEnded);
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        QCOMPARE(told(log), 1);
        QCOMPARE(told(csv), 1);
        QCOMPARE(krtest::bytesOf(notes), notesBytes);
        for (const QString &path : {log, csv}) {
            struct stat st
            {
            };
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
            QVERIFY2(st.st_uid == kColleague && (pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)), qPrintable(path));
        }
        // Read where it lies: the test's own reader does not follow his link.
        verifyWhole(shared + "/" + QFileInfo(record).fileName(), {"first label", "second label"}, 2, false);
    }

    // The owner records into his link to a folder that his group shares (2775),
    // and files 80 labels: more than the record's files hold, so that the
    // close rewrites them for their labels. As he ends the program (SIGTERM),
    // the colleague (uid 1002, of the same group) exchanges the record's
    // name with her link to his private recording, on and on until it has
    // ended (then once more where needed: both names as they were). The
    // program ends within seconds, as long as an end without her takes at
    // most four times over; the record at its name holds every label in its
    // EDF and raw BDF files, his private recording is as it was, her link
    // stays hers, nothing hidden is left in the folder, and nothing it says
    // speaks of a full disk.
    void colleagueExchangesTheRecordAtTheClose()
    {
        using krtest::kClinicGroup;
        using krtest::kColleague;
        using krtest::kOwner;
        if (::geteuid() != 0)
            QSKIP("needs the superuser to run the program as the owner and to act as the colleague");
        if (const QString why = programrun::filesFor(kOwner).unreachable; !why.isEmpty())
            QSKIP(qPrintable(why));
        const qint64 idleEnd = idleEndMs("signal");
        QVERIFY(idleEnd >= 0);
        QTemporaryDir base;
        const QString home = programrun::homeBelow(base.path());
        QVERIFY(!home.isEmpty());
        const QString data = home + "/Documents/Tarvix/Ambrel/";
        writeSettings(data);
        const QString shared = base.filePath("shared");
        const QString secret = home + "/private/secret.edf";
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(home + "/private"));
        {
            EDFWriter his(secret, {"X"}, 50);
            QVERIFY(his.isFileOpen());
            for (int s = 0; s < 60; ++s)
                his.writeData(QList<QList<float>>{QList<float>(50, float(s))});
            QVERIFY(his.close());
        }
        const QByteArray secretBytes = krtest::bytesOf(secret);
        QVERIFY(QFile::link(shared, data + "Records"));
        QVERIFY(programrun::chownTree(home, kOwner));
        QVERIFY(krtest::setOwner(home + "/private", kOwner, kOwner, 0700));
        QVERIFY(krtest::setOwner(secret, kOwner, kOwner, 0600));
        QVERIFY(krtest::setOwner(shared, kOwner, kClinicGroup, 02775));
        const QString hers = shared + "/hers.edf";
        QVERIFY(QFile::link(secret, hers));
        QCOMPARE(::lchown(QFile::encodeName(hers).constData(), kColleague, kClinicGroup), 0);

        Program program(home, m_x->display(), kOwner);
        QVERIFY(program.start());
        QVERIFY2(program.waitFor("START DEVICE \"GeneratorDevice\"", kPatience), program.output().constData());
        QVERIFY2(program.command("name Petrova") && program.command("record"), program.output().constData());
        // Once its first data record is in the file (hers is the other EDF name there).
        const auto made = [&shared] {
            QStringList edf = QDir(shared).entryList({"*.edf"}, QDir::Files);
            edf.removeAll("hers.edf");
            return edf.size() == 1 ? shared + "/" + edf.first().chopped(4) : QString();
        };
        QString record;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kPatience && program.running() &&
               ((record = made()).isEmpty() || QFileInfo(record + ".edf").size() <= 4096))
            program.process().waitForReadyRead(50);
        QVERIFY2(!record.isEmpty(), program.output().right(3000).constData());
        constexpr int kLabels = 80;
        for (int i = 0; i < kLabels; ++i)
            program.sendAsync("key 1");
        // Every label carried out.
        clock.restart();
        while (clock.elapsed() < kPatience && program.running() && program.output().count("driver: done key 1") < kLabels)
            program.process().waitForReadyRead(50);
        QCOMPARE(program.output().count("driver: done key 1"), kLabels);
        const QString name = QFileInfo(record).fileName() + ".edf";

        krtest::Colleague colleague(shared);
        QVERIFY(colleague.isRunning());
        QCOMPARE(colleague.ask("g\t" + QFile::encodeName(name) + "\thers.edf"), QByteArray("k"));
        QElapsedTimer asked;
        asked.start();
        QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        const qint64 ended = endedWithin(program, asked, idleEnd, 5000);
        const QByteArray stopped = colleague.ask("s");
        QVERIFY2(stopped.startsWith("d "), stopped.constData());
        qInfo("the end measured in %lld ms against %lld ms without her; she exchanged the names %s times", ended,
              idleEnd, stopped.mid(2).constData());
        QVERIFY2(ended >= 0, kNotEnded);
        QCOMPARE(program.process().exitCode(), 0);

        QCOMPARE(krtest::bytesOf(secret), secretBytes);
        QVERIFY(QFileInfo(hers).isSymLink());
        QCOMPARE(QFileInfo(hers).symLinkTarget(), secret);
        const QString edf = shared + "/" + name;
        QVERIFY(!QFileInfo(edf).isSymLink());
        QCOMPARE(QFileInfo(edf).ownerId(), kOwner);
        for (const QString &file : {edf, edf.chopped(4) + ".raw.bdf"}) {
            EDFReader reader(file);
            QVERIFY2(reader.open(), qPrintable(file + ": " + reader.errorString()));
            QList<edf_annotation_struct> annotations;
            reader.getAnnotationList(annotations);
            int labels = 0;
            for (const edf_annotation_struct &a : std::as_const(annotations))
                labels += QByteArray(a.annotation) == "first label" ? 1 : 0;
            QVERIFY2(labels == kLabels, qPrintable(QStringLiteral("%1: %2 labels").arg(file).arg(labels)));
        }
        QCOMPARE(hiddenTemporaries(shared), QStringList());
        QVERIFY2(!program.output().contains("disk full"), program.output().right(3000).constData());
    }

    // Before he presses Record, a colleague makes her links to his private
    // notes at the record's names for every millisecond of the next 40 s in
    // the group folder his records go to: his notes stay as they are, every
    // link of hers stays, and the recording takes the next free name,
    // "<start>(2)", for all its files.
    void colleaguePlantsTheRecordsNames()
    {
        using krtest::kColleague;
        using krtest::kOwner;
        if (::geteuid() != 0)
            QSKIP("needs the superuser to run the program as the owner and to act as the colleague");
        if (const QString why = programrun::filesFor(kOwner).unreachable; !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir base;
        const QString home = programrun::homeBelow(base.path());
        QVERIFY(!home.isEmpty());
        const QString shared = base.filePath("shared");
        const QString notes = home + "/private/notes.txt";
        const QByteArray notesBytes = kNotesBytes;
        makeSharedRecordsHome(home, shared);
        if (QTest::currentTestFailed())
            return;

        Program program(home, m_x->display(), kOwner);
        QVERIFY(program.start());
        QVERIFY2(program.waitFor("START DEVICE \"GeneratorDevice\"", kPatience), program.output().constData());
        constexpr qint64 kPlantedMs = 40000;
        const qint64 from = QDateTime::currentMSecsSinceEpoch();
        const QByteArray notesName = QFile::encodeName(notes);
        QCOMPARE(krtest::runAs(
                     kColleague,
                     [&](int) {
                         for (qint64 ms = from; ms < from + kPlantedMs; ++ms) {
                             const QString name = RizevuCommon::dateTimeFileString(
                                 QDateTime::fromMSecsSinceEpoch(ms), true);
                             if (::symlink(notesName.constData(),
                                           QFile::encodeName(shared + "/" + name + ".edf").constData()) != 0)
                                 return 1;
                         }
                         return 0;
                     },
                     nullptr, kPatience),
                 0);
        QVERIFY2(program.command("name Petrova") && program.command("record"), program.output().constData());
        // The record made: a file of his own, named "<start>(2).edf".
        QString record;
        QVERIFY2(waitUntil(program,
                           [&] {
                               for (const QString &name :
                                    QDir(shared).entryList({"*(2).edf"}, QDir::Files | QDir::System)) {
                                   const QFileInfo made(shared + "/" + name);
                                   if (!made.isSymLink() && made.size() > 256)
                                       record = made.filePath();
                               }
                               return !record.isEmpty();
                           }),
                 program.output().right(3000).constData());
        QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        QVERIFY2(program.endsWithin(60000), kNotEnded);
        QCOMPARE(program.process().exitCode(), 0);

        QCOMPARE(krtest::bytesOf(notes), notesBytes);
        const QString started = record.chopped(7); // without "(2).edf"
        QVERIFY(QFileInfo(started + ".edf").isSymLink());
        int links = 0;
        for (const QString &name : QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st
            {
            };
            const QByteArray at = QFile::encodeName(shared + "/" + name);
            if (::lstat(at.constData(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid == kColleague)
                ++links;
        }
        QCOMPARE(links, int(kPlantedMs));
        QVERIFY(QFileInfo(record.chopped(4) + ".log").isFile());
        EDFReader reader(record);
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        QVERIFY(reader.samplesInFile() > 0);
    }

    // In the group folder his records go to, a colleague watches for his
    // record's EDF file to appear and makes her own file at the name of its
    // log, or of its pulse-range file, at once. Quicker or not, nothing of
    // hers becomes part of his record: where her file stood first, the
    // recording takes "<start>(2)" for all its files; his record has a log
    // and a pulse-range file of his own with his lines, hers stays as it is,
    // nothing is told, and SIGTERM ends the program with the record whole.
    void colleagueTakesALaterNameOfTheRecord_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("the log") << ".log";
        QTest::newRow("the pulse-range file") << "-bp.csv";
    }
    void colleagueTakesALaterNameOfTheRecord()
    {
        QFETCH(QString, suffix);
        using krtest::kOwner;
        if (::geteuid() != 0)
            QSKIP("needs the superuser to run the program as the owner and to act as the colleague");
        if (const QString why = programrun::filesFor(kOwner).unreachable; !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir base;
        const QString home = programrun::homeBelow(base.path());
        QVERIFY(!home.isEmpty());
        const QString shared = base.filePath("shared");
        makeSharedRecordsHome(home, shared, 2);
        if (QTest::currentTestFailed())
            return;
        // She answers with what became of her file and the record's name.
        const QByteArray hers = suffix.toUtf8();
        krtest::NameWatcher her(shared, [hers](int folder, const QByteArray &name) {
            if (!name.endsWith(".edf") || name.contains('('))
                return QByteArray();
            return krtest::putHers(krtest::Hers::File, folder, name.chopped(4) + hers, QByteArray()) + ' ' + name;
        });
        QVERIFY(her.isReady());

        Program program(home, m_x->display(), kOwner);
        QVERIFY(program.start());
        QVERIFY2(program.waitFor("START DEVICE \"GeneratorDevice\"", kPatience), program.output().constData());
        QVERIFY2(program.command("name Petrova") && program.command("record"), program.output().constData());
        QByteArray report;
        QVERIFY2(waitUntil(program,
                           [&] {
                               if (report.isEmpty())
                                   report = her.nextReport(0);
                               return !report.isEmpty();
                           }),
                 program.output().right(3000).constData());
        const QString first = shared + "/" + QFile::decodeName(report.mid(report.lastIndexOf(' ') + 1)).chopped(4);
        const bool herFileFirst = report.startsWith("won ");
        qInfo("her file %s", herFileFirst ? "came first" : "came too late");
        const QString record = herFileFirst ? first + "(2)" : first;
        // His record's log and pulse-range file, his own, with his lines.
        QVERIFY2(waitUntil(program,
                           [&] {
                               return QFileInfo(record + ".edf").size() > 256 &&
                                      QFileInfo(record + "-bp.csv").size() > 0;
                           }),
                 qPrintable(QString::fromUtf8(report) + "\n" + QString::fromUtf8(program.output().right(3000))));
        QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        QVERIFY2(program.endsWithin(60000), kNotEnded);
        QCOMPARE(program.process().exitCode(), 0);
        her.stop();

        if (herFileFirst) {
            const QString what = krtest::hersAt(krtest::Hers::File, first + suffix);
            QVERIFY2(what.isEmpty(), qPrintable(what));
            QVERIFY(!QFileInfo::exists(first + ".edf"));
        }
        const QString name = QFileInfo(record).fileName();
        for (const QString &file : QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (!file.startsWith(name + ".") && file != name + "-bp.csv")
                continue;
            struct stat st
            {
            };
            QCOMPARE(::lstat(QFile::encodeName(shared + "/" + file).constData(), &st), 0);
            QVERIFY2(S_ISREG(st.st_mode) && st.st_uid == kOwner, qPrintable(file));
        }
        QVERIFY(logStopped(record));
        QVERIFY(!program.output().contains("Recording failed:"));
        verifyWhole(record, {}, 2);
    }

    void moveKilledMidwayIsWholeAtTheNextStart()
    {
        QTemporaryDir home;
        const QString records = home.path() + "/Documents/Tarvix/Ambrel/Records/";
        QVERIFY(QDir().mkpath(records + "From") && QDir().mkpath(records + "To"));
        {
            EDFWriter writer(records + "From/100.edf", {"ECG"}, 250);
            QVERIFY(writer.isFileOpen());
            for (int second = 0; second < 10; ++second)
                writer.writeData(QList<QList<float>>{QList<float>(250, float(second))});
            QVERIFY(writer.close());
        }
        QVERIFY(krtest::putBytes(records + "From/100.edf.settings",
                                 "<Experiment><PatientComment>moved</PatientComment></Experiment>\n"));
        QVERIFY(krtest::putBytes(records + "From/100.log", "0\tAnnotation\tmoved\n"));
        QMap<QString, QByteArray> files;
        for (const char *name : {"100.edf", "100.edf.settings", "100.log"})
            files.insert(name, krtest::bytesOf(records + "From/" + name));
        const auto waitForTree = [](Program &program) {
            QElapsedTimer clock;
            clock.start();
            while (program.running() && clock.elapsed() < kPatience) {
                program.sendAsync("items");
                if (program.waitFor("driver: done items", 1000))
                    return true;
            }
            return false;
        };
        {
            // Killed as the record's sidecar is about to follow its record file.
            Program program(home.path(), m_x->display(), 0, QStringLiteral(KR_KILL_MOVE_LIB));
            program.setVariable("KR_KILL_BEFORE_MOVE", "2");
            QVERIFY(program.start());
            QVERIFY2(waitForTree(program), program.output().constData());
            QVERIFY2(program.command("menu From/100.edf|Вырезать"), program.output().constData());
            program.sendAsync("menu To|Вставить");
            QVERIFY2(program.endsWithin(kPatience), kNotEnded);
            QCOMPARE(program.process().exitStatus(), QProcess::CrashExit);
        }
        QVERIFY(QFile::exists(records + "To/100.edf") && QFile::exists(records + "From/100.log"));

        Program again(home.path(), m_x->display());
        QVERIFY(again.start());
        QVERIFY2(waitForTree(again), again.output().constData());
        // The items of the last answer: on a busy machine an "items" may be
        // sent again before the first one is answered, and both are.
        QStringList listed;
        QStringList answering;
        for (const QByteArray &line : again.output().split('\n')) {
            if (line.startsWith("driver: item ") && line.endsWith(".edf"))
                answering << QString::fromUtf8(line.mid(13));
            if (line == "driver: done items" || line == "driver: failed items")
                listed = std::exchange(answering, QStringList());
        }
        QCOMPARE(listed, QStringList{"To/100.edf"});
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QCOMPARE(krtest::bytesOf(records + "To/" + it.key()), it.value());
            QVERIFY(!QFile::exists(records + "From/" + it.key()));
        }
        QCOMPARE(::kill(pid_t(again.pid()), SIGTERM), 0);
        QVERIFY2(again.endsWithin(kPatience), kNotEnded);
    }
};

KR_TEST_MAIN(TestProgramEnding)
#include "tst_programending.moc"
