#pragma once

#include <QByteArray>
#include <QList>

namespace beltpackets {

// What one count of a belt sample is worth in the decoded signal.
constexpr double BeltScale = 0.0242076659560245;

// The low 24 bits of `v`, most significant byte first.
QByteArray be24(qint32 v);

// A belt calibration record of 256 bytes: the reference voltage, then the zero
// codes and the calibration codes of `channels` channels (16 or 21).
QByteArray calibrationRecord(int channels, float reference, const QList<qint16> &zero, const QList<qint32> &codes);

// What the decoder must make of raw belt counts: (raw - offset) x scale x gain,
// the reference channel subtracted from the others; `firstChannelOnly` cuts the
// result to channel 0 (the one-channel layout).
QList<QList<float>> expectedBelt(const QList<QList<qint32>> &raw, bool firstChannelOnly, int reference,
                                 const QList<double> &gains = {}, const QList<double> &offsets = {});

// Compares decoded blocks sample by sample (float precision); fails the running test.
void compareBlocks(const QList<QList<float>> &actual, const QList<QList<float>> &expected);

} // namespace beltpackets
