// libFuzzer target: arbitrary notifications into the headset packet grabber.
// The input's first byte picks the channel count and layout; the rest is cut
// into notifications, each led by a length byte. Whatever arrives, the grabber
// must not crash, must keep at most four packets queued, and every block it
// returns must have the layout's shape with values inside the 24-bit range.

#include "devices/headset/CorvaneDataGrabber.h"
#include "foundation/GlobalConsole.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

int samplesPerFrame(int channels)
{
    switch (channels) {
    case 1:
        return 24;
    case 2:
        return 12;
    case 4:
    case 6:
    case 8:
        return 3;
    default:
        return 0;
    }
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Loss reports would dominate the run time; their text is checked elsewhere.
    GlobalConsole::FullOptimization = true;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const int channelCounts[] = {1, 2, 3, 4, 5, 6, 8, 0};
    const int channels = channelCounts[data[0] & 7];
    const bool sixByThree = (data[0] & 8) != 0;
    CorvaneDataGrabber grabber(channels,
                               sixByThree ? enumCorvaneFrameFormat::Format6x3 : enumCorvaneFrameFormat::Default);

    size_t pos = 1;
    while (pos < size) {
        const size_t length = data[pos++] % 32;
        const size_t take = length < size - pos ? length : size - pos;
        const QByteArray packet(reinterpret_cast<const char *>(data + pos), int(take));
        pos += take;

        const int queued = grabber.queuedPackets();
        int lost = 0;
        const QList<QList<float>> block = grabber.addData(packet, &lost);
        check(grabber.queuedPackets() <= 4);
        if (packet.size() != 20) {
            check(block.isEmpty() && grabber.queuedPackets() == queued && lost == 0);
            continue;
        }
        if (block.isEmpty())
            continue;
        check(block.size() == (sixByThree ? 6 : channels));
        for (const QList<float> &channel : block) {
            check(channel.size() == (sixByThree ? 1 : samplesPerFrame(channels)));
            for (float v : channel)
                check(std::isfinite(v) && v >= -400000.0f && v <= 399999.9375f);
        }
    }
    return 0;
}
