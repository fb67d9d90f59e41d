/*
 * Checks the static LinvaraDevice decoders against packets built by the beltpackets encoder and
 * against hand-written bytes. Covers 24-bit reads, belt blocks with reference subtraction, gains
 * and offsets, EMG, accelerometer and eEMG groups, calibration records and impedance words.
 * Expected values are worked out here from the raw integers and the scale constants below, and
 * compared with the decoders' float output. A final randomised pass feeds arbitrary bytes to every
 * decoder and checks only the block shapes, that no sample is NaN or infinite, and that no gain is
 * zero.
 */
#include "BeltTestSupport.h"
#include "KrTest.h"
#include "SimulatedBelt.h"
#include "devices/belt/LinvaraDevice.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <cmath>

namespace {

using Block = LinvaraDevice::Block;
using beltpackets::BeltScale;
using beltpackets::be24;
using beltpackets::calibrationRecord;
using beltpackets::compareBlocks;
// Per-sample multipliers the EMG, eEMG and accelerometer checks apply to raw integers before
// converting to float; they must match the decoder's constants exactly, since QCOMPARE on floats
// only allows a tiny relative error.
constexpr double EmgScale = 0.011447318226901655;
constexpr double EemgScale = 0.11911881609679141;
constexpr double XyzScale = 0.061036087586785685;

// Expected belt block; a two-channel decode (the one-channel layout) is cut to channel 0.
Block expectedBelt(const QList<QList<qint32>> &raw, int channelCount, int reference, const QList<double> &gains = {},
                   const QList<double> &offsets = {})
{
    // Channel counts 1 and 2 both select the one-channel layout, so a two-channel decode produces
    // a single output channel, as randomisedInput also checks.
    return beltpackets::expectedBelt(raw, channelCount <= 2, reference, gains, offsets);
}

// Returns false at the first NaN or infinity; an empty block, or one with empty channels, counts
// as finite.
bool allFinite(const Block &block)
{
    for (const QList<float> &channel : block)
        for (float v : channel)
            if (!std::isfinite(v))
                return false;
    return true;
}

// Builds a random walk per channel. It starts somewhere in ±8,000,000, and each step is drawn from
// [-spread, spread] because bounded's upper limit is exclusive. Every value is clamped to the
// signed 24-bit range so it fits an absolute field. The first sample is the start value itself.
QList<QList<qint32>> randomRaw(int channels, int perChannel, QRandomGenerator &rng, int spread)
{
    QList<QList<qint32>> raw(channels);
    for (auto &ch : raw) {
        qint32 v = qint32(rng.bounded(-8000000, 8000000));
        for (int i = 0; i < perChannel; ++i) {
            ch.append(v);
            v = qBound(-8388608, v + qint32(rng.bounded(-spread, spread + 1)), 8388607);
        }
    }
    return raw;
}

} // namespace

// Each slot feeds bytes to one static decoder and compares the result with values computed
// independently in the test.
class TestLinvaraParsers : public QObject
{
    Q_OBJECT
private slots:
    void read3Bytes_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("expected");
        // Fields are big-endian and sign-extended from bit 23, so ffffff reads as -1 and 800000 as
        // the most negative value.
        QTest::newRow("minus one") << QByteArray::fromHex("ffffff") << 0 << -1;
        QTest::newRow("largest") << QByteArray::fromHex("7fffff") << 0 << 8388607;
        QTest::newRow("smallest") << QByteArray::fromHex("800000") << 0 << -8388608;
        QTest::newRow("at offset") << QByteArray::fromHex("00012345") << 1 << 0x012345;
        // A field that does not lie wholly inside the array, including one at a negative position,
        // reads as 0 rather than failing.
        QTest::newRow("not wholly inside") << QByteArray::fromHex("0102") << 0 << 0;
        QTest::newRow("negative position") << QByteArray::fromHex("010203") << -1 << 0;
    }
    void read3Bytes()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, position);
        QFETCH(int, expected);
        QCOMPARE(LinvaraDevice::read3BytesToInt(value, position), expected);
    }

    // 48 bytes carry sample 0 of 16 channels; the three headers read as 0 and
    // every delta is missing, so each channel repeats its first sample.
    void sixteenChannelsInFortyEightBytes()
    {
        QByteArray value;
        QList<QList<qint32>> raw(16);
        for (int c = 0; c < 16; ++c) {
            // Distinct values per channel, all within 24 bits. Channel 15 is the reference passed
            // to ParseData below.
            const qint32 v = (c - 8) * 100003 + (c == 15 ? 777 : 0);
            value.append(be24(v));
            // Channel counts up to 16 decode four samples per channel; a missing delta repeats the
            // previous sample.
            raw[c] = {v, v, v, v};
        }
        // 16 channels × 3 bytes: exactly the absolute first samples, with nothing after them.
        QCOMPARE(value.size(), 48);
        const Block block = LinvaraDevice::ParseData(value, 16, 15, QList<double>(21, 1.0), QList<double>(21, 0.0));
        compareBlocks(block, expectedBelt(raw, 16, 15));
        // "Aux" keeps its own value, the others their difference to it.
        QCOMPARE(block[15][0], float(raw[15][0] * BeltScale));
        // The reference is scaled and converted to float before subtracting, so the expected value
        // subtracts two floats rather than two raw integers.
        QCOMPARE(block[3][2], float(raw[3][0] * BeltScale) - float(raw[15][0] * BeltScale));
    }

    // Packets built by the independent encoder decode to what went in.
    void encodedPackets_data()
    {
        QTest::addColumn<int>("channelCount");
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("spread"); // size of the steps: selects byte, 16-bit or absolute fields
        QTest::newRow("1 channel, byte deltas") << 1 << 15 << 100;
        QTest::newRow("1 channel, 16-bit deltas") << 1 << 15 << 30000;
        QTest::newRow("16 channels, mixed fields") << 16 << 15 << 200000;
        QTest::newRow("16 channels, no reference") << 16 << -1 << 1000;
        QTest::newRow("21 channels, A1 reference") << 21 << 16 << 200000;
        QTest::newRow("21 Mini, A1 reference") << 21 << 17 << 50;
    }
    void encodedPackets()
    {
        QFETCH(int, channelCount);
        QFETCH(int, reference);
        QFETCH(int, spread);
        // Seed taken from the row's parameters, so each row sees the same data on every run and a
        // failure can be reproduced.
        QRandomGenerator rng(quint32(channelCount * 7919 + spread));
        // The one-channel layout still carries two raw channels, so the encoder is given two.
        const int decoded = channelCount == 1 ? 2 : channelCount;
        for (int round = 0; round < 20; ++round) {
            // Layouts with more than 16 channels carry three samples per channel, the others four.
            const auto raw = randomRaw(decoded, channelCount > 16 ? 3 : 4, rng, spread);
            const Block block = LinvaraDevice::ParseData(beltpackets::encodeBelt(raw), channelCount, reference,
                                                         QList<double>(21, 1.0), QList<double>(21, 0.0));
            compareBlocks(block, expectedBelt(raw, channelCount, reference));
        }
    }

    void gainsAndOffsets()
    {
        const QList<QList<qint32>> raw{{1000, 1010, 990, 50000}, {-2000, -2000, 0, 5}};
        const QList<double> gains{2.0, 0.5};
        const QList<double> offsets{100.0, -40.0};
        // Gains and offsets hold two entries only, for the two raw channels of the one-channel
        // layout.
        const Block block = LinvaraDevice::ParseData(beltpackets::encodeBelt(raw), 1, 15, gains, offsets);
        compareBlocks(block, expectedBelt(raw, 1, 15, gains, offsets));
        // Shorter lists mean gain 1 and offset 0.
        compareBlocks(LinvaraDevice::ParseData(beltpackets::encodeBelt(raw), 1, -1, {}, {}), expectedBelt(raw, 1, -1));
        // ParseData16to1 takes only the bytes and must match ParseData with no reference and
        // default gains.
        compareBlocks(LinvaraDevice::ParseData16to1(beltpackets::encodeBelt(raw)), expectedBelt(raw, 1, -1));
    }

    // Code 3 reads no field, gives raw 0 and takes 4 bytes: the next channel's
    // field is still found, and the next delta adds to 0.
    void codeThree()
    {
        const QList<QList<qint32>> raw{{500, 600, 700, 800}, {-300, -200, -100, 0}};
        // Marks channel 0, sample 2 for code 3. Decoded, that sample is 0 and sample 3 is 0 + (800
        // − 700) = 100, while channel 1 is untouched.
        const QByteArray value = beltpackets::encodeBelt(raw, {{0, 2}});
        const QList<QList<qint32>> decoded{{500, 600, 0, 100}, raw[1]};
        compareBlocks(LinvaraDevice::ParseData(value, 2, -1, {}, {}), expectedBelt(decoded, 2, -1));
    }

    // A 32-bit header is read only when more than 4 bytes remain from it.
    void headerAtTheEnd()
    {
        // 3 bytes for channel 0's first sample, 3 for channel 1's, then a zero header at offset 6
        // with exactly 4 bytes left.
        const QByteArray value = be24(1000) + be24(0) + QByteArray::fromHex("00000000");
        compareBlocks(LinvaraDevice::ParseData(value, 1, -1, {}, {}),
                      expectedBelt({{1000, 1000, 1000, 1000}, {0, 0, 0, 0}}, 1, -1));
        // One more byte: the header is read and channel 0's byte delta is there.
        compareBlocks(LinvaraDevice::ParseData(value + QByteArray(1, '\x05'), 1, -1, {}, {}),
                      expectedBelt({{1000, 1005, 1005, 1005}, {0, 0, 0, 0}}, 1, -1));
    }

    void emgPackets_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("samples");
        // Thirty bytes yield no samples at all, while 31 already yield all 32, with the fields
        // past the end filled in as described below.
        QTest::newRow("30 bytes: no samples") << 30 << 0;
        QTest::newRow("31 bytes: 32 samples") << 31 << 32;
        QTest::newRow("full packet") << 38 << 32;
    }
    void emgPackets()
    {
        QFETCH(int, length);
        QFETCH(int, samples);
        QList<qint16> values;
        for (int i = 0; i < 32; ++i)
            values.append(qint16(1000 + 3 * i - (i % 5) * 7));
        // Sample 0 and 20 absolute (2 bytes each), the rest as byte deltas: 2 + 4 + 34 = 40 bytes.
        const QByteArray full = beltpackets::encodeEmg(values, (1u << 0) | (1u << 20));
        const QByteArray value = full.left(length);
        // Preset to a value other than 0, so the check below shows that the decoder wrote the
        // out-parameter.
        unsigned short word = 0xBEEF;
        const Block block = LinvaraDevice::ParseEMGData(value, &word);
        QCOMPARE(block.size(), 1);
        QCOMPARE(block[0].size(), samples);
        if (samples == 0)
            return;
        QCOMPARE(word, quint16(0));
        // Fields beyond the value read as 0, so the last samples repeat.
        qint64 previous = 0;
        // Sample fields begin at byte 6. The loop mirrors the decoder: a field lying beyond the
        // end reads as 0, so an absolute field gives 0 and a delta repeats the previous sample.
        // With 31 bytes, sample 22's delta sits at byte 30 and is the last one read; samples 23 to
        // 31 repeat it.
        qsizetype pos = 6;
        for (int i = 0; i < 32; ++i) {
            const bool absolute = i == 0 || i == 20;
            const int width = absolute ? 2 : 1;
            const bool inside = pos + width <= value.size();
            qint64 expectedRaw =
                absolute ? (inside ? values[i] : 0) : previous + (inside ? values[i] - values[i - 1] : 0);
            previous = expectedRaw;
            pos += width;
            // The expected value is computed in double and then converted, matching a decoder that
            // scales before narrowing to float.
            QCOMPARE(block[0][i], float(double(expectedRaw) * EmgScale));
        }
    }

    void accelerometer()
    {
        QList<QList<qint16>> xyz{
            {1, 2, 3, 4, 5, 6, 7, 8}, {-10, -20, -30, -40, -50, -60, -70, -80}, {5, 6, 7, 8, 9, 10, 11, 0}};
        // Eight samples per axis. Every X value is nonzero, while Z ends in 0.
        const Block block = LinvaraDevice::ParseXYZData(beltpackets::encodeGroups(xyz));
        QCOMPARE(block.size(), 3);
        for (int a = 0; a < 3; ++a) {
            QCOMPARE(block[a].size(), 8);
            for (int i = 0; i < 7; ++i)
                QCOMPARE(block[a][i], float(xyz[a][i] * XyzScale));
        }
        // X's eighth sample is kept as written; only Z's trailing 0 is replaced.
        QCOMPARE(block[0][7], float(8 * XyzScale));
        // The last Z sample of 0.0 repeats the seventh.
        QCOMPARE(block[2][7], float(11 * XyzScale));

        // Too short for any group: the result is three empty channels rather than an empty block.
        QCOMPARE(LinvaraDevice::ParseXYZData(QByteArray(10, '\x01')), Block(3));
    }

    void eemg()
    {
        const QList<qint16> values{-5, 10, 12, 300, 290, 0, -40, 7};
        const QList<bool> absolute{true, false, false, true, false, true, false, true};
        const Block block = LinvaraDevice::ParseEEMGData(beltpackets::encodeEemg(values, absolute));
        QCOMPARE(block.size(), 1);
        QCOMPARE(block[0].size(), 8);
        for (int i = 0; i < 8; ++i) {
            const double v = values[i] * EemgScale;
            // The expected value is clamped as the decoder does: negative eEMG values read as 0.
            QCOMPARE(block[0][i], v < 0 ? 0.0f : float(v));
        }
        QCOMPARE(block[0][0], 0.0f); // raw -5
        // As with the accelerometer, short input gives the right number of channels, each empty.
        QCOMPARE(LinvaraDevice::ParseEEMGData(QByteArray(10, '\x01')), Block(1));
    }

    // Groups that mix absolute fields and byte deltas, written by hand: the flag
    // bits are 1..3 for X, Y, Z alone and 0..3 for eEMG, X, Y, Z together.
    void groupDeltas_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("withEemg");
        QTest::addColumn<QList<QList<qint32>>>("raw");
        // X, Y, Z: group 0 all absolute (100, -100, 5); group 1 X absolute 200,
        // Y -3, Z +1; groups 2..7 flag 01 (bit 0 means nothing here): +1, -1, +2.
        QByteArray xyz = QByteArray::fromHex("0000" "0e" "6400" "9cff" "0500" "02" "c800" "fd" "01");
        for (int g = 2; g < 8; ++g)
            xyz += QByteArray::fromHex("01" "01" "ff" "02");
        QList<QList<qint32>> xyzRaw{{100, 200}, {-100, -103}, {5, 6}};
        for (int g = 2; g < 8; ++g) {
            xyzRaw[0].append(xyzRaw[0].last() + 1);
            xyzRaw[1].append(xyzRaw[1].last() - 1);
            xyzRaw[2].append(xyzRaw[2].last() + 2);
        }
        QTest::newRow("accelerometer") << xyz << false << xyzRaw;
        // eEMG, X, Y, Z: group 0 all absolute (40, 1, 2, 3); groups 1..7 flag 02:
        // eEMG -7, X absolute 300 + g, Y +1, Z -1 (eEMG goes below 0 and reads 0).
        QByteArray four = QByteArray::fromHex("0000" "0f" "2800" "0100" "0200" "0300");
        QList<QList<qint32>> fourRaw{{40}, {1}, {2}, {3}};
        for (int g = 1; g < 8; ++g) {
            four += QByteArray::fromHex("02" "f9");
            // Writes 300 + g as a little-endian 16-bit field; char() keeps the low byte, and the
            // shift supplies the high byte.
            four.append(char(300 + g)).append(char((300 + g) >> 8));
            four += QByteArray::fromHex("01" "ff");
            // eEMG runs 40, 33, 26, 19, 12, 5, −2, −9, so the last two samples must read as 0.
            fourRaw[0].append(fourRaw[0].last() - 7);
            fourRaw[1].append(300 + g);
            fourRaw[2].append(fourRaw[2].last() + 1);
            fourRaw[3].append(fourRaw[3].last() - 1);
        }
        QTest::newRow("eEMG with accelerometer") << four << true << fourRaw;
    }
    void groupDeltas()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, withEemg);
        QFETCH(QList<QList<qint32>>, raw);
        // Both decoders are expected to return one channel per row of raw and eight samples per
        // channel.
        const Block block = withEemg ? LinvaraDevice::ParseEEMG_XYZData(value) : LinvaraDevice::ParseXYZData(value);
        QCOMPARE(block.size(), raw.size());
        for (int c = 0; c < raw.size(); ++c) {
            QCOMPARE(block[c].size(), 8);
            const bool eemg = withEemg && c == 0;
            for (int i = 0; i < 8; ++i) {
                const double v = raw[c][i] * (eemg ? EemgScale : XyzScale);
                QCOMPARE(block[c][i], eemg && v < 0 ? 0.0f : float(v));
            }
        }
    }

    void eemgWithAccelerometer()
    {
        const QList<QList<qint16>> channels{{-5, 1, 2, 3, 4, 5, 6, 7},
                                            {100, 101, 102, 103, 104, 105, 106, 107},
                                            {-1, -2, -3, -4, -5, -6, -7, -8},
                                            {9, 9, 9, 9, 9, 9, 9, 0}};
        const QByteArray value = beltpackets::encodeGroups(channels);
        const Block combined = LinvaraDevice::ParseEEMG_XYZData(value);
        QCOMPARE(combined.size(), 4);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 8; ++i) {
                const double v = channels[c][i] * (c == 0 ? EemgScale : XyzScale);
                QCOMPARE(combined[c][i], c == 0 && v < 0 ? 0.0f : float(v));
            }
        // Unlike ParseXYZData, the combined decoder keeps a final Z sample of 0 as 0.
        QCOMPARE(combined[3][7], 0.0f); // no Z replacement here

        // The pair splits the combined result: the first block holds eEMG alone, the second X, Y
        // and Z in that order.
        const auto parts = LinvaraDevice::ParseEEMG_XYZData_Separate(value);
        QCOMPARE(parts.first, Block{combined[0]});
        QCOMPARE(parts.second, (Block{combined[1], combined[2], combined[3]}));
        // Short input gives one empty eEMG channel and three empty accelerometer channels.
        const auto shortParts = LinvaraDevice::ParseEEMG_XYZData_Separate(QByteArray(5, '\0'));
        QCOMPARE(shortParts.first, Block(1));
        QCOMPARE(shortParts.second, Block(3));
    }

    void calibration_data()
    {
        QTest::addColumn<int>("channels");
        QTest::newRow("16-channel layout") << 16;
        QTest::newRow("21-channel layout") << 21;
    }
    void calibration()
    {
        QFETCH(int, channels);
        QList<qint16> zero;
        QList<qint32> codes;
        for (int i = 0; i < channels; ++i) {
            zero.append(qint16(100 * i - 700));
            codes.append(3000000 + 12345 * i);
        }
        const float reference = 2.4f;
        QList<double> gains(21, 1.0), offsets(21, 0.0);
        double ref = 1.0;
        const QByteArray record = calibrationRecord(channels, reference, zero, codes);
        // The return value is the number of channels whose gain and offset were updated.
        QCOMPARE(LinvaraDevice::parseCalibrationRecord(record, channels, gains, offsets, ref), channels);
        QCOMPARE(ref, double(reference));
        for (int i = 0; i < channels; ++i) {
            // Each offset is four times the channel's zero code; with zero code −700 for channel
            // 0, the offset is −2800.
            QCOMPARE(offsets[i], 4.0 * zero[i]);
            // The gain divides the scaled reference by the channel's code minus its offset, so
            // equal code and offset would leave no divisor.
            QCOMPARE(gains[i], (double(reference) / 1.7881394498431353e-08) / (codes[i] - 4.0 * zero[i]));
        }
        // Entries past the record's channel count keep whatever they held.
        for (int i = channels; i < 21; ++i) {
            QCOMPARE(gains[i], 1.0);
            QCOMPARE(offsets[i], 0.0);
        }
        // A record longer than 256 bytes: only the record itself counts.
        QList<double> g2(21, 1.0), o2(21, 0.0);
        double r2 = 1.0;
        QCOMPARE(LinvaraDevice::parseCalibrationRecord(record + QByteArray(300, '\x7f'), channels, g2, o2, r2),
                 channels);
        // The trailing 300 bytes change neither the count nor any gain.
        QCOMPARE(g2, gains);
    }

    // Invalid records never turn samples into NaN or infinity: refused as a
    // whole, or per channel where only that channel's divisor is zero.
    void invalidCalibration_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("updated");
        QTest::addColumn<QList<int>>("keptChannels");
        QList<qint16> zero(16, 0);
        QList<qint32> codes;
        for (int i = 0; i < 16; ++i)
            codes.append(2000000 + i);
        // Rows: all zeros, nothing at all, and a record cut off at 87 bytes, before its codes.
        // Each is refused as a whole.
        QTest::newRow("zeroed") << QByteArray(256, '\0') << 0 << QList<int>{};
        QTest::newRow("empty") << QByteArray() << 0 << QList<int>{};
        QTest::newRow("short of the codes") << calibrationRecord(16, 2.4f, zero, codes).left(87) << 0 << QList<int>{};
        // A reference that is zero, NaN, infinite or huge is refused as a whole.
        QTest::newRow("zero reference") << calibrationRecord(16, 0.0f, zero, codes) << 0 << QList<int>{};
        QTest::newRow("NaN reference") << calibrationRecord(16, std::nanf(""), zero, codes) << 0 << QList<int>{};
        QTest::newRow("infinite reference") << calibrationRecord(16, INFINITY, zero, codes) << 0 << QList<int>{};
        QTest::newRow("huge reference") << calibrationRecord(16, 3.0e38f, zero, codes) << 0 << QList<int>{};
        QList<qint32> someEqual = codes;
        // With zero code 0 the offset is 0, so a code of 0 leaves a zero divisor for channel 3.
        someEqual[3] = 0;   // code equals the offset 0
        someEqual[9] = 400; // 4 x zero code 100
        QList<qint16> zero9 = zero;
        zero9[9] = 100;
        QTest::newRow("two channels without divisor")
            << calibrationRecord(16, 2.4f, zero9, someEqual) << 14 << QList<int>{3, 9};
    }
    void invalidCalibration()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, updated);
        QFETCH(QList<int>, keptChannels);
        // Preset to values no record produces, so untouched entries can be recognised afterwards.
        QList<double> gains(21, 1.5), offsets(21, 8.0);
        double ref = 1.25;
        QCOMPARE(LinvaraDevice::parseCalibrationRecord(record, 16, gains, offsets, ref), updated);
        // A refused record must leave the gains, the offsets and the reference exactly as they
        // were.
        if (updated == 0) {
            QCOMPARE(gains, QList<double>(21, 1.5));
            QCOMPARE(offsets, QList<double>(21, 8.0));
            QCOMPARE(ref, 1.25);
        }
        for (int c : keptChannels) {
            QCOMPARE(gains[c], 1.5);
            QCOMPARE(offsets[c], 8.0);
        }
        // Even after a partial update, no gain may be zero or non-finite.
        for (double g : gains)
            QVERIFY(std::isfinite(g) && g != 0.0);
        // Decodes 120 bytes of 0x7f with the resulting calibration; every sample must stay finite.
        const Block block = LinvaraDevice::ParseData(QByteArray(120, '\x7f'), 16, 15, gains, offsets);
        QVERIFY(allFinite(block));
    }

    void impedances_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QList<quint32>>("words");
        QTest::addColumn<QList<double>>("expected");
        QList<quint32> words16(16, 1000000u);
        // Edge words: 0, the two words just at and just below 4294967000, and the largest word.
        // The expectations show that words from 4294967000 up read as −1, while 4294966999 still
        // goes through the linear formula.
        words16[0] = 0;
        words16[1] = 4294967000u;
        words16[2] = 4294966999u;
        words16[3] = 0xFFFFFFFFu;
        QList<double> expected16(16, 1000000.0 * 0.020457980851329924 - 23703.325309687512);
        expected16[0] = -23703.325309687512;
        expected16[1] = -1.0;
        expected16[2] = 4294966999.0 * 0.020457980851329924 - 23703.325309687512;
        expected16[3] = -1.0;
        QTest::newRow("16 channels") << 16 << words16 << expected16;
        QList<quint32> words21;
        QList<double> expected21;
        for (int i = 0; i < 21; ++i) {
            // The 21-channel layout returns raw words as doubles, with no scale or offset, large
            // words included.
            words21.append(quint32(i * 1000 + (i == 5 ? 4294967000u - 5000 : 0)));
            expected21.append(double(words21.last()));
        }
        QTest::newRow("21 channels: raw words") << 21 << words21 << expected21;
        QTest::newRow("1 channel") << 1 << QList<quint32>{123456}
                                   << QList<double>{123456 * 0.020457980851329924 - 23703.325309687512};
    }
    void impedances()
    {
        QFETCH(int, channels);
        QFETCH(QList<quint32>, words);
        QFETCH(QList<double>, expected);
        QByteArray value;
        for (quint32 w : words) {
            char bytes[4];
            // Four little-endian bytes per channel, so a valid value is exactly 4 × channels bytes
            // long.
            qToLittleEndian(w, bytes);
            value.append(bytes, 4);
        }
        QCOMPARE(LinvaraDevice::decodeImpedances(value, channels), expected);
        // Any other length is ignored.
        QVERIFY(LinvaraDevice::decodeImpedances(value.left(value.size() - 1), channels).isEmpty());
        QVERIFY(LinvaraDevice::decodeImpedances(value + QByteArray(4, '\0'), channels).isEmpty());
    }

    // Arbitrary bytes of any length: no crash, the documented shapes, finite samples.
    void randomisedInput()
    {
        // Fixed seed, so any failing input recurs on the next run.
        QRandomGenerator rng(20261212);
        for (int round = 0; round < 4000; ++round) {
            QByteArray value(rng.bounded(0, 301), '\0');
            for (char &b : value)
                b = char(rng.bounded(256));
            for (int channels : {1, 2, 16, 21}) {
                // Reference 16 for the 21-channel layout and 15 otherwise, as in the
                // encoded-packet rows.
                const Block block = LinvaraDevice::ParseData(value, channels, channels == 21 ? 16 : 15,
                                                             QList<double>(21, 1.0), QList<double>(21, 0.0));
                QCOMPARE(block.size(), channels <= 2 ? 1 : channels);
                for (const auto &ch : block)
                    QCOMPARE(ch.size(), channels > 16 ? 3 : 4);
                QVERIFY(allFinite(block));
            }
            const Block emg = LinvaraDevice::ParseEMGData(value);
            QCOMPARE(emg.size(), 1);
            // EMG yields all 32 samples from 31 bytes on, and nothing below.
            QCOMPARE(emg[0].size(), value.size() < 31 ? 0 : 32);
            QVERIFY(allFinite(emg));
            const Block xyz = LinvaraDevice::ParseXYZData(value);
            QCOMPARE(xyz.size(), 3);
            QVERIFY(allFinite(xyz));
            const Block eemg = LinvaraDevice::ParseEEMGData(value);
            QVERIFY(allFinite(eemg));
            // eEMG clamping must hold for arbitrary input as well.
            for (float v : eemg[0])
                QVERIFY(v >= 0.0f);
            const Block combined = LinvaraDevice::ParseEEMG_XYZData(value);
            QCOMPARE(combined.size(), 4);
            QVERIFY(allFinite(combined));

            // A random calibration record, then decoding with what it left.
            QList<double> gains(21, 1.0), offsets(21, 0.0);
            double ref = 1.0;
            // The lists carry over between the three channel counts in a round. Whatever one parse
            // leaves, the next parse and ParseData must still see finite, nonzero gains.
            for (int channels : {1, 16, 21}) {
                LinvaraDevice::parseCalibrationRecord(value, channels, gains, offsets, ref);
                for (int i = 0; i < 21; ++i)
                    QVERIFY(std::isfinite(gains[i]) && gains[i] != 0.0 && std::isfinite(offsets[i]));
                QVERIFY(allFinite(LinvaraDevice::ParseData(value, channels, -1, gains, offsets)));
            }
            // The result is not checked; the call must simply return on any length.
            LinvaraDevice::decodeImpedances(value, 16);
        }
    }
};

KR_TEST_MAIN(TestLinvaraParsers)
#include "tst_linvaraparsers.moc"
