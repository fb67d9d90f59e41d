// Time per notification of the belt and sensor decoders, against a baseline
// that only copies the same packets and sums their bytes. Prints ns per packet
// and the ratio to the baseline.

#include "bench/BenchSupport.h"
#include "devices/belt/LinvaraDevice.h"

#include <QCoreApplication>
#include <QList>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>

namespace {

// Each case decodes this many packets, and the per-packet time is the whole timed loop divided by
// this count.
constexpr int PacketCount = 200000;

// Packets of random bytes: random headers select every field kind, so the
// decoder walks all its paths.
QList<QByteArray> makePackets(int count, int length)
{
    // The fixed seed makes every run, and each case within one run, start from the same byte
    // sequence.
    QRandomGenerator rng(4321);
    QList<QByteArray> packets;
    packets.reserve(count);
    for (int i = 0; i < count; ++i) {
        QByteArray p(length, '\0');
        for (char &b : p)
            b = char(rng.bounded(256));
        packets.append(p);
    }
    return packets;
}

double baselineNs(const QList<QByteArray> &packets)
{
    double acc = 0;
    // Touches every byte once, so the ratio shows what a decoder costs beyond reading its input.
    const double ns = benchsupport::nsPerItem(packets.size(), [&] {
        for (const QByteArray &p : packets) {
            const QByteArray copy = p;
            for (char c : copy)
                acc += double(quint8(c));
        }
    });
    // Stored in the volatile sink so the summing loop cannot be removed.
    benchsupport::sink = acc;
    return ns;
}

double decoderNs(const QList<QByteArray> &packets,
                 const std::function<LinvaraDevice::Block(const QByteArray &)> &decode)
{
    // The first 1000 packets are decoded once without timing, so first-call costs stay out of the
    // figure.
    for (int i = 0; i < 1000 && i < packets.size(); ++i) // warm-up
        decode(packets.at(i));
    double acc = 0;
    const double ns = benchsupport::nsPerItem(packets.size(), [&] {
        for (const QByteArray &p : packets) {
            const LinvaraDevice::Block block = decode(p);
            // Random bytes can decode to an empty block or an empty first channel, so first() is
            // reached only after both checks.
            if (!block.isEmpty() && !block.first().isEmpty())
                acc += block.first().first();
        }
    });
    benchsupport::sink = acc;
    return ns;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Twenty-one gains of 1 and offsets of 0 cover the widest case, which has 21 channels.
    const QList<double> gains(21, 1.0);
    const QList<double> offsets(21, 0.0);

    struct Case
    {
        const char *name;
        int length;
        std::function<LinvaraDevice::Block(const QByteArray &)> decode;
    };
    // Each case pairs a packet length in bytes with its decoder, and the belt cases differ in
    // channel count.
    const Case cases[] = {
        {"belt, 1 channel (D = 2)", 30,
         [&](const QByteArray &p) { return LinvaraDevice::ParseData(p, 1, 15, gains, offsets); }},
        {"belt, 16 channels", 140,
         [&](const QByteArray &p) { return LinvaraDevice::ParseData(p, 16, 15, gains, offsets); }},
        {"belt, 21 channels", 160,
         [&](const QByteArray &p) { return LinvaraDevice::ParseData(p, 21, 16, gains, offsets); }},
        {"sensor EMG", 40, [](const QByteArray &p) { return LinvaraDevice::ParseEMGData(p); }},
        {"sensor accelerometer", 40, [](const QByteArray &p) { return LinvaraDevice::ParseXYZData(p); }},
        {"sensor eEMG", 26, [](const QByteArray &p) { return LinvaraDevice::ParseEEMGData(p); }},
        {"sensor eEMG + accelerometer", 60, [](const QByteArray &p) { return LinvaraDevice::ParseEEMG_XYZData(p); }},
    };
    std::printf("packets per case: %d\n", PacketCount);
    for (const Case &c : cases) {
        // The baseline and the decoder run over the same packets, so the printed ratio compares
        // like with like.
        const QList<QByteArray> packets = makePackets(PacketCount, c.length);
        const double base = baselineNs(packets);
        const double ns = decoderNs(packets, c.decode);
        // For example, 300 ns per packet against a 50 ns baseline prints x6.0.
        std::printf("%-30s %4d bytes %8.1f ns/packet  baseline %6.1f ns  x%.1f\n", c.name, c.length, ns, base,
                    ns / base);
    }
    return 0;
}
