/*
 * Defines the application settings kept in an XML file at settingsFilePath, one key per KR_SETTING
 * line. It also creates the virtual-device settings from a VirtualDevices.xml file beside that
 * file. The string table exists so translation tools collect the property names, tab names, units
 * and language values. The editor translates these under "Generic" and "CorvaneLanguage".
 */
#include "app/settings/BaseCorvaneSettings.h"

#include "devices/virtual/VirtualDevicesSettings.h"

#include <QFileInfo>

// Read by the constructor for both the settings file and the virtual-devices folder, so it must be
// set before the first settings object is built.
QString BaseCorvaneSettings::settingsFilePath;

namespace {

// Texts of the class information, translated under "Generic" by the editor.
const char *const translatedTexts[] = {
    QT_TRANSLATE_NOOP("Generic", "Language"),
    QT_TRANSLATE_NOOP("Generic", "StartDeviceSearchOnStartup"),
    QT_TRANSLATE_NOOP("Generic", "AdvancedSettings"),
    QT_TRANSLATE_NOOP("Generic", "HPF"),
    QT_TRANSLATE_NOOP("Generic", "LPF"),
    QT_TRANSLATE_NOOP("Generic", "BSF"),
    QT_TRANSLATE_NOOP("Generic", "BSF2"),
    QT_TRANSLATE_NOOP("Generic", "HPFOrder"),
    QT_TRANSLATE_NOOP("Generic", "LPFOrder"),
    QT_TRANSLATE_NOOP("Generic", "UseFIR"),
    QT_TRANSLATE_NOOP("Generic", "FullScreen"),
    QT_TRANSLATE_NOOP("Generic", "VisualYScale"),
    QT_TRANSLATE_NOOP("Generic", "VisualXSeconds"),
    QT_TRANSLATE_NOOP("Generic", "VisualYOfflineScaleMKVPerMM"),
    QT_TRANSLATE_NOOP("Generic", "VisualXOfflineMMPerSecond"),
    QT_TRANSLATE_NOOP("Generic", "VisualAntialiasing"),
    QT_TRANSLATE_NOOP("Generic", "VisualRawGraphicMode"),
    QT_TRANSLATE_NOOP("Generic", "CheckForNewVersion"),
    QT_TRANSLATE_NOOP("Generic", "ForcedVersionCheck"),
    QT_TRANSLATE_NOOP("Generic", "DeviceDebug"),
    QT_TRANSLATE_NOOP("Generic", "RecordRawEDFAlongside"),
    QT_TRANSLATE_NOOP("Generic", "RecordTDFAlongside"),
    QT_TRANSLATE_NOOP("Generic", "AllowCustomMontage"),
    QT_TRANSLATE_NOOP("Generic", "High pass filter"),
    QT_TRANSLATE_NOOP("Generic", "Low pass filter"),
    QT_TRANSLATE_NOOP("Generic", "Band stop filter"),
    QT_TRANSLATE_NOOP("Generic", "Secondary band stop filter"),
    QT_TRANSLATE_NOOP("Generic", "1.Common"),
    QT_TRANSLATE_NOOP("Generic", "2.DataProcessing"),
    QT_TRANSLATE_NOOP("Generic", "3.UI"),
    QT_TRANSLATE_NOOP("Generic", "6.VirtualDevices"),
    QT_TRANSLATE_NOOP("Generic", "Hz"),
    QT_TRANSLATE_NOOP("Generic", "mkV/mm"),
    QT_TRANSLATE_NOOP("Generic", "mm/s"),
    QT_TRANSLATE_NOOP("CorvaneLanguage", "en_US"),
    QT_TRANSLATE_NOOP("CorvaneLanguage", "ru_RU"),
};

} // namespace

BaseCorvaneSettings::BaseCorvaneSettings(QObject *parent) : KRSettings(settingsFilePath, true, parent, KRSettings::XML)
{
    // The table is never read at run time. This line only keeps the compiler from warning about an
    // unused variable, while the strings stay marked for translation.
    Q_UNUSED(translatedTexts)
    qRegisterMetaType<BaseCorvaneSettings::CorvaneLanguage>("BaseCorvaneSettings::CorvaneLanguage");
    // Registered under both the qualified and the plain name, so a lookup by either spelling of
    // the type name finds the enum.
    qRegisterMetaType<BaseCorvaneSettings::CorvaneLanguage>("CorvaneLanguage");
    // VirtualDevices.xml lives in the same folder as the main settings file.
    const QString folder = QFileInfo(settingsFilePath).absolutePath();
    // A child of this object, so it is destroyed with the settings; reload() fills it from its
    // file right away.
    m_virtualDevices = new VirtualDevicesSettings(folder + QStringLiteral("/VirtualDevices.xml"), this);
    m_virtualDevices->reload();
}

// Each line gives a type, a key name and a lower-case name. FavoriteDevice and
// FavoriteDeviceAddress have no entry in the translation table above.
KR_SETTING(BaseCorvaneSettings, CorvaneLanguage, Language, language)
KR_SETTING(BaseCorvaneSettings, bool, StartDeviceSearchOnStartup, startDeviceSearchOnStartup)
KR_SETTING(BaseCorvaneSettings, bool, AdvancedSettings, advancedSettings)
KR_SETTING(BaseCorvaneSettings, float, HPF, hpf)
KR_SETTING(BaseCorvaneSettings, float, LPF, lpf)
KR_SETTING(BaseCorvaneSettings, float, BSF, bsf)
KR_SETTING(BaseCorvaneSettings, float, BSF2, bsf2)
KR_SETTING(BaseCorvaneSettings, int, HPFOrder, hpfOrder)
KR_SETTING(BaseCorvaneSettings, int, LPFOrder, lpfOrder)
KR_SETTING(BaseCorvaneSettings, bool, UseFIR, useFIR)
KR_SETTING(BaseCorvaneSettings, bool, FullScreen, fullScreen)
KR_SETTING(BaseCorvaneSettings, int, VisualYScale, visualYScale)
KR_SETTING(BaseCorvaneSettings, int, VisualXSeconds, visualXSeconds)
KR_SETTING(BaseCorvaneSettings, int, VisualYOfflineScaleMKVPerMM, visualYOffline)
KR_SETTING(BaseCorvaneSettings, int, VisualXOfflineMMPerSecond, visualXOffline)
KR_SETTING(BaseCorvaneSettings, bool, VisualAntialiasing, visualAntialiasing)
KR_SETTING(BaseCorvaneSettings, bool, VisualRawGraphicMode, visualRawGraphicMode)
KR_SETTING(BaseCorvaneSettings, QString, FavoriteDevice, favoriteDevice)
KR_SETTING(BaseCorvaneSettings, QString, FavoriteDeviceAddress, favoriteDeviceAddress)
KR_SETTING(BaseCorvaneSettings, bool, CheckForNewVersion, checkForNewVersion)
KR_SETTING(BaseCorvaneSettings, bool, ForcedVersionCheck, forcedVersionCheck)
KR_SETTING(BaseCorvaneSettings, bool, DeviceDebug, deviceDebug)
KR_SETTING(BaseCorvaneSettings, bool, RecordRawEDFAlongside, recordRawEDFAlongside)
KR_SETTING(BaseCorvaneSettings, bool, RecordTDFAlongside, recordTDFAlongside)
KR_SETTING(BaseCorvaneSettings, bool, AllowCustomMontage, allowCustomMontage)
