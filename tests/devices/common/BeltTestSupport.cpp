/*
 * Test helpers for belt decoding: be24 and calibrationRecord build the bytes a belt hands over,
 * expectedBelt works out on its own what the decoder should output from raw counts, and
 * compareBlocks checks decoded blocks against that result inside a running Qt test.
 */
#include "BeltTestSupport.h"

#include <QString>
#include <QTest>
#include <QtEndian>

#include <cstring>

namespace beltpackets {

QByteArray be24(qint32 v)
{
    const quint32 u = quint32(v) & 0xFFFFFFu;
    const char bytes[3] = {char(u >> 16), char(u >> 8), char(u)};
    return QByteArray(bytes, 3);
}

QByteArray calibrationRecord(int channels, float reference, const QList<qint16> &zero, const QList<qint32> &codes)
{
    QByteArray record(256, '\0');
    quint32 bits;
    std::memcpy(&bits, &reference, 4);
    qToLittleEndian(bits, record.data() + 4);
    // The zero codes take two bytes per channel from offset 8, so the calibration codes start
    // right after them: 8 + 2 x 21 = 50 and 8 + 2 x 16 = 40; missing list entries become 0 through
    // value().
    const int codeStart = channels == 21 ? 50 : 40;
    for (int i = 0; i < channels; ++i) {
        qToLittleEndian(zero.value(i), record.data() + 8 + 2 * i);
        record.replace(codeStart + 3 * i, 3, be24(codes.value(i)));
    }
    return record;
}

QList<QList<float>> expectedBelt(const QList<QList<qint32>> &raw, bool firstChannelOnly, int reference,
                                 const QList<double> &gains, const QList<double> &offsets)
{
    QList<QList<float>> out(raw.size());
    for (int c = 0; c < raw.size(); ++c)
        for (qint32 r : raw[c])
            out[c].append(float((double(r) - offsets.value(c, 0.0)) * BeltScale * gains.value(c, 1.0)));
    // Subtraction runs on the values after scale and gain, leaves the reference channel itself
    // unchanged, and is skipped for an out-of-range reference such as -1.
    if (reference >= 0 && reference < raw.size())
        for (int c = 0; c < raw.size(); ++c)
            if (c != reference)
                for (int i = 0; i < out[c].size(); ++i)
                    out[c][i] -= out[reference][i];
    if (firstChannelOnly)
        out.resize(1);
    return out;
}

void compareBlocks(const QList<QList<float>> &actual, const QList<QList<float>> &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int c = 0; c < expected.size(); ++c) {
        QCOMPARE(actual[c].size(), expected[c].size());
        // Adding 1 to both sides turns qFuzzyCompare's relative test into a near-absolute one for
        // values close to zero, where it would otherwise demand exact equality.
        for (int i = 0; i < expected[c].size(); ++i)
            QVERIFY2(qFuzzyCompare(1.0f + actual[c][i], 1.0f + expected[c][i]),
                     qPrintable(QStringLiteral("channel %1 sample %2: %3 != %4")
                                    .arg(c)
                                    .arg(i)
                                    .arg(actual[c][i])
                                    .arg(expected[c][i])));
    }
}

} // namespace beltpackets
