// The files a recording makes and writes for as long as it runs (its log,
// its text data file, its computed-values table) in a folder that a group
// shares: a colleague who puts her link to the owner's private file, her
// pipe or a regular file of hers at one of their names, or removes or moves
// the file, gets nothing written through that name; neither does a name
// taken before the start (also by the user's own link). The recording goes
// on whole, the user is told once which file, and the stop does not list
// the name among the record's files.

#include "CoreTestSupport.h"
#include "KrFileBytes.h"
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

    // The name is taken before the start.
    void takenBeforeTheStart_data() { addRows(krtest::takenNames()); }
    void takenBeforeTheStart()
    {
        QFETCH(QString, suffix);
        QFETCH(int, how);
        Recording live(suffix);
        QVERIFY(live.ready);
        QVERIFY(live.scene.apply(Replacement(how), live.path()));
        QSignalSpy failed(live.rig.core.get(), &RizevuCore::recordFailed);
        QVERIFY(live.rig.core->startRecord(live.base, true));
        // Told once the start has been told, so that it stands beside the
        // running recording.
        QCOMPARE(failed.size(), 1);
        const QString message = failed.at(0).at(1).toString();
        QVERIFY2(message.contains(QStringLiteral("another file stands at its name")), qPrintable(message));
        verifyRunsOnWithout(live, failed, QStringLiteral("another file stands at its name"));
    }
};

KR_TEST_MAIN(TestReplacedFiles)
#include "tst_replacedfiles.moc"
