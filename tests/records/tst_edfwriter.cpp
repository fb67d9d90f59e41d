#include "AllocationLimit.h"
#include "EdfTestUtil.h"
#include "FileBytes.h"
#include "KrAccounts.h"
#include "KrFileBytes.h"
#include "KrFolderSnapshot.h"
#include "KrFileSetups.h"
#include "KrFuseMount.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLabelRewrite.h"
#include "records/edf/EdfLayout.h"
#include "foundation/StagedFile.h"
#include "foundation/TextHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <memory>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

using namespace edftest;

namespace {
float ramp(int c, int k) { return float((c + 1) * 1000 + k % 500); }

// The answer of fdatasync() in this program: 0 for the system's.
int g_syncError = 0;

// The owner's private folder ("private", 0700) and a folder that his group
// shares ("shared", 02775) below a fresh folder, as a colleague finds them.
struct SharedFolders
{
    SharedFolders()
    {
        ready = QDir().mkpath(priv) && QDir().mkpath(shared) &&
                krtest::setOwner(priv, krtest::kOwner, krtest::kOwner, 0700) &&
                krtest::setOwner(shared, krtest::kOwner, krtest::kClinicGroup, 02775);
    }
    // Gives the file, link or pipe at the path to the colleague.
    static bool hers(const QString &path)
    {
        return ::lchown(QFile::encodeName(path).constData(), krtest::kColleague, krtest::kClinicGroup) == 0;
    }
    QTemporaryDir dir;
    QString priv = dir.path() + QStringLiteral("/private");
    QString shared = dir.path() + QStringLiteral("/shared");
    bool ready = false;
};

enum class Planted
{
    HerLink,        // to his private file
    HerLinkNowhere, // to a name in his private folder that no file has
    HerEmptyFile,   // 0666
    HerPipe,        // a reader holds it open
    Folder,
    OwnLink // to a file of his
};

// When the colleague exchanges the record's name and her link's.
enum class Exchange
{
    BeforeTheRewrite,     // before the close that rewrites the file for its labels
    AtAStepOfTheRewrite,  // at a step of that rewrite
    AtEveryRename,        // whenever the close renames anything, and once more before it
    BeforeTheCut          // before the close that cuts a file the disk filled up
};

// A recording started at kStartMs, its labels as the recording gives them:
// the writer gets each in Latin letters, the log as it was typed.
constexpr qint64 kStartMs = 1700000000123;
QString labelText(int i)
{
    return QStringLiteral("Метка %1").arg(i);
}

// The log of such a recording beside `base`, with its first `count` labels.
bool writeLog(const QString &base, int count)
{
    QByteArray log = QByteArray::number(kStartMs) + "\tTimestamp\t" + QByteArray::number(kStartMs) + "\r\n";
    for (int i = 0; i < count; ++i)
        log += QByteArray::number(kStartMs + 100 * i) + "\tAnnotation\t" + labelText(i).toUtf8() + "\r\n";
    return recordstest::writeBytes(base + ".log", log);
}

// Records `seconds` of two channels at 50 Hz into `path` with `count`
// labels, one every 100 ms: more than the two annotation signals of its
// data records hold. The close's result.
bool recordWithLabels(const QString &path, int seconds, int count, QString *note = nullptr)
{
    FakeClock clock{kStartMs};
    auto w = makeWriter(path, {"A", "B"}, 50, &clock);
    if (!w->open())
        return false;
    w->takeStartTime(clock.ms);
    for (int s = 0; s < seconds; ++s) {
        clock.advance(1000);
        w->writeData(block(2, s * 50, 50, ramp));
    }
    for (int i = 0; i < count; ++i)
        w->addAnnotation(TextHelper::translit(labelText(i)), i * 100, -1);
    const bool closed = w->close();
    if (note)
        *note = w->labelsNote();
    return closed;
}

// Records as a recording does: an EDF and a raw BDF file at `base` with
// the labels of recordWithLabels(), both described for the next start
// before the first close, then closed one after the other. Whether both
// closes wrote every label.
bool recordBothWithLabels(const QString &base, int seconds, int count)
{
    FakeClock clock{kStartMs};
    std::unique_ptr<EDFWriter> writers[] = {makeWriter(base + ".edf", {"A", "B"}, 50, &clock),
                                            makeWriter(base + ".raw.bdf", {"A", "B"}, 50, &clock)};
    for (const auto &w : writers) {
        if (!w->open())
            return false;
        w->takeStartTime(clock.ms);
    }
    for (int s = 0; s < seconds; ++s) {
        clock.advance(1000);
        for (const auto &w : writers)
            w->writeData(block(2, s * 50, 50, ramp));
    }
    for (int i = 0; i < count; ++i) {
        for (const auto &w : writers)
            w->addAnnotation(TextHelper::translit(labelText(i)), i * 100, -1);
    }
    EDFWriter::describeLabels({writers[0].get(), writers[1].get()});
    bool closed = true;
    for (const auto &w : writers)
        closed = w->close() && closed;
    return closed;
}

// Records as recordBothWithLabels() does, in a child process that the
// rewrite of the file with that `suffix` kills at `step`, the descriptions
// going into `journal`; whether it was killed there.
bool killedAtStep(EdfLabelRewrite::Step step, const QString &suffix, const QString &base, const QString &journal,
                  int seconds, int count)
{
    const pid_t child = krtest::forkAlone();
    if (child == 0) {
        EdfLabelRewrite::setJournalFolder(journal);
        EdfLabelRewrite::setStepHook([step, suffix](EdfLabelRewrite::Step at, const QString &record) {
            if (at == step && record.endsWith(QLatin1Char('.') + suffix))
                ::kill(::getpid(), SIGKILL);
        });
        recordBothWithLabels(base, seconds, count);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Writes the log of a recording at `base` with its `count` labels, then
// records as killedAtStep() does; whether the close was killed at `step`.
bool killedWithItsLog(EdfLabelRewrite::Step step, const QString &suffix, const QString &base, const QString &journal,
                      int seconds, int count)
{
    return writeLog(base, count) && killedAtStep(step, suffix, base, journal, seconds, count);
}

// Whether the file holds the `seconds` of recordWithLabels() and exactly
// its `count` labels, each at its onset; what differs otherwise.
QString recordedWhole(const QString &path, int seconds, int count)
{
    EDFReader r(path);
    if (!r.open())
        return QStringLiteral("it does not open: ") + r.errorString();
    if (r.samplesInFile() != seconds * 50)
        return QStringLiteral("%1 samples").arg(r.samplesInFile());
    const QList<float> last = r.getChannelDataFloat(1, seconds * 50 - 3, 3);
    for (int k = 0; k < 3; ++k) {
        if (std::abs(last.value(k) - ramp(1, seconds * 50 - 3 + k)) > 0.05f)
            return QStringLiteral("sample %1 changed").arg(seconds * 50 - 3 + k);
    }
    QList<edf_annotation_struct> annotations;
    r.getAnnotationList(annotations);
    QStringList got;
    for (const edf_annotation_struct &a : std::as_const(annotations))
        got << QStringLiteral("%1 %2").arg(a.onset / (EdfLib::kTimeUnitsPerSecond / 1000)).arg(QString::fromUtf8(a.annotation));
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << QStringLiteral("%1 %2").arg(i * 100).arg(TextHelper::translit(labelText(i)));
    got.sort();
    expected.sort();
    if (got != expected)
        return QStringLiteral("%1 labels: %2").arg(got.size()).arg(got.join(QStringLiteral(", ")));
    return QString();
}

// Whether the file carries the mark of the program's temporary files.
bool carriesTemporaryMark(const QString &path)
{
    char value[128];
    return ::getxattr(QFile::encodeName(path).constData(), "user.ambrel.staged", value, sizeof value) >= 0;
}

bool exchangeNames(const QString &a, const QString &b)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
}
} // namespace

// What MNE reads differently from the `seconds` and `count` labels of
// recordWithLabels(); empty when it reads them all (or MNE is missing).
QString readByMne(const QString &path, int seconds, int count)
{
    if (!krtest::havePython())
        return QString();
    const QJsonObject read =
        QJsonDocument::fromJson(krtest::runPython(QStringLiteral("tests/core/read_edf.py"), {path})).object();
    if (read.isEmpty())
        return QStringLiteral("MNE does not read it");
    if (read.value(QStringLiteral("n_times")).toInt() != seconds * 50)
        return QStringLiteral("MNE reads %1 samples").arg(read.value(QStringLiteral("n_times")).toInt());
    QStringList labels;
    for (const QJsonValue &a : read.value(QStringLiteral("annotations")).toArray())
        labels << a.toObject().value(QStringLiteral("description")).toString();
    labels.removeAll(QString());
    if (labels.size() != count)
        return QStringLiteral("MNE reads %1 labels: %2").arg(labels.size()).arg(labels.join(QStringLiteral(", ")));
    return QString();
}

// The hidden temporary files beside `record` that the rewrite of its labels made.
QStringList copiesOf(const QString &record)
{
    const QString start = QLatin1Char('.') + QFileInfo(record).fileName() + QLatin1Char('.');
    return krtest::hiddenEntries(QFileInfo(record).absolutePath()).filter(QRegularExpression(
        QStringLiteral("^") + QRegularExpression::escape(start) + QStringLiteral("[0-9a-f]{8}\\.part$")));
}

// The one description in the journal folder, to be changed by a test.
QString descriptionIn(const QString &journal)
{
    const QStringList names =
        QDir(journal).entryList({QStringLiteral(".record-labels.*.json")}, QDir::Files | QDir::Hidden);
    return names.size() == 1 ? QDir(journal).filePath(names.first()) : QString();
}

// Changes the entry of `record` in the description at `path`.
bool changeDescription(const QString &path, const QString &record, const std::function<void(QJsonObject &)> &change)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject whole = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray records = whole.value(QStringLiteral("records")).toArray();
    bool found = false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        QJsonObject o = records.at(i).toObject();
        if (o.value(QStringLiteral("record")).toString() != record)
            continue;
        change(o);
        records[i] = o;
        found = true;
    }
    whole.insert(QStringLiteral("records"), records);
    return found && recordstest::writeBytes(path, QJsonDocument(whole).toJson());
}

// A file system that cannot sync (some FUSE drivers) or fails to (an I/O
// error) answers so.
extern "C" int fdatasync(int fd)
{
    if (g_syncError) {
        errno = g_syncError;
        return -1;
    }
    static const auto system = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    return system(fd);
}

class TestEDFWriter : public QObject
{
    Q_OBJECT
    // A fresh folder for every test function and row: a writer makes its
    // file new, and a name that an earlier row used stays taken.
    std::unique_ptr<QTemporaryDir> m_folder = std::make_unique<QTemporaryDir>();
    QString folderPath() const { return m_folder->path(); }
    QString file(const QString &name) const { return folderPath() + QLatin1Char('/') + name; }

    static void cutCopyBackRows(const QString &suffix)
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("before");
        const QList<std::pair<const char *, EdfLabelRewrite::Step>> steps = {
            {"its copy written", EdfLabelRewrite::Step::CopyWritten},
            {"the copy named", EdfLabelRewrite::Step::CopyNamed},
            {"the record grown", EdfLabelRewrite::Step::TailGrown},
            {"halfway through the record's front", EdfLabelRewrite::Step::FrontHalfway},
            {"the copy written into the record", EdfLabelRewrite::Step::CopiedIn}};
        for (const auto &[name, step] : steps) {
            for (const char *before : {"nothing", "moved", "removed"})
                QTest::addRow("%s killed once %s, then %s", qPrintable(suffix), name, before)
                    << int(step) << QString::fromLatin1(before);
        }
    }
    void cutCopyBackLeavesAWholeRecordAtItsName(const QString &suffix)
    {
        QFETCH(int, step);
        QFETCH(QString, before);
        // Long enough that the record's front is more than the copy's header.
        constexpr int kSeconds = 20;
        constexpr int kLabels = 60;
        QTemporaryDir data;
        const QString base = file(QStringLiteral("2023.11.14-23.13.20.123"));
        const QString cut = base + QLatin1Char('.') + suffix;
        QVERIFY2(killedWithItsLog(EdfLabelRewrite::Step(step), suffix, base, data.path(), kSeconds, kLabels),
                 "the close went past the step");
        EdfLabelRewrite::setJournalFolder(data.path());
        const auto reset = qScopeGuard([] { EdfLabelRewrite::setJournalFolder(QString()); });
        // From the copy's naming on, the copy is the whole version.
        const bool described = step >= int(EdfLabelRewrite::Step::CopyNamed);
        const QStringList copies = copiesOf(cut);
        QCOMPARE(copies.size(), 1);
        const QString elsewhere = file(QStringLiteral("elsewhere"));
        for (const QString &ending : {QStringLiteral(".edf"), QStringLiteral(".raw.bdf"), QStringLiteral(".log")}) {
            const QString path = base + ending;
            if (before == QLatin1String("moved")) {
                QVERIFY(QDir().mkpath(elsewhere));
                QVERIFY(QFile::rename(path, elsewhere + QLatin1Char('/') + QFileInfo(path).fileName()));
            } else if (before == QLatin1String("removed")) {
                QVERIFY(QFile::remove(path));
            }
        }
        // A listing of the folder meanwhile.
        StagedFile::removeAbandonedIn(folderPath());
        QCOMPARE(copiesOf(cut), described ? copies : QStringList());

        const QString texts = EdfLabelRewrite::finishPending().join(QLatin1Char('\n'));
        if (before == QLatin1String("nothing") || described) {
            const QString whole = recordedWhole(cut, kSeconds, kLabels);
            QVERIFY2(whole.isEmpty(), qPrintable(whole + QLatin1Char('\n') + texts));
            const QString mne = readByMne(cut, kSeconds, kLabels);
            QVERIFY2(mne.isEmpty(), qPrintable(mne));
            QVERIFY(!carriesTemporaryMark(cut));
        } else {
            // The record was not written yet: the file moved is whole.
            QVERIFY(!QFileInfo::exists(cut));
        }
        if (before != QLatin1String("nothing"))
            QVERIFY2(texts.count(QDir::toNativeSeparators(cut)) == 1, qPrintable(texts));
        QCOMPARE(krtest::hiddenEntries(folderPath()), QStringList());
        QCOMPARE(krtest::hiddenEntries(data.path()), QStringList());
        QCOMPARE(EdfLabelRewrite::finishPending(), QStringList());
    }

private slots:
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }
    void fileTypeAndHeader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reserved");
        QTest::addColumn<int>("digMin");
        QTest::addColumn<int>("digMax");
        QTest::addColumn<double>("physMax");
        QTest::newRow("edf") << "a.edf" << "EDF+C" << -32768 << 32767 << 32767.0;
        QTest::newRow("raw bdf") << "a.raw.bdf" << "BDF+C" << -8388608 << 8388607 << 400000.0;
        QTest::newRow("upper-case BDF") << "b.BDF" << "BDF+C" << -8388608 << 8388607 << 400000.0;
    }
    void fileTypeAndHeader()
    {
        QFETCH(QString, name);
        QFETCH(QString, reserved);
        QFETCH(int, digMin);
        QFETCH(int, digMax);
        QFETCH(double, physMax);
        const QString path = file(name);
        EDFWriter w(path, QStringList{"ECG", "Omega"}, 250);
        QVERIFY(w.isFileOpen());
        w.writeData(block(2, 0, 500, ramp));
        QVERIFY(w.close());

        QCOMPARE(QString::fromLatin1(headerBytes(path, 192, 5)), reserved);
        auto h = readHeader(path);
        QVERIFY(h);
        QCOMPARE(h->edfsignals, 2);
        QCOMPARE(h->datarecords_in_file, 2LL);
        QCOMPARE(h->datarecord_duration, EdfLib::kTimeUnitsPerSecond);
        for (int i = 0; i < 2; ++i) {
            const edf_param_struct &sp = h->signalparam[i];
            QCOMPARE(sp.dig_min, digMin);
            QCOMPARE(sp.dig_max, digMax);
            QCOMPARE(sp.phys_max, physMax);
            QCOMPARE(sp.smp_in_datarecord, 250);
            QCOMPARE(EdfLib::field(sp.physdimension), QStringLiteral("uV"));
            QCOMPARE(EdfLib::field(sp.prefilter), QStringLiteral("0"));
        }
        QCOMPARE(EdfLib::field(h->signalparam[1].label), QStringLiteral("Omega"));
    }

    void prefilterText_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList{} << QList<float>{} << "0";
        QTest::newRow("LP only") << QStringList{"LP"} << QList<float>{40} << "LP:40.0Hz";
        QTest::newRow("recording") << QStringList{"HP", "LP", "BS"} << QList<float>{0.5f, 40, 50}
                                   << "BS:50.0Hz HP:0.5Hz LP:40.0Hz";
        QTest::newRow("second notch") << QStringList{"BS2", "BS", "HP"} << QList<float>{60, 50, 0.05f}
                                      << "BS:50.0Hz BS2:60.0Hz HP:0.1Hz";
    }
    void prefilterText()
    {
        QFETCH(QStringList, keys);
        QFETCH(QList<float>, values);
        QFETCH(QString, text);
        QMap<QString, float> map;
        for (int i = 0; i < keys.size(); ++i)
            map.insert(keys[i], values[i]);
        const QString path = file("prefilter.edf");
        EDFWriter w(path, 1, 10, map);
        w.writeData(block(1, 0, 10, ramp));
        QVERIFY(w.close());
        auto h = readHeader(path);
        QVERIFY(h);
        QCOMPARE(EdfLib::field(h->signalparam[0].prefilter), text);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "ECG" << "ECG";
        QTest::newRow("16 ASCII characters") << "ABCDEFGHIJKLMNOP" << "ABCDEFGHIJKLMNO";
        QTest::newRow("accents") << QStringLiteral("Ströme Délta") << "Strome Delta";
        QTest::newRow("symbol kept one byte") << QStringLiteral("Lead ① x") << "Lead 1 x";
        QTest::newRow("cyrillic transliterated") << QStringLiteral("Отведение Ж") << "Otvedenie Zh";
        QTest::newRow("cut after transliteration") << QStringLiteral("Щщщщщщщщ") << "Schschschschsch";
        QTest::newRow("no split character") << QStringLiteral("€€€€€€€€€€€€€€€€€") << "_______________";
    }
    void labels()
    {
        QFETCH(QString, label);
        QFETCH(QString, stored);
        const QString path = file("labels.edf");
        EDFWriter w(path, QStringList{label}, 10);
        w.writeData(block(1, 0, 10, ramp));
        QVERIFY(w.close());
        auto h = readHeader(path);
        QVERIFY(h);
        QCOMPARE(EdfLib::field(h->signalparam[0].label), stored);
    }

    // Blocks of any size end up in whole data records; a remainder below one
    // second is dropped at close.
    void blocks_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("records");
        QTest::newRow("below one second") << QList<int>{100, 100, 49} << 0;
        QTest::newRow("exactly one second") << QList<int>{100, 100, 50} << 1;
        QTest::newRow("2.5 s in small blocks") << QList<int>{1, 7, 125, 117, 250, 125} << 2;
        QTest::newRow("long block split") << QList<int>{625} << 2;
        QTest::newRow("blocks over several records") << QList<int>{240, 1000, 13, 7} << 5;
    }
    void blocks()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, records);
        const QString path = file("blocks.edf");
        EDFWriter w(path, QStringList{"A", "B", "C"}, 250);
        QSignalSpy duration(&w, &EDFWriter::recordDurationChanged);
        int first = 0;
        for (int n : sizes) {
            w.writeData(block(3, first, n, ramp));
            first += n;
        }
        QCOMPARE(duration.count(), records);
        if (records > 0)
            QCOMPARE(duration.last().first().toInt(), records);
        QCOMPARE(w.getDurationSeconds(), float(records));
        QVERIFY(w.close());
        if (records == 0)
            return;
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.samplesInFile(), records * 250);
        for (int c = 0; c < 3; ++c) {
            const QList<float> got = r.getChannelDataFloat(unsigned(c), 0, records * 250);
            for (int k = 0; k < got.size(); ++k)
                QCOMPARE(got[k], ramp(c, k));
        }
    }

    void flatAndPointerForms()
    {
        const QString path = file("flat.edf");
        EDFWriter w(path, 2, 4);
        w.writeData(QList<float>{1, 2, 3, 4, 5, 6, 7, 8});
        const float raw[] = {9, 10, 11, 12};
        w.writeData(2, raw);
        w.writeData(QList<float>{13, 14}); // one sample per channel
        QCOMPARE(w.getDurationSeconds(), 1.0f);
        QVERIFY(w.close());
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.getChannelDataFloat(0, 0, 4), (QList<float>{1, 2, 3, 4}));
        QCOMPARE(r.getChannelDataFloat(1, 0, 4), (QList<float>{5, 6, 7, 8}));
    }

    void badBlocksAreDropped()
    {
        const QString path = file("bad.edf");
        EDFWriter w(path, 2, 4);
        w.writeData(QList<QList<float>>{{1, 2}});               // one list for two channels
        w.writeData(QList<QList<float>>{{1, 2}, {3}});          // unequal lengths
        w.writeData(QList<QList<float>>{{1, 2, 3, 4}, {5, 6, 7, 8}});
        QCOMPARE(w.getDurationSeconds(), 1.0f);
        QVERIFY(w.close());
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.getChannelDataFloat(0, 0, 4), (QList<float>{1, 2, 3, 4}));
    }

    // Samples are stored negated, limited to the channel's range; readers invert back.
    void values_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("in");
        QTest::addColumn<int>("digital");
        QTest::addColumn<double>("out");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("edf 100 uV") << "v.edf" << 100.0f << -100 << 100.0 << 0.0;
        QTest::newRow("edf negative") << "v.edf" << -250.0f << 250 << -250.0 << 0.0;
        QTest::newRow("edf clips") << "v.edf" << 40000.0f << -32768 << 32768.0 << 0.0;
        QTest::newRow("edf NaN") << "v.edf" << std::numeric_limits<float>::quiet_NaN() << 0 << 0.0 << 0.0;
        QTest::newRow("edf infinity") << "v.edf" << -std::numeric_limits<float>::infinity() << 32767 << -32767.0
                                      << 0.0;
        QTest::newRow("bdf fine step") << "v.raw.bdf" << 123.456f << -2589 << 123.456 << 0.05;
        QTest::newRow("bdf beyond 32.8 mV") << "v.raw.bdf" << 150000.0f << -3145728 << 150000.0 << 0.05;
        QTest::newRow("bdf negative") << "v.raw.bdf" << -350000.0f << 7340032 << -350000.0 << 0.05;
    }
    void values()
    {
        QFETCH(QString, name);
        QFETCH(float, in);
        QFETCH(int, digital);
        QFETCH(double, out);
        QFETCH(double, tolerance);
        const QString path = file(name);
        EDFWriter w(path, 1, 4);
        w.writeData(QList<float>{in, in, in, in});
        QVERIFY(w.close());

        EdfLib::HeaderPtr h = EdfLib::newHeader();
        QCOMPARE(EdfLib::openRead(path, h.get(), false), 0);
        int dig[4] = {};
        QCOMPARE(EdfLib::readDigital(h->handle, 0, 4, dig), 4);
        EdfLib::closeFile(h->handle);
        QVERIFY2(std::abs(dig[0] - digital) <= 1, qPrintable(QString::number(dig[0])));

        EDFReader r(path);
        QVERIFY(r.open());
        const QList<double> back = r.getChannelData(0, 0, 4);
        QVERIFY2(std::abs(back[0] - out) <= tolerance, qPrintable(QString::number(back[0], 'f', 6)));
    }

    void explicitRanges()
    {
        const QString path = file("ranges.edf");
        EDFWriter w(path, QStringList{"a", "b", "c"}, 4, {}, QList<double>{1000, 0});
        w.writeData(block(3, 0, 4, ramp));
        QVERIFY(w.close());
        auto h = readHeader(path);
        QVERIFY(h);
        QCOMPARE(h->signalparam[0].phys_min, -1000.0);
        QCOMPARE(h->signalparam[0].phys_max, 1000.0);
        // A zero-width range is unusable: the channel keeps the default.
        QCOMPARE(h->signalparam[1].phys_max, 32767.0);
        QCOMPARE(h->signalparam[2].phys_min, -32768.0);
    }

    // A recording's labels stay inside its data: "now" never runs ahead of
    // the data written (a link gone silent, the pause its loss made), and the
    // close places an onset past the data's end at that end (readers drop
    // later ones; the samples of an unfinished data record do not reach the file).
    void labelsStayInsideTheData()
    {
        FakeClock clock{1700000000000};
        auto w = makeWriter(file("inside.edf"), {"A"}, 10, &clock);
        QVERIFY(w->open());
        clock.advance(2000);
        for (int s = 0; s < 2; ++s)
            w->writeData(block(1, s * 10, 10, ramp));
        QCOMPARE(w->currentLabelOnsetMs(), qint64(2000));
        clock.advance(3000); // no data for 3 s, then the loss pauses it
        QCOMPARE(w->currentLabelOnsetMs(), qint64(2000));
        w->pauseRecord();
        clock.advance(4000);
        QCOMPARE(w->addAnnotation("while lost", int(w->currentLabelOnsetMs()), -1), 2000);
        w->continueRecord();
        w->writeData(block(1, 20, 15, ramp));
        QCOMPARE(w->writtenDataMs(), qint64(3500));
        clock.advance(1500);
        QCOMPARE(w->addAnnotation("last second", int(w->currentLabelOnsetMs()), -1), 3500);
        w->addAnnotation("later", 9000, 500);
        QVERIFY(w->close());

        EDFReader r(file("inside.edf"));
        QVERIFY(r.open());
        QCOMPARE(r.samplesInFile(), 30);
        QList<edf_annotation_struct> list;
        r.getAnnotationList(list);
        QMap<QString, long long> onsetMs;
        for (const auto &a : list)
            onsetMs.insert(QString::fromUtf8(a.annotation), a.onset / 10000);
        QCOMPARE(onsetMs.value("while lost", -1), 2000LL);
        QCOMPARE(onsetMs.value("last second", -1), 3000LL);
        QCOMPARE(onsetMs.value("later", -1), 3000LL);
    }

    void annotationClock()
    {
        FakeClock clock{1700000000000};
        auto w = makeWriter(file("clock.edf"), {"A"}, 10, &clock);
        QVERIFY(w->open());
        clock.advance(5000);
        w->pauseRecord();
        clock.advance(10000);
        w->pauseRecord(); // a second pause changes nothing
        // A label placed during the pause lands where the pause began; the
        // running time before the pause is not counted twice.
        QCOMPARE(w->addAnnotation("paused", -1, -1), 5000);
        w->continueRecord();
        clock.advance(3000);
        QCOMPARE(w->addAnnotation("label", -1, -1), 8000);
        w->continueRecord(); // continuing a running record changes nothing
        clock.advance(500);
        QVERIFY(w->addAnnotationR("now"));
        QCOMPARE(w->lastAnnotationOnset(), qint64(8500));
        QCOMPARE(w->addAnnotation("fixed", 1234, 250), 1234);
        w->resetStartTime();
        QVERIFY(!w->addAnnotationR("no start"));
        for (int s = 0; s < 10; ++s)
            w->writeData(block(1, s * 10, 10, ramp));
        QVERIFY(w->close());

        EDFReader r(file("clock.edf"));
        QVERIFY(r.open());
        QList<edf_annotation_struct> list;
        r.getAnnotationList(list);
        QCOMPARE(list.size(), 4);
        QMap<QString, QPair<long long, QString>> byText;
        for (const auto &a : list)
            byText.insert(QString::fromUtf8(a.annotation), {a.onset / 10000, EdfLib::field(a.duration)});
        QCOMPARE(byText.value("paused").first, 5000LL);
        QCOMPARE(byText.value("label").first, 8000LL);
        QCOMPARE(byText.value("label").second.toDouble(), 0.0);
        QCOMPARE(byText.value("now").first, 8500LL);
        QCOMPARE(byText.value("fixed").first, 1234LL);
        QCOMPARE(byText.value("fixed").second.toDouble(), 0.25);
    }

    // The library holds one annotation per data record and annotation signal;
    // no annotation may be lost, however many a short recording gets.
    void annotationsAllSurvive_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("count");
        QTest::newRow("30 in 3 s") << "many.edf" << 3 << 30;
        QTest::newRow("30 in 3 s, raw bdf") << "many.raw.bdf" << 3 << 30;
        QTest::newRow("within reserve") << "few.edf" << 3 << 6;
        QTest::newRow("64 per second") << "dense.edf" << 2 << 128;
        QTest::newRow("no data record") << "empty.edf" << 0 << 3;
        // The copy with more annotation signals is made under a name the
        // system takes, whatever the record's name.
        QTest::newRow("30 in 3 s, 245-byte name") << krtest::longName(241, QStringLiteral(".edf")) << 3 << 30;
    }
    void annotationsAllSurvive()
    {
        QFETCH(QString, name);
        QFETCH(int, seconds);
        QFETCH(int, count);
        const QString path = file(name);
        EDFWriter w(path, QStringList{"A", "B"}, 50);
        w.setPatientName("Patient Name");
        // Inside the data (the close places a later onset at the data's end).
        const int step = seconds > 0 ? std::min(100, seconds * 1000 / count) : 100;
        for (int i = 0; i < count; ++i)
            w.addAnnotation(QStringLiteral("Label %1 ф").arg(i), i * step, -1);
        w.writeData(block(2, 0, seconds * 50 + 20, ramp));
        QVERIFY(w.close());
        for (const QString &entry : krtest::hiddenEntries(QFileInfo(path).absolutePath()))
            QVERIFY2(!entry.contains(name.left(20)), qPrintable(entry));

        EDFReader r(path);
        QVERIFY2(r.open(), qPrintable(r.errorString()));
        const QMap<long long, QString> ann = r.getAnnotations();
        QCOMPARE(ann.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(ann.value(qint64(i) * step), QStringLiteral("Label %1 ф").arg(i));
        if (seconds > 0) {
            QCOMPARE(r.samplesInFile(), seconds * 50);
            const QList<float> got = r.getChannelDataFloat(1, 0, 3);
            for (int k = 0; k < 3; ++k)
                QVERIFY(std::abs(got[k] - float(2000 + k)) < 0.05f); // one BDF step
            QCOMPARE(r.getPatientName(), QStringLiteral("Patient Name"));
        }
    }

    // A disk that fills up during a recording (here a file-size limit): the
    // failure is reported, nothing more is counted, and the file is closed with
    // the data records that reached it whole, so it reads back.
    void fullDiskKeepsWhatReachedTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("edf") << "full.edf";
        QTest::newRow("raw bdf") << "full.raw.bdf";
    }
    void fullDiskKeepsWhatReachedTheFile()
    {
        QFETCH(QString, name);
        const QString path = file(name);
        EDFWriter w(path, QStringList{"A", "B"}, 250);
        QVERIFY(w.isFileOpen());
        w.addAnnotation(QStringLiteral("early"), 1500, -1);
        {
            krtest::FileSizeLimit limit(20000);
            QVERIFY(limit.isActive());
            for (int s = 0; s < 40; ++s)
                w.writeData(block(2, s * 250, 250, ramp));
            QVERIFY(w.hasWriteFailed());
            QVERIFY(!w.close());
        }
        const int seconds = int(w.getDurationSeconds());
        QVERIFY2(seconds > 1 && seconds < 40, qPrintable(QString::number(seconds)));
        EDFReader r(path);
        QVERIFY2(r.open(), qPrintable(r.errorString()));
        QCOMPARE(r.samplesInFile(), seconds * 250);
        const QList<float> last = r.getChannelDataFloat(1, seconds * 250 - 3, 3);
        for (int k = 0; k < 3; ++k)
            QVERIFY(std::abs(last[k] - ramp(1, seconds * 250 - 3 + k)) < 0.05f);
        QCOMPARE(r.getAnnotations().value(1500), QStringLiteral("early"));
    }

    // At close, more annotations than the data records hold make the writer
    // copy the file with more annotation signals; when the disk cannot take
    // that copy, the file keeps its place as it is.
    void fullDiskKeepsTheFileAtTheAnnotationRewrite()
    {
        const QString path = file("rewrite.edf");
        EDFWriter w(path, QStringList{"A", "B"}, 50);
        for (int i = 0; i < 20; ++i)
            w.addAnnotation(QStringLiteral("Label %1").arg(i), i * 100, -1);
        w.writeData(block(2, 0, 150, ramp));
        {
            krtest::FileSizeLimit limit(QFileInfo(path).size());
            QVERIFY(limit.isActive());
            w.close();
        }
        QVERIFY(!QFile::exists(path + ".annotations.tmp"));
        EDFReader r(path);
        QVERIFY2(r.open(), qPrintable(r.errorString()));
        QCOMPARE(r.samplesInFile(), 150);
        QVERIFY(r.getAnnotations().size() >= 6); // what the file's own annotation signals hold
    }

    void annotationTextCutAtCharacter()
    {
        const QString path = file("cut.edf");
        EDFWriter w(path, 1, 10);
        const QString text = QString(39, QLatin1Char('a')) + QStringLiteral("жж");
        w.addAnnotation(text, 0, 0);
        w.writeData(block(1, 0, 10, ramp));
        QVERIFY(w.close());
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.getAnnotations().value(0), QString(39, QLatin1Char('a')));
    }

    // The header carries the true start of the recording, with milliseconds.
    void startTime()
    {
        const QDateTime opened(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
        FakeClock clock{opened.toMSecsSinceEpoch()};
        auto w = makeWriter(file("start.edf"), {"A"}, 10, &clock);
        QVERIFY(w->open());
        clock.advance(1800);
        w->writeData(block(1, 0, 20, ramp)); // first record written 1.8 s later
        QVERIFY(w->close());
        EDFReader r(file("start.edf"));
        QVERIFY(r.open());
        QCOMPARE(r.startTime(), opened);

        const QDateTime taken(QDate(2024, 3, 5), QTime(14, 7, 10, 500));
        auto w2 = makeWriter(file("start2.edf"), {"A"}, 10, &clock);
        QVERIFY(w2->open());
        w2->takeStartTime(taken.toMSecsSinceEpoch());
        w2->writeData(block(1, 0, 10, ramp));
        w2->takeStartTime(taken.toMSecsSinceEpoch() + 60000); // too late for the header
        QVERIFY(w2->close());
        EDFReader r2(file("start2.edf"));
        QVERIFY(r2.open());
        QCOMPARE(r2.startTime(), taken);
    }

    void preparedFromMontage()
    {
        auto montage = QSharedPointer<Montage>::create();
        for (const char *name : {"ECG", "Omega", "Resp"}) {
            auto *c = new AmplifierChannel(unsigned(montage->size()), 1.0f, ECG);
            c->setChannelName(QString::fromLatin1(name));
            montage->push_back(c);
        }
        const QString path = file("montage.edf");
        EDFWriter w;
        QVERIFY(w.prepareWriter(path, montage, 125));
        QVERIFY(!w.prepareWriter(path, montage, 125)); // already writing
        QCOMPARE(w.channelCount(), 3);
        w.writeData(block(3, 0, 125, ramp));
        QVERIFY(w.close());
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.getChannelNames(), (QStringList{"ECG", "Omega", "Resp"}));
        QCOMPARE(r.samplingRate(), 125.0f);
    }

    void signalsOfOpenAndClose()
    {
        const QString path = file("signals.edf");
        EDFWriter w;
        QSignalSpy started(&w, &EDFWriter::recordStarted);
        QSignalSpy stopped(&w, &EDFWriter::recordStopped);
        w.setPath(path);
        w.setInternalBuffSize(10, 1);
        QVERIFY(w.open());
        QCOMPARE(started.count(), 2);
        w.writeData(QList<float>(10, 5.0f));
        QVERIFY(w.close());
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.first().first().toString(), path);
        QVERIFY(!w.isFileOpen());
        // A finished file is never truncated by opening the writer again.
        QVERIFY(!w.open());
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.samplesInFile(), 10);
    }

    void unwritablePath()
    {
        QFile blocker(file("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        EDFWriter w;
        QSignalSpy started(&w, &EDFWriter::recordStarted);
        w.setPath(file("blocker/sub/x.edf"));
        w.setInternalBuffSize(10, 1);
        QVERIFY(!w.open());
        QVERIFY(!w.isFileOpen());
        QCOMPARE(started.count(), 0);
        // Buffering still counts, nothing reaches a file.
        w.writeData(QList<float>(20, 1.0f));
        QCOMPARE(w.getDurationSeconds(), 2.0f);
        QVERIFY(!w.close());
    }

    void refusedSetUp_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("no channel") << 0 << 250 << "edf";
        QTest::newRow("rate 0") << 2 << 0 << "edf";
        QTest::newRow("too many channels") << 700 << 10 << "edf";
        // Data records the library cannot write are refused before the buffer is made.
        QTest::newRow("600 channels at 500 kHz") << 600 << 500000 << "edf";
        QTest::newRow("EDF record over 10 MiB") << 11 << 500000 << "edf";
        QTest::newRow("BDF record over 15 MiB") << 11 << 500000 << "bdf";
        QTest::newRow("one channel at 6 MHz") << 1 << 6000000 << "bdf";
    }
    void refusedSetUp()
    {
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(QString, suffix);
        krtest::AllocationLimit cap(256 << 20);
        std::unique_ptr<EDFWriter> made;
        const QString path = file(QStringLiteral("refused_%1.%2").arg(QTest::currentDataTag(), suffix));
        try {
            made = std::make_unique<EDFWriter>(path, channels, rate);
        } catch (const std::bad_alloc &) {
            QFAIL(qPrintable(QStringLiteral("allocated %1 bytes").arg(krtest::AllocationLimit::largest())));
        }
        QCOMPARE(krtest::AllocationLimit::refused(), 0);
        EDFWriter &w = *made;
        QVERIFY(!w.isFileOpen());
        QVERIFY2(!QFileInfo::exists(path), "the refused file was left behind");
        w.writeData(QList<float>(100, 1.0f));
        QVERIFY(!w.close());
        QVERIFY(!QFileInfo::exists(path));
    }

    // A file that was there before a refused writer keeps its bytes.
    void refusedSetUpKeepsAnEarlierFile()
    {
        const QString path = file(QStringLiteral("earlier.edf"));
        QVERIFY(krtest::putBytes(path, "an earlier file"));
        EDFWriter w(path, 700, 10);
        QVERIFY(!w.isFileOpen());
        QVERIFY(!w.close());
        QCOMPARE(krtest::bytesOf(path), QByteArray("an earlier file"));
    }

    void patientFields()
    {
        const QString path = file("patient.edf");
        EDFWriter w(path, 1, 10);
        PatientInfo info;
        info.patientName = QStringLiteral("Jürgen Smith");
        info.sex = 1;
        info.birthYear = 1980;
        info.birthMonth = 7;
        info.birthDay = 14;
        info.equipment = "Belt";
        info.patientCode = "C-17";
        QVERIFY(w.setPatientInfo(info));
        QCOMPARE(w.getPatientName(), info.patientName);
        w.writeData(block(1, 0, 10, ramp));
        QVERIFY(!w.setPatientName("too late"));
        QVERIFY(w.close());

        EDFReader r(path);
        QVERIFY(r.open());
        PatientInfo back;
        QVERIFY(r.getPatientInfo(back));
        QCOMPARE(back.sex, 1);
        QCOMPARE(back.patientName, QStringLiteral("Jurgen Smith"));
        QCOMPARE(back.equipment, QStringLiteral("Belt"));

        const QString female = file("female.edf");
        EDFWriter w2(female, 1, 10);
        QVERIFY(w2.setPatientGender(0));
        w2.writeData(block(1, 0, 10, ramp));
        QVERIFY(w2.close());
        EDFReader r2(female);
        QVERIFY(r2.open());
        QVERIFY(r2.getPatientInfo(back));
        QCOMPARE(back.sex, 0);
    }

    // Another user puts a link to a file of the recording user's at the
    // record's name just after the writer made the file (a shared folder):
    // nothing is written through the link, the link stays, and the
    // recording does not start.
    void linkPutAtTheNameAsItOpens()
    {
        const QString secret = file("private-notes.txt");
        QVERIFY(recordstest::writeBytes(secret, "private notes\n"));
        const QString path = file("swapped.edf");
        bool swapped = false;
        bool opened = true;
        {
            // The safe open's plain open() (as on a kernel without
            // openat2()), which the watch sees.
            krtest::SystemAnswers plainOpen = krtest::systemAnswers();
            plainOpen.openat2 = ENOSYS;
            const krtest::AnswersSet answers(plainOpen);
            const krtest::CreationWatch watch([&](const char *created) {
                if (QFile::decodeName(created) == path && !swapped)
                    swapped = ::unlink(created) == 0 && ::symlink(QFile::encodeName(secret).constData(), created) == 0;
            });
            FakeClock clock{1700000000000};
            auto w = makeWriter(path, {"A"}, 10, &clock);
            opened = w->open();
        }
        QVERIFY(swapped);
        QVERIFY(!opened);
        QCOMPARE(recordstest::readAll(secret), QByteArray("private notes\n"));
        QCOMPARE(QFileInfo(path).symLinkTarget(), secret);
    }

    // Whatever stands at the record's name before the writer makes its file
    // (in a folder his group shares) is left as it is: the writer makes
    // nothing, writes nothing (nothing of his changes, nothing of hers is
    // written, no file appears in his private folder) and does not start.
    void nameTakenBeforeTheWriterOpens_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("planted");
        const QList<QPair<const char *, Planted>> kinds = {
            {"her link to his private file", Planted::HerLink},
            {"her link leading nowhere into his private folder", Planted::HerLinkNowhere},
            {"her empty file open to all", Planted::HerEmptyFile},
            {"her pipe", Planted::HerPipe},
            {"a folder", Planted::Folder},
            {"his own link", Planted::OwnLink}};
        for (const char *suffix : {"edf", "raw.bdf"}) {
            for (const auto &[name, kind] : kinds)
                QTest::addRow("%s, %s", suffix, name) << QString::fromLatin1(suffix) << int(kind);
        }
    }
    void nameTakenBeforeTheWriterOpens()
    {
        QFETCH(QString, suffix);
        QFETCH(int, planted);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
        SharedFolders folders;
        QVERIFY(folders.ready);
        const QString secret = folders.priv + QStringLiteral("/secret.edf");
        const QString own = folders.dir.path() + QStringLiteral("/own.txt");
        QVERIFY(krtest::putBytes(secret, "his private recording\n") &&
                krtest::setOwner(secret, krtest::kOwner, krtest::kOwner, 0600));
        QVERIFY(krtest::putBytes(own, "his own file\n"));
        const QString path = folders.shared + QStringLiteral("/2026.12.15-20.40.00.123.") + suffix;
        const QByteArray name = QFile::encodeName(path);
        int reader = -1;
        const auto closeReader = qScopeGuard([&reader] {
            if (reader >= 0)
                ::close(reader);
        });
        switch (Planted(planted)) {
        case Planted::HerLink:
            QVERIFY(::symlink(QFile::encodeName(secret).constData(), name.constData()) == 0 && folders.hers(path));
            break;
        case Planted::HerLinkNowhere:
            QVERIFY(::symlink(QFile::encodeName(folders.priv + QStringLiteral("/new.edf")).constData(),
                              name.constData()) == 0 &&
                    folders.hers(path));
            break;
        case Planted::HerEmptyFile:
            QVERIFY(krtest::putBytes(path, QByteArray()) &&
                    krtest::setOwner(path, krtest::kColleague, krtest::kClinicGroup, 0666));
            break;
        case Planted::HerPipe:
            QVERIFY(::mkfifo(name.constData(), 0666) == 0 && folders.hers(path));
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(reader >= 0);
            break;
        case Planted::Folder:
            QVERIFY(::mkdir(name.constData(), 0775) == 0);
            break;
        case Planted::OwnLink:
            QVERIFY(QFile::link(own, path));
            break;
        }
        struct stat before {};
        QVERIFY(::lstat(name.constData(), &before) == 0);
        const QMap<QString, QByteArray> snapshot = krtest::folderSnapshot(folders.dir.path());

        bool opened = true;
        {
            EDFWriter w(path, QStringList{"A", "B"}, 250);
            opened = w.isFileOpen();
            if (opened) {
                w.writeData(block(2, 0, 500, ramp));
                w.close();
            }
        }
        QVERIFY(!opened);
        QCOMPARE(krtest::folderSnapshot(folders.dir.path()), snapshot);
        struct stat after {};
        QVERIFY(::lstat(name.constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_size, before.st_size);
        if (reader >= 0) {
            char byte = 0;
            QVERIFY(::read(reader, &byte, 1) <= 0);
        }
    }

    // The close works on the file the writer made, whatever its name leads
    // to by then: a colleague exchanges the record's name and her link's to
    // his private recording (renameat2) before the close that rewrites the
    // file for its labels, at each step of that rewrite, whenever the close
    // renames anything (and once before it), or before the close that cuts
    // a file the disk filled up. Nothing of his recording is read, copied,
    // cut or left anywhere, her link stays one of the two names, no staged
    // copy is left, and the file made (at the other name) keeps its data
    // whole, with every label after the rewrite.
    void closeActsOnTheFileMadeOnly_data()
    {
        QTest::addColumn<int>("when");
        QTest::addColumn<int>("step");
        QTest::newRow("the rewrite for labels, exchanged before the close") << int(Exchange::BeforeTheRewrite) << -1;
        const QList<QPair<const char *, EdfLabelRewrite::Step>> steps = {
            {"its copy made", EdfLabelRewrite::Step::CopyMade},
            {"its copy written", EdfLabelRewrite::Step::CopyWritten},
            {"the record grown", EdfLabelRewrite::Step::TailGrown},
            {"the copy written into the record", EdfLabelRewrite::Step::CopiedIn},
            {"its copy removed", EdfLabelRewrite::Step::CopyRemoved}};
        for (const auto &[name, step] : steps)
            QTest::addRow("the rewrite for labels, exchanged once %s", name) << int(Exchange::AtAStepOfTheRewrite)
                                                                           << int(step);
        QTest::newRow("the rewrite for labels, exchanged at every rename") << int(Exchange::AtEveryRename) << -1;
        QTest::newRow("the cut after a full disk, exchanged before the close") << int(Exchange::BeforeTheCut) << -1;
    }
    void closeActsOnTheFileMadeOnly()
    {
        QFETCH(int, when);
        QFETCH(int, step);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
        SharedFolders folders;
        QVERIFY(folders.ready);
        // His private recording: a minute of one channel.
        const QString secret = folders.priv + QStringLiteral("/secret.edf");
        {
            EDFWriter his(secret, QStringList{"X"}, 50);
            QVERIFY(his.isFileOpen());
            for (int s = 0; s < 60; ++s)
                his.writeData(block(1, s * 50, 50, ramp));
            QVERIFY(his.close());
        }
        QVERIFY(krtest::setOwner(secret, krtest::kOwner, krtest::kOwner, 0600));
        const QByteArray secretBytes = krtest::bytesOf(secret);
        const QString path = folders.shared + QStringLiteral("/rec.edf");
        const QString hers = folders.shared + QStringLiteral("/hers.edf");
        QVERIFY(QFile::link(secret, hers) && folders.hers(hers));

        EDFWriter w(path, QStringList{"A", "B"}, 250);
        QVERIFY(w.isFileOpen());
        bool closed = true;
        int samples = 0;
        int labels = 0;
        int exchanges = 0;
        if (Exchange(when) == Exchange::BeforeTheCut) {
            w.addAnnotation(QStringLiteral("early"), 1500, -1);
            krtest::FileSizeLimit limit(20000);
            QVERIFY(limit.isActive());
            for (int s = 0; s < 40; ++s)
                w.writeData(block(2, s * 250, 250, ramp));
            QVERIFY(w.hasWriteFailed());
            QVERIFY(exchangeNames(path, hers));
            exchanges = 1;
            closed = w.close();
            samples = int(w.getDurationSeconds()) * 250;
            QVERIFY(samples > 0);
            labels = 1;
            QVERIFY(!closed);
        } else {
            labels = 20;
            for (int i = 0; i < labels; ++i)
                w.addAnnotation(QStringLiteral("Label %1").arg(i), i * 100, -1);
            w.writeData(block(2, 0, 750, ramp));
            samples = 750;
            const auto exchange = [&] { exchanges += exchangeNames(path, hers) ? 1 : 0; };
            krtest::SystemAnswers answers = krtest::systemAnswers();
            if (Exchange(when) == Exchange::BeforeTheRewrite) {
                exchange();
            } else if (Exchange(when) == Exchange::AtEveryRename) {
                // Also between a rename and the one that would undo it.
                exchange();
                answers.beforeRename = [&](const char *, const char *) { exchange(); };
                answers.beforeRenameAt = [&](int, const char *, int, const char *) { exchange(); };
            } else {
                EdfLabelRewrite::setStepHook([&](EdfLabelRewrite::Step at, const QString &) {
                    if (int(at) == step)
                        exchange();
                });
            }
            {
                krtest::AnswersSet set(answers);
                closed = w.close();
            }
            EdfLabelRewrite::setStepHook({});
            QVERIFY(exchanges > 0);
            QVERIFY(closed);
        }
        QCOMPARE(krtest::bytesOf(secret), secretBytes);
        QCOMPARE(QDir(folders.shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({"hers.edf", "rec.edf"}));
        // Her link where her exchanges left it, the record at the other name.
        const QString link = exchanges % 2 ? path : hers;
        const QString record = exchanges % 2 ? hers : path;
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), secret);
        QVERIFY(!QFileInfo(record).isSymLink());
        EDFReader r(record);
        QVERIFY2(r.open(), qPrintable(r.errorString()));
        QCOMPARE(r.samplesInFile(), samples);
        QCOMPARE(r.getAnnotations().size(), labels);
        QVERIFY(!carriesTemporaryMark(record));
    }

    // A recording's close killed at any step of the rewrite that makes room
    // for the labels of its EDF or of its raw BDF file (the other file closed
    // before, or not yet): the next start (finishPending) brings both files
    // to every label of the log, with their data whole, and tells the user
    // of each file it wrote, naming it once (the files of the recording
    // together); nothing of the rewrite is left (no temporary file, marked
    // or not, no description), and neither file carries a mark.
    void killDuringTheLabelRewrite_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("told");
        const QList<std::tuple<const char *, EdfLabelRewrite::Step, bool>> steps = {
            {"the labels described", EdfLabelRewrite::Step::Described, true},
            {"its copy made", EdfLabelRewrite::Step::CopyMade, true},
            {"its copy written", EdfLabelRewrite::Step::CopyWritten, true},
            {"the copy named", EdfLabelRewrite::Step::CopyNamed, true},
            {"the record grown", EdfLabelRewrite::Step::TailGrown, true},
            {"halfway through the record's front", EdfLabelRewrite::Step::FrontHalfway, true},
            {"the copy written into the record", EdfLabelRewrite::Step::CopiedIn, true},
            {"its copy removed", EdfLabelRewrite::Step::CopyRemoved, false}};
        for (const char *suffix : {"edf", "raw.bdf"}) {
            for (const auto &[name, step, told] : steps) {
                // Both files are described before the EDF file's close, the
                // raw BDF file's close comes after it: the other file is told
                // of too where it was not closed yet.
                const QString other = QByteArray(suffix) == "edf" ? QStringLiteral("raw.bdf") : QStringLiteral("edf");
                const bool otherOpen = QByteArray(suffix) == "edf" || step == EdfLabelRewrite::Step::Described;
                QStringList files;
                if (told)
                    files << QString::fromLatin1(suffix);
                if (otherOpen)
                    files << other;
                QTest::addRow("the %s file's close killed once %s", suffix, name)
                    << QString::fromLatin1(suffix) << int(step) << files;
            }
        }
    }
    void killDuringTheLabelRewrite()
    {
        QFETCH(QString, suffix);
        QFETCH(int, step);
        QFETCH(QStringList, told);
        constexpr int kSeconds = 3;
        constexpr int kLabels = 30;
        QTemporaryDir data;
        const QString base = file(QStringLiteral("2023.11.14-23.13.20.123"));
        QVERIFY2(killedWithItsLog(EdfLabelRewrite::Step(step), suffix, base, data.path(), kSeconds, kLabels),
                 "the close went past the step");

        EdfLabelRewrite::setJournalFolder(data.path());
        const auto reset = qScopeGuard([] { EdfLabelRewrite::setJournalFolder(QString()); });
        const QStringList texts = EdfLabelRewrite::finishPending();
        for (const QString &ending : {QStringLiteral("edf"), QStringLiteral("raw.bdf")}) {
            const QString path = base + QLatin1Char('.') + ending;
            QVERIFY2(texts.join(QLatin1Char('\n')).count(QDir::toNativeSeparators(path)) == (told.contains(ending) ? 1 : 0),
                     qPrintable(texts.join('\n')));
            const QString whole = recordedWhole(path, kSeconds, kLabels);
            QVERIFY2(whole.isEmpty(), qPrintable(path + ": " + whole + "\n" + texts.join('\n')));
            QVERIFY(!carriesTemporaryMark(path));
        }
        QCOMPARE(krtest::hiddenEntries(folderPath()), QStringList());
        QCOMPARE(krtest::hiddenEntries(data.path()), QStringList());
        // Once done, a later start has nothing to do.
        QCOMPARE(EdfLabelRewrite::finishPending(), QStringList());
    }

    // The next start adds only what the log proves and the file lacks, and
    // only to the file the recording made: a description whose record is
    // no longer the file made (another file at its name), or whose log is
    // missing or notes another start, or whose log lacks some of its labels.
    void nextStartAddsOnlyWhatTheLogProves_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected"); // labels in the file afterwards; -1: the file left as it is
        QTest::newRow("nothing changed") << QString() << 30;
        QTest::newRow("the log notes 25 of the labels") << QStringLiteral("short log") << 25;
        QTest::newRow("no log") << QStringLiteral("no log") << -1;
        QTest::newRow("the log of another start") << QStringLiteral("other start") << -1;
        QTest::newRow("another file at the record's name") << QStringLiteral("replaced") << -1;
    }
    void nextStartAddsOnlyWhatTheLogProves()
    {
        QFETCH(QString, change);
        QFETCH(int, expected);
        constexpr int kSeconds = 3;
        constexpr int kLabels = 30;
        QTemporaryDir data;
        const QString base = file(QStringLiteral("2023.11.14-23.13.20.123"));
        const QString path = base + QStringLiteral(".edf");
        QVERIFY(writeLog(base, change == QLatin1String("short log") ? 25 : kLabels));
        QVERIFY(killedAtStep(EdfLabelRewrite::Step::CopyMade, QStringLiteral("edf"), base, data.path(), kSeconds,
                             kLabels));
        if (change == QLatin1String("no log")) {
            QVERIFY(QFile::remove(base + ".log"));
        } else if (change == QLatin1String("other start")) {
            QVERIFY(recordstest::writeBytes(base + ".log", "1700000900000\tTimestamp\t1700000900000\r\n"));
        } else if (change == QLatin1String("replaced")) {
            // A copy of it put in its place (made while it is there: another inode).
            QVERIFY(recordstest::writeBytes(path + ".new", krtest::bytesOf(path)) &&
                    ::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) == 0);
        }
        const QByteArray before = krtest::bytesOf(path);

        EdfLabelRewrite::setJournalFolder(data.path());
        const auto reset = qScopeGuard([] { EdfLabelRewrite::setJournalFolder(QString()); });
        // Each file named once: the raw BDF file's labels are added in
        // every row but those without the log that proves them.
        const QString texts = EdfLabelRewrite::finishPending().join(QLatin1Char('\n'));
        QCOMPARE(texts.count(QDir::toNativeSeparators(path)), 1);
        QCOMPARE(texts.count(QDir::toNativeSeparators(base + QStringLiteral(".raw.bdf"))), 1);
        if (expected < 0) {
            QCOMPARE(krtest::bytesOf(path), before);
        } else {
            EDFReader r(path);
            QVERIFY2(r.open(), qPrintable(r.errorString()));
            QCOMPARE(r.getAnnotations().size(), expected);
            QCOMPARE(r.samplesInFile(), kSeconds * 50);
        }
        QCOMPARE(krtest::hiddenEntries(folderPath()), QStringList());
        QCOMPARE(krtest::hiddenEntries(data.path()), QStringList());
    }

    // A recording's close killed while the rewrite that makes room for the
    // labels of its EDF or raw BDF file writes the copy with every label back
    // into it; before the next start the record is left as it is, or its
    // files (with its log) are moved to another folder, or removed. Until
    // then a listing of its folder leaves the whole copy; the next start
    // leaves a whole record with every label at its name (the record put
    // right, or its copy put there), as this program's reader and MNE read
    // it, names the file once where the files were moved or removed, and
    // leaves nothing of the rewrite behind.
    // (The EDF file's rows and the raw BDF file's in two functions, each
    // within the time limit of one on a busy machine.)
    void cutCopyBackOfTheEdfFile_data() { cutCopyBackRows(QStringLiteral("edf")); }
    void cutCopyBackOfTheEdfFile() { cutCopyBackLeavesAWholeRecordAtItsName(QStringLiteral("edf")); }
    void cutCopyBackOfTheRawFile_data() { cutCopyBackRows(QStringLiteral("raw.bdf")); }
    void cutCopyBackOfTheRawFile() { cutCopyBackLeavesAWholeRecordAtItsName(QStringLiteral("raw.bdf")); }

    // The records folder a FUSE mount that is away at the next start (its
    // empty mount point at the path) and back at a later one: the first
    // start keeps the description and waits (telling so where the record
    // may be cut), the copy stays, and the start with the disk back leaves
    // the record whole with every label, as this program's reader and MNE
    // read it.
    void cutCopyBackWaitsForItsFolder_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("copy written") << int(EdfLabelRewrite::Step::CopyWritten);
        QTest::newRow("copy named") << int(EdfLabelRewrite::Step::CopyNamed);
        QTest::newRow("record grown") << int(EdfLabelRewrite::Step::TailGrown);
        QTest::newRow("halfway through the front") << int(EdfLabelRewrite::Step::FrontHalfway);
        QTest::newRow("copied in") << int(EdfLabelRewrite::Step::CopiedIn);
    }
    void cutCopyBackWaitsForItsFolder()
    {
        QFETCH(int, step);
        // Long enough that the record's front is more than the copy's header.
        constexpr int kSeconds = 20;
        constexpr int kLabels = 60;
        QTemporaryDir data;
        const QString source = file(QStringLiteral("disk"));
        const QString records = file(QStringLiteral("Records"));
        QVERIFY(QDir().mkpath(source));
        const QString base = records + QStringLiteral("/2023.11.14-23.13.20.123");
        const QString cut = base + QStringLiteral(".edf");
        const bool described = step >= int(EdfLabelRewrite::Step::CopyNamed);
        {
            krtest::FuseMount disk(source, records);
            if (!disk.isMounted())
                QSKIP(qPrintable(disk.why()));
            QVERIFY(writeLog(base, kLabels));
            QVERIFY2(killedAtStep(EdfLabelRewrite::Step(step), QStringLiteral("edf"), base, data.path(), kSeconds,
                                  kLabels),
                     "the close went past the step");
        }
        EdfLabelRewrite::setJournalFolder(data.path());
        const auto reset = qScopeGuard([] { EdfLabelRewrite::setJournalFolder(QString()); });
        QVERIFY(QDir(records).isEmpty());
        const QStringList kept = QDir(data.path()).entryList(QDir::Files | QDir::Hidden);
        const QString away = EdfLabelRewrite::finishPending().join(QLatin1Char('\n'));
        QCOMPARE(away.count(QDir::toNativeSeparators(cut)), described ? 1 : 0);
        QCOMPARE(QDir(data.path()).entryList(QDir::Files | QDir::Hidden), kept);
        QCOMPARE(copiesOf(source + QStringLiteral("/2023.11.14-23.13.20.123.edf")).size(), 1);

        krtest::FuseMount back(source, records);
        QVERIFY2(back.isMounted(), qPrintable(back.why()));
        StagedFile::removeAbandonedIn(records);
        if (described)
            QCOMPARE(copiesOf(cut).size(), 1);
        const QString texts = EdfLabelRewrite::finishPending().join(QLatin1Char('\n'));
        const QString whole = recordedWhole(cut, kSeconds, kLabels);
        QVERIFY2(whole.isEmpty(), qPrintable(whole + QLatin1Char('\n') + texts));
        const QString mne = readByMne(cut, kSeconds, kLabels);
        QVERIFY2(mne.isEmpty(), qPrintable(mne));
        // A copy that no description named is left for a day on a disk
        // that other machines may share.
        if (described)
            QCOMPARE(copiesOf(cut), QStringList());
        QCOMPARE(krtest::hiddenEntries(data.path()), QStringList());
    }

    // Descriptions that prove nothing, the record cut halfway through the
    // copy's way back into it: its log missing, its copy named with a folder
    // or as a folder ("../", "sub/", ".", ".."), its copy named as the record
    // itself, another file at the record's name, the record's header
    // rewritten with another recording's. The next start writes into no
    // file, removes none (in the record's folder or outside it) and says
    // what it left, naming the record once.
    void unprovenDescriptionsWriteNothing_data()
    {
        QTest::addColumn<QString>("damage");
        for (const char *damage : {"log missing", "copy named ../", "copy named sub/", "copy named .",
                                   "copy named ..", "copy named as the record", "another file at the record's name",
                                   "header of another recording"})
            QTest::newRow(damage) << QString::fromLatin1(damage);
    }
    void unprovenDescriptionsWriteNothing()
    {
        QFETCH(QString, damage);
        // Long enough that the record's front is more than the copy's header.
        constexpr int kSeconds = 20;
        constexpr int kLabels = 60;
        QTemporaryDir data;
        const QString folder = file(QStringLiteral("Records"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        const QString base = folder + QStringLiteral("/2023.11.14-23.13.20.123");
        // The raw BDF file's close cut: the EDF file was closed whole before.
        const QString record = base + QStringLiteral(".raw.bdf");
        QVERIFY2(killedWithItsLog(EdfLabelRewrite::Step::FrontHalfway, QStringLiteral("raw.bdf"), base, data.path(),
                                  kSeconds, kLabels),
                 "the close went past the step");
        const QString description = descriptionIn(data.path());
        QVERIFY(!description.isEmpty());
        const QStringList copies = copiesOf(record);
        QCOMPARE(copies.size(), 1);
        const QString copy = folder + QLatin1Char('/') + copies.first();
        QVERIFY(krtest::bytesOf(copy) != krtest::bytesOf(record));
        // A second name of the copy elsewhere, and the description naming it.
        const auto nameCopy = [&](const QString &where, const QString &named) {
            return (where.isEmpty() || ::link(QFile::encodeName(copy).constData(),
                                              QFile::encodeName(where).constData()) == 0) &&
                   changeDescription(description, record, [&](QJsonObject &o) {
                       o.insert(QStringLiteral("copy"), QString::fromLatin1(QFile::encodeName(named).toBase64()));
                   });
        };
        if (damage == QLatin1String("log missing")) {
            QVERIFY(QFile::remove(base + QStringLiteral(".log")));
        } else if (damage == QLatin1String("copy named ../")) {
            QVERIFY(nameCopy(file(QStringLiteral("outside.part")), QStringLiteral("../outside.part")));
        } else if (damage == QLatin1String("copy named sub/")) {
            QVERIFY(nameCopy(folder + QStringLiteral("/sub/x.part"), QStringLiteral("sub/x.part")));
        } else if (damage == QLatin1String("copy named .") || damage == QLatin1String("copy named ..")) {
            QVERIFY(nameCopy(QString(), damage.right(damage.size() - damage.indexOf(QLatin1Char('.')))));
        } else if (damage == QLatin1String("copy named as the record")) {
            // The record's own device and inode given for the copy's.
            struct stat st
            {
            };
            QVERIFY(::stat(QFile::encodeName(record).constData(), &st) == 0);
            QVERIFY(nameCopy(QString(), QFileInfo(record).fileName()));
            QVERIFY(changeDescription(description, record, [&](QJsonObject &o) {
                o.insert(QStringLiteral("copyDevice"), QString::number(st.st_dev));
                o.insert(QStringLiteral("copyInode"), QString::number(st.st_ino));
            }));
        } else if (damage == QLatin1String("another file at the record's name")) {
            QVERIFY(recordstest::writeBytes(record + QStringLiteral(".new"), krtest::bytesOf(record)));
            QVERIFY(QFile::remove(record) && QFile::rename(record + QStringLiteral(".new"), record));
        } else if (damage == QLatin1String("header of another recording")) {
            // Its start time, in place.
            QFile f(record);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(176) && f.write("01.02.03") == 8);
        }
        const QMap<QString, QByteArray> was = krtest::folderSnapshot(folderPath());

        EdfLabelRewrite::setJournalFolder(data.path());
        const auto reset = qScopeGuard([] { EdfLabelRewrite::setJournalFolder(QString()); });
        const QString texts = EdfLabelRewrite::finishPending().join(QLatin1Char('\n'));
        const QMap<QString, QByteArray> now = krtest::folderSnapshot(folderPath());
        for (auto it = was.cbegin(); it != was.cend(); ++it)
            QVERIFY2(now.value(it.key(), "gone") == it.value(), qPrintable(it.key() + QLatin1Char(' ') + texts));
        QCOMPARE(now.keys(), was.keys());
        QVERIFY2(texts.count(QDir::toNativeSeparators(record)) == 1, qPrintable(texts));
    }

    // A description that an earlier version wrote (without its folder's
    // device and inode, or the headers of the record and its copy), the
    // close killed while the copy goes back into the record: with the
    // record at its name the next start puts it right, proving it by its
    // own header and data records, or by the copy's header written over
    // them; with a folder at the path that holds neither the record nor its
    // copy (a disk away: another folder put in its place) it waits, and puts
    // it right once the folder is back.
    void earlierDescriptionsWaitAndFinish_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("away");
        const QList<std::pair<const char *, EdfLabelRewrite::Step>> steps = {
            {"the copy named", EdfLabelRewrite::Step::CopyNamed},
            {"the record grown", EdfLabelRewrite::Step::TailGrown},
            {"halfway through the record's front", EdfLabelRewrite::Step::FrontHalfway}};
        for (const auto &[name, step] : steps) {
            QTest::addRow("killed once %s", name) << int(step) << false;
            QTest::addRow("killed once %s, its folder away at the next start", name) << int(step) << true;
        }
    }
    void earlierDescriptionsWaitAndFinish()
    {
        QFETCH(int, step);
        QFETCH(bool, away);
        constexpr int kSeconds = 20;
        constexpr int kLabels = 60;
        QTemporaryDir data;
        const QString folder = file(QStringLiteral("Records"));
        QVERIFY(QDir().mkpath(folder));
        const QString base = folder + QStringLiteral("/2023.11.14-23.13.20.123");
        const QString record = base + QStringLiteral(".edf");
        QVERIFY2(
            killedWithItsLog(EdfLabelRewrite::Step(step), QStringLiteral("edf"), base, data.path(), kSeconds, kLabels),
            "the close went past the step");
        const QString description = descriptionIn(data.path());
        for (const QString &path : {record, base + QStringLiteral(".raw.bdf")}) {
            QVERIFY(changeDescription(description, path, [](QJsonObject &o) {
                for (const char *key :
                     {"folderDevice", "folderInode", "mode", "recordBytes", "recordHeader", "copyBytes", "copyHeader"})
                    o.remove(QLatin1String(key));
            }));
        }
        EdfLabelRewrite::setJournalFolder(data.path());
        const auto reset = qScopeGuard([] { EdfLabelRewrite::setJournalFolder(QString()); });
        if (away) {
            const QString stored = file(QStringLiteral("stored"));
            QVERIFY(QFile::rename(folder, stored) && QDir().mkpath(folder));
            const QMap<QString, QByteArray> was = krtest::folderSnapshot(folderPath());
            EdfLabelRewrite::finishPending();
            QCOMPARE(krtest::folderSnapshot(folderPath()), was);
            QVERIFY(QDir(folder).rmdir(folder) && QFile::rename(stored, folder));
        }
        const QString texts = EdfLabelRewrite::finishPending().join(QLatin1Char('\n'));
        const QString whole = recordedWhole(record, kSeconds, kLabels);
        QVERIFY2(whole.isEmpty(), qPrintable(whole + QLatin1Char('\n') + texts));
        const QString mne = readByMne(record, kSeconds, kLabels);
        QVERIFY2(mne.isEmpty(), qPrintable(mne));
        QCOMPARE(krtest::hiddenEntries(folder), QStringList());
        QCOMPARE(krtest::hiddenEntries(data.path()), QStringList());
    }

    // A disk without room for the rewrite's copy (here a file-size limit)
    // at the close: the file keeps its data and the labels that fit, the
    // close says so in words of its own (not a full disk's), and the next
    // start, with room again, adds the others.
    void labelsWithoutRoomReachTheFileAtTheNextStart()
    {
        constexpr int kSeconds = 3;
        constexpr int kLabels = 30;
        QTemporaryDir data;
        const QString base = file(QStringLiteral("2023.11.14-23.13.20.123"));
        const QString path = base + QStringLiteral(".edf");
        QVERIFY(writeLog(base, kLabels));
        EdfLabelRewrite::setJournalFolder(data.path());
        const auto reset = qScopeGuard([] { EdfLabelRewrite::setJournalFolder(QString()); });
        QString note;
        {
            // The file's own size: the copy with more room passes it.
            EDFWriter sized(file("sized.edf"), QStringList{"A", "B"}, 50);
            sized.writeData(block(2, 0, kSeconds * 50, ramp));
            QVERIFY(sized.close());
            krtest::FileSizeLimit limit(QFileInfo(file("sized.edf")).size() + 256);
            QVERIFY(limit.isActive());
            QVERIFY(!recordWithLabels(path, kSeconds, kLabels, &note));
        }
        QVERIFY2(note.contains(QDir::toNativeSeparators(path)) && note.contains(QStringLiteral("next")),
                 qPrintable(note));
        {
            EDFReader r(path);
            QVERIFY2(r.open(), qPrintable(r.errorString()));
            QCOMPARE(r.getAnnotations().size(), 2 * kSeconds);
        }
        QCOMPARE(krtest::hiddenEntries(folderPath()), QStringList());
        QCOMPARE(EdfLabelRewrite::finishPending().size(), 1);
        const QString whole = recordedWhole(path, kSeconds, kLabels);
        QVERIFY2(whole.isEmpty(), qPrintable(whole));
        QCOMPARE(krtest::hiddenEntries(data.path()), QStringList());
    }

    // Eight recordings at once onto one FUSE FAT stick (a driver that lets
    // only the library's descriptor write a file): each writes every data
    // record and closes whole, however the driver's answers about the
    // files' sizes go meanwhile.
    void recordingsAtOnceOnAFatStick()
    {
        krtest::FuseMount mount(krtest::FuseMount::Fat, file("fat-many"), ::getuid(), ::getgid());
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.why()));
        constexpr int kWriters = 8;
        QList<pid_t> writers;
        for (int n = 0; n < kWriters; ++n) {
            const QString path = mount.path() + QStringLiteral("/rec%1.edf").arg(n);
            const pid_t child = krtest::forkAlone();
            if (child == 0) {
                FakeClock clock{1700000000000};
                auto w = makeWriter(path, {"A", "B"}, 250, &clock);
                const bool written = w->open();
                w->takeStartTime(clock.ms);
                for (int s = 1; written && s <= 12; ++s) {
                    clock.advance(1000);
                    w->writeData(block(2, (s - 1) * 250, 250, ramp));
                    if (s == 2)
                        w->addAnnotation(QStringLiteral("label"), -1, -1);
                }
                ::_exit(written && w->close() ? 0 : 1);
            }
            QVERIFY(child > 0);
            writers << child;
        }
        int failed = 0;
        for (const pid_t child : std::as_const(writers)) {
            int status = 0;
            if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ++failed;
        }
        QCOMPARE(failed, 0);
        for (int n = 0; n < kWriters; ++n) {
            EDFReader closed(mount.path() + QStringLiteral("/rec%1.edf").arg(n));
            QVERIFY(closed.open());
            QCOMPARE(closed.samplesInFile(), 12 * 250);
        }
    }

    // A writer that never closes its file (its program killed, its display
    // gone, a power cut) leaves a file that other programs read: at any
    // moment its header counts the data records of at most two seconds
    // before, and every annotation whose data reached the file is in it.
    // Read where no log proves it a recording of the program, the file
    // holds what its header counts, each of those data records whole.
    // Finished in place as it opens, the file reads as the closed file does
    // up to its last whole data record; the closed file holds each
    // annotation once.
    void fileCutAnyTimeReadsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("seconds");   // written when it is cut
        QTest::addColumn<int>("tailBytes"); // of the data record being written then
        QTest::addColumn<int>("disk");      // a FuseMount::Kind, -1: the temporary folder's
        QTest::addColumn<int>("syncError"); // fdatasync()'s answer
        QTest::newRow("EDF, cut after the first second") << "cut.edf" << 1 << 0 << -1 << 0;
        QTest::newRow("EDF, cut after 7 s, both labels in") << "cut.edf" << 7 << 0 << -1 << 0;
        QTest::newRow("EDF, cut inside the 9th second") << "cut.edf" << 8 << 300 << -1 << 0;
        QTest::newRow("BDF, cut after 4 s, one label in") << "cut.raw.bdf" << 4 << 0 << -1 << 0;
        QTest::newRow("BDF, cut inside the 12th second") << "cut.raw.bdf" << 11 << 17 << -1 << 0;
        QTest::newRow("EDF on exFAT (FUSE)") << "cut.edf" << 7 << 0 << int(krtest::FuseMount::ExFat) << 0;
        QTest::newRow("BDF on NTFS (FUSE)") << "cut.raw.bdf" << 7 << 0 << int(krtest::FuseMount::Ntfs) << 0;
        // fusefat refuses a second descriptor of a file open for writing
        // (EPERM): the file is finished at the close only.
        QTest::newRow("EDF on FAT (FUSE): whole at the close") << "cut.edf" << 7 << 0 << int(krtest::FuseMount::Fat) << 0;
        QTest::newRow("EDF, no sync on the file system (ENOSYS)") << "cut.edf" << 7 << 0 << -1 << ENOSYS;
    }
    void fileCutAnyTimeReadsBack()
    {
        QFETCH(QString, name);
        QFETCH(int, seconds);
        QFETCH(int, tailBytes);
        QFETCH(int, disk);
        QFETCH(int, syncError);
        std::unique_ptr<krtest::FuseMount> mount;
        QString folder = folderPath();
        if (disk >= 0) {
            mount = std::make_unique<krtest::FuseMount>(krtest::FuseMount::Kind(disk), file("mount"), ::getuid(),
                                                        ::getgid());
            if (!mount->isMounted())
                QSKIP(qPrintable(mount->why()));
            folder = mount->path();
        }
        const QString path = folder + "/" + name;
        const QString cut = file("copy-" + name);
        QFile::remove(path);
        g_syncError = syncError;
        const auto answer = qScopeGuard([] { g_syncError = 0; });
        FakeClock clock{1700000000123}; // a start at .123 s: onsets carry the fraction
        auto w = makeWriter(path, {"A", "B"}, 250, &clock);
        QVERIFY(w->open());
        w->takeStartTime(clock.ms);
        // Each label at the end of its second.
        const QList<QPair<int, QString>> labels = {{2, QStringLiteral("first label")}, {5, QStringLiteral("second label")}};
        for (int s = 1; s <= 12; ++s) {
            clock.advance(1000);
            w->writeData(block(2, (s - 1) * 250, 250, ramp));
            for (const auto &label : labels)
                if (label.first == s)
                    w->addAnnotation(label.second, -1, -1);
            if (s == seconds && disk != int(krtest::FuseMount::Fat)) {
                // What a kill leaves: everything written reached the system.
                w->waitForFileUpdate();
                QVERIFY(recordstest::writeBytes(cut, recordstest::readAll(path) + QByteArray(tailBytes, '\x55')));
            }
        }
        QVERIFY(w->close());

        if (disk == int(krtest::FuseMount::Fat)) {
            QVERIFY(readHeader(path));
            EDFReader closed(path);
            QVERIFY(closed.open());
            QCOMPARE(closed.samplesInFile(), 12 * 250);
            QCOMPARE(closed.getAnnotations().size(), labels.size());
            return;
        }
        const qint64 count = headerBytes(cut, 236, 8).trimmed().toLongLong();
        QVERIFY2(count >= std::max(1, seconds - 2) && count <= seconds, qPrintable(QString::number(count)));
        QStringList expected;
        for (const auto &label : labels)
            if (label.first <= seconds)
                expected << label.second;
        // The data records read: all those in the file, or only those its
        // header counts.
        auto check = [&](EDFReader &r, int records) {
            QVERIFY2(r.open(), qPrintable(r.errorString()));
            QCOMPARE(r.samplesInFile(), records * 250);
            for (int c = 0; c < 2; ++c) {
                const QList<float> got = r.getChannelDataFloat(unsigned(c), 0, records * 250);
                for (int k = 0; k < records * 250; ++k)
                    QVERIFY2(std::abs(got.at(k) - ramp(c, k)) < 0.05f, qPrintable(QString("%1 %2").arg(c).arg(k)));
            }
            QList<edf_annotation_struct> annotations;
            r.getAnnotationList(annotations);
            QStringList texts;
            for (const edf_annotation_struct &a : std::as_const(annotations)) {
                texts << QString::fromUtf8(a.annotation);
                const int at = labels.at(int(texts.size()) - 1).first;
                QCOMPARE(a.onset, qint64(at) * EdfLib::kTimeUnitsPerSecond);
            }
            QCOMPARE(texts, expected);
            r.close();
        };
        {
            // No log beside the copy proves more than its header counts.
            EDFReader inPlace(cut);
            check(inPlace, int(count));
        }
        const auto reset = qScopeGuard([] { EDFReader::setRecordingCheck({}); });
        EDFReader::setRecordingCheck([](const QString &) { return false; });
        {
            // Finished by the record's page, as a recording of the program:
            // its log notes its start.
            const QString base = cut.chopped(cut.endsWith(".raw.bdf") ? 8 : 4);
            QVERIFY(recordstest::writeBytes(base + ".log", "1700000000123\tTimestamp\t1700000000123\r\n"));
            EDFReader finished(cut);
            finished.setMayFinish(true);
            check(finished, seconds);
        }
        // Finished: the library reads it as it is.
        const EdfLib::HeaderPtr h = readHeader(cut);
        QVERIFY(h);
        QCOMPARE(h->datarecords_in_file, qint64(seconds));
        QCOMPARE(QFileInfo(cut).size(), QFileInfo(path).size() - (12 - seconds) * (QFileInfo(path).size() - 256 * 5) / 12);
        EdfLayout layout;
        QVERIFY(EdfLayout::read(cut, &layout));
        QCOMPARE(layout.fileBytes, layout.headerBytes + seconds * layout.recordBytes);

        EDFReader closed(path);
        QVERIFY(closed.open());
        QList<edf_annotation_struct> all;
        closed.getAnnotationList(all);
        QCOMPARE(all.size(), labels.size());
        QCOMPARE(QString::fromUtf8(all.at(0).annotation), labels.at(0).second);
        QCOMPARE(QString::fromUtf8(all.at(1).annotation), labels.at(1).second);
    }
};

KR_TEST_MAIN(TestEDFWriter)
#include "tst_edfwriter.moc"
