/*
 * Holds two panel settings in the KRSettings scheme: each setter drops unchanged values, then
 * emits its own signal and reports the property name through changedProperty.
 */
#include "extras/spectrum/SpectrumAnalisysSettings.h"

#include <algorithm>

SpectrumAnalisysSettings::SpectrumAnalisysSettings(QString filePath) : KRSettings(filePath, true, nullptr, XML) {}

void SpectrumAnalisysSettings::setHannWindowSize(int value)
{
    // 75 becomes 50 and -3 becomes 0, before the comparison with the stored size.
    value = std::clamp(value, kHannWindowSizeMinimum, kHannWindowSizeMaximum);
    if (value == m_hannWindowSize)
        return;
    m_hannWindowSize = value;
    emit changedHannWindowSize(value);
    changedProperty(QStringLiteral("HannWindowSize"));
}

void SpectrumAnalisysSettings::resetHannWindowSize()
{
    setHannWindowSize(kHannWindowSizeDefault);
}

void SpectrumAnalisysSettings::setCalcType(SpectrumAnalisysSettings::SpectrumCalcVar value)
{
    if (value == m_calcType)
        return;
    m_calcType = value;
    emit changedCalcType(value);
    changedProperty(QStringLiteral("CalcType"));
}

void SpectrumAnalisysSettings::resetCalcType()
{
    setCalcType(PowerIndex);
}
