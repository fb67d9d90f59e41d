/*
 * Exercises TextDataFile, a semicolon-separated text format with CRLF line ends: a header line of
 * Frequency, Samples and filter keys, a line of channel names, then one line per sample. Each slot
 * writes through openForWrite and writeSamples or writeMultiSamples, closes, and checks the raw
 * bytes via readAll or reads back through openForRead and readChannel or readChannelWise. Every
 * slot keeps its files in the one QTemporaryDir member, so slots that reuse a name overwrite
 * earlier content. Values appear negated in the file and come back negated when read, which the
 * expected strings reflect.
 */
#include "FileBytes.h"
#include "KrAccounts.h"
#include "KrTest.h"
#include "records/tdf/TextDataFile.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using recordstest::readAll;
using recordstest::writeBytes;

class TestTdf : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void recordingHeader()
    {
        const QString path = dir.filePath("rec.tdf");
        TextDataFile file(path);
        QMap<QString, QVariant> keys;
        // QMap iterates its keys in sorted order, which is the BSF, HPF, LPF order the header line
        // shows.
        for (const QString ch : {"ECG", "Omega"}) {
            keys[ch + "_LPF"] = QString::number(40.0, 'f', 2);
            keys[ch + "_HPF"] = QString::number(0.3, 'f', 2);
            keys[ch + "_BSF"] = QString::number(50.0, 'f', 2);
        }
        QVERIFY(file.openForWrite({"ECG", "Omega"}, 250.0, keys));
        // Each block gives two channels 250 samples each, and 30 blocks make 7500 samples.
        QList<QList<float>> block(2);
        for (int i = 0; i < 250; ++i) {
            block[0] << float(i);
            block[1] << float(-i);
        }
        for (int s = 0; s < 30; ++s)
            QVERIFY(file.writeMultiSamples(block));
        QCOMPARE(file.sampleCount(), 7500);
        QVERIFY(file.close());
        QVERIFY(file.close()); // a second close does nothing

        const QByteArray bytes = readAll(path);
        const QList<QByteArray> lines = bytes.split('\n');
        // The sample count is zero-padded to eight digits, and the frequency and keys use two
        // decimals.
        QCOMPARE(lines.at(0), QByteArray("Frequency;250.00;Samples;00007500;ECG_BSF;50.00;ECG_HPF;0.30;ECG_LPF;40.00;"
                                         "Omega_BSF;50.00;Omega_HPF;0.30;Omega_LPF;40.00\r"));
        QCOMPARE(lines.at(1), QByteArray("ECG;Omega\r"));
        // Sample 0 is written without a sign; the next line shows 1 and -1 stored as -1.00 and
        // 1.00.
        QCOMPARE(lines.at(2), QByteArray("0.00;0.00\r"));
        QCOMPARE(lines.at(3), QByteArray("-1.00;1.00\r"));
        QVERIFY(bytes.endsWith("\r\n"));
        // 7500 sample lines plus the header and names lines, each ending in CRLF.
        QCOMPARE(bytes.count("\r\n"), 7502);

        TextDataFile in(path);
        QVERIFY(in.openForRead());
        QCOMPARE(in.frequency(), 250.0);
        QCOMPARE(in.sampleCount(), 7500);
        QCOMPARE(in.lineCount(), 7500);
        QCOMPARE(in.channels(), QStringList({"ECG", "Omega"}));
        // Bounds outside the data are clamped: from -5 to 1000000 yields all 7500 samples of each
        // channel.
        const auto back = in.readChannelWise(-5, 1000000, 1.0);
        QCOMPARE(back.at(0).size(), 7500);
        QCOMPARE(back.at(0).at(7499), 249.0f);
        QCOMPARE(back.at(1).at(7499), -249.0f);
        // Omega's samples 3 and 4 come back as -3 and -4, so the end index 5 is excluded.
        QCOMPARE(in.readChannel("Omega", 3, 5), QList<float>({-3.0f, -4.0f}));
        // Channel names match only with the exact case; an unknown name yields an empty list.
        QCOMPARE(in.readChannel("omega", 3, 5), QList<float>());
        // There are only two channels, so index 2 yields an empty list.
        QCOMPARE(in.readChannel(2, 0, 5), QList<float>());
        // With the factor 2.0, the range 2 to 4 yields channel 0's values 4 and 6.
        QCOMPARE(in.readChannelWise(2, 4, 2.0).at(0), QList<float>({4.0f, 6.0f}));
    }

    void valuesAndPrecision_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<float>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<float>("readBack");
        // 12.345f is written rounded to two places, negated, and read back as 12.35.
        QTest::newRow("default rounding") << 2 << 12.345f << QByteArray("-12.35") << 12.35f;
        QTest::newRow("negative") << 2 << -0.5f << QByteArray("0.50") << -0.5f;
        // Zero is written as 0.00, with no minus sign.
        QTest::newRow("zero has no sign") << 2 << 0.0f << QByteArray("0.00") << 0.0f;
        // Precision is kept within 0 to 10: -3 acts as 0, so 7.6 is written as -8 and reads back
        // as 8.
        QTest::newRow("below 0 clamps to 0") << -3 << 7.6f << QByteArray("-8") << 8.0f;
        // 15 acts as 10, giving ten decimals.
        QTest::newRow("above 10 clamps to 10") << 15 << 0.25f << QByteArray("-0.2500000000") << 0.25f;
    }
    void valuesAndPrecision()
    {
        QFETCH(int, precision);
        QFETCH(float, value);
        QFETCH(QByteArray, text);
        QFETCH(float, readBack);
        const QString path = dir.filePath("p.tdf");
        TextDataFile file(path);
        file.setPrecision(precision);
        QVERIFY(file.precision() >= 0 && file.precision() <= 10);
        QVERIFY(file.openForWrite({"A"}, 100.0));
        QVERIFY(file.writeSamples({value}));
        file.close();
        // Index 2 of the split is the first sample line.
        QCOMPARE(readAll(path).split('\n').at(2), text + "\r");
        TextDataFile in(path);
        QVERIFY(in.openForRead());
        QCOMPARE(in.readChannel(0, 0, 1), QList<float>({readBack}));
    }

    void raggedAndEmptyBlocks()
    {
        const QString path = dir.filePath("r.tdf");
        TextDataFile file(path);
        QVERIFY(!file.writeMultiSamples({{1.0f}})); // not open
        // writeLn is refused too while nothing is open.
        QVERIFY(!file.writeLn("x"));
        QVERIFY(file.openForWrite({"A", "B"}, 10.0));
        // An empty block writes nothing and still succeeds.
        QVERIFY(file.writeMultiSamples({}));
        // With channels of unequal length, the count follows the longer one (5). The two lines
        // past A's three samples hold only B's value, with no empty field for A.
        QVERIFY(file.writeMultiSamples({{1, 2, 3}, {4, 5, 6, 7, 8}}));
        QCOMPARE(file.sampleCount(), 5);
        file.close();
        const QList<QByteArray> lines = readAll(path).split('\n');
        // The header, the names, five sample lines and the empty piece after the final CRLF make
        // eight.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines.at(4), QByteArray("-3.00;-6.00\r"));
        QCOMPARE(lines.at(5), QByteArray("-7.00\r"));
        QCOMPARE(lines.at(6), QByteArray("-8.00\r"));
    }

    void separatorsInNames()
    {
        // A ";" or line break in a name or key would move every later column.
        const QString path = dir.filePath("n.tdf");
        TextDataFile file(path);
        // Each ';', CR and LF in a channel name becomes '_', so "C\r\nD" turns into "C__D".
        QVERIFY(file.openForWrite({"A;B", "C\r\nD"}, 10.0, {{"k;1", "v\n2"}}));
        QVERIFY(file.writeSamples({1.0f, 2.0f}));
        file.close();
        TextDataFile in(path);
        QVERIFY(in.openForRead());
        QCOMPARE(in.channels(), QStringList({"A_B", "C__D"}));
        QCOMPARE(in.readChannelWise(0, 1, 1.0), QList<QList<float>>({{1.0f}, {2.0f}}));
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<float>>("channel1");
        // The channel1 expectations are these B values, negated.
        const QByteArray lines = "A;B\r\n1.00;-2.00\r\n3.00;4.00\r\n";
        // Samples claims 10 while only two lines exist: sampleCount reports 10, but reading yields
        // just the two lines present.
        QTest::newRow("fractional frequency as written")
            << "Frequency;249.75;Samples;00000010\r\n" + lines << true << 249.75 << 10 << QList<float>{2.0f, -4.0f};
        QTest::newRow("below one hertz") << "Frequency;0.50;Samples;00000002\r\n" + lines << true << 0.5 << 2
                                         << QList<float>{2.0f, -4.0f};
        // A zero frequency makes openForRead fail.
        QTest::newRow("zero frequency") << "Frequency;0;Samples;00000002\r\n" + lines << false << 0.0 << 0
                                        << QList<float>{};
        // A zero count falls back to the number of sample lines, and so does a count that is not a
        // number.
        QTest::newRow("zero count counts the lines")
            << "Frequency;10.00;Samples;00000000\r\n" + lines << true << 10.0 << 2 << QList<float>{2.0f, -4.0f};
        QTest::newRow("count no number") << "Frequency;10.00;Samples;x\r\n" + lines << true << 10.0 << 2
                                         << QList<float>{2.0f, -4.0f};
        // A count far beyond the lines present is kept as given.
        QTest::newRow("huge count kept") << "Frequency;10.00;Samples;99999999\r\n" + lines << true << 10.0 << 99999999
                                         << QList<float>{2.0f, -4.0f};
        // A key may repeat, and the later Frequency value wins.
        QTest::newRow("later key wins") << "Frequency;5;Samples;1;Frequency;20\r\n" + lines << true << 20.0 << 1
                                        << QList<float>{2.0f, -4.0f};
        // Keys match exactly, so a lower-case key or a leading blank leaves the file without a
        // frequency.
        QTest::newRow("lower-case key") << "frequency;10.00;Samples;2\r\n" + lines << false << 0.0 << 0
                                        << QList<float>{};
        QTest::newRow("blank before key")
            << " Frequency;10.00;Samples;2\r\n" + lines << false << 0.0 << 0 << QList<float>{};
        QTest::newRow("no frequency") << "Samples;2\r\n" + lines << false << 0.0 << 0 << QList<float>{};
        // Lines ended by LF alone are refused.
        QTest::newRow("LF only") << QByteArray("Frequency;10;Samples;2\nA;B\n1;2\n3;4\n") << false << 0.0 << 0
                                 << QList<float>{};
        // A names line holding only blanks gives no channel names, and the file is refused.
        QTest::newRow("no channel names")
            << QByteArray("Frequency;10;Samples;2\r\n ; \r\n1;2\r\n3;4\r\n") << false << 10.0 << 2 << QList<float>{};
        // An empty field still takes its column and reads 0. A line that stops early also leaves
        // the missing channel at 0, and ";5" puts 5 (stored negated) in B. A Samples value of 0
        // makes the count the three lines.
        QTest::newRow("empty field keeps columns")
            << QByteArray("Frequency;10;Samples;0\r\nA;B\r\n1.00;;2.00\r\n1.00\r\n;5\r\n") << true << 10.0 << 3
            << QList<float>{0.0f, 0.0f, -5.0f};
        // A field that is not a number reads as 0.
        QTest::newRow("no number reads 0") << QByteArray("Frequency;10;Samples;0\r\nA;B\r\n1;abc\r\n2;3\r\n") << true
                                           << 10.0 << 2 << QList<float>{0.0f, -3.0f};
        // The file ends right after its names line, and openForRead refuses it.
        QTest::newRow("too short") << QByteArray("Frequency;10;Samples;0\r\nA\r\n") << false << 0.0 << 0
                                   << QList<float>{};
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(double, frequency);
        QFETCH(int, count);
        QFETCH(QList<float>, channel1);
        const QString path = dir.filePath("in.tdf");
        QVERIFY(writeBytes(path, content));
        TextDataFile file(path);
        QCOMPARE(file.openForRead(), ok);
        if (!ok)
            return;
        QCOMPARE(file.frequency(), frequency);
        QCOMPARE(file.sampleCount(), count);
        // Bounds outside the data take every sample, and channel 0 must match channel 1 in length.
        const auto data = file.readChannelWise(-5, 1000000, 1.0);
        QCOMPARE(data.size(), 2);
        QCOMPARE(data.at(1), channel1);
        QCOMPARE(data.at(0).size(), channel1.size());
    }

    void emptyFieldColumnZero()
    {
        const QString path = dir.filePath("e.tdf");
        QVERIFY(writeBytes(path, "Frequency;10;Samples;0\r\nA;B\r\n1.00;;2.00\r\n1.00\r\n"));
        TextDataFile file(path);
        QVERIFY(file.openForRead());
        // Bounded to the two lines, A gets -1 from both, and B gets 0 from the empty field and
        // from the field the second line lacks.
        const auto data = file.readChannelWise(0, 2, 1.0);
        QCOMPARE(data.at(0), QList<float>({-1.0f, -1.0f}));
        QCOMPARE(data.at(1), QList<float>({0.0f, 0.0f}));
    }

    void writeOverLongerFile()
    {
        const QString path = dir.filePath("over.tdf");
        // A longer file already at the path must be truncated. The comparison covers the whole
        // file, so any leftover 'x' would fail it.
        QVERIFY(writeBytes(path, QByteArray(100000, 'x')));
        TextDataFile file(path);
        QVERIFY(file.openForWrite({"A"}, 1.0));
        QVERIFY(file.writeSamples({1.0f}));
        file.close();
        QCOMPARE(readAll(path), QByteArray("Frequency;1.00;Samples;00000001\r\nA\r\n-1.00\r\n"));
    }

    // While a recording runs, its samples reach the file at least once per
    // second of samples: a process that dies keeps all but its last second. A
    // disk that fills up (here a file-size limit) is reported by the write.
    void samplesReachTheFileEverySecond()
    {
        const QString path = dir.filePath("running.tdf");
        TextDataFile file(path);
        QVERIFY(file.openForWrite({"A", "B"}, 250.0));
        // Blocks of 25 samples at 250 per second: ten blocks make one second.
        QList<QList<float>> block(2, QList<float>(25, 1.5f));
        for (int i = 0; i < 19; ++i)
            QVERIFY(file.writeMultiSamples(block));
        // After 19 blocks (475 samples), only the first full second has reached the file.
        QCOMPARE(readAll(path).count("\r\n"), 2 + 250); // the first second
        // The twentieth block completes the second second, and it reaches the file.
        QVERIFY(file.writeMultiSamples(block));
        QCOMPARE(readAll(path).count("\r\n"), 2 + 500);
        {
            // The limit lets the file grow only 100 bytes more. A second of 250 lines of
            // "-1.50;-1.50\r\n" is far larger, so within ten blocks one write must report false;
            // the limit ends with this scope, before close.
            krtest::FileSizeLimit limit(readAll(path).size() + 100);
            QVERIFY(limit.isActive());
            bool written = true;
            for (int i = 0; i < 10 && written; ++i)
                written = file.writeMultiSamples(block);
            QVERIFY(!written);
        }
        file.close();
    }

    // The disk fills up (here a file-size limit) while the last lines wait in
    // the write buffer: close says the file is not complete, and the file keeps
    // the lines that reached it with the header's placeholder count, so that a
    // reader counts those lines instead of trusting a count the file lacks.
    void lastLinesThatCannotBeWritten()
    {
        const QString path = dir.filePath("last.tdf");
        TextDataFile file(path);
        QVERIFY(file.openForWrite({"A", "B"}, 250.0));
        QList<QList<float>> block(2, QList<float>(25, 1.5f));
        for (int i = 0; i < 15; ++i) // one second reaches the file, half a second waits
            QVERIFY(file.writeMultiSamples(block));
        const QByteArray flushed = readAll(path);
        QCOMPARE(flushed.count("\r\n"), 2 + 250);
        {
            // Sixteen more bytes admit one more 13-byte sample line and part of another, which is
            // why the reader below may count 250 to 252 lines.
            krtest::FileSizeLimit limit(flushed.size() + 16);
            QVERIFY(limit.isActive());
            QVERIFY(!file.close());
        }
        QVERIFY(file.close()); // nothing open any more
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith(flushed));
        // The header keeps its zero placeholder, so the reader falls back to counting lines.
        QVERIFY(bytes.startsWith("Frequency;250.00;Samples;00000000\r\n"));
        TextDataFile in(path);
        QVERIFY(in.openForRead());
        QCOMPARE(in.sampleCount(), in.lineCount());
        QVERIFY(in.lineCount() >= 250 && in.lineCount() <= 252);
    }

    void unwritable()
    {
        // A missing parent folder makes openForWrite fail, later writes fail too, and close is
        // still called on a file that never opened.
        TextDataFile file(dir.filePath("missing/folder/x.tdf"));
        QVERIFY(!file.openForWrite({"A"}, 10.0));
        QVERIFY(!file.writeSamples({1.0f}));
        file.close();
        // A name with no file behind it fails to open for reading.
        TextDataFile none(dir.filePath("nothing.tdf"));
        QVERIFY(!none.openForRead());
    }

    // A text data file is opened as one that others may have put there:
    // another user's link at its name is not followed (its file would read
    // well), and a pipe there is not waited on.
    void readsNoPlantedFile_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("another user's link") << "link";
        QTest::newRow("a pipe") << "pipe";
    }
    void readsNoPlantedFile()
    {
        QFETCH(QString, planted);
        // A valid file is written first and shown to open, so a later refusal comes from how its
        // name is reached, not from its content.
        const QString theirs = dir.filePath("theirs.tdf");
        {
            TextDataFile out(theirs);
            QVERIFY(out.openForWrite({"A"}, 10.0));
            for (int i = 0; i < 20; ++i)
                QVERIFY(out.writeSamples({float(i)}));
            QVERIFY(out.close());
        }
        QVERIFY(TextDataFile(theirs).openForRead());
        const QString path = dir.filePath("planted.tdf");
        const QByteArray name = QFile::encodeName(path);
        QFile::remove(path);
        if (planted == "link") {
            // Changing the link's owner requires running as the superuser.
            if (::geteuid() != 0)
                QSKIP("another user's link needs the superuser");
            QVERIFY(QFile::link(theirs, path));
            // lchown changes the owner of the link itself, not of the file it points to.
            QCOMPARE(::lchown(name.constData(), 1002, 1002), 0);
        } else {
            // A FIFO with no writer would block a plain open for reading.
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        }
        // From here on, the planted entry is unlinked on every exit from the slot.
        const auto remove = qScopeGuard([name] { ::unlink(name.constData()); });
        QByteArray answer;
        // The open runs through runAs with a 10000 ms limit, and the child's answer comes back
        // through the out descriptor; a code other than 0 is reported as no refusal in time.
        const int code = krtest::runAs(
            ::geteuid(),
            [&path](int out) {
                const bool read = TextDataFile(path).openForRead();
                return krtest::writeText(out, read ? "read" : "refused") ? 0 : 1;
            },
            &answer, 10000);
        QVERIFY2(code == 0, "the file was not refused within 10 s");
        QCOMPARE(answer, QByteArray("refused"));
    }
};

KR_TEST_MAIN(TestTdf)
#include "tst_tdf.moc"
