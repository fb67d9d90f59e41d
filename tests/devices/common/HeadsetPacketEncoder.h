#pragma once

#include <QByteArray>
#include <QList>

// Builds headset data packets the way the device does, independently of the
// driver's decoder. A packet: counter byte, one unused byte, six 24-bit
// big-endian two's complement sample slots. One count is 400000 / 2^23 µV.
//
// Default layout: four packets (counters c..c+3, c a multiple of 4) carry a
// 72-byte payload read as three groups of eight slots; each slot belongs to a
// channel by the table below. 6x3 layout: one packet per instant, slot k is channel k.
class HeadsetPacketEncoder
{
public:
    static constexpr double MicrovoltsPerCount = 400000.0 / 8388608.0; // 0.0476837158203125

    // Counts for a value in µV, rounded and clamped to the 24-bit range.
    static qint32 countsFor(double microvolts);
    static QByteArray sampleBytes(qint32 counts);

    // The channel each of the eight slots of a group carries, -1 for an unused slot.
    static QList<int> slotOwners(int channelCount);
    // Samples per channel carried by one default frame (0 for an unsupported count).
    static int samplesPerFrame(int channelCount);

    explicit HeadsetPacketEncoder(bool format6x3 = false, quint8 firstCounter = 0)
        : m_format6x3(format6x3), m_counter(firstCounter)
    {}

    // Encodes counts given channel-wise. Default layout: whole frames only, the
    // channel lengths being a multiple of samplesPerFrame(); 6x3: six channels.
    QList<QByteArray> encode(const QList<QList<qint32>> &counts);

    quint8 nextCounter() const { return m_counter; }
    void setNextCounter(quint8 counter) { m_counter = counter; }

private:
    QByteArray packet(const QByteArray &payload18);

    bool m_format6x3;
    quint8 m_counter;
};
