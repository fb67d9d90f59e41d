/*
 * Turns the headset's 20-byte notification packets into per-channel float blocks. addData drops
 * packets of the wrong size and then branches on the frame format. In the 6x3 layout every packet
 * is decoded at once into six one-sample channels and counter gaps are recorded. In the default
 * layout packets wait in a queue until four carry consecutive counters starting at a multiple of
 * four; their 72 payload bytes are then cut into three groups of eight samples, and positionsFor
 * decides which positions of each group go to which channel. The queue, the last counter, the
 * first-packet flag and the running loss count persist across calls.
 */
#include "devices/headset/CorvaneDataGrabber.h"

#include "foundation/GlobalConsole.h"

#include <QDateTime>
#include <QDebug>
#include <cstring>

namespace {

constexpr int SamplesPerPacket = 6;
constexpr int SampleBytes = 3;
constexpr int PayloadOffset = 2;
// A default frame's 72 bytes split into exactly three groups of eight 3-byte samples.
constexpr int GroupSamples = 8;
constexpr int GroupBytes = GroupSamples * SampleBytes;             // 24
constexpr int FramePayload = 4 * (SamplesPerPacket * SampleBytes); // 72

// Three bytes b0 b1 b2 as the signed 32-bit value (b0<<24 | b1<<16 | b2<<8), times the scale.
float decodeScaled(const char *s, double scale)
{
    // The 24 bits fill the top of a 32-bit word, so the sign comes from b0 and the value is 256
    // times the 24-bit number: bytes 00 00 01 give 256, bytes FF FF FE give -512, before scaling.
    const quint32 raw = (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8);
    return float(double(qint32(raw)) * scale);
}

quint8 counterOf(const QByteArray &packet)
{
    // Needs a non-empty packet; every caller has already checked the full packet size.
    return quint8(packet.at(0));
}

void consoleLine(const QString &text)
{
    GlobalConsole::writeLine(text, QDateTime::currentDateTime());
}

// Positions within a group of eight samples that feed each channel, by channel count.
const QList<QList<int>> &positionsFor(int channels)
{
    // Channel counts without an entry (0, 3, 5, 7 and so on) get no positions, so appendGroup adds
    // nothing and the channels stay empty.
    static const QList<QList<int>> none;
    static const QList<QList<int>> one{{0, 1, 2, 3, 4, 5, 6, 7}};
    // Two channels interleave: each takes four of every eight samples, 12 per frame; one channel
    // takes all 24, while four, six and eight channels take one position per group, three samples
    // per frame.
    static const QList<QList<int>> two{{0, 2, 4, 6}, {1, 3, 5, 7}};
    static const QList<QList<int>> four{{0}, {3}, {4}, {7}};
    static const QList<QList<int>> six{{0}, {2}, {3}, {4}, {5}, {7}};
    static const QList<QList<int>> eight{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
    switch (channels) {
    case 1:
        return one;
    case 2:
        return two;
    case 4:
        return four;
    case 6:
        return six;
    case 8:
        return eight;
    default:
        return none;
    }
}

} // namespace

CorvaneDataGrabber::CorvaneDataGrabber(int channelCount, enumCorvaneFrameFormat format)
    : channelTotal(channelCount), frameFormat(format), sampleScale(defaultSampleScale())
{
    GlobalConsole::Instance(); // loss reports go there
}

double CorvaneDataGrabber::defaultSampleScale()
{
    // One unit in the last place below 400000 / 2^31.
    const quint64 bits = Q_UINT64_C(0x3F2869FFFFFFFFFF);
    double scale;
    // Copying the bytes is the well-defined way in C++ to turn a 64-bit pattern into a double.
    std::memcpy(&scale, &bits, sizeof scale);
    return scale;
}

float CorvaneDataGrabber::decodeSample(const char *bytes)
{
    // Uses the default scale directly, which matches sampleScale because the constructor sets that
    // field to the same value.
    return decodeScaled(bytes, defaultSampleScale());
}

QList<QList<float>> CorvaneDataGrabber::addData(const QByteArray &packet, int *lost)
{
    // A packet of any other size is ignored without touching the queue, the counters or the loss
    // count.
    if (packet.size() != PacketSize)
        return {};
    if (frameFormat == enumCorvaneFrameFormat::Format6x3)
        return addData6x3(packet, lost);
    return addDataDefault(packet);
}

QList<QList<float>> CorvaneDataGrabber::addData6x3(const QByteArray &packet, int *lost)
{
    const quint8 c = counterOf(packet);
    // The first packet only sets the counter baseline; its samples are not returned.
    if (firstPacket) {
        firstPacket = false;
        lastCounter = c;
        return {};
    }
    // quint8 arithmetic wraps, so after counter 255 the expected value is 0.
    const quint8 expected = quint8(lastCounter + 1);
    if (c != expected) {
        qDebug() << "LOST PACKETS from" << deviceName << int(c) << int(expected);
        // A gap of any length counts as one lost packet; *lost is only ever set to 1 here, so the
        // caller has to start it at 0.
        ++lostPackets;
        if (lost)
            *lost = 1;
        consoleLine(QStringLiteral("Lost packet [") + QString::number(channelTotal) + QStringLiteral(" ch] ") +
                    deviceName + QStringLiteral(" n") + QString::number(c) + QStringLiteral(" o") +
                    QString::number(lastCounter));
    }
    lastCounter = c;

    // Six channel lists holding one sample each, whatever channelTotal is.
    QList<QList<float>> block(SamplesPerPacket);
    const char *data = packet.constData() + PayloadOffset;
    for (int k = 0; k < SamplesPerPacket; ++k)
        block[k].append(decodeScaled(data + SampleBytes * k, sampleScale));
    return block;
}

QList<QList<float>> CorvaneDataGrabber::addDataDefault(const QByteArray &packet)
{
    packetQueue.append(packet);
    if (packetQueue.size() < PacketsPerFrame)
        return {};

    const quint8 c0 = counterOf(packetQueue.at(0));
    const quint8 c1 = counterOf(packetQueue.at(1));
    const quint8 c2 = counterOf(packetQueue.at(2));
    const quint8 c3 = counterOf(packetQueue.at(3));
    // For example 8, 9, 10, 11 form a frame and so do 252, 253, 254, 255; a run starting at 9 does
    // not, because 9 is not a multiple of four.
    if (c0 % 4 == 0 && c1 == quint8(c0 + 1) && c2 == quint8(c1 + 1) && c3 == quint8(c2 + 1))
        return doFrameAsDefault();

    // Only the oldest packet is dropped, so three stay queued and each new packet retries the
    // alignment; every dropped packet adds one to the loss count until a run aligns again.
    packetQueue.removeFirst();
    consoleLine(QStringLiteral("Lost packet [") + QString::number(channelTotal) + QStringLiteral("] ") + deviceName +
                QStringLiteral(" 1:") + QString::number(c0) + QStringLiteral(" 2:") + QString::number(c1) +
                QStringLiteral(" 3:") + QString::number(c2) + QStringLiteral(" 4:") + QString::number(c3));
    qDebug() << "Data grabber lost packet" << deviceName << int(c0) << int(c1) << int(c2) << int(c3);
    ++lostPackets;
    return {};
}

void CorvaneDataGrabber::decodeGroup(const char *group)
{
    // workValues is scratch space that holds the eight decoded values of the current group for
    // appendGroup.
    workValues.resize(GroupSamples);
    for (int i = 0; i < GroupSamples; ++i)
        workValues[i] = decodeScaled(group + i * SampleBytes, sampleScale);
}

void CorvaneDataGrabber::appendGroup(QList<QList<float>> &channels) const
{
    const QList<QList<int>> &positions = positionsFor(channelTotal);
    // Also bounded by channels.size(), so a positions table longer than the block cannot index
    // past it.
    for (int ch = 0; ch < positions.size() && ch < channels.size(); ++ch)
        for (int pos : positions.at(ch))
            channels[ch].append(workValues.at(pos));
}

QList<QList<float>> CorvaneDataGrabber::doFrameAsDefault()
{
    // A public entry point: never decode a frame that is not fully queued.
    if (packetQueue.size() < PacketsPerFrame)
        return {};
    // qMax keeps a negative channel count from reaching the QList size constructor.
    QList<QList<float>> channels(qMax(channelTotal, 0));

    char payload[FramePayload];
    // takeFirst removes the four oldest packets, so the queue is empty after a full frame.
    for (int p = 0; p < PacketsPerFrame; ++p) {
        const QByteArray packet = packetQueue.takeFirst();
        std::memcpy(payload + p * SamplesPerPacket * SampleBytes, packet.constData() + PayloadOffset,
                    SamplesPerPacket * SampleBytes);
    }
    for (int g = 0; g < FramePayload / GroupBytes; ++g) {
        decodeGroup(payload + g * GroupBytes);
        appendGroup(channels);
    }
    return channels;
}

QList<QList<float>> CorvaneDataGrabber::doFrameAs6x3()
{
    if (packetQueue.size() < PacketsPerFrame)
        return {};
    QList<QList<float>> channels(qMax(channelTotal, 0));
    for (int p = 0; p < PacketsPerFrame; ++p) {
        const QByteArray packet = packetQueue.takeFirst();
        // Unless there are exactly six channels the packets are still consumed, but the channels
        // stay empty.
        if (channelTotal != SamplesPerPacket)
            continue;
        const char *data = packet.constData() + PayloadOffset;
        for (int k = 0; k < SamplesPerPacket; ++k)
            channels[k].append(decodeScaled(data + SampleBytes * k, sampleScale));
    }
    return channels;
}

QList<QList<float>> CorvaneDataGrabber::addLostPackets(int count) const
{
    if (count <= 0 || channelTotal <= 0)
        return {};
    // For example channelTotal 2 and count 3 give two lists of three zeros; a non-positive count
    // or channel total gives an empty block.
    return QList<QList<float>>(channelTotal, QList<float>(count, 0.0f));
}
