/*
 * Holds the program-wide RR unit and converts heart values between beats per minute and
 * milliseconds per beat, with each conversion guarding a zero input so that it yields 0 rather
 * than an infinity.
 */
#include "app/AmbrelCommon.h"

#include <QMetaType>

// Beats per minute until the model sets it from the settings.
AmbrelCommon::DimensionRR AmbrelCommon::currentDimensionRR = AmbrelCommon::BPM;

namespace {

// 1000 / (value / 60) and (1000 / value) * 60, with 0 for 0.
float msFromBpm(float bpm)
{
    const float beatsPerSecond = bpm / 60.0f;
    return beatsPerSecond == 0.0f ? 0.0f : 1000.0f / beatsPerSecond;
}

float bpmFromMs(float ms)
{
    return ms == 0.0f ? 0.0f : (1000.0f / ms) * 60.0f;
}

} // namespace

AmbrelCommon::AmbrelCommon(QObject *parent) : QObject(parent)
{
    registerTypes();
}

void AmbrelCommon::registerTypes()
{
    qRegisterMetaType<AmbrelCommon::ECGProcessingTemplate>("AmbrelCommon::ECGProcessingTemplate");
    qRegisterMetaType<AmbrelCommon::DimensionRR>("AmbrelCommon::DimensionRR");
    // Also registered under the names without the class prefix, so that signatures spelled that
    // way resolve to the same types.
    qRegisterMetaType<AmbrelCommon::ECGProcessingTemplate>("ECGProcessingTemplate");
    qRegisterMetaType<AmbrelCommon::DimensionRR>("DimensionRR");
}

float AmbrelCommon::fromMs(DimensionRR to, float ms)
{
    switch (to) {
    case BPM:
        return bpmFromMs(ms);
    case MS:
        return ms;
    }
    return ms;
}

float AmbrelCommon::fromBpm(DimensionRR to, float bpm)
{
    switch (to) {
    case BPM:
        return bpm;
    case MS:
        return msFromBpm(bpm);
    }
    return bpm;
}

float AmbrelCommon::fromHz(DimensionRR to, float hz)
{
    switch (to) {
    case BPM:
        return hz * 60.0f;
    case MS:
        // Hertz is beats per second: 2 Hz gives 120 bpm above and 500 ms here.
        return hz == 0.0f ? 0.0f : 1000.0f / hz;
    }
    return hz;
}

float AmbrelCommon::convertDimension(DimensionRR from, DimensionRR to, float value)
{
    if (from == to)
        return value;
    if (from == MS && to == BPM)
        return bpmFromMs(value);
    if (from == BPM && to == MS)
        return msFromBpm(value);
    return value;
}
