/*
 * Tests Signal's file loading and its static numeric helpers. Plain-text number files, the binary
 * format (a 40-byte header and then float32, int16 or packed 12-bit samples) and MIT-BIH records
 * are written into a temporary folder and read back. The binary and MIT-BIH formats are also read
 * back from malformed input, which has to be refused. Malformed records load under an allocation
 * cap, so a count the data file cannot hold must be refused before any buffer is sized from it.
 * The remaining tests trace small worked examples through extension changes, %g text output, line
 * reading, time splitting, statistics, normalisations, autocovariances, thresholds and block
 * shrinkage.
 */
#include "AllocationLimit.h"
#include "KrTest.h"
#include "signal/wavelet/Signal.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace {

// Truncates any earlier file. Returns true only if the open succeeded and every byte was written,
// so a failed write fails the test at its QVERIFY instead of leaving stale content behind.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Sets the magic, 250 Hz, lead code 14 and the time 13:14:15 so that a round trip can check each
// field. Bits and gain are narrowed to 8 and 16 bits. A negative sample count is passed through
// unchanged, which the malformed cases rely on.
DataHeader header(int samples, int bits, int gain)
{
    DataHeader h;
    h.setDataMagic();
    h.samples = samples;
    h.samplingRate = 250.0f;
    h.bits = std::uint8_t(bits);
    h.leadCode = 14;
    h.gain = std::uint16_t(gain);
    h.hour = 13;
    h.minute = 14;
    h.second = 15;
    return h;
}

} // namespace

class TestSignalBase : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function; if the temporary folder could not be created, that function
    // fails here.
    void init() { QVERIFY(m_dir.isValid()); }

    void textFile_data();
    void textFile();
    void binaryRoundTrip_data();
    void binaryRoundTrip();
    void twelveBitPacking();
    void malformedBinaryFiles_data();
    void malformedBinaryFiles();
    void mitBihRecord();
    void mitBihRecordOfSixteenBitsAndOtherFiles();
    void mitBihMalformed_data();
    void mitBihMalformed();
    void selectLeadClamps();
    void changeExtension_data();
    void changeExtension();
    void saveTextAndReadLines();
    void splitMilliseconds_data();
    void splitMilliseconds();
    void statistics();
    void normalisations();
    void autocorrelations();
    void thresholdsAndShrinkage();
    void thresholdBlocks_data();
    void thresholdBlocks();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Created once with the test object, so files from earlier functions stay in it;
    // mitBihMalformed removes m.hea first for that reason.
    QTemporaryDir m_dir;
};

void TestSignalBase::textFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<double>>("values"); // empty: the file is refused
    QTest::newRow("three numbers") << QByteArray("1.5 2\n3") << QList<double>{1.5, 2, 3};
    QTest::newRow("CRLF, tabs, signs, exponents") << QByteArray("\t-1e-3\r\n+2.5E2  \r\n-0\r\n") << QList<double>{-0.001, 250, -0.0};
    QTest::newRow("a word ends the reading") << QByteArray("1 2 abc 4") << QList<double>{1, 2};
    QTest::newRow("decimal comma ends it") << QByteArray("1 2 3,5 4") << QList<double>{1, 2};
    // A single number is refused just like an empty file, so at least two values are needed.
    QTest::newRow("one number") << QByteArray("42\n") << QList<double>{};
    QTest::newRow("empty") << QByteArray() << QList<double>{};
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\x03\xff\xfe", 6) << QList<double>{};
}

void TestSignalBase::textFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<double>, values);
    const QString p = path(QStringLiteral("numbers.txt"));
    QVERIFY(writeFile(p, content));
    Signal s;
    const double *d = s.loadFile(p);
    // An empty expected list means that loadFile must return null and leave no lead behind.
    if (values.isEmpty()) {
        QVERIFY(!d);
        QCOMPARE(s.leadCount(), 0);
        return;
    }
    QVERIFY(d);
    QVERIFY(!s.isBinary());
    QCOMPARE(s.length(), int(values.size()));
    // Text carries no header, so the rate is 0 and gain 1, 32 bits and lead code 0 are what a text
    // load reports.
    QCOMPARE(s.samplingRate(), 0.0);
    QCOMPARE(s.gain(), 1);
    QCOMPARE(s.bits(), 32);
    QCOMPARE(s.leadCode(), 0);
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(d[i], values[i]);
}

void TestSignalBase::binaryRoundTrip_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("gain");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("float32") << 32 << 101 << 1 << 1e-6;
    // Bits 0 is written as float32, four bytes per sample, and bits() still reports 0 afterwards.
    QTest::newRow("bits 0 as float32") << 0 << 10 << 1 << 1e-6;
    QTest::newRow("int16") << 16 << 100 << 200 << 1.0 / 200 + 1e-12; // truncated
    QTest::newRow("12-bit even") << 12 << 64 << 100 << 1.0 / 100 + 1e-12;
    QTest::newRow("12-bit odd") << 12 << 33 << 100 << 1.0 / 100 + 1e-12;
    // The header is still written, but a file with zero samples loads as null.
    QTest::newRow("empty") << 16 << 0 << 200 << 0.0;
}

void TestSignalBase::binaryRoundTrip()
{
    QFETCH(int, bits);
    QFETCH(int, count);
    QFETCH(int, gain);
    QFETCH(double, tolerance);
    std::vector<double> x(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        x[std::size_t(i)] = 9.0 * std::sin(i * 0.3); // beyond +-2048 / gain for 12 bits: clamped
    const QString p = path(QStringLiteral("roundtrip.dat"));
    QFile::remove(p);
    QVERIFY(Signal::saveFile(p, x.data(), header(count, bits, gain)));
    // Int16 takes two bytes per sample. Twelve-bit packs each pair into three bytes, with an odd
    // count padded: 33 samples become 34 * 3 / 2 = 51 bytes. Every other width takes four bytes.
    const qint64 payload = bits == 16 ? 2 * count : bits == 12 ? (count + count % 2) * 3 / 2 : 4 * count;
    QCOMPARE(QFileInfo(p).size(), 40 + payload);

    Signal s;
    const double *d = s.loadFile(p.toLocal8Bit().constData()); // multibyte form
    if (count == 0) {
        QVERIFY(!d);
        return;
    }
    QVERIFY(d);
    QVERIFY(s.isBinary());
    QCOMPARE(s.length(), count);
    QCOMPARE(s.samplingRate(), 250.0);
    QCOMPARE(s.leadCode(), 14);
    QCOMPARE(s.gain(), gain);
    QCOMPARE(s.bits(), bits);
    QCOMPARE(s.hour(), 13);
    QCOMPARE(s.second(), 15);
    // The reference is clamped to the 12-bit count range divided by gain; for other widths only
    // the lower bound of -2048 / gain applies.
    const double limit = bits == 12 ? 2047.0 / gain : 1e9;
    for (int i = 0; i < count; ++i) {
        const double want = std::clamp(x[std::size_t(i)], -2048.0 / gain, limit);
        QVERIFY2(std::fabs(d[i] - want) <= tolerance, qPrintable(QStringLiteral("sample %1: %2 vs %3").arg(i).arg(d[i]).arg(want)));
    }
}

void TestSignalBase::twelveBitPacking()
{
    // Even sample: low byte 0x90 and low nibble 3 of the middle byte: 0x390 = 912.
    // Odd sample: byte 2 and the high nibble: 0xF01 = -255.
    QByteArray bytes = header(2, 12, 4).toBytes();
    bytes.append(char(0x90)).append(char(0xF3)).append(char(0x01));
    const QString p = path(QStringLiteral("twelve.dat"));
    QVERIFY(writeFile(p, bytes));
    Signal s;
    const double *d = s.loadFile(p);
    QVERIFY(d);
    // Loaded counts are divided by the header gain of 4: 912 / 4 = 228 and -255 / 4 = -63.75.
    QCOMPARE(d[0], 912.0 / 4);
    QCOMPARE(d[1], -255.0 / 4);

    // Writing back gives the same bytes.
    const QString q = path(QStringLiteral("twelve2.dat"));
    QVERIFY(Signal::saveFile(q, d, header(2, 12, 4)));
    QFile f(q);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // mid(40) skips the header so that only the packed sample bytes are compared.
    QCOMPARE(f.readAll().mid(40), bytes.mid(40));
}

void TestSignalBase::malformedBinaryFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray ok = header(4, 16, 100).toBytes();
    // The header promises 4 int16 samples (8 bytes), but only 6 bytes follow.
    QTest::newRow("samples missing") << ok + QByteArray(6, '\1');
    QTest::newRow("header only") << ok;
    QTest::newRow("negative count") << header(-5, 16, 100).toBytes() + QByteArray(64, '\1');
    // INT_MAX float32 samples would need about 8 GB, while only 64 bytes follow.
    QTest::newRow("huge count") << header(0x7fffffff, 32, 1).toBytes() + QByteArray(64, '\1');
    QTest::newRow("unknown encoding") << header(4, 24, 100).toBytes() + QByteArray(64, '\1');
    QTest::newRow("integer samples without gain") << header(4, 16, 0).toBytes() + QByteArray(64, '\1');
    // Five 12-bit samples need (5 + 1) * 3 / 2 = 9 bytes, but only 7 follow.
    QTest::newRow("12-bit short") << header(5, 12, 10).toBytes() + QByteArray(7, '\1');
}

void TestSignalBase::malformedBinaryFiles()
{
    QFETCH(QByteArray, content);
    const QString p = path(QStringLiteral("bad.dat"));
    QVERIFY(writeFile(p, content));
    Signal s;
    // After a failed load no lead remains, so selectLead(0) has nothing to return.
    QVERIFY(!s.loadFile(p));
    QCOMPARE(s.leadCount(), 0);
    QVERIFY(!s.selectLead(0));
}

void TestSignalBase::mitBihRecord()
{
    // Two signals in format 212, interleaved: pairs of 12-bit values over the
    // running sequence s0[0], s1[0], s0[1], s1[1], ...
    const QString hea = path(QStringLiteral("rec.hea"));
    // The record line gives the name, 2 signals, 360 Hz, 3 samples per signal and the start time.
    // On each signal line the fifth field is the baseline subtracted from every count, and
    // "100/mV" is read as gain 100.
    QVERIFY(writeFile(hea, "rec 2 360 3 08:30:05\n"
                           "rec.dat 212 200 11 1024 995 0 0 MLII\n"
                           "rec.dat 212 100/mV 11 -12 1011 0 0 V5\n"));
    const int s0[3] = {1024, 1224, 24};
    const int s1[3] = {-12, 88, 3000 - 4096};
    QByteArray data;
    for (int i = 0; i < 3; ++i) {
        // Masking to 12 bits stores a negative value as its two's-complement count: 3000 - 4096 =
        // -1096 is stored as 3000.
        const unsigned a = unsigned(s0[i]) & 0xFFF, b = unsigned(s1[i]) & 0xFFF;
        // Byte 0 is a's low byte, byte 1 holds a's high nibble low and b's high nibble high, and
        // byte 2 is b's low byte.
        data.append(char(a & 0xFF)).append(char(((a >> 8) & 0x0F) | ((b >> 4) & 0xF0))).append(char(b & 0xFF));
    }
    QVERIFY(writeFile(path(QStringLiteral("rec.dat")), data));

    Signal s;
    const double *d = s.loadFile(path(QStringLiteral("rec.dat")));
    QVERIFY(d);
    QCOMPARE(s.leadCount(), 2);
    QCOMPARE(s.length(), 3);
    QCOMPARE(s.samplingRate(), 360.0);
    QCOMPARE(s.leadCode(), 14);
    QCOMPARE(s.bits(), 12);
    QCOMPARE(s.gain(), 200);
    QCOMPARE(s.hour(), 8);
    QCOMPARE(s.minute(), 30);
    QCOMPARE(s.second(), 5);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(d[i], (s0[i] - 1024) / 200.0);
    const double *v5 = s.selectLead(1);
    QCOMPARE(s.leadCode(), 11); // "V5" matches "v5" regardless of case
    QCOMPARE(s.gain(), 100);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(v5[i], (s1[i] + 12) / 100.0);
}

void TestSignalBase::mitBihRecordOfSixteenBitsAndOtherFiles()
{
    // Only signal lines naming this data file become leads; format 16, gain 0 means 200.
    QVERIFY(writeFile(path(QStringLiteral("r16.hea")), "r16 3 250 4\n"
                                                        "other.dat 16 200 16 0 0 0 0 I\n"
                                                        "r16.dat 16 0 16 10 0 0 0 II\n"
                                                        "r16.dat 16 50 16 0 0 0 0\n"));
    QByteArray data;
    // The samples alternate between the two leads. Lead 0 gets 210, 410, 10, -190 with baseline 10
    // and gain 200, so (210 - 10) / 200 = 1.0. Lead 1 gets 5, -5, 50, 0 with gain 50, so 5 / 50 =
    // 0.1.
    const qint16 values[8] = {210, 5, 410, -5, 10, 50, -190, 0};
    for (qint16 v : values) {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    QVERIFY(writeFile(path(QStringLiteral("r16.dat")), data));
    Signal s;
    const double *d = s.loadFile(path(QStringLiteral("r16.dat")));
    QVERIFY(d);
    QCOMPARE(s.leadCount(), 2);
    QCOMPARE(s.leadCode(), 2);
    QCOMPARE(s.gain(), 200);
    QCOMPARE(d[0], 1.0);
    QCOMPARE(d[1], 2.0);
    QCOMPARE(d[3], -1.0);
    const double *second = s.selectLead(1);
    // The last signal line has no description, which gives lead code 0.
    QCOMPARE(s.leadCode(), 0);
    QCOMPARE(second[0], 0.1);
    QCOMPARE(second[2], 1.0);
}

void TestSignalBase::mitBihMalformed_data()
{
    QTest::addColumn<QByteArray>("hea");
    QTest::addColumn<QByteArray>("dat");
    // An empty hea column means no m.hea is written at all.
    QTest::newRow("no header file") << QByteArray() << QByteArray("\x01\x02\x03\x04", 4);
    QTest::newRow("short record line") << QByteArray("m 1 360\n") << QByteArray(8, '\0');
    QTest::newRow("no signals") << QByteArray("m 0 360 2\n") << QByteArray(8, '\0');
    QTest::newRow("missing signal line") << QByteArray("m 2 360 2\nm.dat 16 200 16 0\n") << QByteArray(8, '\0');
    // One lead of 100 int16 samples needs 200 bytes, but only 8 are given.
    QTest::newRow("data too short") << QByteArray("m 1 360 100\nm.dat 16 200 16 0\n") << QByteArray(8, '\x7f');
    QTest::newRow("212 data too short") << QByteArray("m 1 360 9\nm.dat 212 200 12 0\n") << QByteArray(8, '\x7f');
    QTest::newRow("unknown format") << QByteArray("m 1 360 2\nm.dat 80 200 8 0\n") << QByteArray(8, '\x7f');
    QTest::newRow("negative count") << QByteArray("m 1 360 -2\nm.dat 16 200 16 0\n") << QByteArray(8, '\x7f');
    // A single 100000-character line with no separators is all the header holds.
    QTest::newRow("very long line") << QByteArray(100000, 'x') + "\n" << QByteArray(8, '\x7f');
    // Counts the data file cannot hold are refused before anything is allocated for them.
    QTest::newRow("a billion samples, empty data") << QByteArray("m 1 360 1000000000\nm.dat 16 200 16 0\n") << QByteArray();
    QTest::newRow("INT_MAX samples of 212") << QByteArray("m 1 360 2147483647\nm.dat 212 200 12 0\n")
                                            << QByteArray(8, '\x7f');
    // 64 leads of 1e8 int16 samples would need 12.8 GB of data, but the file holds only 4096
    // bytes.
    QByteArray manyLeads("m 64 360 100000000\n");
    for (int i = 0; i < 64; ++i)
        manyLeads += "m.dat 16 200 16 0\n";
    QTest::newRow("64 leads of 1e8 samples") << manyLeads << QByteArray(4096, '\x01');
}

void TestSignalBase::mitBihMalformed()
{
    QFETCH(QByteArray, hea);
    QFETCH(QByteArray, dat);
    QFile::remove(path(QStringLiteral("m.hea")));
    if (!hea.isEmpty())
        QVERIFY(writeFile(path(QStringLiteral("m.hea")), hea));
    QVERIFY(writeFile(path(QStringLiteral("m.dat")), dat));
    Signal s;
    {
        // Either a std::bad_alloc or a nonzero refused() count fails the row. The loader therefore
        // has to check the header's counts against the data file's length before it allocates
        // anything.
        krtest::AllocationLimit cap(64 << 20);
        try {
            QVERIFY(!s.loadFile(path(QStringLiteral("m.dat"))));
        } catch (const std::bad_alloc &) {
            QFAIL(qPrintable(QStringLiteral("allocated %1 bytes for a record the data file cannot hold")
                                 .arg(krtest::AllocationLimit::largest())));
        }
        QCOMPARE(krtest::AllocationLimit::refused(), 0);
    }
    // The failed load leaves nothing to select.
    QVERIFY(!s.selectLead(0));
    // Neither a folder nor a missing file is a signal.
    Signal t;
    QVERIFY(!t.loadFile(m_dir.path()));
    QVERIFY(!t.loadFile(path(QStringLiteral("missing.dat"))));
    // A null path is refused like a folder or a file that doesn't exist.
    QVERIFY(!t.loadFile(static_cast<const char *>(nullptr)));
}

void TestSignalBase::selectLeadClamps()
{
    // Both leads use gain 1 and baseline 0. The samples 1, 2, 3, 4 alternate, so lead 0 is 1, 3
    // and lead 1 is 2, 4.
    QVERIFY(writeFile(path(QStringLiteral("two.hea")), "two 2 100 2\ntwo.dat 16 1 16 0 0 0 0 I\ntwo.dat 16 1 16 0 0 0 0 III\n"));
    QByteArray data;
    for (qint16 v : {qint16(1), qint16(2), qint16(3), qint16(4)}) {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    QVERIFY(writeFile(path(QStringLiteral("two.dat")), data));
    Signal s;
    QVERIFY(!s.selectLead(0)); // nothing read yet
    QVERIFY(s.loadFile(path(QStringLiteral("two.dat")).toStdWString().c_str())); // wide form
    // Index 7 is clamped to the last lead, whose first value is 2. Index -4 is clamped to lead 0.
    QCOMPARE(s.selectLead(7)[0], 2.0);
    QCOMPARE(s.leadCode(), 3);
    QCOMPARE(s.selectLead(-4)[0], 1.0);
    QCOMPARE(s.leadCode(), 1);
}

void TestSignalBase::changeExtension_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("plain") << "/data/100.dat" << "/data/100.hea";
    QTest::newRow("no dot") << "/data/100" << "/data/100.hea";
    // A name that starts with a dot has no extension, so the new one is appended.
    QTest::newRow("leading dot") << ".dat" << ".dat.hea";
    // Only a dot after the last separator counts, so a dot in the folder name is left alone.
    QTest::newRow("dot in a folder") << "/data.v2/100" << "/data.v2/100.hea";
    // Only the last extension is replaced.
    QTest::newRow("two dots") << "a.b.c" << "a.b.hea";
    QTest::newRow("resource") << ":/ECG/x.dat" << ":/ECG/x.hea";
}

void TestSignalBase::changeExtension()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    Signal::changeExtension(input, QStringLiteral(".hea"));
    QCOMPARE(input, output);
}

void TestSignalBase::saveTextAndReadLines()
{
    // "%g" output: a halfway value rounds to even as printf does, -0 keeps its sign.
    const double values[] = {1.0, -0.5, 123456789.0, 1e-5, 3.14159265, 0.0, 123456.5, -0.0, 0.0001, 1e6};
    const QString p = path(QStringLiteral("values.txt"));
    QVERIFY(Signal::saveText(p, values, 10));
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // %g keeps six significant digits and switches to an exponent from 1e6 on or below 1e-4.
    QCOMPARE(f.readAll(), QByteArray("1\n-0.5\n1.23457e+08\n1e-05\n3.14159\n0\n123456\n-0\n0.0001\n1e+06\n"));
    // A folder that does not exist makes the open fail, and saveText returns false.
    QVERIFY(!Signal::saveText(QStringLiteral("/nonexistent/dir/v.txt"), values, 6));

    QBuffer buf;
    // "\r\n", "\r" and "\n" each end a line. Empty lines are skipped, so the second call returns
    // "second" rather than an empty line.
    buf.setData("first\r\n\r\n\nsecond\rthird");
    QVERIFY(buf.open(QIODevice::ReadOnly));
    QByteArray line;
    QCOMPARE(Signal::readTextLine(buf, line), 1);
    QCOMPARE(line, QByteArray("first"));
    QCOMPARE(Signal::readTextLine(buf, line), 1);
    QCOMPARE(line, QByteArray("second"));
    QCOMPARE(Signal::readTextLine(buf, line), -1); // a last line without a line end is not returned
}

void TestSignalBase::splitMilliseconds_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QList<int>>("hmsz");
    QTest::newRow("below a minute") << 59999 << QList<int>{0, 0, 59, 999};
    QTest::newRow("one minute") << 60000 << QList<int>{0, 1, 0, 0};
    QTest::newRow("below an hour") << 3599123 << QList<int>{0, 59, 59, 123};
    QTest::newRow("hours") << 3723004 << QList<int>{1, 2, 3, 4};
    // Hours do not wrap at 24: 90061001 ms is 25 h, 1 min, 1 s and 1 ms.
    QTest::newRow("over a day") << 90061001 << QList<int>{25, 1, 1, 1};
}

void TestSignalBase::splitMilliseconds()
{
    QFETCH(int, ms);
    QFETCH(QList<int>, hmsz);
    int h = -1, m = -1, s = -1, z = -1;
    Signal::splitMilliseconds(ms, h, m, s, z);
    QCOMPARE((QList<int>{h, m, s, z}), hmsz);
}

void TestSignalBase::statistics()
{
    // The mean is 5 and the squared deviations sum to 32, so the n - 1 standard deviation is
    // sqrt(32 / 7).
    const double x[] = {2, 4, 4, 4, 5, 5, 7, 9};
    double mn = 0, mx = 0;
    Signal::minMax(x, 8, mn, mx);
    QCOMPARE(mn, 2.0);
    QCOMPARE(mx, 9.0);
    // A single value is both the minimum and the maximum.
    Signal::minMax(x + 6, 1, mn, mx);
    QCOMPARE(mn, 7.0);
    QCOMPARE(mx, 7.0);
    QCOMPARE(Signal::mean(x, 8), 5.0);
    QVERIFY(std::fabs(Signal::standardDeviation(x, 8) - std::sqrt(32.0 / 7)) < 1e-12);
    // With one value the n - 1 divisor is zero, and the result is NaN.
    QVERIFY(std::isnan(Signal::standardDeviation(x, 1)));
}

void TestSignalBase::normalisations()
{
    std::vector<double> c(5, 3.0);
    Signal::rescaleToRange(c.data(), 5, -1, 1);
    // A constant input has no range, so every value is set to the low end.
    QVERIFY(c == std::vector<double>(5, -1.0)); // constant: all low

    std::vector<double> x{1, 2, 3, 5};
    Signal::rescaleToRange(x.data(), 4, 10, 20);
    // Values are mapped from [1, 5] onto [10, 20]: 2 becomes 10 + (2 - 1) / 4 * 10 = 12.5.
    QVERIFY(x == (std::vector<double>{10, 12.5, 15, 20}));

    std::vector<double> y{1, 2, 3, 4, 5};
    Signal::removeMean(y.data(), 5);
    QVERIFY(y == (std::vector<double>{-2, -1, 0, 1, 2}));
    Signal::standardize(y.data(), 5);
    QVERIFY(std::fabs(Signal::standardDeviation(y.data(), 5) - 1.0) < 1e-12);

    std::vector<double> flat(4, 2.0);
    Signal::standardize(flat.data(), 4); // sd 0 taken as 1
    QVERIFY(flat == std::vector<double>(4, 0.0));
    Signal::logisticNormalize(flat.data(), 4);
    // The logistic of 0 is 0.5.
    QVERIFY(flat == std::vector<double>(4, 0.5));

    std::vector<double> v{3, -4};
    // The 2-norm of (3, -4) is 5, which gives 0.6 and -0.8.
    Signal::normalizeByNorm(v.data(), 2, 2.0);
    QVERIFY(std::fabs(v[0] - 0.6) < 1e-12 && std::fabs(v[1] + 0.8) < 1e-12);
    std::vector<double> z{0, 0};
    Signal::normalizeByNorm(z.data(), 2, 1.0);
    // A zero vector stays zero instead of being divided by a zero norm.
    QVERIFY(z == (std::vector<double>{0, 0}));
}

void TestSignalBase::autocorrelations()
{
    // x = 1 2 3 4, mean 2.5, deviations -1.5 -0.5 0.5 1.5, variance (n - 1) = 5/3.
    std::vector<double> a{1, 2, 3, 4};
    Signal::autocovariance(a.data(), 4);
    // Lag k is divided by n - k: lag 0 is 5 / 4, lag 1 is 1.25 / 3, and lag 3 is the single
    // product (-1.5)(1.5) over 1.
    QCOMPARE(a[0], 5.0 / 4);
    QCOMPARE(a[1], (0.75 - 0.25 + 0.75) / 3);
    QCOMPARE(a[3], -2.25 / 1);

    std::vector<double> m{1, 2, 3, 4};
    Signal::mirroredAutocovariance(m.data(), 4);
    // lag 1: pairs (i, i+1) with x[4] -> x[2]: (-0.5)(-1.5) + (0.5)(-0.5) + (1.5)(0.5) + (0.5)(1.5)
    QCOMPARE(m[1], (0.75 - 0.25 + 0.75 + 0.75) / 4);

    std::vector<double> r{1, 2, 3, 4};
    Signal::autocorrelation(r.data(), 4);
    // Autocorrelation divides by n times the n - 1 variance: 5 / (4 * 5 / 3) = 0.75.
    QVERIFY(std::fabs(r[0] - 5.0 / (4 * 5.0 / 3)) < 1e-12);
    std::vector<double> mr{1, 2, 3, 4};
    Signal::mirroredAutocorrelation(mr.data(), 4);
    // Every mirrored lag is divided by n, so lag 1 is 2.0 / (4 * 5 / 3).
    QVERIFY(std::fabs(mr[1] - 2.0 / (4 * 5.0 / 3)) < 1e-12);
}

void TestSignalBase::thresholdsAndShrinkage()
{
    const double x[] = {1, -1, 1, -1, 1, -1, 1, -1};
    const double sd = Signal::standardDeviation(x, 8);
    // The three rules share the standard deviation and differ only in the factor: 0.3936 + 0.1829
    // ln n, sqrt(2 ln n) and sqrt(2 ln(n ln n)).
    QVERIFY(std::fabs(Signal::minimaxThreshold(x, 8) - sd * (0.3936 + 0.1829 * std::log(8.0))) < 1e-12);
    QVERIFY(std::fabs(Signal::universalThreshold(x, 8) - sd * std::sqrt(2 * std::log(8.0))) < 1e-12);
    QVERIFY(std::fabs(Signal::nLogNThreshold(x, 8) - sd * std::sqrt(2 * std::log(8 * std::log(8.0)))) < 1e-12);

    std::vector<double> s{-3, -1, 0.5, 2, 4};
    Signal::softShrink(s.data(), 5, 1.0, 0.5);
    // With the arguments 1.0 and 0.5, the values 2, 4 and -3 move 0.5 toward zero, while -1 and
    // 0.5 are halved.
    QVERIFY(s == (std::vector<double>{-2.5, -0.5, 0.25, 1.5, 3.5}));
    std::vector<double> h{-3, -1, 0.5, 2, 4};
    Signal::hardShrink(h.data(), 5, 1.0, 0.0);
    // Values with magnitude at most 1 become zero, and the larger ones are kept as they are.
    QVERIFY(h == (std::vector<double>{-3, 0, 0, 2, 4}));
}

void TestSignalBase::thresholdBlocks_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("rule");
    QTest::addColumn<bool>("soft");
    QTest::newRow("23 in blocks of 10, hard") << 23 << 10 << 0 << false;
    QTest::newRow("23 in blocks of 10, soft") << 23 << 10 << 0 << true;
    QTest::newRow("26 in blocks of 10: remainder 6 is a block") << 26 << 10 << 1 << false;
    QTest::newRow("block longer than the array") << 9 << 50 << 2 << true;
    QTest::newRow("blocks of one") << 7 << 1 << 0 << true;
    QTest::newRow("unknown rule") << 20 << 10 << 7 << true;
    QTest::newRow("block 0") << 20 << 0 << 0 << true;
}

void TestSignalBase::thresholdBlocks()
{
    QFETCH(int, count);
    QFETCH(int, block);
    QFETCH(int, rule);
    QFETCH(bool, soft);
    std::vector<double> x(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        x[std::size_t(i)] = (i % 7 == 3 ? 6.0 : 0.3) * (i % 2 ? -1 : 1) + 0.01 * i;
    const std::vector<double> input = x;
    Signal::thresholdBlocks(x.data(), count, block, rule, soft);

    // Reference: each whole block (and a remainder above 5) with its own threshold.
    std::vector<double> want = input;
    // A block below 1 or a rule outside 0 to 2 leaves the data unchanged.
    if (block >= 1 && rule >= 0 && rule <= 2) {
        auto apply = [&](int from, int n) {
            const double b = n;
            const double factor = rule == 0 ? 0.3936 + 0.1829 * std::log(b)
                                : rule == 1 ? std::sqrt(2 * std::log(b))
                                            : std::sqrt(2 * std::log(b * std::log(b)));
            const double t = Signal::standardDeviation(input.data() + from, n) * factor;
            // A non-finite threshold leaves the block as it is, for example with blocks of one,
            // where the n - 1 deviation is NaN.
            if (!std::isfinite(t))
                return;
            for (int i = from; i < from + n; ++i) {
                double &v = want[std::size_t(i)];
                if (std::fabs(v) <= t)
                    v = 0;
                else if (soft)
                    v = v > 0 ? v - t : v + t;
            }
        };
        int k = 0;
        for (; k + block <= count; k += block)
            apply(k, block);
        // A remainder of more than five values is thresholded as its own block: 26 in tens leaves
        // 6 that are handled, while 23 leaves 3 that are not.
        if (count - k > 5)
            apply(k, count - k);
    }
    for (int i = 0; i < count; ++i)
        QVERIFY2(std::isfinite(x[std::size_t(i)]) && std::fabs(x[std::size_t(i)] - want[std::size_t(i)]) < 1e-12,
                 qPrintable(QStringLiteral("value %1").arg(i)));
    if (count == 23 && block == 10) {
        for (int i = 20; i < 23; ++i)
            QCOMPARE(x[std::size_t(i)], input[std::size_t(i)]); // last 3 values unchanged
        // x[0] = 0.3 falls below its block's threshold and becomes 0, while x[3] = -5.97 is above
        // it and stays nonzero.
        QVERIFY(x[0] == 0.0 && x[3] != 0.0);
    }
}

KR_TEST_MAIN(TestSignalBase)
#include "tst_signalbase.moc"
