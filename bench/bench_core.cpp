// Cost of the live pass (RizevuCore::addDataChannelWise) per second of signal
// at 1000 Hz, for 1, 2, 8, 16 and 21 channels in blocks of 1, 24 and 125
// samples, with the usual filters (high-pass 2 Hz, low-pass 40 Hz, notch 50 Hz),
// as a fraction of one core. Baseline, measured in the same run: the same
// filter chains run over the same samples without the core. A last row adds
// EDF and raw BDF recording to 16 channels.

#include "bench/BenchSupport.h"
#include "core/RizevuCore.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "signal/filters/FIRfilter.h"
#include "signal/filters/NotchFilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// At 1000 Hz, 20 s gives 20000 samples per channel, and both cost figures divide the timed seconds
// by kSeconds.
constexpr int kRate = 1000;
constexpr int kSeconds = 20;

QList<QList<float>> makeSignal(int channels, int samples)
{
    QList<QList<float>> data;
    for (int c = 0; c < channels; ++c) {
        QList<float> ch(samples);
        // Each channel mixes a slow sine of amplitude 100, faster for higher c, with a 50 Hz sine
        // of amplitude 20 that repeats every 20 samples at 1000 Hz.
        for (int k = 0; k < samples; ++k)
            ch[k] = float(100.0 * std::sin(0.01 * k * (c + 1)) + 20.0 * std::sin(2 * M_PI * 50.0 * k / kRate));
        data.append(ch);
    }
    return data;
}

double runBaseline(const QList<QList<float>> &signal, int block)
{
    // There is one chain per channel, in the order high-pass, low-pass, notch, and each chain sees
    // only its own channel's blocks.
    QList<QList<AbstractFilter *>> chains;
    for (int c = 0; c < signal.size(); ++c)
        chains.append({new FIRfilter(AbstractFilter::HighPass, FIRfilter::Rectangular, 4, kRate, 2),
                       new FIRfilter(AbstractFilter::LowPass, FIRfilter::Rectangular, 4, kRate, 40),
                       new NotchFilter(kRate, 50, 1)});
    // Filtered in place on a copy, so each block size starts from the same unfiltered signal.
    QList<QList<float>> data = signal;
    const int total = int(signal.first().size());
    QElapsedTimer t;
    t.start();
    for (int first = 0; first < total; first += block) {
        // The last block may be short: 20000 samples in blocks of 24 give 833 full blocks and one
        // block of 8.
        const int n = std::min(block, total - first);
        for (int c = 0; c < data.size(); ++c) {
            for (AbstractFilter *f : chains.at(c))
                f->Process(data[c].data() + first, n);
        }
    }
    // Seconds of processing per second of signal, which main prints times 100 as a share of one
    // core.
    const double s = double(t.nsecsElapsed()) * 1e-9 / kSeconds;
    for (auto &chain : chains)
        qDeleteAll(chain);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    std::printf("addDataChannelWise at %d Hz, filters HP 2 / LP 40 / notch 50, %d s of signal per row\n", kRate,
                kSeconds);
    std::printf("%8s %6s %16s %16s %8s\n", "channels", "block", "core % of 1 core", "bare filters %", "ratio");
    // Five channel counts by three block sizes give fifteen rows.
    for (int channels : {1, 2, 8, 16, 21}) {
        const QList<QList<float>> signal = makeSignal(channels, kRate * kSeconds);
        for (int block : {1, 24, 125}) {
            // Each row uses its own settings file, for example v16_24.xml, and a newly started
            // core.
            VirtualDevicesSettings settings(dir.filePath(QStringLiteral("v%1_%2.xml").arg(channels).arg(block)));
            auto core = benchsupport::startGeneratorCore(settings, channels, kRate);
            const double coreCost = benchsupport::feedCore(*core, signal, block, kSeconds);
            // The baseline runs right after the core, on the same signal and block size.
            const double baseCost = runBaseline(signal, block);
            std::printf("%8d %6d %15.4f%% %15.4f%% %8.2f\n", channels, block, 100 * coreCost, 100 * baseCost,
                        coreCost / baseCost);
        }
    }
    {
        const QList<QList<float>> signal = makeSignal(16, kRate * kSeconds);
        VirtualDevicesSettings settings(dir.filePath(QStringLiteral("rec.xml")));
        auto core = benchsupport::startGeneratorCore(settings, 16, kRate);
        core->enableRecordRawEDF(true);
        // Recording starts before the feed, so this row's cost includes writing the EDF and raw
        // BDF files.
        core->startRecord(dir.filePath(QStringLiteral("bench/rec")), true);
        const double coreCost = benchsupport::feedCore(*core, signal, 24, kSeconds);
        // Stopped after the timed feed, so closing the record is not counted in the figure.
        core->stopRecord();
        const double baseCost = runBaseline(signal, 24);
        std::printf("%8d %6d %15.4f%% %15.4f%% %8.2f   (recording EDF + raw BDF)\n", 16, 24, 100 * coreCost,
                    100 * baseCost, coreCost / baseCost);
    }
    return 0;
}
