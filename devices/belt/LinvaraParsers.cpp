// Decoders of the belt and sensor notifications, the calibration record and
// the impedance words. Every field that does not lie wholly inside a value
// reads as 0, so short or damaged packets decode to the full number of
// samples and never read outside the value.

#include "devices/belt/LinvaraDevice.h"

#include <QVarLengthArray>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Any position outside the value reads as 0. The other readers build on this, so a truncated
// packet yields zeros instead of reading out of bounds.
int byteAt(const QByteArray &v, qsizetype pos)
{
    return (pos >= 0 && pos < v.size()) ? int(quint8(v.at(pos))) : 0;
}

// Sign-extends the byte, so 0xFF gives -1. A position outside the value gives 0.
qint64 signedByte(const QByteArray &v, qsizetype pos)
{
    return (pos >= 0 && pos < v.size()) ? qint64(qint8(v.at(pos))) : 0;
}

// Little-endian signed 16-bit value. Both bytes must lie inside the value; if only one does, the
// result is 0, not a half-read word.
qint64 int16Le(const QByteArray &v, qsizetype pos)
{
    if (pos < 0 || pos + 2 > v.size())
        return 0;
    return qint64(qint16(quint16(byteAt(v, pos) | (byteAt(v, pos + 1) << 8))));
}

// Little-endian unsigned read of up to 8 bytes. It assembles from the highest byte down, so bytes
// 0x34 0x12 give 0x1234. Bytes past the end count as 0, so a partly present word keeps its low
// bytes.
quint64 uintLe(const QByteArray &v, qsizetype pos, int bytes)
{
    quint64 w = 0;
    for (int i = bytes - 1; i >= 0; --i)
        w = (w << 8) | quint64(byteAt(v, pos + i));
    return w;
}

// Copies the first two bytes, little-endian, into the caller's word. This happens only when the
// word pointer is given and the value reaches the decoder's minimum size; otherwise the word is
// left untouched.
void storeWord(const QByteArray &value, qsizetype minimumSize, unsigned short *word)
{
    if (word && value.size() >= minimumSize && value.size() >= 2)
        *word = quint16(uintLe(value, 0, 2));
}

// Largest gain that keeps every decodable belt sample a finite float: raw
// samples and offsets stay below 2^25 in magnitude, and the difference of two
// samples (the reference subtraction) must stay finite as well.
const double MaximumGain =
    double(std::numeric_limits<float>::max()) / (2.0 * 33554432.0 * LinvaraDevice::BeltSampleScale);

} // namespace

// Big-endian 24-bit two's complement. For example, FF FF FE gives 0xFFFFFE, which is above
// 0x7FFFFF, so the result is 0xFFFFFE - 0x1000000 = -2. All three bytes must be present, or the
// result is 0.
int LinvaraDevice::read3BytesToInt(const QByteArray &value, int position)
{
    if (position < 0 || qsizetype(position) + 3 > value.size())
        return 0;
    int v = (byteAt(value, position) << 16) | (byteAt(value, position + 1) << 8) | byteAt(value, position + 2);
    if (v & 0x800000)
        v -= 0x1000000;
    return v;
}

// The packet starts with one 24-bit absolute sample per channel. Each later sample round begins
// with a little-endian header that holds a 2-bit code per channel: 4 bytes and 4 rounds in total
// for up to 16 channels, or 8 bytes and 3 rounds for wider layouts.
LinvaraDevice::Block LinvaraDevice::ParseData(QByteArray value, int channelCount, int referenceChannel,
                                              QList<double> scales, QList<double> offsets, unsigned short *)
{
    // A channel count of zero or less yields an empty block.
    if (channelCount <= 0)
        return {};
    // The one-channel layout is decoded as two channels, and the second is dropped at the end.
    const int d = channelCount == 1 ? 2 : channelCount;
    const bool wide = d > 16;
    const int samplesPerChannel = wide ? 3 : 4;
    const int headerBytes = wide ? 8 : 4;
    const int headerBits = headerBytes * 8;
    const qsizetype size = value.size();

    // Raw samples, sample-major per channel: raw[c * samplesPerChannel + s].
    QVarLengthArray<qint64, 21 * 4> raw(qsizetype(d) * samplesPerChannel);
    qsizetype pos = 0;
    for (int c = 0; c < d; ++c) {
        // The position is checked against INT_MAX before it is narrowed to the int parameter.
        raw[c * samplesPerChannel] = pos <= INT_MAX - 3 ? read3BytesToInt(value, int(pos)) : 0;
        pos += 3;
    }
    for (int s = 1; s < samplesPerChannel; ++s) {
        quint64 header = 0;
        const qsizetype remaining = size - pos;
        // The header is read only when enough bytes follow it. Otherwise it stays 0, so every
        // channel in that round takes code 0.
        if (wide ? remaining >= 8 : remaining > 4)
            header = uintLe(value, pos, headerBytes);
        pos += headerBytes;
        for (int c = 0; c < d; ++c) {
            const int bit = 2 * c;
            // A channel whose two code bits fall outside the header gets code 0.
            const int code = bit + 1 < headerBits ? int((header >> bit) & 3u) : 0;
            qint64 &sample = raw[c * samplesPerChannel + s];
            const qint64 previous = raw[c * samplesPerChannel + s - 1];
            // Code 0 adds a signed byte and code 1 adds a signed 16-bit value to the previous
            // sample. Code 2 replaces the sample with a 24-bit absolute value. For example, a
            // 16-channel header of 0x00000001 gives channel 0 a two-byte delta and every other
            // channel a one-byte delta.
            switch (code) {
            case 0:
                sample = previous + signedByte(value, pos);
                pos += 1;
                break;
            case 1:
                sample = previous + int16Le(value, pos);
                pos += 2;
                break;
            case 2:
                sample = pos <= INT_MAX - 3 ? read3BytesToInt(value, int(pos)) : 0;
                pos += 3;
                break;
            // Code 3 carries no sample. It records 0 and skips four bytes.
            default:
                sample = 0;
                pos += 4;
                break;
            }
        }
    }

    // Each sample becomes (raw - offset) × BeltSampleScale × gain. A channel with no calibration
    // entry uses gain 1 and offset 0.
    Block block(d);
    for (int c = 0; c < d; ++c) {
        const double gain = c < scales.size() ? scales.at(c) : 1.0;
        const double offset = c < offsets.size() ? offsets.at(c) : 0.0;
        QList<float> &out = block[c];
        out.resize(samplesPerChannel);
        for (int s = 0; s < samplesPerChannel; ++s) {
            // Gains and offsets come from the belt's calibration record; a sample
            // that would not be a finite number is recorded as 0 instead.
            const float v = float((double(raw[c * samplesPerChannel + s]) - offset) * BeltSampleScale * gain);
            out[s] = std::isfinite(v) ? v : 0.0f;
        }
    }
    // The reference row is copied before the loop. Every other channel subtracts the same
    // unmodified values, and the reference channel itself keeps its own signal.
    if (referenceChannel >= 0 && referenceChannel < d) {
        const QList<float> ref = block.at(referenceChannel);
        for (int c = 0; c < d; ++c) {
            if (c == referenceChannel)
                continue;
            for (int i = 0; i < block[c].size() && i < ref.size(); ++i)
                block[c][i] -= ref.at(i);
        }
    }
    // Whenever two channels were decoded (a channel count of 1 or 2), only the first row is
    // returned.
    if (d == 2)
        block.removeLast();
    return block;
}

// The one-channel layout, with no reference subtraction and unit gains.
LinvaraDevice::Block LinvaraDevice::ParseData16to1(QByteArray value, unsigned short *word)
{
    return ParseData(value, 1, -1, {}, {}, word);
}

// Anything under 31 bytes gives one empty row. Otherwise a 32-bit flag word at byte 2 selects, per
// sample, either an absolute 16-bit value (bit set) or a signed-byte delta from the previous
// sample, which starts at 0. The result is always 32 samples.
LinvaraDevice::Block LinvaraDevice::ParseEMGData(QByteArray value, unsigned short *word)
{
    if (value.size() < 31)
        return Block(1);
    storeWord(value, 31, word);
    const quint32 flags = quint32(uintLe(value, 2, 4));
    qsizetype pos = 6;
    QList<float> samples;
    samples.reserve(32);
    qint64 previous = 0;
    for (int i = 0; i < 32; ++i) {
        if (flags & (1u << i)) {
            previous = int16Le(value, pos);
            pos += 2;
        } else {
            previous += signedByte(value, pos);
            pos += 1;
        }
        samples.append(float(double(previous) * EmgSampleScale));
    }
    return Block{samples};
}

// Eight groups, each led by a flag byte. Bits 1, 2 and 3 (not bit 0) choose an absolute 16-bit
// value for x, y and z; a clear bit means a signed-byte delta. Values of 10 bytes or fewer give
// three empty rows.
LinvaraDevice::Block LinvaraDevice::ParseXYZData(QByteArray value, unsigned short *word)
{
    if (value.size() <= 10)
        return Block(3);
    storeWord(value, 11, word);
    Block block(3);
    qint64 previous[3] = {0, 0, 0};
    qsizetype pos = 2;
    for (int g = 0; g < 8; ++g) {
        const int flag = byteAt(value, pos);
        pos += 1;
        for (int a = 0; a < 3; ++a) {
            if (flag & (1 << (a + 1))) {
                previous[a] = int16Le(value, pos);
                pos += 2;
            } else {
                previous[a] += signedByte(value, pos);
                pos += 1;
            }
            block[a].append(float(double(previous[a]) * AccelerometerScale));
        }
    }
    // A final z sample of exactly 0 repeats the one before it. For example, 5.0 followed by 0
    // becomes 5.0, 5.0.
    QList<float> &z = block[2];
    if (z.size() >= 3 && z.last() == 0.0f)
        z.last() = z.at(z.size() - 2);
    return block;
}

// Only a flag byte equal to 1 means an absolute 16-bit value; any other flag value means a
// signed-byte delta. Scaled values below 0 are recorded as 0.
LinvaraDevice::Block LinvaraDevice::ParseEEMGData(QByteArray value, unsigned short *word)
{
    if (value.size() <= 10)
        return Block(1);
    storeWord(value, 11, word);
    QList<float> samples;
    samples.reserve(8);
    qint64 previous = 0;
    qsizetype pos = 2;
    for (int i = 0; i < 8; ++i) {
        const int flag = byteAt(value, pos);
        pos += 1;
        if (flag == 1) {
            previous = int16Le(value, pos);
            pos += 2;
        } else {
            previous += signedByte(value, pos);
            pos += 1;
        }
        const double v = double(previous) * EemgSampleScale;
        samples.append(v < 0 ? 0.0f : float(v));
    }
    return Block{samples};
}

// Same group layout as the accelerometer decoder, but flag bits 0 to 3 map to the eEMG channel and
// the x, y and z axes in that order. Only the eEMG row is clamped at 0.
LinvaraDevice::Block LinvaraDevice::ParseEEMG_XYZData(QByteArray value, unsigned short *word)
{
    if (value.size() <= 10)
        return Block(4);
    storeWord(value, 11, word);
    Block block(4);
    qint64 previous[4] = {0, 0, 0, 0};
    qsizetype pos = 2;
    for (int g = 0; g < 8; ++g) {
        const int flag = byteAt(value, pos);
        pos += 1;
        for (int c = 0; c < 4; ++c) {
            if (flag & (1 << c)) {
                previous[c] = int16Le(value, pos);
                pos += 2;
            } else {
                previous[c] += signedByte(value, pos);
                pos += 1;
            }
            if (c == 0) {
                const double v = double(previous[c]) * EemgSampleScale;
                block[c].append(v < 0 ? 0.0f : float(v));
            } else {
                block[c].append(float(double(previous[c]) * AccelerometerScale));
            }
        }
    }
    return block;
}

// Splits the four rows into an eEMG block and a three-axis accelerometer block.
QPair<LinvaraDevice::Block, LinvaraDevice::Block> LinvaraDevice::ParseEEMG_XYZData_Separate(QByteArray value,
                                                                                            unsigned short *word)
{
    const Block combined = ParseEEMG_XYZData(value, word);
    if (combined.size() != 4)
        return {};
    return {Block{combined.at(0)}, Block{combined.at(1), combined.at(2), combined.at(3)}};
}

// The reference is the float bit pattern of bytes 4 to 7. Offsets are 16-bit values from byte 8,
// multiplied by 4. Codes are 24-bit big-endian values from byte 40 (or 50 for 21 channels).
// Records need 88 bytes for 16 channels and 113 bytes for 21.
int LinvaraDevice::parseCalibrationRecord(const QByteArray &value, int channelCount, QList<double> &scales,
                                          QList<double> &offsets, double &reference)
{
    // The record is at most 256 bytes; anything beyond is not part of it.
    const QByteArray record = value.left(256);
    const bool wide = channelCount == 21;
    const int channels = wide ? 21 : 16;
    const int zeroStart = 8;
    const int codeStart = wide ? 50 : 40;
    const int needed = codeStart + 3 * channels;
    if (record.size() < needed)
        return 0;

    float ref = 0;
    const quint32 refBits = quint32(uintLe(record, 4, 4));
    std::memcpy(&ref, &refBits, sizeof ref);
    const double refValue = double(ref);
    if (!std::isfinite(refValue) || refValue == 0.0)
        return 0;

    // Once the record passes its checks, the lists are padded to the layout's channel count, even
    // if no channel is then updated.
    while (scales.size() < channels)
        scales.append(1.0);
    while (offsets.size() < channels)
        offsets.append(0.0);

    int updated = 0;
    for (int i = 0; i < channels; ++i) {
        const double offset = 4.0 * double(int16Le(record, zeroStart + 2 * i));
        const double code = double(read3BytesToInt(record, codeStart + 3 * i));
        // A code equal to its offset divides by zero. The gain becomes infinite and that channel
        // is skipped. Gains above MaximumGain are skipped too, so decoded samples stay finite
        // floats.
        const double gain = (refValue / CalibrationDivisor) / (code - offset);
        if (!std::isfinite(gain) || gain == 0.0 || std::fabs(gain) > MaximumGain)
            continue;
        scales[i] = gain;
        offsets[i] = offset;
        ++updated;
    }
    if (updated > 0)
        reference = refValue;
    return updated;
}

// The 21-channel layout reports the raw word. Other layouts apply the scale and offset; a word at
// or above ImpedanceNoContact becomes -1.
QList<double> LinvaraDevice::decodeImpedances(const QByteArray &value, int channelCount)
{
    if (channelCount <= 0 || value.size() != qsizetype(4) * channelCount)
        return {};
    QList<double> result;
    result.reserve(channelCount);
    for (int c = 0; c < channelCount; ++c) {
        const quint32 word = quint32(uintLe(value, 4 * c, 4));
        if (channelCount == 21)
            result.append(double(word));
        else if (word < ImpedanceNoContact)
            result.append(double(word) * ImpedanceScale - ImpedanceOffset);
        else
            result.append(-1.0);
    }
    return result;
}

// Sensor devices use the EMG decoder. Belts decode with this device's channel total, reference
// channel and the calibration taken from its record.
LinvaraDevice::Block LinvaraDevice::receiveData(QByteArray value)
{
    if (linvaraFamily == SensorFamily)
        return ParseEMGData(value);
    return ParseData(value, channelTotal, referenceChannel, channelScales, channelOffsets);
}
