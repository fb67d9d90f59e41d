/*
 * Declares the settings object for the virtual devices. Each property pairs Qt class information
 * (category, range, step, default, visibility condition) with a getter, a setter slot, a reset
 * slot and a change signal, so code that walks the meta-object can list, edit and reset it by
 * name. Numeric properties keep their value and range together in a Bounded field. The range
 * numbers appear twice, in the class information strings and in the field initializers, and must
 * be edited together. The enum, bool and string properties are plain members with no range.
 */
#pragma once

#include "devices/virtual/GeneratorVirtualDevice.h"
#include "foundation/settings/KRSettings.h"

#include <QString>

// Settings of the two virtual devices: whether they are offered, the signal
// generator's waveform and parameters, and the file the playback device plays.
// Saved as "VirtualDevices.xml" beside the application settings; every
// effective change is saved at once.
//
// Numeric setters clamp to the property's range (a value that is not a number
// ends at the minimum) and do nothing when the clamped value is unchanged.
class VirtualDevicesSettings : public KRSettings
{
    Q_OBJECT

    Q_CLASSINFO("IsEnabledNotVisible", "true")
    Q_CLASSINFO("IsEnabledEditable", "true")
    Q_CLASSINFO("IsEnabledDefault", "false")
    Q_PROPERTY(bool IsEnabled READ getIsEnabled WRITE setIsEnabled RESET resetIsEnabled NOTIFY changedIsEnabled)

    Q_CLASSINFO("SignalTypeCategory", "VirtualDevices")
    Q_CLASSINFO("SignalTypeEditable", "true")
    Q_CLASSINFO("SignalTypeDefault", "GeneratorVirtualDevice::GeneratorType::Random")
    Q_PROPERTY(GeneratorVirtualDevice::GeneratorType SignalType READ getSignalType WRITE setSignalType RESET
                   resetSignalType NOTIFY changedSignalType)

    Q_CLASSINFO("GeneratorECGbpmSuffix", "bpm")
    Q_CLASSINFO("GeneratorECGbpmCategory", "VirtualDevices")
    Q_CLASSINFO("GeneratorECGbpmPrecision", "1")
    Q_CLASSINFO("GeneratorECGbpmVisibleBound", "SignalType:ECG")
    Q_CLASSINFO("GeneratorECGbpmEditable", "true")
    Q_CLASSINFO("GeneratorECGbpmDefault", "60.0f")
    Q_CLASSINFO("GeneratorECGbpmMinimum", "1.0f")
    Q_CLASSINFO("GeneratorECGbpmMaximum", "500.0f")
    Q_CLASSINFO("GeneratorECGbpmStep", "0.1f")
    Q_PROPERTY(float GeneratorECGbpm READ getGeneratorECGbpm WRITE setGeneratorECGbpm RESET resetGeneratorECGbpm NOTIFY
                   changedGeneratorECGbpm)

    Q_CLASSINFO("GeneratorECGHRVCategory", "VirtualDevices")
    Q_CLASSINFO("GeneratorECGHRVPrecision", "1")
    Q_CLASSINFO("GeneratorECGHRVVisibleBound", "SignalType:ECG")
    Q_CLASSINFO("GeneratorECGHRVEditable", "true")
    Q_CLASSINFO("GeneratorECGHRVDefault", "0.1f")
    Q_CLASSINFO("GeneratorECGHRVMinimum", "0.0f")
    Q_CLASSINFO("GeneratorECGHRVMaximum", "2.0f")
    Q_CLASSINFO("GeneratorECGHRVStep", "0.01f")
    Q_PROPERTY(float GeneratorECGHRV READ getGeneratorECGHRV WRITE setGeneratorECGHRV RESET resetGeneratorECGHRV NOTIFY
                   changedGeneratorECGHRV)

    Q_CLASSINFO("GeneratorSamplingRateSuffix", "Hz")
    Q_CLASSINFO("GeneratorSamplingRateCategory", "VirtualDevices")
    Q_CLASSINFO("GeneratorSamplingRateEditable", "true")
    Q_CLASSINFO("GeneratorSamplingRateDefault", "125")
    Q_CLASSINFO("GeneratorSamplingRateMinimum", "10")
    Q_CLASSINFO("GeneratorSamplingRateMaximum", "2000")
    Q_CLASSINFO("GeneratorSamplingRateStep", "1")
    Q_PROPERTY(int GeneratorSamplingRate READ getGeneratorSamplingRate WRITE setGeneratorSamplingRate RESET
                   resetGeneratorSamplingRate NOTIFY changedGeneratorSamplingRate)

    Q_CLASSINFO("GeneratorBaseFrequencySuffix", "Hz")
    Q_CLASSINFO("GeneratorBaseFrequencyCategory", "VirtualDevices")
    Q_CLASSINFO("GeneratorBaseFrequencyPrecision", "1")
    Q_CLASSINFO("GeneratorBaseFrequencyVisibleBound", "SignalType:!Random&&!ECG")
    Q_CLASSINFO("GeneratorBaseFrequencyEditable", "true")
    Q_CLASSINFO("GeneratorBaseFrequencyDefault", "10.0f")
    Q_CLASSINFO("GeneratorBaseFrequencyMinimum", "0.0f")
    Q_CLASSINFO("GeneratorBaseFrequencyMaximum", "100.0f")
    Q_CLASSINFO("GeneratorBaseFrequencyStep", "0.1f")
    Q_PROPERTY(float GeneratorBaseFrequency READ getGeneratorBaseFrequency WRITE setGeneratorBaseFrequency RESET
                   resetGeneratorBaseFrequency NOTIFY changedGeneratorBaseFrequency)

    Q_CLASSINFO("GeneratorSecondFrequencySuffix", "Hz")
    Q_CLASSINFO("GeneratorSecondFrequencyCategory", "VirtualDevices")
    Q_CLASSINFO("GeneratorSecondFrequencyVisibleBound", "SignalType:DoubleSine|ModulatedSine")
    Q_CLASSINFO("GeneratorSecondFrequencyPrecision", "1")
    Q_CLASSINFO("GeneratorSecondFrequencyEditable", "true")
    Q_CLASSINFO("GeneratorSecondFrequencyDefault", "2.0f")
    Q_CLASSINFO("GeneratorSecondFrequencyMinimum", "0.0f")
    Q_CLASSINFO("GeneratorSecondFrequencyMaximum", "100.0f")
    Q_CLASSINFO("GeneratorSecondFrequencyStep", "0.1f")
    Q_PROPERTY(float GeneratorSecondFrequency READ getGeneratorSecondFrequency WRITE setGeneratorSecondFrequency RESET
                   resetGeneratorSecondFrequency NOTIFY changedGeneratorSecondFrequency)

    Q_CLASSINFO("GeneratorAmplitudeSuffix", "!-µV")
    Q_CLASSINFO("GeneratorAmplitudePrefix", "!-±")
    Q_CLASSINFO("GeneratorAmplitudeCategory", "VirtualDevices")
    Q_CLASSINFO("GeneratorAmplitudePrecision", "1")
    Q_CLASSINFO("GeneratorAmplitudeEditable", "true")
    Q_CLASSINFO("GeneratorAmplitudeDefault", "250.0f")
    Q_CLASSINFO("GeneratorAmplitudeMinimum", "1.0f")
    Q_CLASSINFO("GeneratorAmplitudeMaximum", "10000.0f")
    Q_CLASSINFO("GeneratorAmplitudeStep", "0.1f")
    Q_PROPERTY(float GeneratorAmplitude READ getGeneratorAmplitude WRITE setGeneratorAmplitude RESET
                   resetGeneratorAmplitude NOTIFY changedGeneratorAmplitude)

    Q_CLASSINFO("GeneratorFrequencyIncrementSuffix", "Hz")
    Q_CLASSINFO("GeneratorFrequencyIncrementCategory", "VirtualDevices")
    Q_CLASSINFO("GeneratorFrequencyIncrementVisibleBound", "SignalType:!Random&&!ECG")
    Q_CLASSINFO("GeneratorFrequencyIncrementPrecision", "1")
    Q_CLASSINFO("GeneratorFrequencyIncrementEditable", "true")
    Q_CLASSINFO("GeneratorFrequencyIncrementDefault", "0.0f")
    Q_CLASSINFO("GeneratorFrequencyIncrementMinimum", "0.0f")
    Q_CLASSINFO("GeneratorFrequencyIncrementMaximum", "100.0f")
    Q_CLASSINFO("GeneratorFrequencyIncrementStep", "0.1f")
    Q_PROPERTY(float GeneratorFrequencyIncrement READ getGeneratorFrequencyIncrement WRITE setGeneratorFrequencyIncrement
                   RESET resetGeneratorFrequencyIncrement NOTIFY changedGeneratorFrequencyIncrement)

    Q_CLASSINFO("GeneratorChannelNamesCategory", "VirtualDevices")
    Q_CLASSINFO("GeneratorChannelNamesEditable", "true")
    Q_CLASSINFO("GeneratorChannelNamesDefault", "\"O1,T3,Fp1,Fp2,T4,O2\"")
    Q_PROPERTY(QString GeneratorChannelNames READ getGeneratorChannelNames WRITE setGeneratorChannelNames RESET
                   resetGeneratorChannelNames NOTIFY changedGeneratorChannelNames)

    Q_CLASSINFO("EDFPathCategory", "VirtualDevices")
    Q_CLASSINFO("EDFPathSpecialType", "PickFile:*.edf *.bdf")
    Q_CLASSINFO("EDFPathEditable", "true")
    Q_CLASSINFO("EDFPathDefault", "\"\"")
    Q_PROPERTY(QString EDFPath READ getEDFPath WRITE setEDFPath RESET resetEDFPath NOTIFY changedEDFPath)

public:
    // A numeric setting with its range, the same numbers as its class information.
    template <typename T>
    struct Bounded
    {
        // Written only through assign, which keeps it within minimum and maximum.
        T value;
        // The target of the reset slot; it must lie within range, or a reset would store a clamped
        // number instead.
        T defaultValue;
        // Inclusive lower bound; NaN input ends here too.
        T minimum;
        // Inclusive upper bound.
        T maximum;
        // Edit increment, mirroring the Step class information; assign neither reads it nor rounds
        // to it.
        T step;
    };

    // The file path is passed straight to KRSettings together with the XML format.
    explicit VirtualDevicesSettings(QString filePath, QObject *parent = nullptr);

    // Getters return the stored value, so numeric ones report the clamped number, never the raw
    // argument last passed to a setter.
    Q_INVOKABLE bool getIsEnabled() const { return isEnabled; }
    // Can return a value outside the named enumerators, because setSignalType does not check its
    // range.
    Q_INVOKABLE GeneratorVirtualDevice::GeneratorType getSignalType() const { return signalType; }
    Q_INVOKABLE float getGeneratorECGbpm() const { return ecgBpm.value; }
    Q_INVOKABLE float getGeneratorECGHRV() const { return ecgHrv.value; }
    Q_INVOKABLE int getGeneratorSamplingRate() const { return samplingRate.value; }
    Q_INVOKABLE float getGeneratorBaseFrequency() const { return baseFrequency.value; }
    Q_INVOKABLE float getGeneratorSecondFrequency() const { return secondFrequency.value; }
    Q_INVOKABLE float getGeneratorAmplitude() const { return amplitude.value; }
    Q_INVOKABLE float getGeneratorFrequencyIncrement() const { return frequencyIncrement.value; }
    // The raw comma-separated text; nothing here splits it into channels.
    Q_INVOKABLE QString getGeneratorChannelNames() const { return channelNames; }
    Q_INVOKABLE QString getEDFPath() const { return edfPath; }

public slots:
    // Setters are slots, so a signal carrying a new value can drive them directly; each emits only
    // when the stored value changes.
    void setIsEnabled(bool value);
    void setSignalType(GeneratorVirtualDevice::GeneratorType value);
    void setGeneratorECGbpm(float value);
    void setGeneratorECGHRV(float value);
    // Integer range 10 to 2000, with Hz as the suffix in the class information.
    void setGeneratorSamplingRate(int value);
    void setGeneratorBaseFrequency(float value);
    void setGeneratorSecondFrequency(float value);
    void setGeneratorAmplitude(float value);
    void setGeneratorFrequencyIncrement(float value);
    // Neither the contents nor the format of the list is validated.
    void setGeneratorChannelNames(QString value);
    // Any string is stored; the *.edf *.bdf filter in the class information is not applied here.
    void setEDFPath(QString value);

    // Each reset is its property's RESET function and restores the default through the matching
    // setter.
    void resetIsEnabled();
    void resetSignalType();
    void resetGeneratorECGbpm();
    void resetGeneratorECGHRV();
    void resetGeneratorSamplingRate();
    void resetGeneratorBaseFrequency();
    void resetGeneratorSecondFrequency();
    void resetGeneratorAmplitude();
    void resetGeneratorFrequencyIncrement();
    void resetGeneratorChannelNames();
    void resetEDFPath();

signals:
    // Change signals fire after the member is updated and before changedProperty is called, and
    // they carry the stored value.
    void changedIsEnabled(bool value);
    void changedSignalType(GeneratorVirtualDevice::GeneratorType value);
    void changedGeneratorECGbpm(float value);
    void changedGeneratorECGHRV(float value);
    void changedGeneratorSamplingRate(int value);
    void changedGeneratorBaseFrequency(float value);
    void changedGeneratorSecondFrequency(float value);
    void changedGeneratorAmplitude(float value);
    void changedGeneratorFrequencyIncrement(float value);
    void changedGeneratorChannelNames(QString value);
    void changedEDFPath(QString value);

private:
    // Clamps into [minimum, maximum] (not a number -> minimum) and stores;
    // returns whether the stored value changed.
    template <typename T>
    static bool assign(Bounded<T> &setting, T value);

    // Must match IsEnabledDefault in the class information.
    static const bool defaultIsEnabled = false;
    // Must match SignalTypeDefault in the class information; Random is enumerator 2.
    static const GeneratorVirtualDevice::GeneratorType defaultSignalType = GeneratorVirtualDevice::Random;
    // Returns a new string on each call; it serves both the member initializer and
    // resetGeneratorChannelNames.
    static QString defaultChannelNames() { return QStringLiteral("O1,T3,Fp1,Fp2,T4,O2"); }

    bool isEnabled = defaultIsEnabled;
    GeneratorVirtualDevice::GeneratorType signalType = defaultSignalType;
    // The initializer order is value, defaultValue, minimum, maximum, step, as Bounded declares
    // its members; the heart rate starts at 60 bpm within 1 to 500.
    Bounded<float> ecgBpm{60.0f, 60.0f, 1.0f, 500.0f, 0.1f};
    // HRV range 0 to 2 with a default of 0.1, matching the class information.
    Bounded<float> ecgHrv{0.1f, 0.1f, 0.0f, 2.0f, 0.01f};
    // An int Bounded, so assign's comparisons are exact; 125 Hz within 10 to 2000.
    Bounded<int> samplingRate{125, 125, 10, 2000, 1};
    Bounded<float> baseFrequency{10.0f, 10.0f, 0.0f, 100.0f, 0.1f};
    Bounded<float> secondFrequency{2.0f, 2.0f, 0.0f, 100.0f, 0.1f};
    // The minimum is 1, not 0, so the amplitude can never be set to zero.
    Bounded<float> amplitude{250.0f, 250.0f, 1.0f, 10000.0f, 0.1f};
    // Zero is both the default and the minimum.
    Bounded<float> frequencyIncrement{0.0f, 0.0f, 0.0f, 100.0f, 0.1f};
    // Six comma-separated names.
    QString channelNames = defaultChannelNames();
    // Null at start, matching what resetEDFPath stores.
    QString edfPath;
};
