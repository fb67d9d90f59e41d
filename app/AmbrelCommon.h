#pragma once

#include <QObject>

// The program's two small enumerations, the ECG template (human or rodent
// parameters of R-peak detection and of the HRV bands) and the unit in which
// RR values are shown, with the conversions between beats per minute and
// milliseconds. Nothing creates an instance; the class exists for its
// meta-object, which names the enumeration keys for files and editors.
class AmbrelCommon : public QObject
{
    Q_OBJECT
public:
    enum ECGProcessingTemplate
    {
        Human = 0,
        Rodent = 1
    };
    Q_ENUM(ECGProcessingTemplate)

    // Held in an int: a unit read from elsewhere may be a number that names no
    // unit, and such a value is still a valid DimensionRR (it has no key).
    enum DimensionRR : int
    {
        BPM = 0,
        MS = 1
    };
    Q_ENUM(DimensionRR)

    explicit AmbrelCommon(QObject *parent = nullptr);

    // Registers both enumerations with the meta-type system (idempotent).
    static void registerTypes();

    // The RR unit of the whole program. The application model keeps it equal
    // to the setting DimensionRR; the record analysis reads it.
    static DimensionRR currentDimensionRR;

    // Conversions in single precision; 0 always stays 0 (no infinities), and a
    // unit outside the enumeration returns the value unchanged.
    static float fromMs(DimensionRR to, float ms);
    static float fromBpm(DimensionRR to, float bpm);
    static float fromHz(DimensionRR to, float hz);
    static float convertDimension(DimensionRR from, DimensionRR to, float value);
};
