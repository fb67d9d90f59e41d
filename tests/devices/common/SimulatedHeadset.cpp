/*
 * A simulated headset that accepts two-byte start and stop commands and, while streaming, notifies
 * packets built by a HeadsetPacketEncoder. stream() applies the test's disturbances to those
 * packets (counter skips, pair swaps and drops) before sending, and streamFrames feeds it a rising
 * ramp for a number of frames.
 */
#include "SimulatedHeadset.h"

#include <QUuid>

QBluetoothUuid SimulatedHeadset::serviceUuid()
{
    return QBluetoothUuid(QUuid(QStringLiteral("f0001298-0451-4000-b000-000000000000")));
}

QBluetoothUuid SimulatedHeadset::dataUuid()
{
    return QBluetoothUuid(QUuid(QStringLiteral("f0001299-0451-4000-b000-000000000000")));
}

QBluetoothUuid SimulatedHeadset::commandUuid()
{
    return QBluetoothUuid(QUuid(QStringLiteral("f000129a-0451-4000-b000-000000000000")));
}

SimulatedHeadset::SimulatedHeadset(const QString &advertisedName, int channelCount, QObject *parent)
    : SimulatedPeripheral(advertisedName, parent), m_channels(channelCount)
{
    addCharacteristic(QBluetoothUuid(quint16(0x180F)), QBluetoothUuid(quint16(0x2A19)),
                      QLowEnergyCharacteristic::Read | QLowEnergyCharacteristic::Notify, QByteArray(1, char(80)));
    addCharacteristic(QBluetoothUuid(quint16(0x180A)), QBluetoothUuid(quint16(0x2A24)), QLowEnergyCharacteristic::Read,
                      QByteArray("HS-1"));
    addCharacteristic(serviceUuid(), dataUuid(), QLowEnergyCharacteristic::Notify);
    addCharacteristic(serviceUuid(), commandUuid(), QLowEnergyCharacteristic::Write);

    setWriteHandler(commandUuid(), [this](const QByteArray &command) {
        // Anything but two bytes, and any other format or rate code, is ignored without a trace.
        if (command.size() != 2)
            return;
        const int format = quint8(command.at(0));
        const int code = quint8(command.at(1));
        if (format == 0 && code == 0) {
            m_streaming = false;
            return;
        }
        if ((format == 1 || format == 2) && (code == 1 || code == 2 || code == 4 || code == 8)) {
            m_lastStart = command;
            m_rateCode = code;
            m_streaming = true;
            // Every start makes a fresh encoder, so counters restart at 0 and format 2 selects the
            // 6x3 layout.
            m_encoder = HeadsetPacketEncoder(format == 2, 0);
        }
    });
}

void SimulatedHeadset::setBatteryLevel(quint8 level)
{
    setValue(QBluetoothUuid(quint16(0x2A19)), QByteArray(1, char(level)));
}

bool SimulatedHeadset::sendRaw(const QByteArray &packet)
{
    if (!notify(dataUuid(), packet))
        return false;
    // Only successful notifies are counted.
    ++m_sent;
    return true;
}

bool SimulatedHeadset::sendPacket(const QByteArray &packet)
{
    return m_streaming && sendRaw(packet);
}

int SimulatedHeadset::stream(const QList<QList<qint32>> &counts)
{
    if (!m_streaming)
        return 0;
    // Counters run on as if the skipped packets had been sent.
    const quint8 offset = quint8(m_skip);
    // Example: a skip of 3 turns counters 0..3 into 3..6 and moves the next start to 7; the sum
    // wraps past 255.
    m_skip = 0;
    QList<QByteArray> packets = m_encoder.encode(counts);
    for (QByteArray &p : packets)
        p[0] = char(quint8(quint8(p.at(0)) + offset));
    m_encoder.setNextCounter(quint8(m_encoder.nextCounter() + offset));
    if (swapPairs)
        for (int i = 0; i + 1 < packets.size(); i += 2)
            packets.swapItemsAt(i, i + 1);
    int sent = 0;
    for (const QByteArray &p : packets) {
        // Drops happen after the counters are set, so dropped packets leave gaps in the counter
        // sequence; the drop count carries over to later calls until used up.
        if (m_drop > 0) {
            --m_drop;
            continue;
        }
        sent += sendPacket(p) ? 1 : 0;
    }
    return sent;
}

int SimulatedHeadset::streamFrames(int frames)
{
    const bool sixByThree = m_lastStart.size() == 2 && quint8(m_lastStart.at(0)) == 2;
    const int channels = sixByThree ? 6 : m_channels;
    // In 6x3 a frame is four packets of one instant each, so four instants per frame.
    const int perFrame = sixByThree ? 4 : HeadsetPacketEncoder::samplesPerFrame(channels);
    QList<QList<qint32>> counts(channels);
    for (int i = 0; i < frames * perFrame; ++i) {
        for (int ch = 0; ch < channels; ++ch)
            counts[ch].append((m_ramp + 1000 * ch) % 8388607);
        ++m_ramp;
    }
    return stream(counts);
}
