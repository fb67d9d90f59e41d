// Filter throughput: ns per sample for each filter kind, the cost of the live
// chain (low-pass + high-pass + notch per channel, 16 channels at 1000 Hz) as a
// fraction of one core, and the ratio against scipy.signal.sosfilt on the same
// data (when /usr/bin/python3 with scipy is installed).

#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/DataFilterTool.h"
#include "signal/filters/EMGFilter.h"
#include "signal/filters/FIRfilter.h"
#include "signal/filters/IIRFilter.h"
#include "signal/filters/NotchFilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Two million samples are 2000 s at 1000 Hz. The live chain below takes its blocks from the same
// buffer.
constexpr int kSamples = 2'000'000;

// Two sines (periods of about 628 and 20 samples) plus noise of at most ±0.025. The fixed seed
// gives every run, and the scipy script, the same data.
QList<float> makeSignal(int n)
{
    QRandomGenerator rng(1234);
    QList<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = float(std::sin(i * 0.01) + 0.3 * std::sin(i * 0.31) + 0.05 * (rng.generateDouble() - 0.5));
    return x;
}

// Each timed result is added here so the compiler cannot drop the filtering as unused work.
volatile float g_sink = 0;

// Best of `rounds` runs, in ns per sample.
double timeFilter(const std::function<std::unique_ptr<AbstractFilter>()> &make, const QList<float> &x, int rounds = 3)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto f = make();
        QList<float> data = x;
        QElapsedTimer t;
        t.start();
        f->Process(&data, -1);
        const double ns = double(t.nsecsElapsed()) / double(data.size());
        g_sink = g_sink + data.last();
        best = std::min(best, ns);
    }
    return best;
}

// Baseline: a plain double-precision biquad cascade with no virtual calls.
double timeBaseline(const QList<float> &x, int sections)
{
    double best = 1e300;
    for (int r = 0; r < 3; ++r) {
        std::vector<double> z(size_t(sections) * 2, 0.0);
        const double b0 = 0.02, b1 = 0.04, b2 = 0.02, a1 = -1.56, a2 = 0.64;
        QList<float> data = x;
        QElapsedTimer t;
        t.start();
        for (float &v : data) {
            double s = v;
            for (int k = 0; k < sections; ++k) {
                double *zz = &z[size_t(k) * 2];
                const double y = b0 * s + zz[0];
                zz[0] = b1 * s - a1 * y + zz[1];
                zz[1] = b2 * s - a2 * y;
                s = y;
            }
            v = float(s);
        }
        best = std::min(best, double(t.nsecsElapsed()) / double(data.size()));
        g_sink = g_sink + data.last();
    }
    return best;
}

// ns per sample of scipy.signal.sosfilt with `sections` second-order sections.
double timeScipy(const QString &dataFile, int sections)
{
    // The interpreter path comes from the KR_PYTHON3 macro. An empty or missing path returns -1,
    // which main takes as no scipy.
    const QString py = QStringLiteral(KR_PYTHON3);
    if (py.isEmpty() || !QFileInfo::exists(py))
        return -1;
    // The script reads the samples as little-endian float32 and widens them to float64. It designs
    // a Butterworth low-pass of order 2n at 40 Hz as second-order sections, giving n sections (2 →
    // order 4). It warms up on 100000 samples and prints the best of three runs in ns per sample.
    const QString script = QStringLiteral(
        "import sys, time\n"
        "import numpy as np\n"
        "from scipy import signal\n"
        "x = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64)\n"
        "n = int(sys.argv[2])\n"
        "sos = signal.butter(2 * n, 40.0, 'lowpass', fs=1000, output='sos')\n"
        "signal.sosfilt(sos, x[:100000])\n"
        "best = 1e300\n"
        "for _ in range(3):\n"
        "    t = time.perf_counter_ns(); y = signal.sosfilt(sos, x); best = min(best, time.perf_counter_ns() - t)\n"
        "print(best / len(x))\n");
    QProcess p;
    p.start(py, {QStringLiteral("-c"), script, dataFile, QString::number(sections)});
    // Waits up to 120 s; a timeout or a non-zero exit gives -1.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    // Output that does not parse as a number also gives -1.
    const double v = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? v : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<float> x = makeSignal(kSamples);

    std::printf("Filter throughput, %d samples, best of 3 runs\n\n", kSamples);
    std::printf("%-36s %10s\n", "filter", "ns/sample");

    struct Kind {
        const char *label;
        std::function<std::unique_ptr<AbstractFilter>()> make;
        // The number of second-order sections each kind is compared at; only the kinds used in the
        // ratios below read it.
        int sections;
    };
    // Order matters: the ratios below index this list at 0, 1, 3, 4 and 6.
    const std::vector<Kind> kinds = {
        {"IIRFilter biquad (direct form)", [] {
             QList<float> b{0.02f, 0.04f, 0.02f}, a{1.0f, -1.56f, 0.64f};
             return std::make_unique<IIRFilter>(&b, &a);
         }, 1},
        {"ButterworthFilter LP order 4", [] {
             return std::make_unique<ButterworthFilter>(AbstractFilter::LowPass, 4, 1000, 40, 40);
         }, 2},
        {"ButterworthFilter HP order 4", [] {
             return std::make_unique<ButterworthFilter>(AbstractFilter::HighPass, 4, 1000, 0.5f, 0.5f);
         }, 2},
        {"ButterworthFilter LP order 8", [] {
             return std::make_unique<ButterworthFilter>(AbstractFilter::LowPass, 8, 1000, 40, 40);
         }, 4},
        {"FIRfilter LP order 4 (live)", [] {
             return std::make_unique<FIRfilter>(AbstractFilter::LowPass, FIRfilter::Rectangular, 4, 1000, 40);
         }, 2},
        {"FIRfilter HP order 4 (live)", [] {
             return std::make_unique<FIRfilter>(AbstractFilter::HighPass, FIRfilter::Rectangular, 4, 1000, 0.5f);
         }, 2},
        {"FIRfilter LP order 8 (live)", [] {
             return std::make_unique<FIRfilter>(AbstractFilter::LowPass, FIRfilter::Rectangular, 8, 1000, 40);
         }, 4},
        {"NotchFilter 50 Hz", [] { return std::make_unique<NotchFilter>(1000, 50, 1); }, 1},
        {"EMGFilter window 100", [] { return std::make_unique<EMGFilter>(100); }, 0},
    };
    std::vector<double> nsPerKind;
    for (const Kind &k : kinds) {
        nsPerKind.push_back(timeFilter(k.make, x));
        std::printf("%-36s %10.2f\n", k.label, nsPerKind.back());
    }

    // Live chain: per channel the core's low-pass and high-pass (FIRfilter,
    // order 4) and a notch, each new block filtered in place. Blocks of 10 ms.
    const int channels = 16, rate = 1000, seconds = 60, block = 10;
    // Three filters per channel, in the order low-pass, high-pass, notch, found at index c·3 + k.
    std::vector<std::unique_ptr<AbstractFilter>> chain;
    for (int c = 0; c < channels; ++c) {
        // The live low-pass is at 70 Hz, not the 40 Hz timed in the table above.
        chain.push_back(std::make_unique<FIRfilter>(AbstractFilter::LowPass, FIRfilter::Rectangular, 4, rate, 70));
        chain.push_back(std::make_unique<FIRfilter>(AbstractFilter::HighPass, FIRfilter::Rectangular, 4, rate, 0.5f));
        chain.push_back(std::make_unique<NotchFilter>(rate, 50, 1));
    }
    QList<QList<float>> blocks(channels);
    double chainNs = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        // pos runs 0, 10, …, 59990: 6000 blocks per channel per round, which is 60 s of data.
        for (int pos = 0; pos + block <= rate * seconds; pos += block) {
            for (int c = 0; c < channels; ++c) {
                QList<float> &b = blocks[c];
                // Each channel starts 997 samples further on; for example c = 2 at pos = 0 reads
                // from 1994. The modulo keeps a full block inside x.
                b = x.mid((pos + c * 997) % (kSamples - block), block);
                for (int k = 0; k < 3; ++k)
                    chain[size_t(c) * 3 + size_t(k)]->Process(&b, -1);
            }
        }
        chainNs = std::min(chainNs, double(t.nsecsElapsed()));
        g_sink = g_sink + blocks[0].last();
    }
    // Total time over 60 s of data; for example, 30 ms of filtering gives 0.0005, printed as 0.05
    // %.
    const double coreFraction = chainNs / (double(seconds) * 1e9);
    std::printf("\nLive chain (FIRfilter LP + FIRfilter HP + notch), %d channels x %d Hz, %d ms blocks:\n", channels,
                rate, block);
    std::printf("  %.3f ms per second of data = %.4f %% of one core (target < 0.5 %%)\n", chainNs / seconds / 1e6,
                100.0 * coreFraction);

    // Baselines with 1 and 2 sections pair with IIRFilter (one biquad) and with FIRfilter LP order
    // 4, which is listed with 2 sections.
    const double base1 = timeBaseline(x, 1), base2 = timeBaseline(x, 2);
    std::printf("\nBaseline in this run: plain double biquad loop, 1 section %.2f ns/sample, 2 sections %.2f ns/sample\n",
                base1, base2);
    std::printf("  IIRFilter biquad / baseline 1 section:        %.2f\n", nsPerKind[0] / base1);
    std::printf("  FIRfilter LP order 4 / baseline 2 sections:   %.2f\n", nsPerKind[4] / base2);

    QTemporaryDir tmp;
    const QString dataFile = tmp.filePath(QStringLiteral("x.f32"));
    {
        QFile f(dataFile);
        // The raw in-memory floats are what the script reads as '<f4'.
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char *>(x.constData()), qint64(x.size() * qsizetype(sizeof(float))));
    }
    const double sci2 = timeScipy(dataFile, 2), sci4 = timeScipy(dataFile, 4);
    // If either scipy run fails, no ratio is printed.
    if (sci2 > 0 && sci4 > 0) {
        std::printf("\nscipy.signal.sosfilt on the same data: 2 sections %.2f ns/sample, 4 sections %.2f ns/sample\n",
                    sci2, sci4);
        std::printf("  throughput ratio (scipy time / ours; > 1 means faster than scipy):\n");
        // Each ratio pairs a kind with the scipy run of the same section count: order 4 with 2
        // sections, order 8 with 4.
        std::printf("    ButterworthFilter LP order 4: %.2f\n", sci2 / nsPerKind[1]);
        std::printf("    ButterworthFilter LP order 8: %.2f\n", sci4 / nsPerKind[3]);
        std::printf("    FIRfilter LP order 4:         %.2f\n", sci2 / nsPerKind[4]);
        std::printf("    FIRfilter LP order 8:         %.2f\n", sci4 / nsPerKind[6]);
    } else {
        std::printf("\nscipy not available: no ratio against sosfilt\n");
    }
    return 0;
}
