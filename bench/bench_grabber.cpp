// Time per notification of the headset packet grabber, against a baseline that
// only copies and sums the same packets. Prints ns per packet and the ratio.

#include "bench/BenchSupport.h"
#include "devices/headset/CorvaneDataGrabber.h"

#include <QCoreApplication>
#include <QList>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// The run with gaps uses a twentieth of this, 20000 packets.
constexpr int PacketCount = 400000;

// Builds 20-byte packets: byte 0 is a quint8 counter that wraps at 256, byte 1 stays zero, and
// bytes 2–19 are random from a fixed seed. When misaligned, the counter starts at 1 and skips a
// value every 7th packet, so packet 0 gets 1 and packet 1 gets 3.
QList<QByteArray> makePackets(int count, bool misaligned)
{
    QRandomGenerator rng(1234);
    QList<QByteArray> packets;
    packets.reserve(count);
    quint8 counter = misaligned ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        QByteArray p(20, '\0');
        for (int b = 2; b < 20; ++b)
            p[b] = char(rng.bounded(256));
        p[0] = char(counter++);
        if (misaligned && i % 7 == 0)
            ++counter; // a lost packet now and then
        packets.append(p);
    }
    return packets;
}

// Copies each packet into a list that is cleared every 4 packets. At b = 2, 5, …, 17 it puts two
// bytes into the top 16 bits of a signed 32-bit value and sums them; b+1 reaches at most 18. The
// sum goes to the sink so the work is kept.
double baselineNs(const QList<QByteArray> &packets)
{
    double acc = 0;
    const double ns = benchsupport::nsPerItem(packets.size(), [&] {
        QList<QByteArray> copy;
        copy.reserve(4);
        for (const QByteArray &p : packets) {
            copy.append(p);
            if (copy.size() == 4)
                copy.clear();
            const char *d = p.constData();
            for (int b = 2; b < 20; b += 3)
                acc += double(qint32((quint32(quint8(d[b])) << 24) | (quint32(quint8(d[b + 1])) << 16)));
        }
    });
    benchsupport::sink = acc;
    return ns;
}

// A new grabber per call. Samples are counted from the first channel of each non-empty block
// returned and reported through samples; the timing result is printed as ns per packet.
double grabberNs(const QList<QByteArray> &packets, int channels, enumCorvaneFrameFormat format, qint64 *samples)
{
    CorvaneDataGrabber grabber(channels, format);
    qint64 n = 0;
    const double ns = benchsupport::nsPerItem(packets.size(), [&] {
        for (const QByteArray &p : packets) {
            const QList<QList<float>> block = grabber.addData(p);
            if (!block.isEmpty())
                n += block.at(0).size();
        }
    });
    *samples = n;
    return ns;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const QList<QByteArray> aligned = makePackets(PacketCount, false);
    const double base = baselineNs(aligned);
    std::printf("packets per run: %d\n", PacketCount);
    std::printf("%-32s %8.1f ns/packet\n", "baseline (copy + sum)", base);

    struct Case
    {
        const char *name;
        int channels;
        enumCorvaneFrameFormat format;
    };
    // Three channel counts in the default format and one case in the 6x3 format with 6 channels.
    const Case cases[] = {{"default, 1 channel", 1, enumCorvaneFrameFormat::Default},
                          {"default, 2 channels", 2, enumCorvaneFrameFormat::Default},
                          {"default, 8 channels", 8, enumCorvaneFrameFormat::Default},
                          {"6x3, 6 channels", 6, enumCorvaneFrameFormat::Format6x3}};
    for (const Case &c : cases) {
        qint64 samples = 0;
        // The first call is only a warm-up; its time is discarded and its sample count
        // overwritten.
        grabberNs(aligned, c.channels, c.format, &samples); // warm-up
        const double ns = grabberNs(aligned, c.channels, c.format, &samples);
        std::printf("%-32s %8.1f ns/packet  x%.1f baseline  (%lld samples/channel)\n", c.name, ns, ns / base,
                    static_cast<long long>(samples));
    }

    // Loss reports go to the debug console: a stream with gaps costs more per packet.
    const QList<QByteArray> gappy = makePackets(PacketCount / 20, true);
    qint64 samples = 0;
    // No warm-up here, and the ratio is taken against the baseline measured on the aligned
    // packets.
    const double ns = grabberNs(gappy, 2, enumCorvaneFrameFormat::Default, &samples);
    std::printf("%-32s %8.1f ns/packet  x%.1f baseline\n", "default, 2 channels, gaps", ns, ns / base);
    return 0;
}
