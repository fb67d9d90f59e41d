/*
 * A simulated belt or sensor peripheral together with encoders for its packet formats. Writes to
 * the command characteristic go through onCommand, which records LED commands, checks the trailing
 * signature with verifySignature and sets streaming, impedance mode and rate code; streamWaveform
 * then uses the encoders to notify generated packets on the data characteristic, logging every raw
 * value in m_sentRaw for comparison with the decoder's output.
 */
#include "SimulatedBelt.h"

#include <QUuid>
#include <QtMath>

#include <openssl/evp.h>

#include <memory>

namespace {

QBluetoothUuid uuid(const char *text)
{
    return QBluetoothUuid(QUuid::fromString(QLatin1String(text)));
}

const QBluetoothUuid controlService = uuid("{a183c5a7-1e93-8deb-a113-e8d5bb5581db}");
const QBluetoothUuid configurationChar = uuid("{13553757-7d95-5fd9-91b3-87cf759abc79}");
const QBluetoothUuid commandChar = uuid("{7395ca15-5997-5a1b-a138-75a7a573b8e5}");
const QBluetoothUuid dataService = uuid("{5775ab91-ee53-57e1-a77b-1c87183bd78c}");
const QBluetoothUuid dataChar = uuid("{75851135-953a-7739-c781-5a935531397a}");
const QBluetoothUuid spareChar = uuid("{f553739f-9f1f-538d-a7d3-cd987b395eb5}");
const QBluetoothUuid impedanceChar = uuid("{7cece531-5773-5598-b885-5c193377de57}");
const QBluetoothUuid auxChar = uuid("{a397cc38-e8c3-5d7c-9353-31bae53881ff}");

void put24(QByteArray &out, qint32 v)
{
    const quint32 u = quint32(v) & 0xFFFFFFu;
    out.append(char(u >> 16));
    out.append(char(u >> 8));
    out.append(char(u));
}

void put16le(QByteArray &out, qint32 v)
{
    // Values are truncated to 16 bits and written low byte first: -2 gives FE FF.
    const quint16 u = quint16(qint16(v));
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
}

} // namespace

namespace beltpackets {

QByteArray encodeBelt(const QList<QList<qint32>> &samples, const QList<QPair<int, int>> &forceCode3)
{
    const int d = int(samples.size());
    // Beyond 16 channels the 2 x d header bits no longer fit in 32, so the header grows from 4 to
    // 8 bytes and each packet carries one sample fewer per channel.
    const bool wide = d > 16;
    const int perChannel = wide ? 3 : 4;
    QByteArray out;
    for (int c = 0; c < d; ++c)
        put24(out, samples[c].value(0));
    for (int s = 1; s < perChannel; ++s) {
        quint64 header = 0;
        QByteArray fields;
        for (int c = 0; c < d; ++c) {
            const qint32 value = samples[c].value(s);
            // Example: delta 100 takes code 0 and one byte, delta 200 code 1 and two bytes, delta
            // 40000 code 2 and the value itself in three bytes.
            const qint32 delta = value - samples[c].value(s - 1);
            int code;
            if (forceCode3.contains(qMakePair(c, s)))
                code = 3;
            else if (delta >= -128 && delta <= 127)
                code = 0;
            else if (delta >= -32768 && delta <= 32767)
                code = 1;
            else
                code = 2;
            // Channel c's code sits in bits 2c and 2c+1; the header is written little-endian
            // before that sample's fields, which follow in channel order.
            header |= quint64(code) << (2 * c);
            switch (code) {
            case 0:
                fields.append(char(qint8(delta)));
                break;
            case 1:
                put16le(fields, delta);
                break;
            case 2:
                put24(fields, value);
                break;
            default:
                fields.append(QByteArray(4, '\x5A')); // content is not read
                break;
            }
        }
        for (int b = 0; b < (wide ? 8 : 4); ++b)
            out.append(char((header >> (8 * b)) & 0xFF));
        out.append(fields);
    }
    return out;
}

QByteArray encodeEmg(const QList<qint16> &samples, quint32 absoluteMask)
{
    QByteArray out("\x00\x00", 2);
    for (int b = 0; b < 4; ++b)
        out.append(char((absoluteMask >> (8 * b)) & 0xFF));
    qint32 previous = 0;
    for (int i = 0; i < 32; ++i) {
        const qint16 v = samples.value(i);
        if (absoluteMask & (1u << i)) {
            put16le(out, v);
        } else {
            // A delta field is one signed byte, so neighbouring non-absolute samples must differ
            // by -128..127; the previous value starts at 0 and follows every sample, absolute or
            // not.
            out.append(char(qint8(v - previous)));
        }
        previous = v;
    }
    return out;
}

QByteArray encodeEemg(const QList<qint16> &samples, const QList<bool> &absolute)
{
    QByteArray out("\x00\x00", 2);
    qint32 previous = 0;
    for (int i = 0; i < 8; ++i) {
        const qint16 v = samples.value(i);
        if (absolute.value(i)) {
            // Each sample carries its own flag byte instead of a shared mask: 1 then a 16-bit
            // value, or 0 then a one-byte delta.
            out.append(char(1));
            put16le(out, v);
        } else {
            out.append(char(0));
            out.append(char(qint8(v - previous)));
        }
        previous = v;
    }
    return out;
}

QByteArray encodeGroups(const QList<QList<qint16>> &channels)
{
    // Three channels are X, Y, Z on flag bits 1..3; four are eEMG, X, Y, Z on bits 0..3.
    const int firstBit = channels.size() == 3 ? 1 : 0;
    QByteArray out("\x00\x00", 2);
    for (int g = 0; g < 8; ++g) {
        quint8 flag = 0;
        for (int c = 0; c < channels.size(); ++c)
            flag |= quint8(1u << (firstBit + c));
        out.append(char(flag));
        for (const QList<qint16> &channel : channels)
            put16le(out, channel.value(g));
    }
    return out;
}

bool verifySignature(const QByteArray &command, const QByteArray &signature, const QByteArray &key)
{
    // A 16-byte key gives AES-128, and 32 signature bytes are two whole cipher blocks, the length
    // of a SHA-256 digest.
    if (signature.size() != 32 || key.size() != 16)
        return false;
    unsigned char digest[32];
    unsigned int digestLength = 0;
    if (EVP_Digest(command.constData(), size_t(command.size()), digest, &digestLength, EVP_sha256(), nullptr) != 1)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const unsigned char iv[16] = {};
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), iv) != 1)
        return false;
    // Padding is off because the plaintext is a bare 32-byte digest; with it on, the final step
    // would try to remove padding from the last block.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    unsigned char plain[48];
    int n = 0;
    int m = 0;
    if (EVP_DecryptUpdate(ctx.get(), plain, &n, reinterpret_cast<const unsigned char *>(signature.constData()), 32) !=
            1 ||
        EVP_DecryptFinal_ex(ctx.get(), plain + n, &m) != 1)
        return false;
    return n + m == 32 && QByteArray(reinterpret_cast<const char *>(plain), 32) ==
                              QByteArray(reinterpret_cast<const char *>(digest), 32);
}

} // namespace beltpackets

SimulatedBelt::SimulatedBelt(const QString &advertisedName, Family family, int channelCount, const QByteArray &key,
                             QObject *parent)
    : SimulatedPeripheral(advertisedName, parent), m_family(family), m_channels(channelCount), m_key(key)
{
    addCharacteristic(QBluetoothUuid(quint16(0x180F)), QBluetoothUuid(quint16(0x2A19)),
                      QLowEnergyCharacteristic::Read | QLowEnergyCharacteristic::Notify, QByteArray(1, char(77)));
    addCharacteristic(QBluetoothUuid(quint16(0x180A)), QBluetoothUuid(quint16(0x2A24)), QLowEnergyCharacteristic::Read,
                      QByteArray("LQ2"));
    addCharacteristic(controlService, commandChar, QLowEnergyCharacteristic::Write);
    addCharacteristic(controlService, configurationChar, QLowEnergyCharacteristic::Read);
    addCharacteristic(dataService, dataChar, QLowEnergyCharacteristic::Notify);
    addCharacteristic(dataService, spareChar, QLowEnergyCharacteristic::Read);
    addCharacteristic(dataService, impedanceChar, QLowEnergyCharacteristic::Read);
    if (family == Sensor)
        addCharacteristic(dataService, auxChar, QLowEnergyCharacteristic::Notify);
    // A one-channel belt decodes to two channels, so it keeps two raw lists, in line with
    // encodeBelt's layout.
    m_sentRaw = QList<QList<qint32>>(channelCount == 1 ? 2 : channelCount);
    setWriteHandler(commandChar, [this](const QByteArray &value) { onCommand(value); });
}

void SimulatedBelt::setModelNumber(const QByteArray &model)
{
    setValue(QBluetoothUuid(quint16(0x2A24)), model);
}

void SimulatedBelt::setCalibrationRecord(const QByteArray &record)
{
    setValue(configurationChar, record);
}

void SimulatedBelt::setImpedanceWords(const QList<quint32> &words)
{
    QByteArray value;
    for (quint32 w : words)
        for (int b = 0; b < 4; ++b)
            value.append(char((w >> (8 * b)) & 0xFF));
    setValue(impedanceChar, value);
}

void SimulatedBelt::setBatteryLevel(quint8 level)
{
    setValue(QBluetoothUuid(quint16(0x2A19)), QByteArray(1, char(level)));
}

void SimulatedBelt::onCommand(const QByteArray &value)
{
    // LED commands are checked first and need no signature: a sensor write of four bytes starting
    // with 0.
    if (m_family == Sensor && value.size() == 4 && value.at(0) == 0) {
        m_leds.append(value);
        return;
    }
    // At least one command byte plus the 32-byte signature; the command is everything before the
    // last 32 bytes.
    if (value.size() < 33) {
        ++m_refused;
        return;
    }
    const QByteArray command = value.left(value.size() - 32);
    if (!beltpackets::verifySignature(command, value.right(32), m_key)) {
        ++m_refused;
        return;
    }
    const int kind = quint8(command.at(0));
    // Stop (kind 2) must be exactly one byte; settings (kind 1) are 9 bytes on sensors and 15 or
    // 18 on belts depending on 21 channels, which also ensures bytes 1 and 3 exist below.
    const bool validLength =
        kind == 2 ? command.size() == 1
                  : (m_family == Sensor ? command.size() == 9 : command.size() == (m_channels == 21 ? 15 : 18));
    if (!validLength || (kind != 1 && kind != 2)) {
        ++m_refused;
        return;
    }
    m_accepted.append(command);
    if (kind == 2) {
        m_streaming = false;
        m_impedanceMode = false;
        return;
    }
    if (m_family == Sensor) {
        m_streaming = true;
        return;
    }
    // Byte 1 equal to 1 picks impedance mode, which halts streaming; byte 3 is kept as the rate
    // code.
    m_impedanceMode = command.at(1) == 1;
    m_streaming = !m_impedanceMode;
    m_rateCode = quint8(command.at(3));
}

bool SimulatedBelt::sendData(const QByteArray &packet)
{
    return notify(dataChar, packet);
}

bool SimulatedBelt::sendAux(const QByteArray &packet)
{
    return notify(auxChar, packet);
}

int SimulatedBelt::streamWaveform(int packets)
{
    int sent = 0;
    for (int p = 0; p < packets && m_streaming; ++p) {
        QByteArray packet;
        if (m_family == Sensor) {
            QList<qint16> samples;
            for (int i = 0; i < 32; ++i)
                samples.append(qint16(std::lround(1000.0 * std::sin(0.05 * double(m_phase++)))));
            packet = beltpackets::encodeEmg(samples);
            for (qint16 s : samples)
                m_sentRaw[0].append(s);
        } else {
            const int d = int(m_sentRaw.size());
            const int perChannel = d > 16 ? 3 : 4;
            QList<QList<qint32>> samples(d);
            // The phase advances once per sample, shared by all channels; channel c has amplitude
            // (c+1) x 20000, so deltas reach about 200 x (c+1), at most 4200 for 21 channels, and
            // code 2 does not arise.
            for (int s = 0; s < perChannel; ++s, ++m_phase)
                for (int c = 0; c < d; ++c)
                    samples[c].append(qint32(std::lround((c + 1) * 20000.0 * std::sin(0.01 * double(m_phase)))));
            packet = beltpackets::encodeBelt(samples);
            // Raw values are logged before sending, so sentRaw also holds packets whose notify
            // failed; only successful sends are counted.
            for (int c = 0; c < d; ++c)
                m_sentRaw[c].append(samples[c]);
        }
        if (sendData(packet))
            ++sent;
    }
    return sent;
}
