// Wall time of ECGProcessor::process on the live path: the last 10 s of a
// synthetic P-QRS-T train at 250, 500 and 1000 Hz, wavelet and threshold
// paths, against the 100 Hz notch pre-filter alone on the same buffer as
// baseline (best of several runs each). Then the record analysis's case: one
// hour of ECG at 250 Hz through either path, against the same baseline.

#include "signal/ecg/ECGProcessor.h"
#include "signal/filters/DataFilterTool.h"
#include "tests/signal/tst_ecgsynth.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {
double bestMs(const std::function<void()> &f, int runs)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%8s %12s %12s %12s %10s %10s\n", "rate", "notch ms", "wavelet ms", "threshold ms", "w/notch",
                "t/notch");
    for (double fs : {250.0, 500.0, 1000.0}) {
        ecgsynth::Train train = ecgsynth::make(fs, 10.0, {0.8, 0.85, 0.9}, 0.4, 0.1, 0.02);
        QList<float> x = train.samples;
        ECGProcessor p;
        float rate = 0;
        const double notch = bestMs([&] { DataFilterTool::process(x, fs, 0, 0, 100); }, 20);
        const double wavelet = bestMs([&] { rate = p.process(true, x, float(fs), 1.0f, 1.0f); }, 10);
        const double threshold = bestMs([&] { p.process(false, x, float(fs), 1.0f, 1.0f); }, 10);
        std::printf("%8.0f %12.3f %12.3f %12.3f %10.1f %10.1f   (rate %.1f)\n", fs, notch, wavelet, threshold,
                    wavelet / notch, threshold / notch, double(rate));
    }

    const double fs = 250.0;
    ecgsynth::Train hour = ecgsynth::make(fs, 3600.0, {0.8, 0.85, 0.9}, 0.4, 0.1, 0.02);
    QList<float> x = hour.samples;
    ECGProcessor p;
    float waveletRate = 0, thresholdRate = 0;
    const double notch = bestMs([&] { DataFilterTool::process(x, fs, 0, 0, 100); }, 3);
    const double wavelet = bestMs([&] { waveletRate = p.process(true, x, float(fs), 1.0f, 1.0f); }, 3);
    const double threshold = bestMs([&] { thresholdRate = p.process(false, x, float(fs), 1.0f, 1.0f); }, 3);
    std::printf("\none hour at 250 Hz (%zu beats): notch %.1f ms, wavelet %.1f ms (%.1f x notch, rate %.1f), "
                "threshold %.1f ms (%.1f x notch, rate %.1f); threshold/wavelet %.2f\n",
                hour.rTimes.size(), notch, wavelet, wavelet / notch, double(waveletRate), threshold,
                threshold / notch, double(thresholdRate), threshold / wavelet);
    return 0;
}
