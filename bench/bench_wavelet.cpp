// Time and peak memory of the wavelet transforms over a long 250 Hz ECG:
// the continuous transform of the QRS pre-filter (first derivative of the
// Gaussian at 13 Hz), the fast transform with inter1 (2 levels, as the
// pre-filter) and daub2 (8 levels, as the baseline removal), and the whole
// baseline removal. Baselines measured in the same run: a plain pass over the
// signal (copy + scale) and a direct correlation with a kernel of the same width.
//
// Usage: bench_wavelet [hours=1] [rate=250]

#include "signal/wavelet/CWT.h"
#include "signal/wavelet/EcgDenoise.h"
#include "signal/wavelet/FWT.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <cstdio>
#include <vector>

// Heap bytes in use and their peak, counted by the global allocation functions.
namespace {
std::atomic<long long> g_heapNow{0};
std::atomic<long long> g_heapPeak{0};
} // namespace

void *operator new(std::size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    const long long now = g_heapNow += (long long)malloc_usable_size(p);
    long long peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void operator delete(void *p) noexcept
{
    if (p) {
        g_heapNow -= (long long)malloc_usable_size(p);
        std::free(p);
    }
}
void operator delete(void *p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

// Peak resident memory of the process in kB (VmHWM).
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

struct Measure
{
    double ms;
    long extraKb; // peak heap above what was in use before the run
};

// Best time of three runs (the machine may be shared); peak memory of the first.
template <typename F> Measure measure(F &&f)
{
    Measure m{0.0, 0};
    for (int run = 0; run < 3; ++run) {
        const long long before = g_heapNow.load();
        g_heapPeak = before;
        QElapsedTimer t;
        t.start();
        f();
        const double ms = t.nsecsElapsed() / 1e6;
        if (run == 0) {
            m = {ms, long((g_heapPeak.load() - before) / 1000)};
        } else {
            m.ms = std::min(m.ms, ms);
        }
    }
    return m;
}

std::vector<double> ecg(long n, double fs)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        const double t = i / fs;
        const double phase = std::fmod(t, 0.83) - 0.4;
        x[std::size_t(i)] = std::exp(-phase * phase / (2 * 0.012 * 0.012)) + 0.3 * std::sin(2 * M_PI * 0.25 * t)
                            + 0.02 * std::sin(2 * M_PI * 50 * t);
    }
    return x;
}

volatile double sink;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double hours = argc > 1 ? std::atof(argv[1]) : 1.0;
    const double fs = argc > 2 ? std::atof(argv[2]) : 250.0;
    const long n = long(hours * 3600 * fs);
    const QString folder = QStringLiteral(":/ECG/filters");
    std::vector<double> x = ecg(n, fs);
    const double signalMb = n * 8.0 / 1e6;
    std::printf("signal: %.2f h at %.0f Hz = %ld samples (%.1f MB of doubles)\n", hours, fs, n, signalMb);

    // Baseline 1: one plain pass (copy and scale into a fresh array).
    const Measure pass = measure([&] {
        std::vector<double> copy(x.begin(), x.end());
        for (double &v : copy)
            v *= 0.5;
        sink = copy[std::size_t(n / 2)];
    });

    // The continuous transform of the QRS pre-filter.
    int half = 0;
    const Measure cwt = measure([&] {
        CWT c;
        c.prepare(int(n), CWT::Gaussian1, 0, fs);
        const double *out = c.transform(x.data(), 1, 13.0, 0, 0);
        sink = out ? out[n / 2] : 0;
        half = c.waveletHalfLength();
        c.release();
    });
    const int width = 2 * half - 1;

    // Baseline 2: direct correlation with a kernel of the same width.
    std::vector<double> kernel(static_cast<std::size_t>(width), 1.0 / width);
    std::vector<double> out(static_cast<std::size_t>(n));
    const Measure direct = measure([&] {
        for (long i = half; i < n - half; ++i) {
            double s = 0;
            const double *p = x.data() + i - half + 1;
            for (int j = 0; j < width; ++j)
                s += p[j] * kernel[std::size_t(j)];
            out[std::size_t(i)] = s;
        }
        sink = out[std::size_t(n / 2)];
    });
    std::vector<double>().swap(out);

    auto fwtRun = [&](const char *bank, int levels) {
        return measure([&] {
            FWT f;
            if (!f.prepare(folder + QLatin1Char('/') + QLatin1String(bank), x.data(), int(n)))
                return;
            f.decompose(levels);
            const std::vector<int> &table = f.detailLengths(levels, int(n));
            int detail = 0, approx = 0;
            FWT::bandSizes(levels, int(n), detail, approx);
            double *band = f.transformBuffer() + (n - detail);
            for (int l = levels, i = 0; l >= 1; --l, ++i) {
                Signal::thresholdBlocks(band, table[std::size_t(i)], int(2 * fs / (1 << l)), 0, false);
                band += table[std::size_t(i)];
            }
            std::fill(f.transformBuffer(), f.transformBuffer() + table[0], 0.0);
            f.reconstruct(levels);
            sink = f.transformBuffer()[n / 2];
            f.release();
        });
    };
    const Measure inter1 = fwtRun("inter1.flt", int(std::ceil(std::log(fs / 23) / 0.6931471805599453)) - 2);
    const Measure daub2 = fwtRun("daub2.flt", EcgDenoise::baselineLevels(fs));

    std::vector<double> y = x;
    const Measure baseline = measure([&] {
        EcgDenoise d;
        d.setSignal(folder, y.data(), int(n), fs, true);
        sink = d.removeBaseline() ? y[std::size_t(n / 2)] : 0;
    });

    std::printf("%-34s %10s %8s %12s %10s\n", "step", "time ms", "x pass", "heap +MB", "x signal");
    auto row = [&](const char *name, const Measure &m) {
        std::printf("%-34s %10.1f %8.1f %12.1f %10.2f\n", name, m.ms, m.ms / pass.ms, m.extraKb / 1000.0,
                    m.extraKb / 1000.0 / signalMb);
    };
    row("baseline: copy + scale pass", pass);
    row("baseline: direct correlation", direct);
    row("CWT 1Gauss 13 Hz (mirrored)", cwt);
    row("FWT inter1 pre-filter", inter1);
    row("FWT daub2 baseline levels", daub2);
    row("EcgDenoise::removeBaseline", baseline);
    std::printf("CWT wavelet half-length %d (width %d); CWT / direct correlation = %.2f\n", half, width,
                cwt.ms / direct.ms);
    std::printf("CWT wavelet arrays: %.1f kB (sized 2n-1 they would take %.1f MB)\n", 2.0 * width * 8 / 1e3,
                2.0 * (2.0 * n - 1) * 8 / 1e6);
    std::printf("CWT + FWT (inter1) total: %.1f ms, peak heap +%.1f MB\n", cwt.ms + inter1.ms,
                std::max(cwt.extraKb, inter1.extraKb) / 1000.0);
    std::printf("process peak resident size (VmHWM): %.1f MB\n", peakKb() / 1000.0);
    return 0;
}
