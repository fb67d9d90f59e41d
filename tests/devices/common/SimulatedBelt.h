#pragma once

#include "SimulatedPeripheral.h"

#include <QList>

// Encoders of the belt and sensor packets, written from the wire format
// independently of the driver's decoders.
namespace beltpackets {

// One belt packet of `decodedChannels` channels (2 for a one-channel belt):
// samples[c] holds 4 raw values per channel (3 with more than 16 channels).
// Each later sample is sent as the smallest delta that holds it (byte, 16-bit)
// or as an absolute 24-bit value; `forceCode3` marks (channel, sample) pairs
// sent with code 3 (no field, raw value 0).
QByteArray encodeBelt(const QList<QList<qint32>> &samples, const QList<QPair<int, int>> &forceCode3 = {});
// A sensor EMG packet of 32 raw samples; bit i of `absoluteMask` sends sample i as 16-bit absolute.
QByteArray encodeEmg(const QList<qint16> &samples, quint32 absoluteMask = 0x00000001u);
// An eEMG packet of 8 raw samples; `absolute[i]` sends sample i as 16-bit absolute.
QByteArray encodeEemg(const QList<qint16> &samples, const QList<bool> &absolute);
// Groups of 8 for channels given (3 for X, Y, Z; 4 for eEMG, X, Y, Z), every value absolute.
QByteArray encodeGroups(const QList<QList<qint16>> &channels);

// AES-128-CBC, zero vector, of SHA-256(command), computed with OpenSSL's
// decrypt direction as a check of a received signature.
bool verifySignature(const QByteArray &command, const QByteArray &signature, const QByteArray &key);

} // namespace beltpackets

// A simulated belt or sensor: the control service (command and configuration
// characteristics), the data service (data, impedance, spare and, on sensors,
// auxiliary data characteristics), Battery and Device Information.
//
// Settings and stop commands must carry a valid signature made with the
// simulator's key; others are counted as refused and ignored. A settings
// command in normal mode starts streaming, in impedance mode it stops
// streaming and the impedance words answer reads; the stop command 02 ends
// streaming. LED commands (00 r g b) are recorded.
class SimulatedBelt : public SimulatedPeripheral
{
    Q_OBJECT
public:
    enum Family
    {
        Belt,
        Sensor
    };

    // `channelCount`: channels the belt sends (1, 16 or 21; sensors 1).
    SimulatedBelt(const QString &advertisedName, Family family, int channelCount, const QByteArray &key,
                  QObject *parent = nullptr);

    Family family() const { return m_family; }
    int channelCount() const { return m_channels; }
    bool isStreaming() const { return m_streaming; }
    bool inImpedanceMode() const { return m_impedanceMode; }
    int refusedCommands() const { return m_refused; }
    QList<QByteArray> acceptedCommands() const { return m_accepted; } // without signatures
    QList<QByteArray> ledCommands() const { return m_leds; }
    int rateCode() const { return m_rateCode; }

    void setModelNumber(const QByteArray &model);
    void setCalibrationRecord(const QByteArray &record);
    void setImpedanceWords(const QList<quint32> &words);
    void setBatteryLevel(quint8 level);

    // Streams `packets` belt packets (or sensor EMG packets) of a waveform: a
    // sine per channel of a different amplitude. Returns how many went out.
    int streamWaveform(int packets);
    // The raw values sent so far, per decoded channel.
    QList<QList<qint32>> sentRaw() const { return m_sentRaw; }
    // Sends any bytes on the data or auxiliary characteristic, also when not streaming.
    bool sendData(const QByteArray &packet);
    bool sendAux(const QByteArray &packet);

private:
    void onCommand(const QByteArray &value);

    Family m_family;
    int m_channels;
    QByteArray m_key;
    bool m_streaming = false;
    bool m_impedanceMode = false;
    int m_refused = 0;
    int m_rateCode = -1;
    qint64 m_phase = 0;
    QList<QByteArray> m_accepted;
    QList<QByteArray> m_leds;
    QList<QList<qint32>> m_sentRaw;
};
