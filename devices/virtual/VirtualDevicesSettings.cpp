/*
 * Implements the setters and resets of the virtual-device settings. Every numeric setter goes
 * through assign, which clamps the argument into the field's Bounded range and reports whether the
 * stored value moved. Only on a move does the setter emit its change signal with the stored value
 * and then pass the property name to changedProperty, in that order. The bool, enum and string
 * setters compare exactly and store without any range check. Each reset calls its setter with the
 * default, so it clamps, compares and notifies like any other write.
 */
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QCoreApplication>

// filePath, the true flag and the XML format go unchanged to KRSettings. Registering the enum
// under the name "GeneratorType" lets it travel inside QVariant and through queued signal
// connections.
VirtualDevicesSettings::VirtualDevicesSettings(QString filePath, QObject *parent)
    : KRSettings(filePath, true, parent, KRSettings::XML)
{
    // The members start at their defaults; nothing is written here (the owner
    // loads the file right after construction).
    qRegisterMetaType<GeneratorVirtualDevice::GeneratorType>("GeneratorType");
    // Display names of the settings and the bpm unit, shared with other settings.
    QCoreApplication::translate("Generic", "SignalType");
    QCoreApplication::translate("Generic", "GeneratorECGbpm");
    QCoreApplication::translate("Generic", "GeneratorECGHRV");
    QCoreApplication::translate("Generic", "GeneratorSamplingRate");
    QCoreApplication::translate("Generic", "GeneratorBaseFrequency");
    QCoreApplication::translate("Generic", "GeneratorSecondFrequency");
    QCoreApplication::translate("Generic", "GeneratorAmplitude");
    QCoreApplication::translate("Generic", "GeneratorFrequencyIncrement");
    QCoreApplication::translate("Generic", "GeneratorChannelNames");
    QCoreApplication::translate("Generic", "EDFPath");
    // The translate calls discard their results and change no state; "bpm" is also the text of
    // GeneratorECGbpmSuffix in the header's class information.
    QCoreApplication::translate("Generic", "bpm");
}

// Defined in this file rather than the header because every caller is here, and this file
// instantiates it for float and int.
template <typename T>
bool VirtualDevicesSettings::assign(Bounded<T> &setting, T value)
{
    // Upper bound first: setGeneratorSamplingRate(5000) stores 2000.
    if (value > setting.maximum)
        value = setting.maximum;
    // Written as a negated less-than so that NaN, for which every comparison is false, also lands
    // on the minimum; 5 Hz becomes 10 Hz, and an amplitude of NaN becomes 1.
    if (!(setting.minimum < value))
        value = setting.minimum;
    // Compared after clamping, so asking for 600 bpm while 500 is stored counts as no change:
    // false, and no signal.
    if (value == setting.value)
        return false;
    setting.value = value;
    return true;
}

void VirtualDevicesSettings::setIsEnabled(bool value)
{
    // An equal value emits nothing and is not handed to changedProperty.
    if (value == isEnabled)
        return;
    isEnabled = value;
    emit changedIsEnabled(value);
    changedProperty(QStringLiteral("IsEnabled"));
}

void VirtualDevicesSettings::setSignalType(GeneratorVirtualDevice::GeneratorType value)
{
    // Any GeneratorType value is accepted, including ones outside the named enumerators; only
    // equality is checked.
    if (value == signalType)
        return;
    signalType = value;
    emit changedSignalType(value);
    changedProperty(QStringLiteral("SignalType"));
}

void VirtualDevicesSettings::setGeneratorECGbpm(float value)
{
    if (!assign(ecgBpm, value))
        return;
    // The signal carries the clamped value, not the argument: setGeneratorECGbpm(0.2f) emits 1.0.
    emit changedGeneratorECGbpm(ecgBpm.value);
    // Runs after the signal, so directly connected slots see the new value before the base class
    // is told of the change.
    changedProperty(QStringLiteral("GeneratorECGbpm"));
}

void VirtualDevicesSettings::setGeneratorECGHRV(float value)
{
    if (!assign(ecgHrv, value))
        return;
    emit changedGeneratorECGHRV(ecgHrv.value);
    changedProperty(QStringLiteral("GeneratorECGHRV"));
}

void VirtualDevicesSettings::setGeneratorSamplingRate(int value)
{
    if (!assign(samplingRate, value))
        return;
    // An int is clamped the same way: 7 becomes 10, and if 10 is already stored nothing is
    // emitted.
    emit changedGeneratorSamplingRate(samplingRate.value);
    changedProperty(QStringLiteral("GeneratorSamplingRate"));
}

void VirtualDevicesSettings::setGeneratorBaseFrequency(float value)
{
    if (!assign(baseFrequency, value))
        return;
    emit changedGeneratorBaseFrequency(baseFrequency.value);
    changedProperty(QStringLiteral("GeneratorBaseFrequency"));
}

void VirtualDevicesSettings::setGeneratorSecondFrequency(float value)
{
    if (!assign(secondFrequency, value))
        return;
    emit changedGeneratorSecondFrequency(secondFrequency.value);
    changedProperty(QStringLiteral("GeneratorSecondFrequency"));
}

void VirtualDevicesSettings::setGeneratorAmplitude(float value)
{
    if (!assign(amplitude, value))
        return;
    emit changedGeneratorAmplitude(amplitude.value);
    changedProperty(QStringLiteral("GeneratorAmplitude"));
}

void VirtualDevicesSettings::setGeneratorFrequencyIncrement(float value)
{
    if (!assign(frequencyIncrement, value))
        return;
    emit changedGeneratorFrequencyIncrement(frequencyIncrement.value);
    changedProperty(QStringLiteral("GeneratorFrequencyIncrement"));
}

void VirtualDevicesSettings::setGeneratorChannelNames(QString value)
{
    // Exact text comparison: "O1, T3" and "O1,T3" count as different, and switching between them
    // notifies.
    if (value == channelNames)
        return;
    channelNames = value;
    emit changedGeneratorChannelNames(value);
    changedProperty(QStringLiteral("GeneratorChannelNames"));
}

void VirtualDevicesSettings::setEDFPath(QString value)
{
    if (value == edfPath)
        return;
    edfPath = value;
    emit changedEDFPath(value);
    changedProperty(QStringLiteral("EDFPath"));
}

void VirtualDevicesSettings::resetIsEnabled()
{
    // Resets route through the setters, so resetting a property that already holds its default
    // emits nothing.
    setIsEnabled(defaultIsEnabled);
}

void VirtualDevicesSettings::resetSignalType()
{
    setSignalType(defaultSignalType);
}

void VirtualDevicesSettings::resetGeneratorECGbpm()
{
    setGeneratorECGbpm(ecgBpm.defaultValue);
}

void VirtualDevicesSettings::resetGeneratorECGHRV()
{
    setGeneratorECGHRV(ecgHrv.defaultValue);
}

void VirtualDevicesSettings::resetGeneratorSamplingRate()
{
    setGeneratorSamplingRate(samplingRate.defaultValue);
}

void VirtualDevicesSettings::resetGeneratorBaseFrequency()
{
    setGeneratorBaseFrequency(baseFrequency.defaultValue);
}

void VirtualDevicesSettings::resetGeneratorSecondFrequency()
{
    setGeneratorSecondFrequency(secondFrequency.defaultValue);
}

void VirtualDevicesSettings::resetGeneratorAmplitude()
{
    setGeneratorAmplitude(amplitude.defaultValue);
}

void VirtualDevicesSettings::resetGeneratorFrequencyIncrement()
{
    setGeneratorFrequencyIncrement(frequencyIncrement.defaultValue);
}

void VirtualDevicesSettings::resetGeneratorChannelNames()
{
    // Uses the same string as the member initializer, so a reset straight after construction does
    // nothing.
    setGeneratorChannelNames(defaultChannelNames());
}

void VirtualDevicesSettings::resetEDFPath()
{
    // Clears the path to a null QString, the same state edfPath starts in.
    setEDFPath(QString());
}
