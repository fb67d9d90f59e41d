#pragma once

#include "HeadsetPacketEncoder.h"
#include "SimulatedPeripheral.h"

// A simulated headset: the headset service (data characteristic notifying
// 20-byte packets, command characteristic), Battery and Device Information.
// A start command (format byte 1 or 2, rate code) starts streaming with the
// counter at 0; the stop command 00 00 ends it. Packets are built by
// HeadsetPacketEncoder and go out only while streaming with notifications on.
class SimulatedHeadset : public SimulatedPeripheral
{
    Q_OBJECT
public:
    SimulatedHeadset(const QString &advertisedName, int channelCount, QObject *parent = nullptr);

    static QBluetoothUuid serviceUuid();
    static QBluetoothUuid dataUuid();
    static QBluetoothUuid commandUuid();

    int channelCount() const { return m_channels; }
    bool isStreaming() const { return m_streaming; }
    QByteArray lastStartCommand() const { return m_lastStart; }
    int rateHz() const { return m_rateCode * 125; }
    void setBatteryLevel(quint8 level);

    // Sends counts given channel-wise (whole frames) as packets; returns how many went out.
    int stream(const QList<QList<qint32>> &counts);
    // Sends `frames` frames of a fixed pattern (a ramp per channel).
    int streamFrames(int frames);
    // Sends any bytes as one notification of the data characteristic, also when not streaming.
    bool sendRaw(const QByteArray &packet);

    // Misbehaviour.
    void skipCounters(int count) { m_skip += count; } // counters jump ahead (a firmware fault)
    void dropNext(int count) { m_drop += count; }     // the next packets are lost on the air
    bool swapPairs = false;                           // every two packets go out in swapped order
    int sentPackets() const { return m_sent; }

private:
    bool sendPacket(const QByteArray &packet);

    int m_channels;
    bool m_streaming = false;
    int m_rateCode = 0;
    QByteArray m_lastStart;
    HeadsetPacketEncoder m_encoder;
    int m_skip = 0;
    int m_drop = 0;
    int m_sent = 0;
    qint32 m_ramp = 0;
};
