/*
 * Declares the program's general settings as Qt properties that carry editor metadata. Each
 * setting is spread over four places that must stay in step. The first is a group of Q_CLASSINFO
 * strings keyed by the property name plus an attribute such as Editable, Default, Minimum,
 * Maximum, Step, Category, visibility, Suffix, Precision or Suggestions. The others are the
 * Q_PROPERTY line naming its getter, setter, reset and change signal, those four declarations, and
 * a private PlainSetting or BoundedSetting member whose initializer holds the real default and
 * range. Getters read the member's value directly, and most entries name AdvancedSettings in a
 * visibility entry.
 */
#pragma once

#include "app/settings/BoundedSetting.h"
#include "foundation/settings/KRSettings.h"

#include <QString>

// Only a pointer to it is held here, so a forward declaration is enough and its full header is
// needed only where that pointer is used.
class VirtualDevicesSettings;

// The general settings of the program: interface language, device search at
// start, the live filters and display scales, the favourite device, version
// check, virtual devices, extra record files and custom montages. Saved in
// "Settings.xml" in the data folder after every effective change.
//
// Every setter clamps int and float values into the property's range, returns
// when the value is unchanged, else stores it, emits changed<Name> and
// reports the change to the settings base (which saves the file).
class BaseCorvaneSettings : public KRSettings
{
    Q_OBJECT

public:
    // Values of the Language property. The default ru_RU is written twice, as the text
    // "CorvaneLanguage::ru_RU" in the class information and as the initializer of the language
    // member below, so both must change together.
    enum CorvaneLanguage
    {
        // The numbers are explicit, so any integer form of a stored language keeps its meaning
        // only while they stay fixed.
        en_US = 0,
        ru_RU = 1
    };
    // Registers the enumeration with the meta-object system, so the property can hold it in a
    // QVariant and its values can be converted to the names en_US and ru_RU and back.
    Q_ENUM(CorvaneLanguage)

private:
    // Class information is looked up by plain string key, so the prefix of each key must spell the
    // property name exactly; a mistyped key still compiles and belongs to no property. The
    // Default, Minimum, Maximum and Step texts are not read by the members below, which carry
    // their own literal copies, so a changed default or range must be edited in both places.
    Q_CLASSINFO("LanguageEditable", "true")
    Q_CLASSINFO("LanguageDefault", "CorvaneLanguage::ru_RU")
    Q_CLASSINFO("LanguageCategory", "1.Common")
    Q_CLASSINFO("LanguageIcon", ":/Images/translate.svg")
    Q_CLASSINFO("LanguageNoDefault", "true")
    Q_PROPERTY(CorvaneLanguage Language READ getLanguage WRITE setLanguage RESET resetLanguage NOTIFY changedLanguage)

    Q_CLASSINFO("StartDeviceSearchOnStartupEditable", "true")
    Q_CLASSINFO("StartDeviceSearchOnStartupDefault", "true")
    Q_CLASSINFO("StartDeviceSearchOnStartupCategory", "1.Common")
    Q_PROPERTY(bool StartDeviceSearchOnStartup READ getStartDeviceSearchOnStartup WRITE setStartDeviceSearchOnStartup
                   RESET resetStartDeviceSearchOnStartup NOTIFY changedStartDeviceSearchOnStartup)

    Q_CLASSINFO("AdvancedSettingsEditable", "true")
    Q_CLASSINFO("AdvancedSettingsDefault", "false")
    Q_CLASSINFO("AdvancedSettingsCategory", "1.Common")
    Q_PROPERTY(bool AdvancedSettings READ getAdvancedSettings WRITE setAdvancedSettings RESET resetAdvancedSettings
                   NOTIFY changedAdvancedSettings)

    Q_CLASSINFO("HPFEditable", "true")
    Q_CLASSINFO("HPFDefault", "0.5f")
    Q_CLASSINFO("HPFMinimum", "0.0f")
    Q_CLASSINFO("HPFMaximum", "100.0f")
    Q_CLASSINFO("HPFStep", "0.1f")
    Q_CLASSINFO("HPFCategory", "2.DataProcessing")
    Q_CLASSINFO("HPFVisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("HPFSuffix", "Hz")
    Q_CLASSINFO("HPFPrecision", "1")
    Q_CLASSINFO("HPFSuggestions", "0, 0.1, 0.5, 1, 2, 4, 100, 1000")
    Q_CLASSINFO("HPFDescription", "High pass filter")
    Q_PROPERTY(float HPF READ getHPF WRITE setHPF RESET resetHPF NOTIFY changedHPF)

    Q_CLASSINFO("LPFEditable", "true")
    Q_CLASSINFO("LPFDefault", "100.0f")
    Q_CLASSINFO("LPFMinimum", "0.0f")
    Q_CLASSINFO("LPFMaximum", "1000.0f")
    Q_CLASSINFO("LPFStep", "0.1f")
    Q_CLASSINFO("LPFCategory", "2.DataProcessing")
    Q_CLASSINFO("LPFVisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("LPFSuffix", "Hz")
    Q_CLASSINFO("LPFPrecision", "1")
    Q_CLASSINFO("LPFSuggestions", "0, 30, 40, 45, 50, 100, 1000")
    Q_CLASSINFO("LPFDescription", "Low pass filter")
    Q_PROPERTY(float LPF READ getLPF WRITE setLPF RESET resetLPF NOTIFY changedLPF)

    Q_CLASSINFO("BSFEditable", "true")
    Q_CLASSINFO("BSFDefault", "50.0f")
    Q_CLASSINFO("BSFMinimum", "0.0f")
    Q_CLASSINFO("BSFMaximum", "1000.0f")
    Q_CLASSINFO("BSFStep", "0.1f")
    Q_CLASSINFO("BSFCategory", "2.DataProcessing")
    Q_CLASSINFO("BSFVisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("BSFSuffix", "Hz")
    Q_CLASSINFO("BSFPrecision", "1")
    Q_CLASSINFO("BSFSuggestions", "0, 50, 60")
    Q_CLASSINFO("BSFDescription", "Band stop filter")
    Q_PROPERTY(float BSF READ getBSF WRITE setBSF RESET resetBSF NOTIFY changedBSF)

    Q_CLASSINFO("BSF2Editable", "true")
    Q_CLASSINFO("BSF2Default", "0.0f")
    Q_CLASSINFO("BSF2Minimum", "0.0f")
    Q_CLASSINFO("BSF2Maximum", "100.0f")
    Q_CLASSINFO("BSF2Step", "0.1f")
    Q_CLASSINFO("BSF2Category", "2.DataProcessing")
    Q_CLASSINFO("BSF2VisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("BSF2Suffix", "Hz")
    Q_CLASSINFO("BSF2Precision", "1")
    Q_CLASSINFO("BSF2Suggestions", "0, 25, 50, 60, 100")
    Q_CLASSINFO("BSF2Description", "Secondary band stop filter")
    Q_PROPERTY(float BSF2 READ getBSF2 WRITE setBSF2 RESET resetBSF2 NOTIFY changedBSF2)

    Q_CLASSINFO("HPFOrderEditable", "true")
    Q_CLASSINFO("HPFOrderDefault", "4")
    Q_CLASSINFO("HPFOrderMinimum", "1")
    Q_CLASSINFO("HPFOrderMaximum", "1001")
    Q_CLASSINFO("HPFOrderStep", "1")
    Q_CLASSINFO("HPFOrderCategory", "2.DataProcessing")
    Q_CLASSINFO("HPFOrderVisibleBinded", "AdvancedSettings:true")
    Q_PROPERTY(int HPFOrder READ getHPFOrder WRITE setHPFOrder RESET resetHPFOrder NOTIFY changedHPFOrder)

    Q_CLASSINFO("LPFOrderEditable", "true")
    Q_CLASSINFO("LPFOrderDefault", "4")
    Q_CLASSINFO("LPFOrderMinimum", "1")
    Q_CLASSINFO("LPFOrderMaximum", "1001")
    Q_CLASSINFO("LPFOrderStep", "1")
    Q_CLASSINFO("LPFOrderCategory", "2.DataProcessing")
    Q_CLASSINFO("LPFOrderVisibleBinded", "AdvancedSettings:true")
    Q_PROPERTY(int LPFOrder READ getLPFOrder WRITE setLPFOrder RESET resetLPFOrder NOTIFY changedLPFOrder)

    Q_CLASSINFO("UseFIREditable", "true")
    Q_CLASSINFO("UseFIRDefault", "false")
    Q_CLASSINFO("UseFIRCategory", "2.DataProcessing")
    Q_CLASSINFO("UseFIRVisibleBinded", "AdvancedSettings:true")
    Q_PROPERTY(bool UseFIR READ getUseFIR WRITE setUseFIR RESET resetUseFIR NOTIFY changedUseFIR)

    Q_CLASSINFO("FullScreenEditable", "true")
    Q_CLASSINFO("FullScreenDefault", "false")
    Q_CLASSINFO("FullScreenCategory", "3.UI")
    Q_CLASSINFO("FullScreenVisibleBinded", "AdvancedSettings:true")
    Q_PROPERTY(bool FullScreen READ getFullScreen WRITE setFullScreen RESET resetFullScreen NOTIFY changedFullScreen)

    Q_CLASSINFO("VisualYScaleEditable", "true")
    Q_CLASSINFO("VisualYScaleDefault", "50")
    Q_CLASSINFO("VisualYScaleMinimum", "1")
    Q_CLASSINFO("VisualYScaleMaximum", "10000")
    Q_CLASSINFO("VisualYScaleStep", "10")
    Q_CLASSINFO("VisualYScaleCategory", "3.UI")
    Q_CLASSINFO("VisualYScaleVisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("VisualYScaleSuffix", "mkV/mm")
    Q_CLASSINFO("VisualYScalePrecision", "0")
    Q_CLASSINFO("VisualYScaleSuggestions", "0.1, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000")
    Q_PROPERTY(int VisualYScale READ getVisualYScale WRITE setVisualYScale RESET resetVisualYScale NOTIFY
                   changedVisualYScale)

    Q_CLASSINFO("VisualXSecondsEditable", "true")
    Q_CLASSINFO("VisualXSecondsDefault", "50")
    Q_CLASSINFO("VisualXSecondsMinimum", "10")
    Q_CLASSINFO("VisualXSecondsMaximum", "1000")
    Q_CLASSINFO("VisualXSecondsStep", "5")
    Q_CLASSINFO("VisualXSecondsCategory", "3.UI")
    Q_CLASSINFO("VisualXSecondsVisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("VisualXSecondsSuffix", "mm/s")
    Q_CLASSINFO("VisualXSecondsPrecision", "0")
    Q_CLASSINFO("VisualXSecondsSuggestions", "10, 25, 50, 100, 200, 500, 1000")
    Q_PROPERTY(int VisualXSeconds READ getVisualXSeconds WRITE setVisualXSeconds RESET resetVisualXSeconds NOTIFY
                   changedVisualXSeconds)

    Q_CLASSINFO("VisualYOfflineScaleMKVPerMMEditable", "true")
    Q_CLASSINFO("VisualYOfflineScaleMKVPerMMDefault", "50")
    Q_CLASSINFO("VisualYOfflineScaleMKVPerMMMinimum", "1")
    Q_CLASSINFO("VisualYOfflineScaleMKVPerMMMaximum", "10000")
    Q_CLASSINFO("VisualYOfflineScaleMKVPerMMStep", "10")
    Q_CLASSINFO("VisualYOfflineScaleMKVPerMMCategory", "3.UI")
    Q_CLASSINFO("VisualYOfflineScaleMKVPerMMVisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("VisualYOfflineScaleMKVPerMMSuffix", "mkV/mm")
    Q_PROPERTY(int VisualYOfflineScaleMKVPerMM READ getVisualYOfflineScaleMKVPerMM WRITE setVisualYOfflineScaleMKVPerMM
                   RESET resetVisualYOfflineScaleMKVPerMM NOTIFY changedVisualYOfflineScaleMKVPerMM)

    Q_CLASSINFO("VisualXOfflineMMPerSecondEditable", "true")
    Q_CLASSINFO("VisualXOfflineMMPerSecondDefault", "50")
    Q_CLASSINFO("VisualXOfflineMMPerSecondMinimum", "10")
    Q_CLASSINFO("VisualXOfflineMMPerSecondMaximum", "1000")
    Q_CLASSINFO("VisualXOfflineMMPerSecondStep", "10")
    Q_CLASSINFO("VisualXOfflineMMPerSecondCategory", "3.UI")
    Q_CLASSINFO("VisualXOfflineMMPerSecondVisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("VisualXOfflineMMPerSecondSuffix", "mm/s")
    Q_PROPERTY(int VisualXOfflineMMPerSecond READ getVisualXOfflineMMPerSecond WRITE setVisualXOfflineMMPerSecond
                   RESET resetVisualXOfflineMMPerSecond NOTIFY changedVisualXOfflineMMPerSecond)

    Q_CLASSINFO("VisualAntialiasingEditable", "true")
    Q_CLASSINFO("VisualAntialiasingDefault", "true")
    Q_CLASSINFO("VisualAntialiasingCategory", "3.UI")
    Q_CLASSINFO("VisualAntialiasingVisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("VisualAntialiasingIcon", ":/Images/antialiasing.svg")
    Q_PROPERTY(bool VisualAntialiasing READ getVisualAntialiasing WRITE setVisualAntialiasing RESET
                   resetVisualAntialiasing NOTIFY changedVisualAntialiasing)

    Q_CLASSINFO("VisualRawGraphicModeEditable", "true")
    Q_CLASSINFO("VisualRawGraphicModeDefault", "false")
    Q_CLASSINFO("VisualRawGraphicModeCategory", "3.UI")
    Q_CLASSINFO("VisualRawGraphicModeVisibleBinded", "AdvancedSettings:true")
    Q_CLASSINFO("VisualRawGraphicModeIcon", ":/Images/raw-graphic.svg")
    Q_PROPERTY(bool VisualRawGraphicMode READ getVisualRawGraphicMode WRITE setVisualRawGraphicMode RESET
                   resetVisualRawGraphicMode NOTIFY changedVisualRawGraphicMode)

    Q_CLASSINFO("FavoriteDeviceEditable", "true")
    Q_CLASSINFO("FavoriteDeviceDefault", "\"\"")
    Q_CLASSINFO("FavoriteDeviceNotVisible", "true")
    Q_PROPERTY(QString FavoriteDevice READ getFavoriteDevice WRITE setFavoriteDevice RESET resetFavoriteDevice NOTIFY
                   changedFavoriteDevice)

    // The Bluetooth peer address of the favourite device (empty for virtual
    // devices and for a favourite stored before addresses were kept).
    Q_CLASSINFO("FavoriteDeviceAddressEditable", "true")
    Q_CLASSINFO("FavoriteDeviceAddressDefault", "\"\"")
    Q_CLASSINFO("FavoriteDeviceAddressNotVisible", "true")
    Q_PROPERTY(QString FavoriteDeviceAddress READ getFavoriteDeviceAddress WRITE setFavoriteDeviceAddress RESET
                   resetFavoriteDeviceAddress NOTIFY changedFavoriteDeviceAddress)

    Q_CLASSINFO("CheckForNewVersionEditable", "true")
    Q_CLASSINFO("CheckForNewVersionDefault", "true")
    Q_CLASSINFO("CheckForNewVersionCategory", "1.Common")
    Q_PROPERTY(bool CheckForNewVersion READ getCheckForNewVersion WRITE setCheckForNewVersion RESET
                   resetCheckForNewVersion NOTIFY changedCheckForNewVersion)

    Q_CLASSINFO("ForcedVersionCheckEditable", "true")
    Q_CLASSINFO("ForcedVersionCheckDefault", "true")
    Q_CLASSINFO("ForcedVersionCheckCategory", "1.Common")
    Q_CLASSINFO("ForcedVersionCheckVisibleBinded", "AdvancedSettings:true")
    Q_PROPERTY(bool ForcedVersionCheck READ getForcedVersionCheck WRITE setForcedVersionCheck RESET
                   resetForcedVersionCheck NOTIFY changedForcedVersionCheck)

    Q_CLASSINFO("DeviceDebugEditable", "true")
    Q_CLASSINFO("DeviceDebugDefault", "false")
    Q_CLASSINFO("DeviceDebugCategory", "6.VirtualDevices")
    Q_CLASSINFO("DeviceDebugVisibleBinded", "AdvancedSettings:true")
    Q_PROPERTY(bool DeviceDebug READ getDeviceDebug WRITE setDeviceDebug RESET resetDeviceDebug NOTIFY
                   changedDeviceDebug)

    Q_CLASSINFO("RecordRawEDFAlongsideEditable", "true")
    Q_CLASSINFO("RecordRawEDFAlongsideDefault", "true")
    Q_CLASSINFO("RecordRawEDFAlongsideCategory", "2.DataProcessing")
    Q_CLASSINFO("RecordRawEDFAlongsideVisibleBinded", "AdvancedSettings:true")
    Q_PROPERTY(bool RecordRawEDFAlongside READ getRecordRawEDFAlongside WRITE setRecordRawEDFAlongside RESET
                   resetRecordRawEDFAlongside NOTIFY changedRecordRawEDFAlongside)

    Q_CLASSINFO("RecordTDFAlongsideEditable", "true")
    Q_CLASSINFO("RecordTDFAlongsideDefault", "false")
    Q_CLASSINFO("RecordTDFAlongsideCategory", "2.DataProcessing")
    Q_CLASSINFO("RecordTDFAlongsideVisibleBinded", "AdvancedSettings:true")
    Q_PROPERTY(bool RecordTDFAlongside READ getRecordTDFAlongside WRITE setRecordTDFAlongside RESET
                   resetRecordTDFAlongside NOTIFY changedRecordTDFAlongside)

    Q_CLASSINFO("AllowCustomMontageEditable", "true")
    Q_CLASSINFO("AllowCustomMontageDefault", "false")
    Q_CLASSINFO("AllowCustomMontageCategory", "1.Common")
    Q_CLASSINFO("AllowCustomMontageVisibleBound", "AdvancedSettings:true")
    Q_CLASSINFO("AllowCustomMontageNotVisible", "AdvancedSettings:true")
    Q_PROPERTY(bool AllowCustomMontage READ getAllowCustomMontage WRITE setAllowCustomMontage RESET
                   resetAllowCustomMontage NOTIFY changedAllowCustomMontage)

public:
    // The settings file; main() sets it (data folder + "Settings.xml")
    // before the first settings object is made.
    static QString settingsFilePath;

    // Over settingsFilePath (auto-save, XML), every property at its default;
    // also makes the virtual-device settings beside the file and loads them.
    // "Settings.xml" itself is read only by reload().
    explicit BaseCorvaneSettings(QObject *parent = nullptr);

    // Not owned by this object; they live as long as the program.
    VirtualDevicesSettings *virtualDevicesSettings() const { return m_virtualDevices; }

    // Each getter returns its member's current value with no check. Because it is named as READ
    // and marked Q_INVOKABLE, both the property system and QML or QMetaObject::invokeMethod can
    // call it.
    Q_INVOKABLE CorvaneLanguage getLanguage() const { return language.value; }
    Q_INVOKABLE bool getStartDeviceSearchOnStartup() const { return startDeviceSearchOnStartup.value; }
    // This is the value that the "AdvancedSettings:true" visibility entries of the other
    // properties refer to.
    Q_INVOKABLE bool getAdvancedSettings() const { return advancedSettings.value; }
    // Hertz according to HPFSuffix. The value is held as a float, so the precision of 1 in the
    // class information affects only how it is shown.
    Q_INVOKABLE float getHPF() const { return hpf.value; }
    Q_INVOKABLE float getLPF() const { return lpf.value; }
    Q_INVOKABLE float getBSF() const { return bsf.value; }
    Q_INVOKABLE float getBSF2() const { return bsf2.value; }
    Q_INVOKABLE int getHPFOrder() const { return hpfOrder.value; }
    Q_INVOKABLE int getLPFOrder() const { return lpfOrder.value; }
    Q_INVOKABLE bool getUseFIR() const { return useFIR.value; }
    Q_INVOKABLE bool getFullScreen() const { return fullScreen.value; }
    Q_INVOKABLE int getVisualYScale() const { return visualYScale.value; }
    Q_INVOKABLE int getVisualXSeconds() const { return visualXSeconds.value; }
    // Backed by the member visualYOffline, not a member named after the property, so the property
    // name and the member name have to be given separately wherever the two are paired.
    Q_INVOKABLE int getVisualYOfflineScaleMKVPerMM() const { return visualYOffline.value; }
    // Backed in the same way by visualXOffline, whose step is 10 where visualXSeconds has 5.
    Q_INVOKABLE int getVisualXOfflineMMPerSecond() const { return visualXOffline.value; }
    Q_INVOKABLE bool getVisualAntialiasing() const { return visualAntialiasing.value; }
    Q_INVOKABLE bool getVisualRawGraphicMode() const { return visualRawGraphicMode.value; }
    // A null QString by default, which compares equal to an empty one.
    Q_INVOKABLE QString getFavoriteDevice() const { return favoriteDevice.value; }
    Q_INVOKABLE QString getFavoriteDeviceAddress() const { return favoriteDeviceAddress.value; }
    Q_INVOKABLE bool getCheckForNewVersion() const { return checkForNewVersion.value; }
    Q_INVOKABLE bool getForcedVersionCheck() const { return forcedVersionCheck.value; }
    Q_INVOKABLE bool getDeviceDebug() const { return deviceDebug.value; }
    Q_INVOKABLE bool getRecordRawEDFAlongside() const { return recordRawEDFAlongside.value; }
    Q_INVOKABLE bool getRecordTDFAlongside() const { return recordTDFAlongside.value; }
    Q_INVOKABLE bool getAllowCustomMontage() const { return allowCustomMontage.value; }

public slots:
    // These slots are named as WRITE, so QObject::setProperty("Language", v) reaches setLanguage
    // after the variant is converted to the parameter type. A variant that cannot be converted
    // makes setProperty return false without calling the slot.
    void setLanguage(CorvaneLanguage value);
    void setStartDeviceSearchOnStartup(bool value);
    void setAdvancedSettings(bool value);
    void setHPF(float value);
    void setLPF(float value);
    void setBSF(float value);
    void setBSF2(float value);
    void setHPFOrder(int value);
    void setLPFOrder(int value);
    void setUseFIR(bool value);
    void setFullScreen(bool value);
    void setVisualYScale(int value);
    void setVisualXSeconds(int value);
    void setVisualYOfflineScaleMKVPerMM(int value);
    void setVisualXOfflineMMPerSecond(int value);
    void setVisualAntialiasing(bool value);
    void setVisualRawGraphicMode(bool value);
    void setFavoriteDevice(QString value);
    void setFavoriteDeviceAddress(QString value);
    void setCheckForNewVersion(bool value);
    void setForcedVersionCheck(bool value);
    void setDeviceDebug(bool value);
    void setRecordRawEDFAlongside(bool value);
    void setRecordTDFAlongside(bool value);
    void setAllowCustomMontage(bool value);

    // These slots are named as RESET, so QMetaProperty::reset() calls the matching one. Being
    // slots, they can also be connected straight to signals. Every member below keeps its initial
    // value in defaultValue beside value.
    void resetLanguage();
    void resetStartDeviceSearchOnStartup();
    void resetAdvancedSettings();
    void resetHPF();
    void resetLPF();
    void resetBSF();
    void resetBSF2();
    void resetHPFOrder();
    void resetLPFOrder();
    void resetUseFIR();
    void resetFullScreen();
    void resetVisualYScale();
    void resetVisualXSeconds();
    void resetVisualYOfflineScaleMKVPerMM();
    void resetVisualXOfflineMMPerSecond();
    void resetVisualAntialiasing();
    void resetVisualRawGraphicMode();
    void resetFavoriteDevice();
    void resetFavoriteDeviceAddress();
    void resetCheckForNewVersion();
    void resetForcedVersionCheck();
    void resetDeviceDebug();
    void resetRecordRawEDFAlongside();
    void resetRecordTDFAlongside();
    void resetAllowCustomMontage();

signals:
    // The enumeration is spelled with its class name so that the normalized signal signature names
    // a type the meta-type system can find outside this class, matching the property's type.
    void changedLanguage(BaseCorvaneSettings::CorvaneLanguage value);
    // Each signal is the NOTIFY of its property, so QML bindings on that property re-read it when
    // the signal is emitted. Each carries one argument of the property's type.
    void changedStartDeviceSearchOnStartup(bool value);
    void changedAdvancedSettings(bool value);
    void changedHPF(float value);
    void changedLPF(float value);
    void changedBSF(float value);
    void changedBSF2(float value);
    void changedHPFOrder(int value);
    void changedLPFOrder(int value);
    void changedUseFIR(bool value);
    void changedFullScreen(bool value);
    void changedVisualYScale(int value);
    void changedVisualXSeconds(int value);
    void changedVisualYOfflineScaleMKVPerMM(int value);
    void changedVisualXOfflineMMPerSecond(int value);
    void changedVisualAntialiasing(bool value);
    void changedVisualRawGraphicMode(bool value);
    void changedFavoriteDevice(QString value);
    void changedFavoriteDeviceAddress(QString value);
    void changedCheckForNewVersion(bool value);
    void changedForcedVersionCheck(bool value);
    void changedDeviceDebug(bool value);
    void changedRecordRawEDFAlongside(bool value);
    void changedRecordTDFAlongside(bool value);
    void changedAllowCustomMontage(bool value);

private:
    // Starts null, and virtualDevicesSettings() returns it without a check.
    VirtualDevicesSettings *m_virtualDevices = nullptr;

    // PlainSetting does no range check, so assign would store as is an integer cast to
    // CorvaneLanguage that lies outside 0..1.
    PlainSetting<CorvaneLanguage> language{ru_RU};
    PlainSetting<bool> startDeviceSearchOnStartup{true};
    PlainSetting<bool> advancedSettings{false};
    // The arguments are default, minimum, maximum and step. assign clamps into 0..100: 150 becomes
    // 100, and -2 becomes 0. A NaN also becomes 0, since it is not above the minimum. 0.55 stays
    // 0.55 because assign ignores the 0.1 step.
    BoundedSetting<float> hpf{0.5f, 0.0f, 100.0f, 0.1f};
    // Each filter member is clamped only against its own bounds. lpf, bsf and bsf2 are not
    // compared with one another or with hpf.
    BoundedSetting<float> lpf{100.0f, 0.0f, 1000.0f, 0.1f};
    BoundedSetting<float> bsf{50.0f, 0.0f, 1000.0f, 0.1f};
    BoundedSetting<float> bsf2{0.0f, 0.0f, 100.0f, 0.1f};
    // Orders run from 1 to 1001: assign(0) stores 1 and assign(5000) stores 1001.
    BoundedSetting<int> hpfOrder{4, 1, 1001, 1};
    BoundedSetting<int> lpfOrder{4, 1, 1001, 1};
    PlainSetting<bool> useFIR{false};
    PlainSetting<bool> fullScreen{false};
    // The range is 1..10000 with step 10. assign(5) keeps 5, since assign ignores the step, and
    // assign(0) stores 1.
    BoundedSetting<int> visualYScale{50, 1, 10000, 10};
    // With a minimum of 10, assign(5) stores 10 and assign(2000) stores 1000.
    BoundedSetting<int> visualXSeconds{50, 10, 1000, 5};
    BoundedSetting<int> visualYOffline{50, 1, 10000, 10};
    BoundedSetting<int> visualXOffline{50, 10, 1000, 10};
    PlainSetting<bool> visualAntialiasing{true};
    PlainSetting<bool> visualRawGraphicMode{false};
    // Starts as a null QString. QString's == treats null and empty as equal, so assign("") on the
    // default returns false and reports no change.
    PlainSetting<QString> favoriteDevice{QString()};
    PlainSetting<QString> favoriteDeviceAddress{QString()};
    PlainSetting<bool> checkForNewVersion{true};
    PlainSetting<bool> forcedVersionCheck{true};
    PlainSetting<bool> deviceDebug{false};
    PlainSetting<bool> recordRawEDFAlongside{true};
    PlainSetting<bool> recordTDFAlongside{false};
    PlainSetting<bool> allowCustomMontage{false};
};
