/*
 * Test-side encoder of headset data packets: values in µV become 24-bit counts, counts become
 * big-endian slot bytes, and encode() lays channel samples into packets behind a counter byte that
 * continues across calls.
 */
#include "HeadsetPacketEncoder.h"

#include <cmath>

qint32 HeadsetPacketEncoder::countsFor(double microvolts)
{
    // Example: 1 µV / 0.0476837 ≈ 20.97, rounded to 21 counts; anything past about ±400000 µV
    // clamps to the 24-bit limits.
    const double counts = std::round(microvolts / MicrovoltsPerCount);
    if (counts >= 8388607.0)
        return 8388607;
    if (counts <= -8388608.0)
        return -8388608;
    return qint32(counts);
}

QByteArray HeadsetPacketEncoder::sampleBytes(qint32 counts)
{
    const quint32 u = quint32(counts) & 0xFFFFFFu;
    QByteArray b(3, '\0');
    b[0] = char((u >> 16) & 0xFF);
    b[1] = char((u >> 8) & 0xFF);
    b[2] = char(u & 0xFF);
    return b;
}

QList<int> HeadsetPacketEncoder::slotOwners(int channelCount)
{
    switch (channelCount) {
    case 1:
        return {0, 0, 0, 0, 0, 0, 0, 0};
    case 2:
        return {0, 1, 0, 1, 0, 1, 0, 1};
    case 4:
        return {0, -1, -1, 1, 2, -1, -1, 3};
    case 6:
        return {0, -1, 1, 2, 3, 4, -1, 5};
    case 8:
        return {0, 1, 2, 3, 4, 5, 6, 7};
    default:
        return {-1, -1, -1, -1, -1, -1, -1, -1};
    }
}

int HeadsetPacketEncoder::samplesPerFrame(int channelCount)
{
    const QList<int> owners = slotOwners(channelCount);
    // Each slot channel 0 owns carries one of its samples in each of the three groups: 1 channel
    // owns 8 slots so 24 samples, 2 channels 4 slots so 12, and 4, 6 or 8 channels one slot so 3.
    return 3 * int(owners.count(0));
}

QByteArray HeadsetPacketEncoder::packet(const QByteArray &payload18)
{
    QByteArray p;
    p.append(char(m_counter));
    p.append('\0');
    p.append(payload18);
    // The counter wraps from 255 to 0 as a quint8.
    ++m_counter;
    return p;
}

QList<QByteArray> HeadsetPacketEncoder::encode(const QList<QList<qint32>> &counts)
{
    QList<QByteArray> packets;
    if (counts.isEmpty())
        return packets;
    if (m_format6x3) {
        // Channel 0's length sets the instant count; absent channels or samples are sent as 0.
        for (int i = 0; i < counts.at(0).size(); ++i) {
            QByteArray payload;
            for (int ch = 0; ch < 6; ++ch)
                payload.append(sampleBytes(ch < counts.size() && i < counts.at(ch).size() ? counts.at(ch).at(i) : 0));
            packets.append(packet(payload));
        }
        return packets;
    }

    const int channels = int(counts.size());
    const QList<int> owners = slotOwners(channels);
    const int perFrame = samplesPerFrame(channels);
    if (perFrame == 0)
        return packets;
    // Samples left over after the last whole frame are not encoded.
    const int frames = int(counts.at(0).size()) / perFrame;
    QList<int> next(channels, 0); // next sample index per channel
    for (int f = 0; f < frames; ++f) {
        QByteArray payload; // 72 bytes: three groups of eight slots
        for (int group = 0; group < 3; ++group)
            for (int slot = 0; slot < 8; ++slot) {
                const int ch = owners.at(slot);
                payload.append(sampleBytes(ch < 0 ? 0 : counts.at(ch).at(next[ch]++)));
            }
        for (int p = 0; p < 4; ++p)
            packets.append(packet(payload.mid(p * 18, 18)));
    }
    return packets;
}
