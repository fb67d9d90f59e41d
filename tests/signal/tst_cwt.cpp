/*
 * Checks the continuous wavelet transform in CWT against a Python/numpy reference and against
 * properties of its own. A CWT is first given a length, wavelet kind, w0 and rate with prepare.
 * transform then takes the data, an edge mode, the target frequency and two edge values, and
 * returns a pointer to an output array held by the object, or null when the input or setup is
 * invalid. waveletHalfLength and waveletCut report how far the sampled wavelet reaches and whether
 * it was truncated. release drops the arrays, after which transform returns null until the object
 * is prepared again.
 */
#include "KrTest.h"
#include "WaveletRef.h"
#include "signal/wavelet/CWT.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <random>

namespace {

// ECG-like test signal: narrow spikes every 0.8 s, a slower wave and noise.
std::vector<double> testSignal(int n, double fs, unsigned seed)
{
    // A fixed seed makes the signal reproducible. matchesNumpy passes the length as the seed, so
    // the C++ side and the Python reference see identical data.
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / fs;
        // phase runs from -0.3 to 0.5 within each 0.8 s beat, so the 10 ms wide spike sits 0.3 s
        // into the beat. The 40 ms bump follows 0.25 s later, with a 1.1 Hz sine and Gaussian
        // noise (sd 0.05) on top.
        const double phase = std::fmod(t, 0.8) - 0.3;
        x[std::size_t(i)] = std::exp(-phase * phase / (2 * 0.01 * 0.01)) + 0.2 * std::sin(2 * M_PI * 1.1 * t)
                            + 0.3 * std::exp(-(phase - 0.25) * (phase - 0.25) / (2 * 0.04 * 0.04)) + noise(gen);
    }
    return x;
}

// kind is the numeric wavelet index (0 mHat … 12 7Gauss, as in labelsAndScales). w0 enters the
// scale for kind 4. mirror selects a mirrored edge extension (1) or given edge values (0), in
// which case left and right are those values and 0 repeats the edge sample.
struct Case
{
    const char *name;
    int kind;
    double w0;
    double freq;
    double fs;
    int n;
    int mirror;
    double left;
    double right;
};

// Covers every kind from 0 to 12 with both edge modes. The short windows of 40 and 25 samples and
// the single-sample cases exercise the wavelet when it is not cut and the smallest valid length.
const Case kCases[] = {
    // the annotator's transforms
    {"QRS 1Gauss 13 Hz 250", 6, 0, 13, 250, 2500, 1, 0, 0},
    {"QRS 1Gauss 13 Hz 500", 6, 0, 13, 500, 3000, 1, 0, 0},
    {"P 1Gauss 9 Hz 250", 6, 0, 9, 250, 60, 1, 0, 0},
    {"T 1Gauss 3 Hz 250", 6, 0, 3, 250, 180, 1, 0, 0},
    {"T Gaussian 3 Hz 250", 5, 0, 3, 250, 180, 1, 0, 0},
    {"T 1Gauss 3 Hz 360 long", 6, 0, 3, 360, 1500, 1, 0, 0},
    // the other kinds and the edge rules
    {"mHat edges repeated", 0, 0, 9, 250, 400, 0, 0, 0},
    {"Inv edge values", 1, 0, 9, 250, 400, 0, -0.5, 0.75},
    {"Morl", 2, 0, 13, 250, 400, 1, 0, 0},
    {"MPow modulus", 3, 0, 9, 250, 400, 1, 0, 0},
    {"MComp w0 5", 4, 5, 13, 250, 400, 0, 0, 0},
    {"2Gauss", 7, 0, 13, 250, 400, 1, 0, 0},
    {"3Gauss", 8, 0, 9, 250, 400, 0, 0.1, 0},
    {"4Gauss", 9, 0, 13, 250, 400, 1, 0, 0},
    {"5Gauss", 10, 0, 3, 250, 400, 1, 0, 0},
    {"6Gauss", 11, 0, 13, 250, 400, 0, 0, 0.2},
    {"7Gauss", 12, 0, 9, 250, 400, 1, 0, 0},
    {"uncut short window", 6, 0, 3, 250, 40, 1, 0, 0},
    {"uncut short window edges", 5, 0, 3, 250, 25, 0, 0, 0},
    {"single sample", 6, 0, 13, 250, 1, 1, 0, 0},
    {"single sample edge", 5, 0, 13, 250, 1, 0, 2.0, 0},
};

} // namespace

class TestCwt : public QObject
{
    Q_OBJECT
private slots:
    void matchesNumpy();
    void scaleAndCut();
    void edgeValuesOfZeroRepeatTheEdgeSample();
    void moduliAreNonNegative();
    void preparingAgainAndReleasing();
    void invalidInputGivesNull();
    void labelsAndScales_data();
    void labelsAndScales();
    void longSignalKeepsShortWavelet();
};

void TestCwt::matchesNumpy()
{
    // The reference runs in python3, so without it the comparison is skipped rather than failed.
    if (!krtest::havePython())
        QSKIP("python3 not available");
    QJsonArray cases;
    std::vector<std::vector<double>> inputs;
    for (const Case &c : kCases) {
        inputs.push_back(testSignal(c.n, c.fs, unsigned(c.n)));
        QJsonArray data;
        for (double v : inputs.back())
            data.append(v);
        // Each case becomes one JSON object with op "cwt", the parameters and the input samples.
        // All cases go to the reference in a single call.
        cases.append(QJsonObject{{"op", "cwt"}, {"kind", c.kind}, {"w0", c.w0}, {"freq", c.freq}, {"fs", c.fs},
                                 {"mirror", c.mirror}, {"left", c.left}, {"right", c.right}, {"data", data}});
    }
    // The reference returns one result per case in the same order, so results are matched to
    // kCases by index.
    const QJsonArray res = waveletref::runReference(cases);
    QCOMPARE(res.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = kCases[i];
        const QJsonObject r = res[i].toObject();
        // A fresh CWT per case, so no prepared length or kind carries over from the previous case.
        CWT cwt;
        cwt.prepare(c.n, c.kind, c.w0, c.fs);
        const double *out = cwt.transform(inputs[std::size_t(i)].data(), c.mirror, c.freq, c.left, c.right);
        QVERIFY2(out, c.name);
        // The wavelet's half length and cut flag must match the reference exactly, not just the
        // output values.
        QVERIFY2(cwt.waveletHalfLength() == r[QStringLiteral("half")].toInt(), c.name);
        QVERIFY2(cwt.waveletCut() == r[QStringLiteral("cut")].toBool(), c.name);
        const QJsonArray want = r[QStringLiteral("out")].toArray();
        QCOMPARE(want.size(), c.n);
        double peak = 0.0, worst = 0.0;
        for (int x = 0; x < c.n; ++x) {
            peak = std::max(peak, std::fabs(want[x].toDouble()));
            worst = std::max(worst, std::fabs(out[x] - want[x].toDouble()));
        }
        // The tolerance is 1e-12 times the peak, with a floor of 1, so outputs near zero are held
        // to an absolute 1e-12.
        QVERIFY2(worst <= 1e-12 * std::max(1.0, peak),
                 qPrintable(QStringLiteral("%1: max difference %2").arg(QLatin1String(c.name)).arg(worst)));
    }
}

void TestCwt::scaleAndCut()
{
    // First derivative of the Gaussian at 13 Hz, 250 Hz: scale 0.16 x 250 / 13.
    QVERIFY(std::fabs(CWT::frequencyToScale(CWT::Gaussian1, 13, 250, 0) - 3.0769230769230766) < 1e-12);
    const std::vector<double> x = testSignal(1000, 250, 1);
    CWT cwt;
    cwt.prepare(1000, CWT::Gaussian1, 0, 250);
    // Mirrored edges at 13 Hz; the call must return a non-null output before the cut is queried.
    QVERIFY(cwt.transform(x.data(), 1, 13, 0, 0));
    // The centre sample is 0 and counts as one of the 15 small samples before the cut:
    // samples reach |t g| < 1e-7 from k = 19 on, so the 16th small sample is k = 33.
    QVERIFY(cwt.waveletCut());
    QCOMPARE(cwt.waveletHalfLength(), 33);
}

void TestCwt::edgeValuesOfZeroRepeatTheEdgeSample()
{
    // With edge mode 0, edge values of 0 must give the same output as passing the first and last
    // samples explicitly.
    const std::vector<double> x = testSignal(300, 250, 4);
    CWT a, b;
    a.prepare(300, CWT::Gaussian, 0, 250);
    b.prepare(300, CWT::Gaussian, 0, 250);
    const double *ra = a.transform(x.data(), 0, 3, 0, 0);
    const double *rb = b.transform(x.data(), 0, 3, x.front(), x.back());
    QVERIFY(ra && rb);
    for (int i = 0; i < 300; ++i)
        QCOMPARE(ra[i], rb[i]);
    // The extension is never zero: a constant signal gives a constant output.
    const std::vector<double> ones(300, 1.0);
    CWT c;
    c.prepare(300, CWT::Gaussian, 0, 250);
    // A constant input of 1 with edge values 0. If the extension were zeros, the output would sag
    // near both ends and this check would fail.
    const double *rc = c.transform(ones.data(), 0, 3, 0, 0);
    // Every sample is compared with the first one, relative to it, so the whole output must be
    // flat.
    for (int i = 1; i < 300; ++i)
        QVERIFY(std::fabs(rc[i] - rc[0]) < 1e-9 * std::fabs(rc[0]));
}

void TestCwt::moduliAreNonNegative()
{
    const std::vector<double> x = testSignal(500, 250, 2);
    // MorletPower and ComplexMorlet with w0 = 6 both return a modulus, so no output sample may be
    // negative.
    for (int kind : {CWT::MorletPower, CWT::ComplexMorlet}) {
        CWT cwt;
        cwt.prepare(500, kind, 6.0, 250);
        const double *out = cwt.transform(x.data(), 1, 9, 0, 0);
        QVERIFY(out);
        for (int i = 0; i < 500; ++i)
            QVERIFY(out[i] >= 0.0);
    }
}

void TestCwt::preparingAgainAndReleasing()
{
    const std::vector<double> x = testSignal(800, 250, 3);
    CWT cwt;
    cwt.prepare(100, CWT::Gaussian1, 0, 250);
    cwt.prepare(800, CWT::Gaussian1, 0, 0); // rate 0 keeps 250; earlier arrays are freed
    QCOMPARE(cwt.samplingRate(), 250.0);
    QCOMPARE(cwt.length(), 800);
    // The output is copied because the repeated transform may return the same array, overwritten
    // in place.
    const double *first = cwt.transform(x.data(), 1, 13, 0, 0);
    QVERIFY(first);
    const std::vector<double> keep(first, first + 800);
    const double *again = cwt.transform(x.data(), 1, 13, 0, 0); // same length, transform repeated
    QVERIFY(std::equal(keep.begin(), keep.end(), again));
    // release frees the arrays. output() then reads null and transform refuses to run. A second
    // release must also be harmless.
    cwt.release();
    QVERIFY(!cwt.output());
    QVERIFY(!cwt.transform(x.data(), 1, 13, 0, 0));
    cwt.release();
}

void TestCwt::invalidInputGivesNull()
{
    const std::vector<double> x(50, 1.0);
    CWT cwt;
    // Each call isolates one invalid input, and each must return null rather than an array.
    QVERIFY(!cwt.transform(x.data(), 1, 13, 0, 0)); // not prepared
    // Kind 13 lies past the last wavelet, the same index that gets an empty label in
    // labelsAndScales.
    cwt.prepare(50, 13, 0, 250);
    QVERIFY(!cwt.transform(x.data(), 1, 13, 0, 0)); // no such kind
    cwt.prepare(50, CWT::ComplexMorlet, 0, 250);
    QVERIFY(!cwt.transform(x.data(), 1, 13, 0, 0)); // w0 = 0 gives no scale
    cwt.prepare(50, CWT::Gaussian1, 0, 250);
    // A target frequency of 0 has no valid scale.
    QVERIFY(!cwt.transform(x.data(), 1, 0, 0, 0));
    QVERIFY(!cwt.transform(nullptr, 1, 13, 0, 0));
    // Preparing with length 0 leaves nothing to transform, even though the data pointer is valid.
    cwt.prepare(0, CWT::Gaussian1, 0, 250);
    QVERIFY(!cwt.transform(x.data(), 1, 13, 0, 0));
}

void TestCwt::labelsAndScales_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("w0");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("factor");
    QTest::newRow("0") << 0 << 0.0 << "(mHat).w" << 0.22222;
    QTest::newRow("1") << 1 << 0.0 << "(Inv).w" << 0.15833;
    QTest::newRow("2") << 2 << 0.0 << "(Morl).w" << 1.0;
    QTest::newRow("3") << 3 << 0.0 << "(MPow).w" << 1.0;
    QTest::newRow("4") << 4 << 6.0 << "(MComp6).w" << 0.1589 * 6;
    // With w0 = 1234 the suffix reads "MComp123", while the scale still uses the full 1234.
    QTest::newRow("4 long w0") << 4 << 1234.0 << "(MComp123).w" << 0.1589 * 1234;
    QTest::newRow("5") << 5 << 0.0 << "(Gaussian).w" << 0.2;
    QTest::newRow("6") << 6 << 0.0 << "(1Gauss).w" << 0.16;
    QTest::newRow("7") << 7 << 0.0 << "(2Gauss).w" << 0.224;
    QTest::newRow("8") << 8 << 0.0 << "(3Gauss).w" << 0.272;
    QTest::newRow("9") << 9 << 0.0 << "(4Gauss).w" << 0.316;
    QTest::newRow("10") << 10 << 0.0 << "(5Gauss).w" << 0.354;
    QTest::newRow("11") << 11 << 0.0 << "(6Gauss).w" << 0.388;
    QTest::newRow("12") << 12 << 0.0 << "(7Gauss).w" << 0.42;
    QTest::newRow("13") << 13 << 0.0 << "" << 0.0;
    QTest::newRow("-1") << -1 << 0.0 << "" << 0.0;
}

void TestCwt::labelsAndScales()
{
    QFETCH(int, kind);
    QFETCH(double, w0);
    QFETCH(QString, label);
    QFETCH(double, factor);
    QString text = QStringLiteral("rec");
    CWT::appendWaveletSuffix(text, kind, w0);
    QCOMPARE(text, QStringLiteral("rec") + label);
    // Worked value for kind 6: 500 × 0.16 / 10 = 8.
    QVERIFY(std::fabs(CWT::frequencyToScale(kind, 10.0, 500.0, w0) - 500.0 * factor / 10.0) < 1e-9);
}

void TestCwt::longSignalKeepsShortWavelet()
{
    // One hour at 250 Hz: the wavelet arrays follow the cut length, not the signal length.
    const int n = 250 * 3600;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[std::size_t(i)] = std::sin(i * 0.05);
    CWT cwt;
    cwt.prepare(n, CWT::Gaussian1, 0, 250);
    const double *out = cwt.transform(x.data(), 1, 13, 0, 0);
    QVERIFY(out);
    QCOMPARE(cwt.waveletHalfLength(), 33);
    QVERIFY(std::isfinite(out[0]) && std::isfinite(out[n - 1]));
}

KR_TEST_MAIN(TestCwt)
#include "tst_cwt.moc"
