/*
 * Tests wavelet-based ECG cleaning with EcgDenoise. setSignal binds a caller's buffer, rate, edge
 * mode and filter-bank folder. removeBaseline, suppressNoise and removeBaselineAndNoise then
 * rewrite that buffer in place and report success; when they fail, the buffer is left exactly as
 * it was. Before filtering, the signal is padded on both sides by mirroring or by repeating the
 * edges, and then extended to a whole number of 2^L blocks, where L is baselineLevels(fs). The
 * static level counts depend only on the rate, and noiseLevels can be zero.
 */
#include "KrTest.h"
#include "signal/wavelet/EcgDenoise.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <random>

namespace {

// Filter-bank folder in the Qt resource system. The failure tests swap it for a missing path or a
// temporary folder.
const QString kFolder = QStringLiteral(":/ECG/filters");

// A 0.3 Hz baseline wander and a 10 Hz tone, each with its own amplitude and a fixed phase.
std::vector<double> mix(int n, double fs, double wander, double tone)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / fs;
        x[std::size_t(i)] = wander * std::sin(2 * M_PI * 0.3 * t + 0.4) + tone * std::sin(2 * M_PI * 10.0 * t + 1.0);
    }
    return x;
}

// Least-squares amplitudes of the 0.3 Hz and 10 Hz sinusoids (with an offset) in x.
void amplitudes(const std::vector<double> &x, double fs, double &a03, double &a10)
{
    // Five least-squares columns: the offset, then sine and cosine for each of the two
    // frequencies. Fitting both sine and cosine makes the amplitude independent of phase.
    const int m = 5;
    double ata[m][m] = {};
    double atb[m] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / fs;
        const double row[m] = {1.0, std::sin(2 * M_PI * 0.3 * t), std::cos(2 * M_PI * 0.3 * t),
                               std::sin(2 * M_PI * 10.0 * t), std::cos(2 * M_PI * 10.0 * t)};
        for (int r = 0; r < m; ++r) {
            atb[r] += row[r] * x[i];
            for (int c = 0; c < m; ++c)
                ata[r][c] += row[r] * row[c];
        }
    }
    // Gauss-Jordan elimination without pivoting. After it the normal matrix is diagonal, so each
    // coefficient is its right-hand side divided by the diagonal entry.
    for (int p = 0; p < m; ++p) { // Gauss-Jordan
        for (int r = 0; r < m; ++r) {
            if (r == p)
                continue;
            const double f = ata[r][p] / ata[p][p];
            for (int c = 0; c < m; ++c)
                ata[r][c] -= f * ata[p][c];
            atb[r] -= f * atb[p];
        }
    }
    double coef[m];
    for (int r = 0; r < m; ++r)
        coef[r] = atb[r] / ata[r][r];
    // Amplitude from the sine and cosine parts, e.g. coefficients 0.3 and 0.4 give 0.5.
    a03 = std::hypot(coef[1], coef[2]);
    a10 = std::hypot(coef[3], coef[4]);
}

} // namespace

class TestDenoise : public QObject
{
    Q_OBJECT
private slots:
    void removeBaselineKeepsTheSignal_data();
    void removeBaselineKeepsTheSignal();
    void constantBecomesZero();
    void paddingLayout();
    void shortDataRepeatsEdges();
    void failuresLeaveDataUnchanged_data();
    void failuresLeaveDataUnchanged();
    void levelCounts_data();
    void levelCounts();
    void suppressNoiseReducesNoise();
    void combinedKeepsBaselineStepRange();

private:
    // The files are written into this folder by failuresLeaveDataUnchanged_data and read later by
    // the test rows. As a member, the folder outlives both functions and is removed with the test
    // object.
    QTemporaryDir m_hostile; // filter banks whose offsets point far outside their taps
};

void TestDenoise::removeBaselineKeepsTheSignal_data()
{
    QTest::addColumn<double>("fs");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("mirror");
    QTest::newRow("250 Hz 10 s") << 250.0 << 2500 << true;
    QTest::newRow("250 Hz padded end past one second") << 250.0 << 2567 << true; // (2 fs + n) mod 256 = 251 > 250
    QTest::newRow("250 Hz odd length, edge padding") << 250.0 << 3001 << false;
    QTest::newRow("500 Hz 10 s") << 500.0 << 5000 << true;
    QTest::newRow("500 Hz padded end past one second") << 500.0 << 2573 << true; // (2 fs + n) mod 512 = 501 > 500
    QTest::newRow("500 Hz odd length, edge padding") << 500.0 << 4099 << false;
    // A fractional rate, so that padding splits unevenly (floor of fs in front, the rest behind,
    // as paddingLayout shows).
    QTest::newRow("360 Hz fractional rate") << 360.5 << 3611 << true;
}

void TestDenoise::removeBaselineKeepsTheSignal()
{
    QFETCH(double, fs);
    QFETCH(int, length);
    QFETCH(bool, mirror);
    // Wander of amplitude 1 and a tone of 0.5; the untouched copy is kept for the amplitude fit.
    const std::vector<double> input = mix(length, fs, 1.0, 0.5);
    std::vector<double> x = input;
    EcgDenoise d;
    // setSignal works on x's storage, so removeBaseline changes x itself.
    d.setSignal(kFolder, x.data(), length, fs, mirror);
    QVERIFY(d.removeBaseline());

    // More than 90 % of the wander's power goes, the 10 Hz tone stays within 3 %.
    double w0, t0, w1, t1;
    amplitudes(input, fs, w0, t0);
    amplitudes(x, fs, w1, t1);
    // The power ratio is the square of the amplitude ratio: a wander amplitude below about 0.316
    // passes.
    QVERIFY2((w1 * w1) / (w0 * w0) < 0.1, qPrintable(QStringLiteral("0.3 Hz power kept %1").arg((w1 * w1) / (w0 * w0))));
    QVERIFY2(std::fabs(t1 / t0 - 1.0) < 0.03, qPrintable(QStringLiteral("10 Hz ratio %1").arg(t1 / t0)));

    // Correct to the last sample: with mirrored padding a tone on an offset
    // comes back as the tone everywhere, the last samples included (they lie
    // inside the rebuilt part; repeated edges distort both ends alike).
    if (!mirror)
        return;
    std::vector<double> tone = mix(length, fs, 0.0, 0.5);
    std::vector<double> y = tone;
    for (double &v : y)
        v += 2.0;
    EcgDenoise e;
    e.setSignal(kFolder, y.data(), length, fs, mirror);
    QVERIFY(e.removeBaseline());
    double worst = 0.0;
    int at = -1;
    for (int i = 0; i < length; ++i) {
        const double err = std::fabs(y[std::size_t(i)] - tone[std::size_t(i)]);
        if (err > worst) {
            worst = err;
            at = i;
        }
    }
    QVERIFY2(worst < 0.03, qPrintable(QStringLiteral("error %1 at sample %2 of %3").arg(worst).arg(at).arg(length)));
    // ... because the padded signal is a whole number of 2^L blocks.
    QVERIFY(e.paddedLength() % (1 << EcgDenoise::baselineLevels(fs)) == 0);
    // The padding adds 2 fs samples in total, so the padded length is at least 2 fs + n before
    // rounding up.
    QVERIFY(e.paddedLength() >= int(2 * fs + length));
}

void TestDenoise::constantBecomesZero()
{
    // A constant of 3.5 must end up within 1e-9 of zero, so baseline removal takes the DC level
    // out completely.
    std::vector<double> x(1234, 3.5);
    EcgDenoise d;
    d.setSignal(L":/ECG/filters", x.data(), 1234, 250, true);
    QVERIFY(d.removeBaseline());
    for (double v : x)
        QVERIFY(std::fabs(v) < 1e-9);
}

void TestDenoise::paddingLayout()
{
    // Rate 10.5: P = 10 values in front, 11 behind, then up to a multiple of 2^3.
    std::vector<double> x(30);
    for (int i = 0; i < 30; ++i)
        x[std::size_t(i)] = i * i;
    EcgDenoise d;
    d.setSignal(kFolder, x.data(), 30, 10.5, true);
    // Three levels at 10.5 Hz, so the padded length rounds up to a multiple of 8.
    QCOMPARE(EcgDenoise::baselineLevels(10.5), 3);
    QCOMPARE(d.leadingPadding(), 10);
    QCOMPARE(d.paddedLength(), 56); // int(21 + 30) = 51 rounded up to 8
    const double *p = d.paddedSignal();
    for (int k = 0; k < 10; ++k)
        QCOMPARE(p[k], x[std::size_t(10 - k)]); // reflection about x[0]
    for (int i = 0; i < 30; ++i)
        QCOMPARE(p[10 + i], x[std::size_t(i)]);
    for (int k = 0; k < 11; ++k)
        QCOMPARE(p[40 + k], x[std::size_t(28 - k)]); // reflection about x[29]
    // The fill up to the block length repeats the last padded value, p[50] = x[18].
    for (int k = 51; k < 56; ++k)
        QCOMPARE(p[k], p[50]);
}

void TestDenoise::shortDataRepeatsEdges()
{
    // Mirror asked for, but the data are no longer than a padding: edges are repeated.
    std::vector<double> x(20);
    for (int i = 0; i < 20; ++i)
        x[std::size_t(i)] = i + 1;
    EcgDenoise d;
    // At rate 20 the padding is 20 samples on each side, which equals the data length, so
    // mirroring is replaced by copies of x[0] (1) in front and x[19] (20) behind.
    d.setSignal(kFolder, x.data(), 20, 20.0, true);
    const double *p = d.paddedSignal();
    for (int k = 0; k < 20; ++k)
        QCOMPARE(p[k], 1.0);
    for (int k = 40; k < d.paddedLength(); ++k)
        QCOMPARE(p[k], 20.0);
    QVERIFY(d.removeBaseline());
}

void TestDenoise::failuresLeaveDataUnchanged_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<double>("fs");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("setUp");
    const QString bad = QStringLiteral("/nonexistent/filters");
    // For each of the three operations: a folder without filter banks, and no setSignal call at
    // all. The op index picks the call in the switch.
    for (int op = 0; op < 3; ++op) {
        QTest::addRow("missing folder op%d", op) << bad << 250.0 << op << true;
        QTest::addRow("no signal op%d", op) << kFolder << 250.0 << op << false;
    }
    // Rates below each operation's minimum, plus 0 and NaN, must all be refused.
    QTest::newRow("baseline below 1.6 Hz") << kFolder << 1.5 << 0 << true;
    QTest::newRow("noise below 46 Hz") << kFolder << 40.0 << 1 << true;
    QTest::newRow("combined below 46 Hz") << kFolder << 40.0 << 2 << true;
    QTest::newRow("zero rate") << kFolder << 0.0 << 0 << true;
    QTest::newRow("NaN rate") << kFolder << std::nan("") << 2 << true;
    // A bank whose first filter claims its centre two billion taps away.
    const QString hostile = m_hostile.path();
    // Both bank files get the same content, so whichever bank an operation loads fails the same
    // way.
    for (const char *name : {"daub2.flt", "bior97.flt"}) {
        QFile f(hostile + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("8 -2147483000\n1 2 3 4 5 6 7 8\n\n4 1\n1 1 1 1\n\n4 1\n1 1 1 1\n\n4 1\n1 1 1 1\n");
    }
    for (int op = 0; op < 3; ++op)
        QTest::addRow("bank with a huge offset op%d", op) << hostile << 250.0 << op << true;
}

void TestDenoise::failuresLeaveDataUnchanged()
{
    QFETCH(QString, folder);
    QFETCH(double, fs);
    QFETCH(int, operation);
    QFETCH(bool, setUp);
    const std::vector<double> input = mix(500, 250, 1.0, 0.5);
    std::vector<double> x = input;
    EcgDenoise d;
    if (setUp)
        d.setSignal(folder, x.data(), 500, fs, true);
    bool ok = true;
    switch (operation) {
    case 0: ok = d.removeBaseline(); break;
    case 1: ok = d.suppressNoise(); break;
    default: ok = d.removeBaselineAndNoise(); break;
    }
    QVERIFY(!ok);
    // Exact equality: a failed call may not touch a single sample.
    QVERIFY(x == input);
}

void TestDenoise::levelCounts_data()
{
    QTest::addColumn<double>("fs");
    QTest::addColumn<int>("baseline");
    QTest::addColumn<int>("noise");
    // Baseline levels rise by one each time the rate doubles (7, 8, 9, 10), and 50 Hz gives 5.
    // Noise levels rise from 1 at 125 Hz, and 50 Hz gives 0.
    QTest::newRow("125") << 125.0 << 7 << 1;
    QTest::newRow("250") << 250.0 << 8 << 2;
    QTest::newRow("500") << 500.0 << 9 << 3;
    QTest::newRow("1000") << 1000.0 << 10 << 4;
    QTest::newRow("50") << 50.0 << 5 << 0;
}

void TestDenoise::levelCounts()
{
    QFETCH(double, fs);
    QFETCH(int, baseline);
    QFETCH(int, noise);
    QCOMPARE(EcgDenoise::baselineLevels(fs), baseline);
    QCOMPARE(EcgDenoise::noiseLevels(fs), noise);
}

void TestDenoise::suppressNoiseReducesNoise()
{
    const double fs = 250;
    const int n = 5000;
    // Fixed seed, noise sd 0.1, a narrow spike at 0.4 s in each 0.8 s beat and a 1 Hz sine; the
    // rms error is measured against the clean signal.
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 0.1);
    std::vector<double> clean(n), x(n);
    for (int i = 0; i < n; ++i) {
        const double phase = std::fmod(i / fs, 0.8) - 0.4;
        clean[std::size_t(i)] = std::exp(-phase * phase / (2 * 0.012 * 0.012)) + 0.2 * std::sin(2 * M_PI * 1.0 * i / fs);
        x[std::size_t(i)] = clean[std::size_t(i)] + noise(gen);
    }
    auto rms = [&](const std::vector<double> &y) {
        double s = 0;
        for (int i = 0; i < n; ++i)
            s += (y[std::size_t(i)] - clean[std::size_t(i)]) * (y[std::size_t(i)] - clean[std::size_t(i)]);
        return std::sqrt(s / n);
    };
    const double before = rms(x);
    EcgDenoise d;
    d.setSignal(kFolder, x.data(), n, fs, true);
    QVERIFY(d.suppressNoise());
    const double after = rms(x);
    // The error against the clean signal must fall below 70 % of its value before filtering.
    QVERIFY2(after < 0.7 * before, qPrintable(QStringLiteral("noise rms %1 -> %2").arg(before).arg(after)));

    // At 50 Hz no level is left for the noise step: the data come back unchanged.
    std::vector<double> y = clean;
    // setSignal rebinds the same object to a new buffer and rate. With no noise level at 50 Hz,
    // suppressNoise still reports success.
    d.setSignal(kFolder, y.data(), n, 50, true);
    QVERIFY(d.suppressNoise());
    for (int i = 0; i < n; ++i)
        QVERIFY(std::fabs(y[std::size_t(i)] - clean[std::size_t(i)]) < 1e-4);
}

// Baseline removal alone and the combined call must give the same minimum and maximum within
// 1e-12. The combined result must also lose most of the wander and keep the 0.5 tone within 0.05.
void TestDenoise::combinedKeepsBaselineStepRange()
{
    const double fs = 250;
    const int n = 3000;
    std::vector<double> a = mix(n, fs, 1.0, 0.5);
    std::vector<double> b = a;
    EcgDenoise d1, d2;
    d1.setSignal(kFolder, a.data(), n, fs, true);
    QVERIFY(d1.removeBaseline());
    d2.setSignal(kFolder, b.data(), n, fs, true);
    QVERIFY(d2.removeBaselineAndNoise());
    double lo1, hi1, lo2, hi2;
    // minMax writes the smallest and largest of the n samples into lo and hi.
    Signal::minMax(a.data(), n, lo1, hi1);
    Signal::minMax(b.data(), n, lo2, hi2);
    QVERIFY(std::fabs(lo1 - lo2) < 1e-12 && std::fabs(hi1 - hi2) < 1e-12);
    double w, t;
    amplitudes(b, fs, w, t);
    QVERIFY2(w * w < 0.1 && std::fabs(t - 0.5) < 0.05, qPrintable(QStringLiteral("%1 %2").arg(w).arg(t)));
}

KR_TEST_MAIN(TestDenoise)
#include "tst_denoise.moc"
