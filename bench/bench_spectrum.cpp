// Spectrum analyser timing for transform lengths 1024 .. 65536.
//
// For each length it times SpectrumAnalyzer::calculateSpectrum (mean removal,
// 20 % taper, FFT, amplitudes, bands) and the bare SpectrumAnalyzer::fft, and
// measures in the same run two baselines on the same data: the allocating
// recursive radix-2 transform (one temporary array per level), and numpy
// (numpy.fft.fft of the padded window, and the whole numpy spectrum) through
// /usr/bin/python3 tools/ref_spectrum.py.

#include "signal/spectrum/SpectrumAnalyzer.h"
#include "tests/signal/common/ReferenceFft.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using Complex = SpectrumAnalyzer::Complex;

namespace {

// Median seconds per call over `rounds` rounds of `reps` calls.
template <typename F> double medianSeconds(F &&f, int reps, int rounds = 7)
{
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < reps; ++i)
            f();
        t.push_back(timer.nsecsElapsed() * 1e-9 / reps);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

volatile float g_sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const float rate = 1000;
    const float smoothing = 20;
    struct Row
    {
        int nfft, samples;
        double spectrum, fft, recursive;
        double npFft = -1, npSpectrum = -1;
    };
    QList<Row> rows;
    QMap<int, QList<float>> data;

    // The fixed seed gives the same noise on every run, so timings from different runs are taken
    // on identical windows.
    std::mt19937 gen(42);
    std::normal_distribution<float> noise(0.0f, 5.0f);
    for (int nfft = 1024; nfft <= 65536; nfft *= 2) {
        // A window a little shorter than the transform, as with 4 s at 250 Hz.
        const int samples = nfft - nfft / 42;
        QList<float> x(samples);
        for (int k = 0; k < samples; ++k)
            x[k] = 100.0f + 30.0f * std::sin(2.0f * float(M_PI) * 10.0f * k / rate) + noise(gen);
        data.insert(nfft, x);

        SpectrumAnalyzer a;
        for (const auto &[name, from, to] :
             {std::tuple<const char *, float, float>{"alpha", 8, 14}, {"beta", 14, 35}, {"theta", 4, 8},
              {"delta", 0.5f, 4}, {"gamma", 35, 50}})
            a.addRhythm(name, from, to);
        a.setDataFrequency(rate);
        a.setSmoothingWindowPercent(smoothing);
        // The window size is given in seconds, samples / rate; for example, 1000 samples at 1000
        // Hz is 1 s.
        a.setWindowSize(samples / rate);
        a.setWindowStep(1);
        // The spectrum must have nfft/2 + 1 bins, from 0 to the Nyquist frequency. Any other
        // length means the analyser did not transform at this nfft, so the row would be
        // mislabelled and the program stops.
        if (a.calculateSpectrum(x).size() != nfft / 2 + 1) {
            std::fprintf(stderr, "unexpected spectrum length at %d\n", nfft);
            return 1;
        }
        // Each round does about 2^21 samples of work: 2048 calls at 1024 and 32 calls at 65536.
        const int reps = std::max(1, (1 << 21) / nfft);
        Row row{nfft, samples, 0, 0, 0};
        // Adding a result into the volatile sink keeps each call's output in use, so the timed
        // call cannot be optimised away.
        row.spectrum = medianSeconds([&] { g_sink = g_sink + a.calculateSpectrum(x).at(1); }, reps);

        // Both vectors start as zeros, and only the first `samples` entries are filled. The tail
        // of nfft - samples zeros is the padding that the transform sees.
        std::vector<Complex> in(nfft), out(nfft);
        for (int k = 0; k < samples; ++k)
            in[k] = Complex(x[k], 0.0f);
        row.fft = medianSeconds(
            [&] {
                SpectrumAnalyzer::fft(nfft, in.data(), out.data());
                g_sink = g_sink + out[1].real();
            },
            reps);
        // The recursive transform gets a quarter of the calls per round, but never fewer than one.
        row.recursive = medianSeconds(
            [&] {
                fftref::recursiveFft(nfft, in.data(), out.data());
                g_sink = g_sink + out[1].real();
            },
            std::max(1, reps / 4));
        rows << row;
    }

    // numpy on the same windows.
    QTemporaryDir dir;
    // Each row is written in ascending nfft order as two qint32 values (nfft, samples), the
    // smoothing float, and then `samples` floats, all in native byte order.
    const QString blocks = dir.filePath("bench.bin");
    QFile f(blocks);
    if (dir.isValid() && f.open(QIODevice::WriteOnly)) {
        for (const Row &r : std::as_const(rows)) {
            const qint32 head[2] = {r.nfft, r.samples};
            f.write(reinterpret_cast<const char *>(head), sizeof head);
            f.write(reinterpret_cast<const char *>(&smoothing), sizeof smoothing);
            const QList<float> &x = data[r.nfft];
            f.write(reinterpret_cast<const char *>(x.constData()), qint64(sizeof(float)) * x.size());
        }
        f.close();
    }
    QProcess py;
    py.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    py.start(QStringLiteral(KR_PYTHON3),
             {QStringLiteral(KR_SOURCE_DIR "/tools/ref_spectrum.py"), QStringLiteral("bench"), blocks,
              QStringLiteral("41")});
    // The wait is at most 300000 ms. A timeout or a non-zero exit leaves npFft and npSpectrum at
    // -1, which the table then shows.
    if (py.waitForFinished(300000) && py.exitCode() == 0) {
        for (const QByteArray &line : py.readAllStandardOutput().split('\n')) {
            // Each useful line reads "nfft fftSeconds spectrumSeconds". Lines with any other
            // number of fields are skipped, and an nfft with no matching row changes nothing.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() != 3)
                continue;
            for (Row &r : rows) {
                if (r.nfft == parts[0].toInt()) {
                    r.npFft = parts[1].toDouble();
                    r.npSpectrum = parts[2].toDouble();
                }
            }
        }
    } else {
        std::fprintf(stderr, "numpy baseline unavailable (%s)\n", KR_PYTHON3);
    }

    std::printf("Spectrum analyser, %g Hz, taper %g %%, five bands; median time per call in microseconds\n", rate,
                smoothing);
    std::printf("%6s %6s | %10s %9s %10s | %9s %12s | %10s %12s %12s\n", "NFFT", "N", "spectrum", "fft", "recursive",
                "numpy fft", "numpy spectr", "fft/numpy", "spectr/numpy", "recursive/fft");
    for (const Row &r : std::as_const(rows)) {
        // Times are printed in microseconds, so a missing numpy figure appears as -1000000.0. Each
        // numpy ratio is printed as -1 when its figure is not positive.
        std::printf("%6d %6d | %10.1f %9.1f %10.1f | %9.1f %12.1f | %10.2f %12.2f %12.2f\n", r.nfft, r.samples,
                    r.spectrum * 1e6, r.fft * 1e6, r.recursive * 1e6, r.npFft * 1e6, r.npSpectrum * 1e6,
                    r.npFft > 0 ? r.fft / r.npFft : -1, r.npSpectrum > 0 ? r.spectrum / r.npSpectrum : -1,
                    r.recursive / r.fft);
    }
    return 0;
}
