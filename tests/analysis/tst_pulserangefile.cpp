// The pulse-range file beside a record: its bytes, its name for every kind
// of record path, what it never touches, its reader, and its failures.

#include "AnalysisTestUtil.h"
#include "HrvTestUtil.h"
#include "KrTest.h"

#include "analysis/Experiment.h"
#include "foundation/AppFlags.h"

#include <QDir>
#include <QMap>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <unistd.h>

using analysistest::readAll;
using analysistest::sha256;
using analysistest::writeAll;
using hrvtest::openWithPeaks;
using hrvtest::peaksOf;
using Pairs = QList<QPair<int, int>>; // (max, min)

namespace {

// Appends the whole pattern `times` times, so {700, 900} with 100 gives 200 intervals; a `times`
// of zero or less gives an empty list.
QList<int> repeated(std::initializer_list<int> pattern, int times)
{
    QList<int> out;
    for (int i = 0; i < times; ++i)
        out.append(QList<int>(pattern));
    return out;
}

// Keeps only max and min, in that order, so a row's expectation can be written as plain pairs and
// compared with QCOMPARE.
Pairs pairsOf(const QList<PulseRangeSample> &samples)
{
    Pairs out;
    for (const PulseRangeSample &s : samples)
        out.append({s.max, s.min});
    return out;
}

// Keys each plain file of the folder by name. Subfolders are left out by QDir::Files, so a folder
// such as "x.edf" does not enter the comparison.
QMap<QString, QByteArray> hashesOf(const QString &folder)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        out.insert(name, sha256(QDir(folder).filePath(name)));
    return out;
}

} // namespace

class TestPulseRangeFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString record; // 20 minutes, 250 Hz

private slots:
    void initTestCase()
    {
        record = dir.filePath("2024.05.06-10.11.12.345.edf");
        // At 250 Hz for 1200 s, the record is long enough to hold the 150 x 800 ms rows (120 s)
        // many times over.
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 1200));
    }

    // CalcBloodPressure is a global, so each test resets it to keep a blood-pressure row from
    // changing the bytes of later tests.
    void cleanup() { CalcBloodPressure = false; }

    void bytes_data()
    {
        QTest::addColumn<QList<int>>("intervals");
        QTest::addColumn<AmbrelCommon::DimensionRR>("unit");
        QTest::addColumn<bool>("bloodPressure");
        QTest::addColumn<QByteArray>("expected");
        // 76 intervals pass 60000 ms (60800); the 74 left make 59200 ms.
        QTest::newRow("150 x 800 ms") << repeated({800}, 150) << AmbrelCommon::MS << false
                                      << QByteArray("60;75;75\r\n120;75;75\r\n");
        // The same bytes as in MS: the stored unit does not change the file.
        QTest::newRow("150 x 800 ms, unit BPM")
            << repeated({800}, 150) << AmbrelCommon::BPM << false << QByteArray("60;75;75\r\n120;75;75\r\n");
        // Each pulse of 75 becomes a maximum of 125 and a minimum of 76.
        QTest::newRow("blood pressure: +50 and +1")
            << repeated({800}, 150) << AmbrelCommon::MS << true << QByteArray("60;125;76\r\n120;125;76\r\n");
        // Each 200 intervals take 160000 ms. 37 pairs plus 700 and 900 make 60800 ms, giving 60.
        // Another 37 pairs plus 700 and 900 reach 121600 ms, giving 121. The rest end at 160000,
        // giving 160. 60000 / 700 = 85.7 and 60000 / 900 = 66.7 are cut to 85 and 66.
        QTest::newRow("700 and 900 ms") << repeated({700, 900}, 100) << AmbrelCommon::MS << false
                                        << QByteArray("60;85;66\r\n121;85;66\r\n160;85;66\r\n");
        // 805 ms is 74.5 beats per minute: the pulse comes from the ms series,
        // not from 74 bpm taken back to 810.8 ms (which gives 73).
        QTest::newRow("805 ms under the unit BPM")
            << repeated({805}, 80) << AmbrelCommon::BPM << false << QByteArray("60;74;74\r\n64;74;74\r\n");
        // A premature beat and its pause are rejected, and their 1600 ms count
        // in the time of every later line.
        QList<int> ectopic = repeated({800}, 75) + QList<int>{400, 1200} + repeated({800}, 75);
        // 75 x 800 ms reach exactly 60000 ms, yet no line is written there. The line comes after
        // the rejected 400 and 1200 and one more 800, at 62400 ms, giving 62. The file ends at the
        // total 121600 ms, giving 121.
        QTest::newRow("rejected intervals count in the time")
            << ectopic << AmbrelCommon::MS << false << QByteArray("62;75;75\r\n121;75;75\r\n");
        // 10 x 1000 ms never fill 60000 ms. The one line holds the 10000 ms the record has, and
        // 60000 / 1000 gives 60.
        QTest::newRow("shorter than a stretch")
            << repeated({1000}, 10) << AmbrelCommon::MS << false << QByteArray("10;60;60\r\n");
    }
    void bytes()
    {
        QFETCH(QList<int>, intervals);
        QFETCH(AmbrelCommon::DimensionRR, unit);
        QFETCH(bool, bloodPressure);
        QFETCH(QByteArray, expected);
        CalcBloodPressure = bloodPressure;
        AmbrelCommon::currentDimensionRR = unit;
        auto e = openWithPeaks(record, peaksOf(intervals), AmbrelCommon::Human, 0, unit);
        // The global goes back to BPM before any QVERIFY can return, so a failing row cannot leave
        // MS for later tests.
        AmbrelCommon::currentDimensionRR = AmbrelCommon::BPM;
        QVERIFY(e);
        QSignalSpy done(e.get(), &Experiment::pulseRangeCalculated);
        QVERIFY(e->calculatePulseRanges());
        QCOMPARE(done.size(), 1);
        // The name is built from the record's complete base name, beside the record.
        QCOMPARE(e->pulseRangesPath(), dir.filePath("2024.05.06-10.11.12.345-bp.csv"));
        QCOMPARE(readAll(e->pulseRangesPath()), expected);
    }

    // A record without accepted intervals gets an empty file.
    void noIntervals()
    {
        // A single peak, passed as it is rather than through peaksOf, gives no interval at all.
        auto e = openWithPeaks(record, {1000});
        QVERIFY(e);
        QVERIFY(e->calculatePulseRanges());
        // The file is still created, so a later read finds it and does not build it again.
        QVERIFY(QFileInfo::exists(e->pulseRangesPath()));
        QCOMPARE(readAll(e->pulseRangesPath()), QByteArray());
        QVERIFY(e->pulseRanges().isEmpty());
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Pairs>("pairs");
        QTest::newRow("one line") << QByteArray("60;82;64\r\n") << Pairs{{82, 64}};
        QTest::newRow("two fields are skipped, four give max and min")
            << QByteArray("12;90\r\n12;90;70;5\r\n") << Pairs{{90, 70}};
        QTest::newRow("empty lines and fields are dropped")
            << QByteArray("\r\n\r\n60;;82;64\r\n;\r\n") << Pairs{{82, 64}};
        QTest::newRow("a field that is not a number drops its line")
            << QByteArray("60;x;64\r\n120;80;61\r\n") << Pairs{{80, 61}};
        // The one line's minimum is "64\n120", not a number.
        QTest::newRow("LF only: one line, dropped") << QByteArray("60;82;64\n120;80;60\n") << Pairs{};
        QTest::newRow("no final line end") << QByteArray("60;82;64\r\n120;80;61") << Pairs{{82, 64}, {80, 61}};
        QTest::newRow("empty") << QByteArray() << Pairs{};
        // Values no pulse can have: the chart would have to scale to them.
        QTest::newRow("a maximum of 2147483647") << QByteArray("0;2147483647;0\r\n") << Pairs{};
        QTest::newRow("a maximum of 2147483640") << QByteArray("0;2147483640;0\r\n") << Pairs{};
        // Line by line: -1 and -5 are dropped, as are 99999999999 and 1.5. A maximum of 60051 is
        // dropped while 60050 with 60001 is kept, which is the largest pair extremesReadBack
        // writes. 0;0 is kept.
        QTest::newRow("a mixed file keeps its good lines")
            << QByteArray("60;82;64\r\n120;2147483647;0\r\n180;-1;60\r\n240;90;-5\r\n300;99999999999;70\r\n"
                          "360;60051;70\r\n420;1.5;1\r\n480;0;0\r\n540;1001;70\r\n600;60050;60001\r\n")
            << Pairs{{82, 64}, {0, 0}, {1001, 70}, {60050, 60001}};
    }
    void reader()
    {
        QFETCH(QByteArray, content);
        QFETCH(Pairs, pairs);
        Experiment e(record, Experiment::Access::ReadOnly);
        QVERIFY(writeAll(e.pulseRangesPath(), content));
        QCOMPARE(pairsOf(e.pulseRanges()), pairs);
        // Bad lines are skipped when read, never removed from the file.
        QCOMPARE(readAll(e.pulseRangesPath()), content); // reading changes nothing
    }

    // Another user's link at the file's name is not followed: nothing of
    // the file it leads to is shown, and it stays as it was.
    void readerFollowsNoOtherUsersLink()
    {
        // Only the superuser can give the link another owner with lchown.
        if (::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        Experiment e(record, Experiment::Access::ReadOnly);
        const QString theirs = dir.filePath("theirs.csv");
        QVERIFY(writeAll(theirs, "60;82;64\r\n"));
        QFile::remove(e.pulseRangesPath());
        // QFile::link fails when its name already exists, so the file beside the record is removed
        // first.
        QVERIFY(QFile::link(theirs, e.pulseRangesPath()));
        const QByteArray link = QFile::encodeName(e.pulseRangesPath());
        // The guard removes the link even when a later QCOMPARE returns early, so later tests find
        // no link at that name.
        const auto removeLink = qScopeGuard([link] { ::unlink(link.constData()); });
        // lchown changes the owner of the link itself, not of the file it leads to.
        QCOMPARE(::lchown(link.constData(), 1002, 1002), 0);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("pulse ranges are not read:.*another user's link"));
        QCOMPARE(pairsOf(e.pulseRanges()), Pairs{});
        // The file the link leads to keeps its bytes.
        QCOMPARE(readAll(theirs), QByteArray("60;82;64\r\n"));
    }

    // The largest values the model writes (intervals of 1 ms, the shortest
    // the series holds) read back.
    void extremesReadBack_data()
    {
        QTest::addColumn<bool>("bloodPressure");
        QTest::addColumn<Pairs>("pairs");
        QTest::newRow("pulse") << false << Pairs{{60000, 60000}};
        // With intervals of 1 ms, 60000 bpm plus 50 and plus 1 give 60050 and 60001.
        QTest::newRow("blood pressure") << true << Pairs{{60050, 60001}};
    }
    void extremesReadBack()
    {
        QFETCH(bool, bloodPressure);
        QFETCH(Pairs, pairs);
        CalcBloodPressure = bloodPressure;
        // 100 intervals of 1 ms take 100 ms, so there is one line: 60000 / 1 is 60000.
        auto e = openWithPeaks(record, peaksOf(repeated({1}, 100)));
        QVERIFY(e);
        QVERIFY(e->calculatePulseRanges());
        QCOMPARE(pairsOf(e->pulseRanges()), pairs);
    }

    // Asked for the ranges without a file, the model writes it first; a
    // model that only reads writes nothing.
    void builtWhenMissing()
    {
        auto e = openWithPeaks(record, peaksOf(repeated({800}, 150)));
        QVERIFY(e);
        // Without the file, pulseRanges() must calculate and write it itself, and it emits
        // pulseRangeCalculated once.
        QFile::remove(e->pulseRangesPath());
        QSignalSpy done(e.get(), &Experiment::pulseRangeCalculated);
        QCOMPARE(pairsOf(e->pulseRanges()), (Pairs{{75, 75}, {75, 75}}));
        QCOMPARE(done.size(), 1);
        // The writing model is destroyed before a read-only one opens the same record.
        e.reset();

        // The file the first model wrote is removed, so the read-only model finds none.
        QFile::remove(dir.filePath("2024.05.06-10.11.12.345-bp.csv"));
        Experiment reader(record, Experiment::Access::ReadOnly);
        QVERIFY(reader.reload());
        // 150 valid intervals show the reader has data to calculate from. It still writes nothing.
        reader.recalculate(AmbrelCommon::MS);
        QCOMPARE(reader.validRR().size(), 150);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("read-only model writes no pulse-range file"));
        QVERIFY(reader.pulseRanges().isEmpty());
        QVERIFY(!QFileInfo::exists(reader.pulseRangesPath()));
    }

    // Every kind of record gets "<complete base name>-bp.csv" beside itself,
    // and "Recalc" changes no other file of its folder.
    void recordKinds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pulseFile");
        QTest::newRow("BDF") << "bdf"
                             << "rec.bdf"
                             << "rec-bp.csv";
        QTest::newRow("upper-case EDF") << "upper"
                                        << "rec.EDF"
                                        << "rec-bp.csv";
        QTest::newRow("EDF") << "edf"
                             << "rec.edf"
                             << "rec-bp.csv";
        QTest::newRow("dots in the name") << "dots"
                                          << "a.b.edf"
                                          << "a.b-bp.csv";
        QTest::newRow("folder named x.edf") << "x.edf"
                                            << "rec.edf"
                                            << "rec-bp.csv";
        QTest::newRow("folders named .edf all along") << "y.edf/z.edf"
                                                      << "w.edf"
                                                      << "w-bp.csv";
    }
    void recordKinds()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, pulseFile);
        const QString path = dir.filePath(folder);
        QVERIFY(QDir().mkpath(path));
        const QString recordPath = path + "/" + name;
        QVERIFY(analysistest::writeSyntheticRecord(recordPath, 250, 200));
        // completeBaseName drops only the last suffix, so "a.b.edf" gives "a.b", and the folder
        // "x.edf" plays no part.
        const QString base = QFileInfo(recordPath).completeBaseName();
        // Files named like the record, with other suffixes, stand beside it and must keep their
        // bytes.
        for (const QString &member : {".raw.bdf", ".log", ".tdf", ".pdf"})
            QVERIFY(writeAll(path + "/" + base + member, "member " + member.toUtf8()));
        auto e = openWithPeaks(recordPath, peaksOf(repeated({800}, 150)));
        QVERIFY(e);
        QCOMPARE(e->pulseRangesPath(), path + "/" + pulseFile);
        // Taken before the first calculation. Because only the pulse file is removed from `after`,
        // the comparison also requires that opening wrote no pulse file.
        const QMap<QString, QByteArray> before = hashesOf(path);
        QVERIFY(e->calculatePulseRanges()); // the pulse viewer's "Recalc"
        QVERIFY(e->calculatePulseRanges()); // twice: the file is replaced, nothing else
        QMap<QString, QByteArray> after = hashesOf(path);
        QCOMPARE(readAll(path + "/" + pulseFile), QByteArray("60;75;75\r\n120;75;75\r\n"));
        after.remove(pulseFile);
        // Any change, new file or lost file besides the pulse file makes the maps differ.
        QCOMPARE(after, before);
        // The folder named like a record stays a folder.
        QVERIFY(QFileInfo(path).isDir());
    }

    // A file that cannot be written says so and keeps what was there; the
    // signal comes all the same.
    void notWritable()
    {
        auto e = openWithPeaks(record, peaksOf(repeated({800}, 150)));
        QVERIFY(e);
        QSignalSpy done(e.get(), &Experiment::pulseRangeCalculated);
        const QString file = e->pulseRangesPath();

        QVERIFY(writeAll(file, "60;82;64\r\n120;80;60\r\n"));
        {
            // The new content "60;75;75\r\n120;75;75\r\n" is longer than 8 bytes, so writing
            // fails.
            krtest::FileSizeLimit limit(8); // a full disk
            QVERIFY(limit.isActive());
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("cannot write the pulse-range file"));
            // A failed write returns false, and the old 22 bytes stay in place.
            QVERIFY(!e->calculatePulseRanges());
        }
        QCOMPARE(done.size(), 1);
        QCOMPARE(readAll(file), QByteArray("60;82;64\r\n120;80;60\r\n"));
        // The ranges now come from the kept file, not from the calculation.
        QCOMPARE(pairsOf(e->pulseRanges()), (Pairs{{82, 64}, {80, 60}}));
        // No other file matching "-bp.csv" is left beside it after the failure.
        QCOMPARE(QDir(dir.path()).entryList({"*-bp.csv*"}), QStringList{QFileInfo(file).fileName()});

        QVERIFY(QFile::remove(file));
        // A folder at the file's name cannot be written as a file.
        QVERIFY(QDir().mkpath(file)); // a folder stands in its place
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("cannot write the pulse-range file"));
        QVERIFY(!e->calculatePulseRanges());
        // The signal comes on this failure too, so the count rises to 2.
        QCOMPARE(done.size(), 2);
        // The failing write leaves the folder where it was.
        QVERIFY(QFileInfo(file).isDir());
        QVERIFY(QDir().rmdir(file));
    }
};

KR_TEST_MAIN(TestPulseRangeFile)
#include "tst_pulserangefile.moc"
