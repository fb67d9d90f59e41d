// The files a recording makes and writes for as long as it runs (its log,
// its text data file, its computed-values table) in a folder that a group
// shares: a colleague who puts her link to the owner's private file, her
// pipe or a regular file of hers at one of their names, or removes or moves
// the file, gets nothing written through that name: the recording goes on
// whole, the user is told once which file, and the stop does not list the
// name among the record's files. A name of the record taken before the
// start (also by the user's own link) is left as it is: the recording takes
// the next free name for all its files.

#include "CoreTestSupport.h"
#include "KrAccounts.h"
#include "KrFileBytes.h"
#include "KrHeldRecordStart.h"
#include "KrNameWatcher.h"
#include "KrReplacedName.h"
#include "KrTest.h"

#include "core/RizevuCore.h"
#include "records/edf/EDFReader.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <algorithm>
#include <unistd.h>

using coretest::Rig;
using krtest::Replacement;

namespace {

// A generator recording of two channels at 250 Hz that writes the file of
// that suffix ("log", "tdf" or "cnd") beside its EDF file, and the scene of
// what is done to that file.
struct Recording
{
    explicit Recording(const QString &suffix) : suffix(suffix)
    {
        ready = scene.isReady() && rig.startGenerator({"A", "B"}, 250);
        rig.core->enableRecordTDF(suffix == QLatin1String("tdf"));
        rig.core->enableRecordCND(suffix == QLatin1String("cnd"));
        if (suffix == QLatin1String("cnd"))
            ready = ready && rig.core->startSpectrumCalculation(1, 1, 0);
        base = QDir(rig.dir.path()).filePath(QStringLiteral("shared/rec"));
        ready = ready && QDir().mkpath(QFileInfo(base).absolutePath());
        rig.tick(50);
    }
    QString path() const { return base + QLatin1Char('.') + suffix; }
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 50)
            rig.tick(50);
    }

    Rig rig;
    krtest::ReplacedName scene{rig.dir.path()};
    QString suffix;
    QString base;
    bool ready = false;
};

void addRows(const QList<QPair<const char *, Replacement>> &ways)
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("how");
    for (const char *suffix : {"log", "tdf", "cnd"}) {
        for (const auto &[name, how] : ways)
            QTest::addRow("%s, %s", suffix, name) << QString::fromLatin1(suffix) << int(how);
    }
}

} // namespace

class TestReplacedFiles : public QObject
{
    Q_OBJECT

    // Runs on, with a label, stops, and checks what the name and the stop
    // tell: nothing written through the name, the user told once (`failed`
    // since it was done) which file and why (`because`), the name not among
    // the record's files, and the record whole.
    static void verifyRunsOnWithout(Recording &live, const QSignalSpy &failed, const QString &because)
    {
        live.run(2000);
        live.rig.core->addAnnotation(QStringLiteral("after"), -1, -1);
        live.run(2000);
        QVERIFY(live.rig.core->isRecording());
        const QStringList paths = live.rig.core->stopRecord();
        const QString what = live.scene.whatWasWritten();
        QVERIFY2(what.isEmpty(), qPrintable(what));
        QVERIFY2(!paths.contains(live.path()), qPrintable(paths.join(QLatin1Char(' '))));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), live.path());
        const QString message = failed.at(0).at(1).toString();
        QVERIFY2(message.contains(QDir::toNativeSeparators(live.path())) && message.contains(because),
                 qPrintable(message));
        // The rest of the record went on to the stop.
        EDFReader edf(live.base + QStringLiteral(".edf"));
        QVERIFY2(edf.open(), qPrintable(edf.errorString()));
        QVERIFY2(edf.durationSeconds() >= 3, qPrintable(QString::number(edf.durationSeconds())));
        QList<edf_annotation_struct> labels;
        edf.getAnnotationList(labels);
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                            [](const edf_annotation_struct &a) { return QByteArray(a.annotation) == "after"; }));
        QCOMPARE(paths.first(), live.base + QStringLiteral(".edf"));
        if (live.suffix != QLatin1String("log")) {
            QVERIFY(paths.contains(live.base + QStringLiteral(".log")));
            QVERIFY(krtest::bytesOf(live.base + QStringLiteral(".log")).endsWith("\tStopRecord\t\r\n"));
        }
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
    }

    // 2 s into the recording, the colleague does it to the file.
    void replacedDuringTheRecording_data() { addRows(krtest::replacements()); }
    void replacedDuringTheRecording()
    {
        QFETCH(QString, suffix);
        QFETCH(int, how);
        Recording live(suffix);
        QVERIFY(live.ready);
        QVERIFY(live.rig.core->startRecord(live.base, true));
        live.run(2000);
        QVERIFY(QFileInfo::exists(live.path()));
        QSignalSpy failed(live.rig.core.get(), &RizevuCore::recordFailed);
        QVERIFY(live.scene.apply(Replacement(how), live.path()));
        verifyRunsOnWithout(live, failed,
                            QStringLiteral("removed, moved or replaced by another user or program; nothing more is "
                                           "written to it. The recording's data and labels are not affected and are "
                                           "saved whole."));
    }

    // A name of the record's files is taken before the start (by the user's
    // own link too, by a link that leads nowhere, by a folder): whatever
    // stands there is left as it is, and the recording takes the next free
    // name, "<base>(2)", for all its files together, with nothing to tell.
    void takenBeforeTheStart_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("how");
        for (const char *suffix : {"edf", "raw.bdf", "log", "tdf", "cnd"}) {
            for (const auto &[name, how] : krtest::plantedNames())
                QTest::addRow("%s, %s", suffix, name) << QString::fromLatin1(suffix) << int(how);
        }
    }
    void takenBeforeTheStart()
    {
        QFETCH(QString, suffix);
        QFETCH(int, how);
        Recording live(suffix);
        QVERIFY(live.ready);
        live.rig.core->enableRecordRawEDF(true);
        QVERIFY(live.scene.apply(Replacement(how), live.path()));
        QSignalSpy failed(live.rig.core.get(), &RizevuCore::recordFailed);
        QSignalSpy started(live.rig.core.get(), &RizevuCore::recordStarted);
        QVERIFY(live.rig.core->startRecord(live.base, true));
        const QString next = live.base + QStringLiteral("(2)");
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toString(), next + QStringLiteral(".edf"));
        live.run(2000);
        live.rig.core->addAnnotation(QStringLiteral("after"), -1, -1);
        live.run(2000);
        QVERIFY(live.rig.core->isRecording());
        const QStringList paths = live.rig.core->stopRecord();
        const QString what = live.scene.whatWasWritten();
        QVERIFY2(what.isEmpty(), qPrintable(what));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
        QCOMPARE(paths.first(), next + QStringLiteral(".edf"));
        for (const QString &file : {QStringLiteral("raw.bdf"), QStringLiteral("log"), suffix}) {
            QVERIFY2(QFileInfo(next + QLatin1Char('.') + file).isFile(), qPrintable(file));
            QVERIFY2(file == QLatin1String("tdf") || paths.contains(next + QLatin1Char('.') + file),
                     qPrintable(paths.join(QLatin1Char(' '))));
        }
        for (const QString &path : paths)
            QVERIFY2(path.startsWith(next + QLatin1Char('.')), qPrintable(path));
        EDFReader edf(next + QStringLiteral(".edf"));
        QVERIFY2(edf.open(), qPrintable(edf.errorString()));
        QVERIFY2(edf.durationSeconds() >= 3, qPrintable(QString::number(edf.durationSeconds())));
        QList<edf_annotation_struct> labels;
        edf.getAnnotationList(labels);
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                            [](const edf_annotation_struct &a) { return QByteArray(a.annotation) == "after"; }));
        EDFReader raw(next + QStringLiteral(".raw.bdf"));
        QVERIFY2(raw.open(), qPrintable(raw.errorString()));
    }

    // In a folder the group shares, the colleague watches for the record's
    // EDF file to appear and puts her file, her link to the owner's private
    // file or her pipe at the name of one of its later files at once (the
    // test lets her act before the recording goes on). The recording leaves
    // that name with all its files, taking "<base>(2)"; what it made there
    // goes again, hers stays as it is, and nothing of hers is part of the
    // record.
    void nameTakenAsTheRecordAppears_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("kind");
        for (const char *suffix : {"log", "cnd"}) {
            for (krtest::Hers kind : {krtest::Hers::File, krtest::Hers::Link, krtest::Hers::Pipe})
                QTest::addRow("%s, %s", suffix, krtest::describe(kind)) << QString::fromLatin1(suffix) << int(kind);
        }
    }
    void nameTakenAsTheRecordAppears()
    {
        QFETCH(QString, suffix);
        QFETCH(int, kind);
        QTemporaryDir place;
        const QString shared = place.filePath(QStringLiteral("shared"));
        const QString privateFile = place.filePath(QStringLiteral("private/notes.txt"));
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(QFileInfo(privateFile).absolutePath()));
        QVERIFY(krtest::putBytes(privateFile, "his private notes\n"));
        QVERIFY(::chmod(QFile::encodeName(place.path()).constData(), 0711) == 0);
        QVERIFY(krtest::setOwner(shared, krtest::kOwner, krtest::kClinicGroup, 02775));
        QVERIFY(krtest::setOwner(QFileInfo(privateFile).absolutePath(), krtest::kOwner, krtest::kOwner, 0700));
        QVERIFY(krtest::setOwner(privateFile, krtest::kOwner, krtest::kOwner, 0600));
        const QByteArray target = QFile::encodeName(privateFile);
        const QByteArray hers = "rec." + suffix.toLatin1();
        // She acts once, on the first record's EDF file.
        krtest::NameWatcher her(shared, [kind, target, hers](int folder, const QByteArray &name) {
            return name == "rec.edf" ? krtest::putHers(krtest::Hers(kind), folder, hers, target) : QByteArray();
        });
        QVERIFY(her.isReady());

        Recording live(suffix);
        QVERIFY(live.ready);
        live.base = shared + QStringLiteral("/rec");
        live.rig.core->enableRecordTDF(true);
        QByteArray report;
        QSignalSpy failed(live.rig.core.get(), &RizevuCore::recordFailed);
        QSignalSpy started(live.rig.core.get(), &RizevuCore::recordStarted);
        {
            const krtest::HeldRecordStart held([&her, &report] { report = her.nextReport(); });
            QVERIFY(live.rig.core->startRecord(live.base, true));
        }
        QCOMPARE(report, QByteArray("won"));
        const QString next = live.base + QStringLiteral("(2)");
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toString(), next + QStringLiteral(".edf"));
        live.run(2000);
        live.rig.core->addAnnotation(QStringLiteral("after"), -1, -1);
        live.run(1000);
        const QStringList paths = live.rig.core->stopRecord();
        her.stop();

        const QString hersPath = live.base + QLatin1Char('.') + suffix;
        const QString what = krtest::hersAt(krtest::Hers(kind), hersPath);
        QVERIFY2(what.isEmpty(), qPrintable(what));
        QCOMPARE(krtest::bytesOf(privateFile), QByteArray("his private notes\n"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
        // Nothing the recording made stays under the name it left.
        const QStringList left =
            QDir(shared).entryList({QStringLiteral("rec.*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(left, QStringList{QFileInfo(hersPath).fileName()});
        for (const QString &path : paths)
            QVERIFY2(path.startsWith(next + QLatin1Char('.')), qPrintable(path));
        QVERIFY(paths.contains(next + QStringLiteral(".log")));
        QVERIFY(krtest::bytesOf(next + QStringLiteral(".log")).endsWith("\tStopRecord\t\r\n"));
        QVERIFY(paths.contains(next + QLatin1Char('.') + suffix));
        EDFReader edf(next + QStringLiteral(".edf"));
        QVERIFY2(edf.open(), qPrintable(edf.errorString()));
        QVERIFY2(edf.durationSeconds() >= 2, qPrintable(QString::number(edf.durationSeconds())));
    }

    // Every name the recording may take is taken (her files at "<base>.edf"
    // and at "<base>(2).edf" to the last one tried): the start is refused,
    // the user told why, naming the first, and nothing is made or changed.
    void noFreeNameRefusesTheStart()
    {
        Recording live(QStringLiteral("log"));
        QVERIFY(live.ready);
        const QString folder = QFileInfo(live.base).absolutePath();
        QStringList taken{live.base + QStringLiteral(".edf")};
        for (int n = 2; n <= 100; ++n)
            taken << live.base + QStringLiteral("(%1).EDF").arg(n);
        for (const QString &path : std::as_const(taken))
            QVERIFY(krtest::putBytes(path, "her own file\n") &&
                    krtest::setOwner(path, krtest::kColleague, krtest::kClinicGroup, 0666));
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QSignalSpy failed(live.rig.core.get(), &RizevuCore::recordFailed);
        QVERIFY(!live.rig.core->startRecord(live.base, true));
        QVERIFY(!live.rig.core->isRecording());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), live.base + QStringLiteral(".edf"));
        QCOMPARE(failed.at(0).at(1).toString(),
                 QStringLiteral("The recording was not started: other files stand at the names of its files, %1 and "
                                "the 99 names after it. Remove them or record into another folder.")
                     .arg(QDir::toNativeSeparators(live.base + QStringLiteral(".edf"))));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        for (const QString &path : std::as_const(taken))
            QCOMPARE(krtest::bytesOf(path), QByteArray("her own file\n"));
    }
};

KR_TEST_MAIN(TestReplacedFiles)
#include "tst_replacedfiles.moc"
