// Cost of spectrum and meta-index metering in the live pass: seconds of CPU
// per second of signal (as a share of one core) for 2, 8 and 21 channels at
// 250 and 1000 Hz in blocks of 25 samples, spectra of 4 s windows every
// 0.25 s with a 10 % taper, both meta indexes on every channel and the
// computed-values table recorded. Baseline, measured in the same run: the
// same core and signal without metering (both record the EDF file).

#include "bench/BenchSupport.h"
#include "core/RizevuCore.h"
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSeconds = 20;
constexpr int kBlock = 25;

QList<QList<float>> makeSignal(int channels, int rate)
{
    QList<QList<float>> data;
    for (int c = 0; c < channels; ++c) {
        QList<float> ch(rate * kSeconds);
        for (int k = 0; k < ch.size(); ++k)
            ch[k] = float(15.0 * std::sin(2 * M_PI * (9.0 + c % 5) * k / rate) +
                          6.0 * std::sin(2 * M_PI * 21.0 * k / rate) + 3.0 * std::sin(0.37 * k * (c + 1)));
        data.append(ch);
    }
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    std::printf("metering: 4 s windows every 0.25 s, taper 10 %%, both meta indexes, computed-values table;\n"
                "blocks of %d samples, %d s of signal per row\n",
                kBlock, kSeconds);
    std::printf("%8s %6s %18s %18s %8s %6s\n", "channels", "Hz", "metering % 1 core", "plain pass %", "ratio", "rows");
    int file = 0;
    for (int rate : {250, 1000}) {
        for (int channels : {2, 8, 21}) {
            const QList<QList<float>> signal = makeSignal(channels, rate);

            VirtualDevicesSettings plainSettings(dir.filePath(QStringLiteral("p%1.xml").arg(++file)));
            auto plain = benchsupport::startGeneratorCore(plainSettings, channels, rate);
            plain->enableRecordCND(false);
            plain->startRecord(dir.filePath(QStringLiteral("plain%1").arg(file)), true);
            const double base = benchsupport::feedCore(*plain, signal, kBlock, kSeconds);
            plain->stopRecord();

            VirtualDevicesSettings settings(dir.filePath(QStringLiteral("m%1.xml").arg(++file)));
            auto core = benchsupport::startGeneratorCore(settings, channels, rate);
            QList<int> all;
            for (int c = 0; c < channels; ++c)
                all << c;
            core->startSpectrumCalculation(4, 0.25f, 10);
            for (int index : {int(RizevuCore::Meditation), int(RizevuCore::Concentration)})
                core->startMetaIndexMetering(index, all, 0, 100, 0, 100, 0, 100, 1000, 1000, 10, 16, true);
            core->enableRecordCND(true);
            const QString base_path = dir.filePath(QStringLiteral("rec%1").arg(file));
            core->startRecord(base_path, true);
            const double cost = benchsupport::feedCore(*core, signal, kBlock, kSeconds);
            core->stopRecord();
            QFile cnd(base_path + QStringLiteral(".cnd"));
            int rows = 0;
            if (cnd.open(QIODevice::ReadOnly))
                rows = int(cnd.readAll().count('\n')) - 1;
            std::printf("%8d %6d %17.4f%% %17.4f%% %8.2f %6d\n", channels, rate, 100 * cost, 100 * base, cost / base,
                        rows);
        }
    }
    return 0;
}
