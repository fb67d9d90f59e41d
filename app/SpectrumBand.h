#pragma once

#include <QMetaType>
#include <QString>

// One heart-rate-variability band of the RR spectrum ("VLF", "LF", "HF",
// "UHF" or "TP") with its range in Hz. Unlike the EEG rhythm bands, both
// ends belong to the band.
struct SpectrumBand
{
    QString name;
    float from = 0.0f;
    float to = 0.0f;

    bool contains(float frequency) const { return from <= frequency && frequency <= to; }
};

Q_DECLARE_METATYPE(SpectrumBand)
