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
// shown until the program has ended. A start on a read-only home shows its
// message box over the main window, with no splash left standing.

#include "KrEdfBytes.h"
#include "KrTest.h"
#include "ProgramRun.h"

#include "app/PostProcessingSettings.h"
#include "app/settings/CorvaneSettings.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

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

// The program in a home of its own on the X server, with the driver loaded.
class Program
{
public:
    // Runs as that user (0: as this process) in that group alone.
    Program(const QString &home, const QString &display, uid_t user = 0)
        : m_files(programrun::filesFor(user)), m_display(display)
    {
        programrun::runAs(m_process, user);
        QProcessEnvironment env = programrun::environment(home, m_files);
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
        return m_process.waitForStarted(5000);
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
    bool command(const QByteArray &line)
    {
        m_process.write(line + '\n');
        return waitFor("driver: done " + line, 10000);
    }
    void sendAsync(const QByteArray &line) { m_process.write(line + '\n'); }
    bool waitForEnd(int ms)
    {
        const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
        output();
        return ended;
    }
    QProcess &process() { return m_process; }
    bool mainWindowVisible() { return !visibleWindows(m_display, pid(), "^Ambrel ").isEmpty(); }

private:
    const programrun::Files &m_files;
    QProcess m_process;
    QByteArray m_output;
    QString m_display;
};

// Settings that start the generator (the favourite) and give two labels.
void writeSettings(const QString &data)
{
    QVERIFY(QDir().mkpath(data));
    const QString previous = BaseCorvaneSettings::settingsFilePath;
    BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
    {
        CorvaneSettings settings;
        settings.setDeviceDebug(true);
        settings.setFavoriteDevice(GeneratorVirtualDevice::deviceName);
        settings.setRecordLabels(QStringLiteral("first label;Key_1\nsecond label;Key_2"));
    }
    BaseCorvaneSettings::settingsFilePath = previous;
}

// The one record in the records folder, without ".edf".
QString onlyRecord(const QString &data)
{
    const QStringList edf = QDir(data + "Records").entryList({"*.edf"}, QDir::Files);
    return edf.size() == 1 ? data + "Records/" + edf.first().chopped(4) : QString();
}

// The EDF header's count of data records; -1 while the recording runs.
qint64 headerRecords(const QString &edf)
{
    return QFileInfo::exists(edf) ? krtest::edfSize(edf).records : -2;
}

// The record is whole: its header counts the data records the file holds,
// the labels are in it, the subject in the sidecar and the stop in the log.
void verifyWhole(const QString &base, const QStringList &labels, qint64 atLeastRecords)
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

    QFile log(base + ".log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QVERIFY(lines.size() >= 2);
    QVERIFY2(lines.at(lines.size() - 2).contains("\tStopRecord\t"), lines.at(lines.size() - 2).constData());
}

} // namespace

class TestProgramEnding : public QObject
{
    Q_OBJECT
    std::unique_ptr<XServer> m_x;
    QTemporaryDir m_records;
    QString m_longRecord;
    QElapsedTimer m_recording; // since the record button was clicked

    // Starts the program with a recording of subject "Petrova" running and
    // both labels filed.
    bool startRecording(Program &program, const QString &data)
    {
        if (!program.start())
            return false;
        if (!program.waitFor("START DEVICE \"GeneratorDevice\"", 30000))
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
        return !onlyRecord(data).isEmpty() && headerRecords(onlyRecord(data) + ".edf") == -1;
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
        QVERIFY2(program.waitForEnd(20000), program.output().constData());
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
    // recording within seconds and the program soon after; the main window
    // stays visible until the program has ended.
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
        QVERIFY2(program.waitFor("driver: opening", 10000), program.output().constData());
        QTest::qWait(1500);
        QVERIFY2(!program.output().contains("driver: done open"), "the analysis was over too soon");

        const qint64 recordedBeforeEnd = m_recording.elapsed();
        QElapsedTimer clock;
        clock.start();
        if (how == "signal")
            QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        else
            program.sendAsync("close");
        qint64 recordingClosedAt = -1;
        bool windowGoneWhileRunning = false;
        while (program.running() && clock.elapsed() < 60000) {
            if (recordingClosedAt < 0 && headerRecords(base + ".edf") >= 0)
                recordingClosedAt = clock.elapsed();
            const bool visible = program.mainWindowVisible();
            if (!visible && program.running() && !program.waitForEnd(1000))
                windowGoneWhileRunning = true;
            QTest::qWait(50);
        }
        const qint64 endedAt = clock.elapsed();
        QVERIFY2(program.waitForEnd(5000), program.output().constData());
        QVERIFY2(!windowGoneWhileRunning, program.output().constData());
        QVERIFY2(endedAt < 60000, qPrintable(QString::number(endedAt)));
        if (recordingClosedAt < 0)
            recordingClosedAt = endedAt;
        QVERIFY2(recordingClosedAt < 5000, qPrintable(QString::number(recordingClosedAt)));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        // Whole, however much the device sent while the record was read (a
        // loaded machine may leave it a second or two).
        verifyWhole(base, {"first label", "second label"}, 1);
        // The recording holds no data from after the end was asked for.
        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        QVERIFY2(reader.durationSeconds() * 1000.0 <= recordedBeforeEnd + 5000,
                 qPrintable(QStringLiteral("%1 s recorded, the end asked for after %2 ms")
                                .arg(reader.durationSeconds())
                                .arg(recordedBeforeEnd)));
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
        QVERIFY2(program.waitFor("driver: box ", 30000), program.output().constData());
        QVERIFY(program.waitFor("\n", 1000));
        const QByteArray &said = program.output();
        const qsizetype at = said.indexOf("driver: box ");
        const QByteArray line = said.mid(at, said.indexOf('\n', at) - at);
        QVERIFY2(line.endsWith("| splash 0"), line.constData());
        QTest::qWait(1000);
        QVERIFY(program.running());
        QVERIFY(program.mainWindowVisible());
        QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
        QVERIFY(program.waitForEnd(15000));
        QCOMPARE(program.process().exitCode(), 0);
    }
};

KR_TEST_MAIN(TestProgramEnding)
#include "tst_programending.moc"
