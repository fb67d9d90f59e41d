#pragma once

#include "foundation/settings/KRSettings.h"

// Settings of the rhythm-spectrum panel: the share of the analysis window
// whose edges are tapered (percent, 0 ... 50) and the kind of value the
// panel shows per rhythm.
class SpectrumAnalisysSettings : public KRSettings
{
    Q_OBJECT
public:
    enum SpectrumCalcVar {
        PowerIndex = 0,
        Power = 1,
        PowerSum = 2,
        Sum = 3,
        Percentage = 4,
        Integral = 5,
        Maximum = 6,
        Dominant = 7,
        DominantCoarse = 8,
        WeightedAverage = 9,
    };
    Q_ENUM(SpectrumCalcVar)

private:
    Q_CLASSINFO("HannWindowSizeEditable", "true")
    Q_CLASSINFO("HannWindowSizeDefault", "20")
    Q_CLASSINFO("HannWindowSizeMinimum", "0")
    Q_CLASSINFO("HannWindowSizeMaximum", "50")
    Q_CLASSINFO("HannWindowSizeStep", "1")
    Q_CLASSINFO("HannWindowSizeSuffix", "%")
    Q_PROPERTY(int HannWindowSize READ getHannWindowSize WRITE setHannWindowSize RESET resetHannWindowSize NOTIFY
                   changedHannWindowSize)

    Q_CLASSINFO("CalcTypeEditable", "true")
    Q_CLASSINFO("CalcTypeDefault", "SpectrumCalcVar::PowerIndex")
    Q_PROPERTY(SpectrumAnalisysSettings::SpectrumCalcVar CalcType READ getCalcType WRITE setCalcType RESET
                   resetCalcType NOTIFY changedCalcType)

public:
    static constexpr int kHannWindowSizeDefault = 20;
    static constexpr int kHannWindowSizeMinimum = 0;
    static constexpr int kHannWindowSizeMaximum = 50;

    // Saves after every change (the XML format); the path may be empty.
    explicit SpectrumAnalisysSettings(QString filePath);

    int getHannWindowSize() const { return m_hannWindowSize; }
    SpectrumCalcVar getCalcType() const { return m_calcType; }

public slots:
    // Limited to 0 ... 50.
    void setHannWindowSize(int value);
    void resetHannWindowSize();
    void setCalcType(SpectrumAnalisysSettings::SpectrumCalcVar value);
    void resetCalcType();

signals:
    void changedHannWindowSize(int value);
    void changedCalcType(SpectrumAnalisysSettings::SpectrumCalcVar value);

private:
    int m_hannWindowSize = kHannWindowSizeDefault;
    SpectrumCalcVar m_calcType = PowerIndex;
};
