#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Packet layouts of the headset's data characteristic.
enum class enumCorvaneFrameFormat : int
{
    Default = 0,    // four consecutive packets form one frame of 24 samples
    Format6x3 = 18, // every packet carries one 3-byte sample of each of six channels
};

// Turns the 20-byte notifications of the headset's data characteristic into
// channel-wise blocks. Each packet: byte 0 a counter (+1 per packet, wrapping),
// byte 1 unused, bytes 2..19 six 24-bit big-endian two's complement samples.
class CorvaneDataGrabber
{
public:
    static constexpr int PacketSize = 20;
    static constexpr int PacketsPerFrame = 4;

    CorvaneDataGrabber(int channelCount, enumCorvaneFrameFormat format);

    // Takes one notification. Returns a block (often empty); `lost`, when given,
    // becomes 1 when the 6x3 layout sees a gap in the counters.
    QList<QList<float>> addData(const QByteArray &packet, int *lost = nullptr);

    // Decodes the four oldest queued packets as one default frame and removes them.
    QList<QList<float>> doFrameAsDefault();
    // Decodes the four oldest queued packets in the 6x3 layout and removes them.
    QList<QList<float>> doFrameAs6x3();
    // A block of channelTotal channels holding `count` zeros each.
    QList<QList<float>> addLostPackets(int count) const;

    // One 3-byte sample as the headset sends it, in microvolts.
    static float decodeSample(const char *bytes);
    static double defaultSampleScale();

    int channelCount() const { return channelTotal; }
    enumCorvaneFrameFormat format() const { return frameFormat; }
    int lostPacketCount() const { return lostPackets; }
    int queuedPackets() const { return int(packetQueue.size()); }
    QString name() const { return deviceName; }
    void setName(const QString &name) { deviceName = name; }

private:
    QList<QList<float>> addData6x3(const QByteArray &packet, int *lost);
    QList<QList<float>> addDataDefault(const QByteArray &packet);
    void decodeGroup(const char *group);
    void appendGroup(QList<QList<float>> &channels) const;

    int channelTotal;
    enumCorvaneFrameFormat frameFormat;
    int lostPackets = 0;
    QString deviceName;
    QList<float> workValues;
    QList<QByteArray> packetQueue;
    bool firstPacket = true;
    quint8 lastCounter = 0;
    double sampleScale;
};
