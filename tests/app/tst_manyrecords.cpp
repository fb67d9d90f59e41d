// The records tree of the built program holding many records, driven in a
// virtual X server on a 1600 x 1000 screen as a user drives it
// (tests/app/driver): a Paste of 100 and of 1 000 records into an empty
// folder, and the removal of 200 records to the trash; and the window's
// close during a Paste and a removal of thousands, which stops the work
// before its next record and ends the program, each record whole in one
// place.
//
// What does not hang on the machine's speed is checked, each figure against
// another of the same run: the processor time the program spends on the
// Paste (up to the tree's look at the disk after it, which follows the
// changes that the disk told of) grows with the number of records, not its square (1 000 records cost
// at most 15 times what 100 cost); the window's slowest turn during an action
// is at most half the processor time the action took (the rest came in
// short turns, the window answering meanwhile); the question before the
// removal of 200 records lies on the screen with its buttons; and the tree
// afterwards lists what the disk holds. The absolute figure (a Paste of
// 1 000 records within 3 s of processor) is the benchmark's
// (bench_recordstree).
//
// And a Paste of 1 000 records, or a removal of 2 000, killed while its
// records move, the folder pasted into then renamed and a new one made at
// its name: the next start puts each record whole in one place and tells
// it in one box at most, truly; the desktop's trash tools list only what is
// in the trash.

#include "KrDesktopTrash.h"
#include "KrFileBytes.h"
#include "KrTest.h"
#include "ProgramRun.h"

#include "app/settings/CorvaneSettings.h"
#include "records/edf/EDFWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// The safety net of a wait that ends on its event: a start, a command's answer.
constexpr int kPatience = 300000;

QString recordName(int n)
{
    return QStringLiteral("2024.05.%1-09.%2.%3.000")
        .arg(10 + n / 3600, 2, 10, QLatin1Char('0'))
        .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(n % 60, 2, 10, QLatin1Char('0'));
}

// Two seconds of a synthetic ECG, a beat every 0.8 s, at 250 Hz.
bool writeShortRecord(const QString &path)
{
    constexpr int rate = 250;
    EDFWriter writer(path, {"ECG"}, rate);
    if (!writer.isFileOpen())
        return false;
    for (int s = 0; s < 2; ++s) {
        QList<float> second(rate);
        for (int i = 0; i < rate; ++i) {
            const double phase = std::fmod(s + double(i) / rate, 0.8) - 0.4;
            second[i] = float(1000.0 * std::exp(-phase * phase / 0.0002));
        }
        writer.writeData(QList<QList<float>>{second});
    }
    return writer.close();
}

// `count` records (an EDF file copied from `edf` and a log each) in
// `folder`, named recordName(first) on; false when one could not be made.
bool makeRecords(const QString &edf, const QString &folder, int first, int count)
{
    for (int n = 0; n < count; ++n) {
        const QString base = folder + '/' + recordName(first + n);
        if (!QFile::copy(edf, base + ".edf") || !krtest::putBytes(base + ".log", "log " + QByteArray::number(n)))
            return false;
    }
    return true;
}

// How many of those records lie whole (both files) in `went`, the others
// whole in `from`; -1, and which in `why`, when one lies in neither, in
// both, or split.
int wholeIn(const QString &from, const QString &went, int first, int count, QString *why)
{
    int moved = 0;
    for (int n = 0; n < count; ++n) {
        const QString name = recordName(first + n);
        QStringList places;
        for (const QString &place : {from, went}) {
            const bool edf = QFile::exists(place + '/' + name + ".edf");
            if (edf != QFile::exists(place + '/' + name + ".log")) {
                *why = place + '/' + name + " is split";
                return -1;
            }
            if (edf)
                places << place;
        }
        if (places.size() != 1) {
            *why = name + ": " + places.join(", ");
            return -1;
        }
        moved += places.first() != from;
    }
    return moved;
}

// The records and folders the program lists below the records folder, as
// the driver's "tree" names them: folders, then records, each by name.
QStringList listedBelow(const QString &records)
{
    QStringList listed;
    const QDir dir(records);
    for (const QString &folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        listed << folder;
        for (const QString &below : listedBelow(records + '/' + folder))
            listed << folder + '/' + below;
    }
    listed += dir.entryList({"*.edf"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    return listed;
}

// The program in a home of its own on the X server, with the driver loaded.
class DrivenProgram
{
public:
    DrivenProgram(const QString &home, const QString &display)
    {
        const programrun::Files &files = programrun::filesFor(0);
        m_process.setProcessEnvironment(programrun::drivenEnvironment(home, display, files));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(files.program, {});
        m_process.waitForStarted(kPatience);
    }
    ~DrivenProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    const QByteArray &output()
    {
        m_output += m_process.readAll();
        return m_output;
    }
    // Waits until the program says one of the lines (since `from`, the
    // output's size then); the one said, or -1 when it ended first.
    int waitForLine(const QList<QByteArray> &lines, qsizetype from)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_process.state() == QProcess::Running && clock.elapsed() < kPatience) {
            const QByteArray said = output().mid(from);
            for (int i = 0; i < lines.size(); ++i) {
                if (said.contains(lines.at(i) + '\n'))
                    return i;
            }
            m_process.waitForReadyRead(100);
        }
        return -1;
    }
    // Sends the command and waits for the driver's word that it is done;
    // false when it failed or the program ended.
    bool command(const QByteArray &line)
    {
        const qsizetype from = output().size();
        m_process.write(line + '\n');
        return waitForLine({"driver: done " + line, "driver: failed " + line}, from) == 0;
    }
    // The lines "driver: WORD ..." said since `from` (the output's size
    // then), without that beginning.
    QList<QByteArray> said(const QByteArray &word, qsizetype from)
    {
        QList<QByteArray> lines;
        const QByteArray start = "driver: " + word + ' ';
        for (const QByteArray &line : output().mid(from).split('\n')) {
            if (line.startsWith(start))
                lines << line.mid(start.size());
        }
        return lines;
    }
    // Waits, while the program runs, until `done` says so; whether it did.
    bool waitUntil(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_process.state() == QProcess::Running && clock.elapsed() < kPatience) {
            if (done())
                return true;
            m_process.waitForReadyRead(20);
            output();
        }
        return false;
    }
    // Writes the line to the program without waiting for an answer.
    void send(const QByteArray &line) { m_process.write(line + '\n'); }
    // SIGTERM, as at logout.
    void terminate() { m_process.terminate(); }
    // SIGKILL, as a crash or a power cut ends it.
    void kill() { m_process.kill(); }
    // Waits for the program to end; its exit code, or -1 when it did not
    // end normally within the wait.
    int waitForEnd(int ms)
    {
        if (!m_process.waitForFinished(ms) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        output();
        return m_process.exitCode();
    }
    // The processor time of the program so far, in milliseconds.
    qint64 processorMs() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // The fields after the command's name in brackets: utime and stime
        // are the 12th and 13th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
    }
    // The window thread's slowest turn since the last call (the driver's
    // "stall"): its own milliseconds (less the wait for a processor) and
    // those it ran; -1 without an answer.
    struct Turn
    {
        qint64 ownMs = -1;
        qint64 cpuMs = -1;
    };
    Turn slowestTurn()
    {
        const QByteArray tag = QByteArray::number(++m_stalls);
        const qsizetype from = output().size();
        if (!command("stall " + tag))
            return {};
        const QList<QByteArray> lines = said("stall " + tag, from);
        const QList<QByteArray> fields = lines.value(0).split(' ');
        if (fields.size() != 7)
            return {};
        return {fields.at(0).toLongLong() - fields.at(4).toLongLong(), fields.at(2).toLongLong()};
    }
    // Shown, on the records page, with the folder "<folder>/From" selected
    // and the action on its record `first` (a Paste's Cut made, or the
    // removal's question to be answered yes) readied; false when a step
    // failed. The action's menu entry is then sent on its own.
    bool readyAction(const QByteArray &folder, const QByteArray &first, bool paste)
    {
        return waitForLine({"driver: window shown"}, 0) == 0 && command("page Records") &&
               command("select " + folder + "/From") &&
               command(paste ? "menu " + folder + "/From/" + first + ".edf|Cut" : QByteArray("answer yes"));
    }
    // The paths the driver's "tree" names.
    QStringList tree()
    {
        const qsizetype from = output().size();
        if (!command("tree"))
            return {"(no tree)"};
        QStringList paths;
        for (const QByteArray &line : said("item", from))
            paths << QString::fromUtf8(line);
        return paths;
    }

private:
    QProcess m_process;
    QByteArray m_output;
    int m_stalls = 0;
};

} // namespace

class TestManyRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<programrun::XServer> m_x;
    QTemporaryDir m_home;
    QString m_records;

    // What an action cost: the program's processor time, and its window's
    // slowest turn meanwhile, up to the records tree's look at the changes
    // the disk told of during the action.
    struct Cost
    {
        qint64 processorMs = -1;
        DrivenProgram::Turn slowest;
    };
    static Cost measured(DrivenProgram &program, const QByteArray &command)
    {
        Cost cost;
        program.slowestTurn();
        const qint64 before = program.processorMs();
        if (!program.command(command) || !program.command("settled"))
            return cost;
        cost.processorMs = program.processorMs() - before;
        cost.slowest = program.slowestTurn();
        qInfo("%s: %lld ms of processor, the window's slowest turn %lld ms (%lld ms run)", command.constData(),
              cost.processorMs, cost.slowest.ownMs, cost.slowest.cpuMs);
        return cost;
    }

    // The window's slowest turn is small against the action: half the
    // processor time it took at most (the whole action in one turn kept
    // the window from answering), and under a second. The tree's one update
    // at the end is a turn of its own that grows with the records, as the
    // action does.
    static void verifyAnswered(const Cost &cost)
    {
        QVERIFY(cost.processorMs > 0 && cost.slowest.cpuMs >= 0);
        QVERIFY2(cost.slowest.cpuMs * 2 <= cost.processorMs && cost.slowest.ownMs < 1000,
                 qPrintable(QStringLiteral("slowest turn %1 ms (%2 ms run) in %3 ms of processor")
                                .arg(cost.slowest.ownMs)
                                .arg(cost.slowest.cpuMs)
                                .arg(cost.processorMs)));
    }

private slots:
    void initTestCase()
    {
        if (programrun::driverPlugins().isEmpty())
            QSKIP("the driver plugin was not built (no xcb)");
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("Xvfb is missing");
        QVERIFY2(QFileInfo(programrun::program()).isExecutable(), qPrintable(programrun::program()));
        m_x = std::make_unique<programrun::XServer>(QStringLiteral("1600x1000x24"));
        QVERIFY2(!m_x->display().isEmpty(), "the virtual X server did not start");

        const QString data = m_home.path() + "/Documents/Tarvix/Ambrel/";
        m_records = data + "Records";
        QVERIFY(QDir().mkpath(data));
        const QString previous = BaseCorvaneSettings::settingsFilePath;
        BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
        {
            CorvaneSettings settings;
            settings.setLanguage(BaseCorvaneSettings::en_US);
            settings.setStartDeviceSearchOnStartup(false);
        }
        BaseCorvaneSettings::settingsFilePath = previous;
        const QString first = m_home.path() + "/first.edf";
        QVERIFY(writeShortRecord(first));
        for (const auto &[folder, count] :
             {std::pair<QString, int>{"Hundred", 100}, {"Thousand", 1000}, {"Gone", 200}}) {
            QVERIFY(QDir().mkpath(m_records + '/' + folder));
            for (int n = 0; n < count; ++n)
                QVERIFY(QFile::copy(first, m_records + '/' + folder + '/' + recordName(n) + ".edf"));
        }
        for (const char *empty : {"To 100", "To 1000"})
            QVERIFY(QDir().mkpath(m_records + '/' + empty));
    }

    void pasteAndRemoveMany()
    {
        DrivenProgram program(m_home.path(), m_x->display());
        QVERIFY2(program.waitForLine({"driver: window shown"}, 0) == 0, program.output().right(3000).constData());
        QVERIFY2(program.command("page Records"), program.output().right(3000).constData());
        QCOMPARE(program.tree().size(), 1305); // 1 300 records and 5 folders

        Cost paste[2];
        const QByteArray counts[2] = {"100", "1000"};
        const QByteArray folders[2] = {"Hundred", "Thousand"};
        for (int i = 0; i < 2; ++i) {
            QVERIFY(program.command("select " + folders[i]));
            QVERIFY(program.command("menu " + folders[i] + '/' + recordName(0).toUtf8() + ".edf|Cut"));
            paste[i] = measured(program, "menu To " + counts[i] + "|Paste");
            QVERIFY(paste[i].processorMs >= 0);
            QCOMPARE(QDir(m_records + '/' + folders[i]).entryList(QDir::Files).size(), 0);
            QCOMPARE(QDir(m_records + "/To " + counts[i]).entryList(QDir::Files).size(), counts[i].toInt());
        }
        QCOMPARE(program.tree(), listedBelow(m_records));
        // Processor time is counted in ticks: 100 records cost at least one.
        QVERIFY2(paste[1].processorMs <= 15 * std::max<qint64>(paste[0].processorMs, 10),
                 qPrintable(QStringLiteral("1 000 records %1 ms, 100 records %2 ms")
                                .arg(paste[1].processorMs)
                                .arg(paste[0].processorMs)));
        verifyAnswered(paste[1]);

        QVERIFY(program.command("select Gone"));
        QVERIFY(program.command("answer yes"));
        const qsizetype from = program.output().size();
        const Cost removal = measured(program, "menu Gone/" + recordName(0).toUtf8() + ".edf|Remove");
        const QList<QByteArray> boxes = program.said("box size", from);
        QCOMPARE(boxes.size(), 1);
        qInfo("the question: %s", boxes.first().constData());
        QVERIFY2(boxes.first().endsWith(" fits YES"), boxes.first().constData());
        QCOMPARE(QDir(m_records + "/Gone").entryList(QDir::Files).size(), 0);
        QCOMPARE(QDir(m_home.path() + "/.local/share/Trash/files").entryList(QDir::Files).size(), 200);
        QCOMPARE(program.tree(), listedBelow(m_records));
        verifyAnswered(removal);
    }

    // The window's close (the window manager's, once) while a Paste or a
    // removal of 2 000 records runs (as it begins, while its progress window
    // shows, once its records have begun to move), and SIGTERM likewise: the
    // work stops before its next record, nothing more is asked or told, and
    // the program ends, with exit code 0. Each record (its EDF file and its
    // log) is whole in one place: where it was, or where the action put it;
    // fewer than all moved, and the trash holds a description for each file
    // in it and no other.
    void closeStopsTheWork_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("when"); // "begins", "progress" (shown) or "moving"
        QTest::addColumn<bool>("signal");  // SIGTERM instead of the window's close
        QTest::newRow("Paste, as it begins") << QByteArray("Paste") << "begins" << false;
        QTest::newRow("Paste, its progress shown") << QByteArray("Paste") << "progress" << false;
        QTest::newRow("Paste, its records moving") << QByteArray("Paste") << "moving" << false;
        QTest::newRow("removal, its records moving") << QByteArray("Remove") << "moving" << false;
        QTest::newRow("Paste, its records moving, SIGTERM") << QByteArray("Paste") << "moving" << true;
    }
    void closeStopsTheWork()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, when);
        QFETCH(bool, signal);
        constexpr int kCount = 2000;
        const QString folder = QStringLiteral("Close %1").arg(QTest::currentDataTag());
        const QString from = m_records + '/' + folder + "/From";
        const QString to = m_records + '/' + folder + "/To";
        QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
        // Names of their own: the trash keeps the names of the earlier removal.
        const auto name = [](int n) { return recordName(10000 + n); };
        QVERIFY(makeRecords(m_home.path() + "/first.edf", from, 10000, kCount));
        const QString trash = m_home.path() + "/.local/share/Trash";
        const QStringList trashedBefore = QDir(trash + "/files").entryList(QDir::Files);

        DrivenProgram program(m_home.path(), m_x->display());
        QVERIFY2(program.readyAction(folder.toUtf8(), name(0).toUtf8(), entry == "Paste"),
                 program.output().right(3000).constData());
        const QByteArray record = folder.toUtf8() + "/From/" + name(0).toUtf8() + ".edf";
        const qsizetype from0 = program.output().size();
        program.send("menu " + (entry == "Paste" ? folder.toUtf8() + "/To" : record) + '|' + entry);
        if (when == "moving") {
            // The first record's files where the action puts them.
            const QString into = entry == "Paste" ? to : trash + "/files";
            const qsizetype there = entry == "Paste" ? 0 : trashedBefore.size();
            QVERIFY2(program.waitUntil([&] { return QDir(into).entryList(QDir::Files).size() > there; }),
                     program.output().right(3000).constData());
        } else {
            const QByteArray said =
                when == "begins" ? "choosing " + entry : "progress Moving the records and folders...";
            QVERIFY2(program.waitForLine({"driver: " + said}, from0) == 0, program.output().right(3000).constData());
        }
        if (signal)
            program.terminate();
        else
            program.send("close");
        QCOMPARE(program.waitForEnd(120000), 0);
        // One question before the removal, and no message after the close.
        QCOMPARE(program.said("box", from0).size(), entry == "Paste" ? 0 : 2); // the box and its size

        const QStringList trashed = QDir(trash + "/files").entryList(QDir::Files);
        QString why;
        const int moved = wholeIn(from, entry == "Paste" ? to : trash + "/files", 10000, kCount, &why);
        QVERIFY2(moved >= 0, qPrintable(why));
        qInfo("%d of %d records moved before the close stopped the work", moved, kCount);
        QVERIFY(moved < kCount);
        if (when == "moving")
            QVERIFY(moved > 0);
        QCOMPARE(QDir(to).entryList(QDir::Files).size() + int(trashed.size() - trashedBefore.size()), 2 * moved);
        QCOMPARE(QDir(trash + "/info").entryList(QDir::Files).size(), trashed.size());
    }

    void killedWorkIsToldOnceAtTheNextStart_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<int>("count");
        QTest::newRow("Paste of 1 000, its destination replaced") << QByteArray("Paste") << 1000;
        QTest::newRow("removal of 2 000") << QByteArray("Remove") << 2000;
    }
    void killedWorkIsToldOnceAtTheNextStart()
    {
        QFETCH(QByteArray, entry);
        QFETCH(int, count);
        const bool paste = entry == "Paste";
        const QString folder = QStringLiteral("Killed %1").arg(QTest::currentDataTag());
        const QString from = m_records + '/' + folder + "/From";
        const QString to = m_records + '/' + folder + "/To";
        QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
        QVERIFY(makeRecords(m_home.path() + "/first.edf", from, 20000, count));
        const QString trash = m_home.path() + "/.local/share/Trash";
        const QStringList trashedBefore = QDir(trash + "/files").entryList(QDir::Files);
        {
            DrivenProgram program(m_home.path(), m_x->display());
            QVERIFY2(program.readyAction(folder.toUtf8(), recordName(20000).toUtf8(), paste),
                     program.output().right(3000).constData());
            const QByteArray record = folder.toUtf8() + "/From/" + recordName(20000).toUtf8() + ".edf";
            program.send("menu " + (paste ? folder.toUtf8() + "/To" : record) + '|' + entry);
            // Killed once a fifth of the records went.
            const QString into = paste ? to : trash + "/files";
            const int there = paste ? 0 : int(trashedBefore.size());
            QVERIFY2(program.waitUntil([&] { return QDir(into).entryList(QDir::Files).size() > there + count / 5; }),
                     program.output().right(3000).constData());
            program.kill();
            QCOMPARE(program.waitForEnd(120000), -1);
        }
        // The user renames the folder pasted into and makes a new one there.
        const QString pastedInto = m_records + '/' + folder + "/To first";
        if (paste)
            QVERIFY(QFile::rename(to, pastedInto) && QDir().mkpath(to));

        DrivenProgram program(m_home.path(), m_x->display());
        QVERIFY2(program.waitForLine({"driver: window shown"}, 0) == 0, program.output().right(3000).constData());
        QVERIFY(program.command("page Records"));
        QVERIFY(program.command("settled"));
        const QList<QByteArray> boxes = program.said("boxtext", 0);

        // Each record whole in one place.
        QString why;
        const int moved = wholeIn(from, paste ? pastedInto : trash + "/files", 20000, count, &why);
        QVERIFY2(moved >= 0, qPrintable(why));
        qInfo("%d of %d records went before the kill; the next start said: %s", moved, count,
              boxes.isEmpty() ? "nothing" : boxes.first().constData());
        QVERIFY(moved > 0 && moved < count);
        if (paste)
            QCOMPARE(QDir(to).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

        // One box, true: how many went and how many stayed.
        QCOMPARE(boxes.size(), 1);
        const QString text = QString::fromUtf8(boxes.first());
        const QString counts = paste ? QString("%1 of them were moved there, and %2 stayed where they were")
                                     : QString("%1 of them are in the trash, and %2 stayed where they were");
        QVERIFY2(text.contains(counts.arg(moved).arg(count - moved)), qPrintable(text));
        QVERIFY2(!text.contains("brought together"), qPrintable(text));
        if (paste) {
            QVERIFY2(text.contains(pastedInto), qPrintable(text));
            return;
        }
        // The trash holds a description for each file in it and no other,
        // and the desktop's tools list just those.
        const QStringList trashed = QDir(trash + "/files").entryList(QDir::Files);
        QCOMPARE(QDir(trash + "/info").entryList(QDir::Files).size(), trashed.size());
        if (!krtest::hasDesktopTrashTools())
            QSKIP("the desktop's trash tools (trash-cli) are not installed");
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + "/.local/share"));
        const QStringList listed = krtest::desktopTrashList(from);
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
        QCOMPARE(listed.size(), 2 * moved);
    }
};

KR_TEST_MAIN(TestManyRecords)
#include "tst_manyrecords.moc"
