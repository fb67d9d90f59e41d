/*
 * Tests the FWT wavelet transform: loading .flt filter banks from Qt resources or files, checking
 * each bank's tap counts, offsets and coefficients, and running the transform against hand-worked
 * values and a Python reference. Every transform test calls the same steps in the same order:
 * prepare (bank plus signal), then decompose(levels), then detailLengths(levels, length) to build
 * the band table, then reconstruct(levels). The helpers in the anonymous namespace build resource
 * paths, seeded Gaussian signals and JSON arrays for the reference script. Further cases cover
 * malformed bank files, failed prepare calls, band size arithmetic, and writing a transform behind
 * a DataHeader.
 */
#include "KrTest.h"
#include "WaveletRef.h"
#include "signal/wavelet/FWT.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <random>

namespace {

// Banks are compiled into the Qt resource system. QFile reads paths that start with ":" from the
// resources, not from disk.
const QString kFolder = QStringLiteral(":/ECG/filters");

// Builds the resource path from a bare bank name. For example, "daub2" gives
// ":/ECG/filters/daub2.flt".
QString bank(const QString &name)
{
    return kFolder + QLatin1Char('/') + name + QStringLiteral(".flt");
}

// The fixed seed gives the same samples on every run, so tolerances and reference comparisons
// always see the same data.
std::vector<double> randomSignal(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> dist(0.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double &v : x)
        v = dist(gen);
    return x;
}

// Serializes samples as JSON numbers for the "data" field of a reference request.
QJsonArray toJson(const std::vector<double> &x)
{
    QJsonArray a;
    for (double v : x)
        a.append(v);
    return a;
}

// Copies a resource bank to a real file for the Python reference.
QString exportBank(const QTemporaryDir &dir, const QString &name)
{
    // The Python script cannot open ":" resource paths, so the bank is copied into the temporary
    // directory first.
    const QString out = dir.filePath(name + QStringLiteral(".flt"));
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(out);
    QFile::copy(bank(name), out);
    return out;
}

} // namespace

class TestFwt : public QObject
{
    Q_OBJECT
private slots:
    void everyBankLoads_data();
    void everyBankLoads();
    void loadedBanksHoldTheirCoefficients();
    void generatedBanksAgreeWithPywt();
    void bankWithMissingTapShiftsLaterBlocks();
    void malformedFilterFiles_data();
    void malformedFilterFiles();
    void prepareFailsWithoutChangingState();
    void bandLayoutOfTenValuesTwoLevels();
    void bandTables();
    void perfectReconstructionInTheInterior_data();
    void perfectReconstructionInTheInterior();
    void coefficientsMatchReference_data();
    void coefficientsMatchReference();
    void zeroLevelsChangeNothing();
    void excessLevelsAndMisuseStaySafe();
    void saveTransformWritesDetailsThenApproximation();
};

void TestFwt::everyBankLoads_data()
{
    QTest::addColumn<QString>("name");
    // For each of the four blocks, in FilterIndex order, the row gives the tap count followed by
    // the offset.
    QTest::addColumn<QList<int>>("layout"); // count/offset of the four blocks
    // A Daubechies bank of order n has 2n taps centred at n-1 in every block. For example, daub2
    // gives 4 taps with offset 1.
    for (int n = 1; n <= 10; ++n)
        QTest::addRow("daub%d", n) << QStringLiteral("daub%1").arg(n)
                                   << QList<int>{2 * n, n - 1, 2 * n, n - 1, 2 * n, n - 1, 2 * n, n - 1};
    // A Coiflet bank of order n has 6n taps with offset 3n-1. For example, coif1 gives 6 taps with
    // offset 2.
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("coif%d", n) << QStringLiteral("coif%1").arg(n)
                                   << QList<int>{6 * n, 3 * n - 1, 6 * n, 3 * n - 1, 6 * n, 3 * n - 1, 6 * n, 3 * n - 1};
    // Biorthogonal and interpolating banks have blocks of different sizes, so their layouts are
    // listed by hand.
    const struct { const char *name; QList<int> layout; } rows[] = {
        {"bior13", {6, 3, 4, 2, 2, 0, 6, 2}},     {"bior15", {10, 5, 4, 2, 2, 0, 10, 4}},
        {"bior22", {5, 2, 5, 2, 3, 1, 5, 1}},     {"bior24", {9, 4, 5, 2, 3, 1, 9, 3}},
        {"bior26", {13, 6, 5, 2, 3, 1, 13, 5}},   {"bior28", {17, 8, 5, 2, 3, 1, 17, 7}},
        {"bior31", {4, 0, 4, 0, 4, 0, 4, 0}},     {"bior33", {8, 0, 6, 0, 4, 0, 8, 0}},
        {"bior37", {16, 7, 6, 0, 4, 0, 16, 6}},   {"bior39", {20, 0, 6, 0, 4, 0, 20, 0}},
        {"bior46", {15, 7, 7, 3, 5, 2, 15, 6}},   {"bior48", {19, 9, 7, 3, 5, 2, 19, 8}},
        {"bior97", {9, 5, 9, 5, 7, 4, 9, 4}},     {"inter1", {1, 0, 5, 3, 3, 1, 1, 0}},
        {"inter2", {1, 0, 9, 5, 7, 3, 1, 0}},     {"inter3", {1, 0, 13, 7, 11, 5, 1, 0}},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << r.layout;
}

void TestFwt::everyBankLoads()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, layout);
    FWT fwt;
    QVERIFY(fwt.loadFilters(bank(name)));
    for (int f = 0; f < 4; ++f) {
        // The loop walks the blocks 0 to 3. The sum check below treats even blocks as low-pass and
        // odd blocks as high-pass.
        const auto which = FWT::FilterIndex(f);
        QCOMPARE(fwt.filterTapCount(which), layout[2 * f]);
        QCOMPARE(fwt.filterOffset(which), layout[2 * f + 1]);
        double sum = 0.0;
        for (double c : fwt.filter(which))
            sum += c;
        // low-pass filters sum to 1, high-pass to 0 (the lazy synthesis high-pass [1] excepted)
        const bool lazy = name.startsWith(QLatin1String("inter")) && f == 3;
        // In the inter banks, block 3 is the single tap [1], so it sums to 1 and not 0.
        const double want = (f % 2 == 0 || lazy) ? 1.0 : 0.0;
        // The loose tolerance allows for coefficients stored to only a few decimals, as in bior97.
        QVERIFY2(std::fabs(sum - want) < 1e-4, qPrintable(QStringLiteral("block %1 sums to %2").arg(f).arg(sum)));
    }
    // The compiled-in bank is the file of the source tree.
    QFile res(bank(name));
    // KR_SOURCE_DIR comes from the build. Comparing the bytes shows that the resource is an exact
    // copy of the source file.
    QFile src(QStringLiteral(KR_SOURCE_DIR "/resources/ECG/filters/") + name + QStringLiteral(".flt"));
    QVERIFY(res.open(QIODevice::ReadOnly) && src.open(QIODevice::ReadOnly));
    QCOMPARE(res.readAll(), src.readAll());
}

void TestFwt::loadedBanksHoldTheirCoefficients()
{
    using V = std::vector<double>;
    // Expected blocks in FilterIndex order. The == comparison is exact, so each parsed number must
    // equal the double the compiler makes from the same decimal literal.
    const struct { const char *name; V blocks[4]; } rows[] = {
        {"inter1", {V{1}, V{0, 0, 0.25, -0.5, 0.25}, V{0.25, 0.5, 0.25}, V{1}}},
        {"bior13", {V{-0.0625, 0.0625, 0.5, 0.5, 0.0625, -0.0625}, V{0, 0, -0.5, 0.5}, V{0.5, 0.5},
                    V{-0.0625, -0.0625, 0.5, -0.5, 0.0625, 0.0625}}},
        {"daub2", {V{0.34150635094622050000, 0.59150635094586690000, 0.15849364905377947000, -0.09150635094586698200},
                   V{-0.09150635094586698200, -0.15849364905377947000, 0.59150635094586690000, -0.34150635094622050000},
                   V{0.34150635094622050000, 0.59150635094586690000, 0.15849364905377947000, -0.09150635094586698200},
                   V{-0.09150635094586698200, -0.15849364905377947000, 0.59150635094586690000, -0.34150635094622050000}}},
        {"bior97", {V{0.02675, -0.01686, -0.07822, 0.26686, 0.60295, 0.26686, -0.07822, -0.01686, 0.02675},
                    V{0, 0, 0.045635, -0.02877, -0.295635, 0.55754, -0.295635, -0.02877, 0.045635},
                    V{-0.045635, -0.02877, 0.295635, 0.55754, 0.295635, -0.02877, -0.045635},
                    V{0.02675, 0.01686, -0.07822, -0.26686, 0.60295, -0.26686, -0.07822, 0.01686, 0.02675}}},
    };
    for (const auto &r : rows) {
        FWT fwt;
        QVERIFY(fwt.loadFilters(bank(QString::fromLatin1(r.name))));
        for (int f = 0; f < 4; ++f)
            QVERIFY2(fwt.filter(FWT::FilterIndex(f)) == r.blocks[f], r.name);
    }
}

void TestFwt::generatedBanksAgreeWithPywt()
{
    // Skips rather than fails on machines without python3.
    if (!krtest::havePython())
        QSKIP("python3 not available");
    // The generator's check compares every bank with its construction and with
    // the PyWavelets filter banks (divided by sqrt(2), high-pass sign free).
    const QByteArray out = krtest::runPython(QStringLiteral("tools/gen_wavelet_filters.py"),
                                             {QStringLiteral("--check"), QStringLiteral(KR_SOURCE_DIR "/resources/ECG/filters")});
    // The test passes only if the script reports "0 failures". The full script output is shown as
    // the failure message.
    QVERIFY2(out.contains("0 failures"), out.constData());
}

void TestFwt::bankWithMissingTapShiftsLaterBlocks()
{
    // bior35 declares 13 analysis low-pass taps and lists 12: the next block's
    // count becomes the 13th tap and everything after it is shifted.
    FWT fwt;
    // The load still succeeds: the loader reads counts and taps in sequence and does not check the
    // file's layout.
    QVERIFY(fwt.loadFilters(bank(QStringLiteral("bior35"))));
    QCOMPARE(fwt.filterTapCount(FWT::AnalysisLowPass), 13);
    // The 13th tap holds the value 6, which is the next block's count read as a tap.
    QCOMPARE(fwt.filter(FWT::AnalysisLowPass).back(), 6.0);
    // Because of the shift, the high-pass count is taken from whatever token follows.
    QVERIFY(fwt.filterTapCount(FWT::AnalysisHighPass) != 6);
}

void TestFwt::malformedFilterFiles_data()
{
    // Each row gives the raw file content, whether loadFilters succeeds, and the expected tap
    // counts when it does.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("empty") << QByteArray() << true << QList<int>{0, 0, 0, 0};
    // The count is 3 and the offset 1, but only one tap follows. The missing taps become 0, giving
    // {0.5, 0, 0}, which is checked below.
    QTest::newRow("truncated taps read as 0") << QByteArray("3 1 0.5") << true << QList<int>{3, 0, 0, 0};
    // The tokens read as: count 2, offset "x"→0, taps "abc"→0 and 1, then a second block with
    // count 1, offset 0 and tap 7. Blocks 3 and 4 stay empty.
    QTest::newRow("words read as 0") << QByteArray("2 x abc 1\n1 0 7") << true << QList<int>{2, 1, 0, 0};
    QTest::newRow("negative count") << QByteArray("-5 0 1 2 3") << false << QList<int>{};
    QTest::newRow("absurd count") << QByteArray("2000000000 0 1") << false << QList<int>{};
    QTest::newRow("binary junk") << QByteArray("\x01\x02\xff\xfe\x00 9", 7) << true << QList<int>{0, 0, 0, 0};
    // The offset names the centre tap: anything outside the taps is refused at load.
    const QByteArray taps4 = " 0.25 0.25 0.25 0.25\n";
    QTest::newRow("offset far before the taps") << QByteArray("8 -2147483000 1 2 3 4 5 6 7 8") << false << QList<int>{};
    QTest::newRow("offset INT_MIN") << QByteArray("4 -2147483648") + taps4 << false << QList<int>{};
    QTest::newRow("offset INT_MAX") << QByteArray("4 2147483647") + taps4 << false << QList<int>{};
    // With 4 taps the valid offsets are 0 to 3, so an offset of 4 is rejected. The last row shows
    // that 3 is accepted in every block.
    QTest::newRow("offset one past the last tap") << QByteArray("4 4") + taps4 << false << QList<int>{};
    QTest::newRow("offset -1") << QByteArray("4 -1") + taps4 << false << QList<int>{};
    // The offset check also applies to later blocks, here the third one.
    QTest::newRow("synthesis offset INT_MIN")
        << QByteArray("4 1") + taps4 + "4 1" + taps4 + "4 -2147483648" + taps4 + "4 1" + taps4 << false << QList<int>{};
    QTest::newRow("offsets on the last taps")
        << QByteArray("4 3") + taps4 + "4 3" + taps4 + "4 3" + taps4 + "4 3" + taps4 << true << QList<int>{4, 4, 4, 4};
}

void TestFwt::malformedFilterFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loads);
    QFETCH(QList<int>, counts);
    QTemporaryDir dir;
    // The file is written to a temporary directory so that loadFilters reads the exact bytes of
    // the row.
    const QString path = dir.filePath(QStringLiteral("bad.flt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    FWT fwt;
    QCOMPARE(fwt.loadFilters(path), loads);
    if (!loads)
        return;
    for (int i = 0; i < 4; ++i)
        QCOMPARE(fwt.filterTapCount(FWT::FilterIndex(i)), counts[i]);
    // Only the truncated-taps row starts with "3 1".
    if (content.startsWith("3 1"))
        QVERIFY(fwt.filter(FWT::AnalysisLowPass) == (std::vector<double>{0.5, 0.0, 0.0}));
    // A transform with a broken bank runs without touching memory it does not own.
    std::vector<double> x = randomSignal(37, 3);
    // prepare reads the bank again from the path and binds the signal. It succeeds whenever the
    // load succeeds.
    QVERIFY(fwt.prepare(path, x.data(), int(x.size())));
    fwt.decompose(3);
    fwt.detailLengths(3, int(x.size()));
    fwt.reconstruct(3);
}

void TestFwt::prepareFailsWithoutChangingState()
{
    // Sets up a valid state (daub2 with 2 levels decomposed) so the test can check that later
    // failures leave it as it is.
    std::vector<double> x = randomSignal(64, 1);
    FWT fwt;
    QVERIFY(fwt.prepare(bank(QStringLiteral("daub2")), x.data(), 64));
    fwt.decompose(2);
    const std::vector<double> before(fwt.transformBuffer(), fwt.transformBuffer() + 64);
    // Each failing call must keep the level counter, the loaded bank and the buffer contents from
    // before.
    QVERIFY(!fwt.prepare(QStringLiteral(":/ECG/filters/nothere.flt"), x.data(), 64));
    QVERIFY(!fwt.loadFilters(QStringLiteral("/nonexistent/daub2.flt")));
    QCOMPARE(fwt.levelCounter(), 2);
    QCOMPARE(fwt.filterTapCount(FWT::AnalysisLowPass), 4);
    QVERIFY(std::equal(before.begin(), before.end(), fwt.transformBuffer()));
    // A null data pointer, a null wide path and a negative length are each refused.
    QVERIFY(!fwt.prepare(bank(QStringLiteral("daub2")), nullptr, 10));
    QVERIFY(!fwt.prepare(static_cast<const wchar_t *>(nullptr), x.data(), 64));
    // A successful prepare replaces the bank. inter1 has a 5-tap analysis high-pass where daub2
    // had 4 taps.
    QVERIFY(fwt.prepare(L":/ECG/filters/inter1.flt", x.data(), 64)); // wide path, as C callers pass it
    QCOMPARE(fwt.filterTapCount(FWT::AnalysisHighPass), 5);
    QVERIFY(!fwt.prepare(bank(QStringLiteral("daub2")), x.data(), -1));
}

// Each level splits the current approximation of length m into m/2 approximations followed by m/2
// details, and leaves an odd last value where it is. From 10 samples, level 1 gives approximations
// at 0-4 and details at 5-9. Level 2 works on the 5 approximations: 2 approximations at 0-1, the
// leftover at 2, and 2 details at 3-4.
void TestFwt::bandLayoutOfTenValuesTwoLevels()
{
    // Haar bank (daub1): approximation (x[2i] + x[2i+1]) / 2, detail (x[2i] - x[2i+1]) / 2.
    const std::vector<double> x{1, 3, 5, 9, 2, 4, 8, 8, 7, 1};
    FWT fwt;
    QVERIFY(fwt.prepare(bank(QStringLiteral("daub1")), x.data(), 10));
    fwt.decompose(1);
    const std::vector<double> level1(fwt.transformBuffer(), fwt.transformBuffer() + 10);
    // x[4]=2 and x[5]=4 give a level-1 approximation of 3 at index 2.
    QCOMPARE(level1[2], (2.0 + 4.0) / 2);
    fwt.decompose(1);
    QCOMPARE(fwt.levelCounter(), 2);
    QCOMPARE(fwt.currentLength(), 2);
    const double *t = fwt.transformBuffer();
    // (2 + 7) / 2 = 4.5.
    QCOMPARE(t[0], ((1 + 3) / 2.0 + (5 + 9) / 2.0) / 2);   // approximation level 2 at 0-1
    QCOMPARE(t[2], level1[2]);                             // the gap keeps the level-1 approximation
    // (2 - 7) / 2 = -2.5.
    QCOMPARE(t[3], ((1 + 3) / 2.0 - (5 + 9) / 2.0) / 2);   // detail level 2 at 3-4
    for (int i = 5; i < 10; ++i)
        QCOMPARE(t[i], level1[std::size_t(i)]);            // detail level 1 at 5-9
    QCOMPARE(fwt.detailPosition(), 3);

    // The table lists detail lengths from the coarsest level to the finest: 10 → 5 details → 2
    // details. It is returned by reference from storage held by fwt.
    const std::vector<int> &table = fwt.detailLengths(2, 10);
    QCOMPARE(table, (std::vector<int>{2, 5}));
    // Each level doubles the length it rebuilds (2 → 4 → 8), so the leftover samples 8 and 9 are
    // never rebuilt.
    fwt.reconstruct(2);
    QCOMPARE(fwt.currentLength(), 8);
    QCOMPARE(fwt.levelCounter(), 0);
    for (int i = 0; i < 8; ++i)
        QVERIFY(std::fabs(fwt.transformBuffer()[i] - x[std::size_t(i)]) < 1e-12);
    QCOMPARE(fwt.transformBuffer()[8], level1[8]); // still detail coefficients
    QCOMPARE(fwt.transformBuffer()[9], level1[9]);
    // release frees the transform buffer, so the buffer pointer becomes null.
    fwt.release();
    QVERIFY(!fwt.transformBuffer());
}

void TestFwt::bandTables()
{
    int detail = -1, approx = -1;
    // Each level halves the length with integer division: 3000→1500→750→375. The details sum to
    // 2625 and 375 approximations remain.
    FWT::bandSizes(3, 3000, detail, approx);
    QCOMPARE(detail, 1500 + 750 + 375);
    QCOMPARE(approx, 375);
    // 1001 halves to 500 and then 250. The odd sample is counted in neither band.
    FWT::bandSizes(2, 1001, detail, approx);
    QCOMPARE(detail, 500 + 250);
    QCOMPARE(approx, 250);
    // With zero levels there are no details and the whole length is approximation.
    FWT::bandSizes(0, 77, detail, approx);
    QCOMPARE(detail, 0);
    QCOMPARE(approx, 77);
    FWT fwt;
    // The table is built on a fresh FWT without a bank. Entries run from the coarsest level:
    // 1001→500→250→125.
    QCOMPARE(fwt.detailLengths(3, 1001), (std::vector<int>{125, 250, 500}));
    QVERIFY(fwt.detailLengths(-1, 1001).empty());
    // The table has one entry per level even when the length runs out long before level 40.
    QCOMPARE(fwt.detailLengths(40, 100).size(), std::size_t(40));
}

void TestFwt::perfectReconstructionInTheInterior_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("levels");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("daub2 L5") << "daub2" << 5 << 1e-9;
    QTest::newRow("daub2 L8") << "daub2" << 8 << 1e-9;
    // bior97 gets a looser tolerance because its coefficients are stored with only a few decimals.
    QTest::newRow("bior97 L3") << "bior97" << 3 << 1e-4;
    QTest::newRow("bior97 L6") << "bior97" << 6 << 1e-4;
    for (const char *n : {"daub1", "daub3", "daub6", "daub10", "coif1", "coif3", "coif5", "bior22", "bior26", "bior46", "bior48"})
        QTest::newRow(n) << QString::fromLatin1(n) << 4 << 1e-9;
}

void TestFwt::perfectReconstructionInTheInterior()
{
    QFETCH(QString, name);
    QFETCH(int, levels);
    QFETCH(double, tolerance);
    // For example, 5 levels give 6·32·20 = 3840 samples, so every level halves exactly.
    const int n = 6 * (1 << levels) * 20; // divisible by 2^levels
    const std::vector<double> x = randomSignal(n, 7);
    FWT fwt;
    QVERIFY(fwt.prepare(bank(name), x.data(), n));
    fwt.decompose(levels);
    fwt.detailLengths(levels, n);
    fwt.reconstruct(levels);
    QCOMPARE(fwt.currentLength(), n);
    // The edge rule disturbs about (taps x 2^levels) values at each end.
    const int margin = (1 << levels) * 40;
    double worst = 0.0;
    for (int i = margin; i < n - margin; ++i)
        worst = std::max(worst, std::fabs(fwt.transformBuffer()[i] - x[std::size_t(i)]));
    QVERIFY2(worst < tolerance, qPrintable(QStringLiteral("max interior error %1").arg(worst)));
}

void TestFwt::coefficientsMatchReference_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("length");
    // The lengths are chosen not to divide by 2^levels, and the short and tiny rows give bands
    // shorter than the filters.
    QTest::newRow("daub2 1000/3") << "daub2" << 3 << 1000;
    QTest::newRow("daub2 10/2") << "daub2" << 2 << 10;
    QTest::newRow("bior97 777/4") << "bior97" << 4 << 777;
    QTest::newRow("inter1 500/2") << "inter1" << 2 << 500;
    QTest::newRow("bior13 250/2") << "bior13" << 2 << 250;
    QTest::newRow("coif3 300/5 short bands") << "coif3" << 5 << 300;
    QTest::newRow("daub4 7/2 tiny") << "daub4" << 2 << 7;
}

// Sends a single "fwt" request to the Python reference. The reply holds the decomposed "coeffs",
// the "rebuilt" signal and the rebuilt "length".
void TestFwt::coefficientsMatchReference()
{
    if (!krtest::havePython())
        QSKIP("python3 not available");
    QFETCH(QString, name);
    QFETCH(int, levels);
    QFETCH(int, length);
    QTemporaryDir dir;
    const std::vector<double> x = randomSignal(length, 11);
    QJsonObject c;
    c[QStringLiteral("op")] = QStringLiteral("fwt");
    // The reference reads the same bank bytes as the resource, through the exported copy.
    c[QStringLiteral("filter")] = exportBank(dir, name);
    c[QStringLiteral("levels")] = levels;
    c[QStringLiteral("data")] = toJson(x);
    const QJsonArray res = waveletref::runReference(QJsonArray{c});
    QCOMPARE(res.size(), 1);
    const QJsonArray coeffs = res[0].toObject()[QStringLiteral("coeffs")].toArray();
    const QJsonArray rebuilt = res[0].toObject()[QStringLiteral("rebuilt")].toArray();
    QCOMPARE(coeffs.size(), length);

    FWT fwt;
    QVERIFY(fwt.prepare(bank(name), x.data(), length));
    fwt.decompose(levels);
    // The 1e-12 tolerance only allows for rounding, so the edge handling must match the reference
    // exactly.
    for (int i = 0; i < length; ++i)
        QVERIFY2(std::fabs(fwt.transformBuffer()[i] - coeffs[i].toDouble()) < 1e-12,
                 qPrintable(QStringLiteral("coefficient %1").arg(i)));
    fwt.detailLengths(levels, length);
    fwt.reconstruct(levels);
    // Checks that the rebuilt length agrees with the reference for odd and short lengths, for
    // example 777 with 4 levels.
    QCOMPARE(fwt.currentLength(), res[0].toObject()[QStringLiteral("length")].toInt());
    for (int i = 0; i < length; ++i)
        QVERIFY2(std::fabs(fwt.transformBuffer()[i] - rebuilt[i].toDouble()) < 1e-12,
                 qPrintable(QStringLiteral("rebuilt %1").arg(i)));
}

void TestFwt::zeroLevelsChangeNothing()
{
    const std::vector<double> x = randomSignal(50, 5);
    FWT fwt;
    QVERIFY(fwt.prepare(bank(QStringLiteral("bior97")), x.data(), 50));
    // Zero and negative level counts must leave the buffer equal to the input bit for bit.
    fwt.decompose(0);
    fwt.decompose(-3);
    fwt.detailLengths(0, 50);
    fwt.reconstruct(0);
    QCOMPARE(fwt.currentLength(), 50);
    QVERIFY(std::equal(x.begin(), x.end(), fwt.transformBuffer()));
}

void TestFwt::excessLevelsAndMisuseStaySafe()
{
    // More levels than the length allows, a single sample, and reconstructing
    // without a matching table must neither crash nor write out of bounds.
    for (int n : {1, 2, 3, 5, 100}) {
        // Seeding with n gives each length its own signal.
        std::vector<double> x = randomSignal(n, unsigned(n));
        FWT fwt;
        QVERIFY(fwt.prepare(bank(QStringLiteral("coif5")), x.data(), n));
        // 12 levels is far more than lengths of 1 to 100 can halve.
        fwt.decompose(12);
        fwt.detailLengths(12, n);
        fwt.reconstruct(12);
        // Reconstruction may rebuild fewer samples than n, for example when leftovers remain, but
        // never more.
        QVERIFY(fwt.currentLength() <= n);
        for (int i = 0; i < n; ++i)
            QVERIFY(std::isfinite(fwt.transformBuffer()[i]));

        FWT other;
        QVERIFY(other.prepare(bank(QStringLiteral("daub2")), x.data(), n));
        // The table is built for 4·n samples, and no decomposition happens before reconstruct.
        other.detailLengths(4, 4 * n);
        other.reconstruct(4); // no decomposition before: nothing to rebuild safely
        // The buffer must still equal the input, so reconstruct changes nothing without a matching
        // decomposition.
        QVERIFY(std::equal(x.begin(), x.end(), other.transformBuffer()));
    }
}

void TestFwt::saveTransformWritesDetailsThenApproximation()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dat"));
    const std::vector<double> details{0.5, -1.25, 2.0, 3.5, -0.75, 1.0, 0.25};
    const std::vector<double> approx{9.0, -9.0};
    // samples = 10 and levels = 2 give, through the halving rule, 5 + 2 = 7 detail values and 2
    // approximations. These are the sizes that saveTransform writes.
    DataHeader h;
    h.setDataMagic();
    h.samples = 10;
    h.bits = 32;
    h.gain = 1;
    h.levels = 2;
    FWT fwt;
    QVERIFY(fwt.saveTransform(path, details.data(), approx.data(), h));
    QCOMPARE(fwt.detailTotal(), 7);
    QCOMPARE(fwt.approximationLength(), 2);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray b32 = f.readAll();
    // A 40-byte header is followed by 9 four-byte values. Details come first, then the
    // approximation.
    QCOMPARE(b32.size(), 40 + 9 * 4);
    DataHeader back;
    QVERIFY(DataHeader::fromBytes(b32, back));
    QVERIFY(back.isDataFile());
    QCOMPARE(int(back.levels), 2);
    for (int i = 0; i < 9; ++i) {
        // With bits = 32 each value is stored as a little-endian float. All the test values are
        // exact in float precision.
        const float v = qFromLittleEndian<float>(b32.constData() + 40 + 4 * i);
        QCOMPARE(double(v), i < 7 ? details[std::size_t(i)] : approx[std::size_t(i - 7)]);
    }

    h.bits = 16;
    h.gain = 100;
    QVERIFY(fwt.saveTransform(dir.filePath(QStringLiteral("t16.dat")), details.data(), approx.data(), h));
    QFile f16(dir.filePath(QStringLiteral("t16.dat")));
    QVERIFY(f16.open(QIODevice::ReadOnly));
    const QByteArray b = f16.readAll();
    QCOMPARE(b.size(), 40 + 9 * 2);
    // With bits = 16 each value is a little-endian int16 equal to value × gain. For example, 0.5 ×
    // 100 = 50.
    QCOMPARE(qint16(uchar(b[40]) | (uchar(b[41]) << 8)), qint16(50));
    // Value 7 (bytes 54-55) is the first approximation: 9.0 × 100 = 900.
    QCOMPARE(qint16(uchar(b[40 + 14]) | (uchar(b[41 + 14]) << 8)), qint16(900));
}

KR_TEST_MAIN(TestFwt)
#include "tst_fwt.moc"
