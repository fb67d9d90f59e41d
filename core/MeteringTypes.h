#pragma once
// Records of the spectrum and meta-index metering of the acquisition core.

#include "signal/spectrum/RhythmNormalizer.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// One channel's band values of one metered pass.
struct StandartRhythmSample
{
    float alpha = 0;
    float beta = 0;
    float gamma = 0;
    float delta = 0;
    float theta = 0;
    float spectrumPower = 0; // square root of the channel's summed spectrum
    qint64 timestampMs = 0;  // time of the pass, ms since the epoch
};

// The spectra of one metered pass: per analyser its last spectrum.
struct SpectrumSnapshot
{
    qint64 timestampMs = 0;
    QList<QList<float>> spectra;
};

// A meta-index normaliser's current result. The empty result holds -1 in the
// four values, no flag and time 0.
using MetaIndexResult = RhythmNormalizerReading;

// One meta index (Meditation, Concentration): its normaliser, the montage
// channels that feed it and the time-out for missing input.
class MetaIndexState : public RhythmNormalizer
{
public:
    MetaIndexState();

    QList<int> channels;            // empty: the index does not take part in metering
    QList<MetaIndexResult> history; // filled while the core grabs data
    qint64 missingSinceMs = -1;     // when the index last went without input, -1: it has input
    qint64 timeoutMs = 1000;        // level drops to 0 after this long without input
    QString name;
};

namespace Metering {

// Signal quality 0..100 of a channel from its spectrum power p (the square
// root of its summed amplitude spectrum): rises linearly to 100 at p = 10,
// stays 100 up to 30, falls linearly to 0 at 50 and above. A power that is not
// a finite number has quality 0.
int signalQualityFromPower(float p);

} // namespace Metering
