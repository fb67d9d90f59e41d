/*
 * Adds this program's own settings on top of BaseCorvaneSettings, in the same layout:
 * class-information entries per property, a Q_PROPERTY quartet, and a PlainSetting or
 * BoundedSetting member that holds value and default. The setters and resets are generated in the
 * source file by KR_SETTING. Each set stores through the member's assign, emits the change signal
 * with the stored value and then calls changedProperty with the property name; each reset sets the
 * member's default. The ten band ranges are QPointF pairs whose visibility entries name
 * ECGTemplate, and spectrumBands reads the five of one template by composing the property name.
 */
#pragma once

#include "app/AmbrelCommon.h"
#include "app/SpectrumBand.h"
#include "app/settings/BaseCorvaneSettings.h"
#include "kit/StyleHelper.h"

#include <QList>
#include <QPointF>
#include <QString>

// This program's own settings beside the general ones: colour theme, ECG template, the
// frequency ranges of the heart-rate-variability bands for both templates,
// analysis options, the pulse-range interval and the RR unit; also the
// record labels' text. One object, created and loaded by the application
// model, saved in "Settings.xml" after every effective change.
class CorvaneSettings : public BaseCorvaneSettings
{
    Q_OBJECT

    Q_CLASSINFO("ColorThemeEditable", "true")
    Q_CLASSINFO("ColorThemeDefault", "StyleHelper::ColorThemeEnum::Dark")
    Q_CLASSINFO("ColorThemeCategory", "1.Common")
    Q_PROPERTY(StyleHelper::ColorThemeEnum ColorTheme READ getColorTheme WRITE setColorTheme RESET resetColorTheme
                   NOTIFY changedColorTheme)

    Q_CLASSINFO("ECGTemplateEditable", "true")
    Q_CLASSINFO("ECGTemplateDefault", "AmbrelCommon::ECGProcessingTemplate::Human")
    Q_CLASSINFO("ECGTemplateCategory", "1.Common")
    Q_PROPERTY(AmbrelCommon::ECGProcessingTemplate ECGTemplate READ getECGTemplate WRITE setECGTemplate RESET
                   resetECGTemplate NOTIFY changedECGTemplate)

    Q_CLASSINFO("RodentVLFEditable", "true")
    Q_CLASSINFO("RodentVLFDefault", "QPointF(0.15,0.32)")
    Q_CLASSINFO("RodentVLFMinimum", "QPointF(0,0)")
    Q_CLASSINFO("RodentVLFMaximum", "QPointF(100,100)")
    Q_CLASSINFO("RodentVLFStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("RodentVLFCategory", "1.Common")
    Q_CLASSINFO("RodentVLFVisibleBound", "ECGTemplate:Rodent")
    Q_CLASSINFO("RodentVLFSuffix", "Hz")
    Q_CLASSINFO("RodentVLFSpecialType", "Range")
    Q_CLASSINFO("RodentVLFPrecision", "3")
    Q_CLASSINFO("RodentVLFDescription", "RodentVLFDescription")
    Q_PROPERTY(QPointF RodentVLF READ getRodentVLF WRITE setRodentVLF RESET resetRodentVLF NOTIFY changedRodentVLF)

    Q_CLASSINFO("RodentLFEditable", "true")
    Q_CLASSINFO("RodentLFDefault", "QPointF(0.32,0.9)")
    Q_CLASSINFO("RodentLFMinimum", "QPointF(0,0)")
    Q_CLASSINFO("RodentLFMaximum", "QPointF(100,100)")
    Q_CLASSINFO("RodentLFStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("RodentLFCategory", "1.Common")
    Q_CLASSINFO("RodentLFVisibleBound", "ECGTemplate:Rodent")
    Q_CLASSINFO("RodentLFSuffix", "Hz")
    Q_CLASSINFO("RodentLFSpecialType", "Range")
    Q_CLASSINFO("RodentLFPrecision", "3")
    Q_CLASSINFO("RodentLFDescription", "RodentLFDescription")
    Q_PROPERTY(QPointF RodentLF READ getRodentLF WRITE setRodentLF RESET resetRodentLF NOTIFY changedRodentLF)

    Q_CLASSINFO("RodentHFEditable", "true")
    Q_CLASSINFO("RodentHFDefault", "QPointF(0.9,3.5)")
    Q_CLASSINFO("RodentHFMinimum", "QPointF(0,0)")
    Q_CLASSINFO("RodentHFMaximum", "QPointF(100,100)")
    Q_CLASSINFO("RodentHFStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("RodentHFCategory", "1.Common")
    Q_CLASSINFO("RodentHFVisibleBound", "ECGTemplate:Rodent")
    Q_CLASSINFO("RodentHFSuffix", "Hz")
    Q_CLASSINFO("RodentHFSpecialType", "Range")
    Q_CLASSINFO("RodentHFPrecision", "3")
    Q_CLASSINFO("RodentHFDescription", "RodentHFDescription")
    Q_PROPERTY(QPointF RodentHF READ getRodentHF WRITE setRodentHF RESET resetRodentHF NOTIFY changedRodentHF)

    Q_CLASSINFO("RodentUHFEditable", "true")
    Q_CLASSINFO("RodentUHFDefault", "QPointF(3.5,10.00)")
    Q_CLASSINFO("RodentUHFMinimum", "QPointF(0,0)")
    Q_CLASSINFO("RodentUHFMaximum", "QPointF(100,100)")
    Q_CLASSINFO("RodentUHFStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("RodentUHFCategory", "1.Common")
    Q_CLASSINFO("RodentUHFVisibleBound", "ECGTemplate:Rodent")
    Q_CLASSINFO("RodentUHFSuffix", "Hz")
    Q_CLASSINFO("RodentUHFSpecialType", "Range")
    Q_CLASSINFO("RodentUHFPrecision", "3")
    Q_CLASSINFO("RodentUHFDescription", "RodentUHFDescription")
    Q_PROPERTY(QPointF RodentUHF READ getRodentUHF WRITE setRodentUHF RESET resetRodentUHF NOTIFY changedRodentUHF)

    Q_CLASSINFO("RodentTPEditable", "true")
    Q_CLASSINFO("RodentTPDefault", "QPointF(0.15,3.5)")
    Q_CLASSINFO("RodentTPMinimum", "QPointF(0,0)")
    Q_CLASSINFO("RodentTPMaximum", "QPointF(100,100)")
    Q_CLASSINFO("RodentTPStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("RodentTPCategory", "1.Common")
    Q_CLASSINFO("RodentTPVisibleBound", "ECGTemplate:Rodent")
    Q_CLASSINFO("RodentTPSuffix", "Hz")
    Q_CLASSINFO("RodentTPSpecialType", "Range")
    Q_CLASSINFO("RodentTPPrecision", "3")
    Q_CLASSINFO("RodentTPDescription", "RodentTPDescription")
    Q_PROPERTY(QPointF RodentTP READ getRodentTP WRITE setRodentTP RESET resetRodentTP NOTIFY changedRodentTP)

    Q_CLASSINFO("HumanVLFEditable", "true")
    Q_CLASSINFO("HumanVLFDefault", "QPointF(0.003,0.04)")
    Q_CLASSINFO("HumanVLFMinimum", "QPointF(0,0)")
    Q_CLASSINFO("HumanVLFMaximum", "QPointF(100,100)")
    Q_CLASSINFO("HumanVLFStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("HumanVLFCategory", "1.Common")
    Q_CLASSINFO("HumanVLFVisibleBound", "ECGTemplate:Human")
    Q_CLASSINFO("HumanVLFSuffix", "Hz")
    Q_CLASSINFO("HumanVLFSpecialType", "Range")
    Q_CLASSINFO("HumanVLFPrecision", "3")
    Q_CLASSINFO("HumanVLFDescription", "HumanVLFDescription")
    Q_PROPERTY(QPointF HumanVLF READ getHumanVLF WRITE setHumanVLF RESET resetHumanVLF NOTIFY changedHumanVLF)

    Q_CLASSINFO("HumanLFEditable", "true")
    Q_CLASSINFO("HumanLFDefault", "QPointF(0.04,0.15)")
    Q_CLASSINFO("HumanLFMinimum", "QPointF(0,0)")
    Q_CLASSINFO("HumanLFMaximum", "QPointF(100,100)")
    Q_CLASSINFO("HumanLFStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("HumanLFCategory", "1.Common")
    Q_CLASSINFO("HumanLFVisibleBound", "ECGTemplate:Human")
    Q_CLASSINFO("HumanLFSuffix", "Hz")
    Q_CLASSINFO("HumanLFSpecialType", "Range")
    Q_CLASSINFO("HumanLFPrecision", "3")
    Q_CLASSINFO("HumanLFDescription", "HumanLFDescription")
    Q_PROPERTY(QPointF HumanLF READ getHumanLF WRITE setHumanLF RESET resetHumanLF NOTIFY changedHumanLF)

    Q_CLASSINFO("HumanHFEditable", "true")
    Q_CLASSINFO("HumanHFDefault", "QPointF(0.15,0.4)")
    Q_CLASSINFO("HumanHFMinimum", "QPointF(0,0)")
    Q_CLASSINFO("HumanHFMaximum", "QPointF(100,100)")
    Q_CLASSINFO("HumanHFStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("HumanHFCategory", "1.Common")
    Q_CLASSINFO("HumanHFVisibleBound", "ECGTemplate:Human")
    Q_CLASSINFO("HumanHFSuffix", "Hz")
    Q_CLASSINFO("HumanHFSpecialType", "Range")
    Q_CLASSINFO("HumanHFPrecision", "3")
    Q_CLASSINFO("HumanHFDescription", "HumanHFDescription")
    Q_PROPERTY(QPointF HumanHF READ getHumanHF WRITE setHumanHF RESET resetHumanHF NOTIFY changedHumanHF)

    Q_CLASSINFO("HumanUHFEditable", "true")
    Q_CLASSINFO("HumanUHFDefault", "QPointF(0.4,10)")
    Q_CLASSINFO("HumanUHFMinimum", "QPointF(0,0)")
    Q_CLASSINFO("HumanUHFMaximum", "QPointF(100,100)")
    Q_CLASSINFO("HumanUHFStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("HumanUHFCategory", "1.Common")
    Q_CLASSINFO("HumanUHFVisibleBound", "ECGTemplate:Human")
    Q_CLASSINFO("HumanUHFSuffix", "Hz")
    Q_CLASSINFO("HumanUHFSpecialType", "Range")
    Q_CLASSINFO("HumanUHFPrecision", "3")
    Q_CLASSINFO("HumanUHFDescription", "HumanUHFDescription")
    Q_PROPERTY(QPointF HumanUHF READ getHumanUHF WRITE setHumanUHF RESET resetHumanUHF NOTIFY changedHumanUHF)

    Q_CLASSINFO("HumanTPEditable", "true")
    Q_CLASSINFO("HumanTPDefault", "QPointF(0.003,0.4)")
    Q_CLASSINFO("HumanTPMinimum", "QPointF(0,0)")
    Q_CLASSINFO("HumanTPMaximum", "QPointF(100,100)")
    Q_CLASSINFO("HumanTPStep", "QPointF(0.001,0.001)")
    Q_CLASSINFO("HumanTPCategory", "1.Common")
    Q_CLASSINFO("HumanTPVisibleBound", "ECGTemplate:Human")
    Q_CLASSINFO("HumanTPSuffix", "Hz")
    Q_CLASSINFO("HumanTPSpecialType", "Range")
    Q_CLASSINFO("HumanTPPrecision", "3")
    Q_CLASSINFO("HumanTPDescription", "HumanTPDescription")
    Q_PROPERTY(QPointF HumanTP READ getHumanTP WRITE setHumanTP RESET resetHumanTP NOTIFY changedHumanTP)

    Q_CLASSINFO("ErasePatientNameAfterRecordEditable", "true")
    Q_CLASSINFO("ErasePatientNameAfterRecordDefault", "false")
    Q_CLASSINFO("ErasePatientNameAfterRecordCategory", "1.Common")
    Q_PROPERTY(bool ErasePatientNameAfterRecord READ getErasePatientNameAfterRecord WRITE setErasePatientNameAfterRecord
                   RESET resetErasePatientNameAfterRecord NOTIFY changedErasePatientNameAfterRecord)

    Q_CLASSINFO("OpenExportedExcelEditable", "true")
    Q_CLASSINFO("OpenExportedExcelDefault", "true")
    Q_CLASSINFO("OpenExportedExcelCategory", "1.Common")
    Q_PROPERTY(bool OpenExportedExcel READ getOpenExportedExcel WRITE setOpenExportedExcel RESET resetOpenExportedExcel
                   NOTIFY changedOpenExportedExcel)

    Q_CLASSINFO("CalcBloodPressureEditable", "true")
    Q_CLASSINFO("CalcBloodPressureDefault", "false")
    Q_CLASSINFO("CalcBloodPressureNotVisible", "true")
    Q_PROPERTY(bool CalcBloodPressure READ getCalcBloodPressure WRITE setCalcBloodPressure RESET resetCalcBloodPressure
                   NOTIFY changedCalcBloodPressure)

    Q_CLASSINFO("PulseRangeIntervalEditable", "true")
    Q_CLASSINFO("PulseRangeIntervalDefault", "60")
    Q_CLASSINFO("PulseRangeIntervalMinimum", "10")
    Q_CLASSINFO("PulseRangeIntervalMaximum", "1200")
    Q_CLASSINFO("PulseRangeIntervalStep", "1")
    Q_CLASSINFO("PulseRangeIntervalCategory", "1.Common")
    Q_CLASSINFO("PulseRangeIntervalVisibleBound", "AdvancedSettings:true")
    Q_CLASSINFO("PulseRangeIntervalSuffix", "s")
    Q_PROPERTY(int PulseRangeInterval READ getPulseRangeInterval WRITE setPulseRangeInterval RESET
                   resetPulseRangeInterval NOTIFY changedPulseRangeInterval)

    Q_CLASSINFO("LimitRR300Editable", "true")
    Q_CLASSINFO("LimitRR300Default", "true")
    Q_CLASSINFO("LimitRR300Category", "1.Common")
    Q_CLASSINFO("LimitRR300VisibleBound", "AdvancedSettings:true")
    Q_PROPERTY(bool LimitRR300 READ getLimitRR300 WRITE setLimitRR300 RESET resetLimitRR300 NOTIFY changedLimitRR300)

    Q_CLASSINFO("DimensionRREditable", "true")
    Q_CLASSINFO("DimensionRRDefault", "AmbrelCommon::DimensionRR::BPM")
    Q_CLASSINFO("DimensionRRCategory", "1.Common")
    Q_PROPERTY(AmbrelCommon::DimensionRR DimensionRR READ getDimensionRR WRITE setDimensionRR RESET resetDimensionRR
                   NOTIFY changedDimensionRR)

    Q_CLASSINFO("AutoPoincareScaleEditable", "true")
    Q_CLASSINFO("AutoPoincareScaleDefault", "true")
    Q_CLASSINFO("AutoPoincareScaleNotVisible", "true")
    Q_PROPERTY(bool AutoPoincareScale READ getAutoPoincareScale WRITE setAutoPoincareScale RESET resetAutoPoincareScale
                   NOTIFY changedAutoPoincareScale)

    Q_CLASSINFO("PoincareMinBpmEditable", "true")
    Q_CLASSINFO("PoincareMinBpmDefault", "0")
    Q_CLASSINFO("PoincareMinBpmMinimum", "0")
    Q_CLASSINFO("PoincareMinBpmMaximum", "2000")
    Q_CLASSINFO("PoincareMinBpmStep", "10")
    Q_CLASSINFO("PoincareMinBpmNotVisible", "true")
    Q_PROPERTY(double PoincareMinBpm READ getPoincareMinBpm WRITE setPoincareMinBpm RESET resetPoincareMinBpm NOTIFY
                   changedPoincareMinBpm)

    Q_CLASSINFO("PoincareMaxBpmEditable", "true")
    Q_CLASSINFO("PoincareMaxBpmDefault", "600")
    Q_CLASSINFO("PoincareMaxBpmMinimum", "0")
    Q_CLASSINFO("PoincareMaxBpmMaximum", "2000")
    Q_CLASSINFO("PoincareMaxBpmStep", "10")
    Q_CLASSINFO("PoincareMaxBpmNotVisible", "true")
    Q_PROPERTY(double PoincareMaxBpm READ getPoincareMaxBpm WRITE setPoincareMaxBpm RESET resetPoincareMaxBpm NOTIFY
                   changedPoincareMaxBpm)

    Q_CLASSINFO("ExportRRFormatEditable", "true")
    Q_CLASSINFO("ExportRRFormatDefault", "\"XLSX\"")
    Q_CLASSINFO("ExportRRFormatNotVisible", "true")
    Q_PROPERTY(QString ExportRRFormat READ getExportRRFormat WRITE setExportRRFormat RESET resetExportRRFormat NOTIFY
                   changedExportRRFormat)

    Q_CLASSINFO("AllowNonECGDevicesEditable", "true")
    Q_CLASSINFO("AllowNonECGDevicesDefault", "false")
    Q_CLASSINFO("AllowNonECGDevicesCategory", "1.Common")
    Q_CLASSINFO("AllowNonECGDevicesVisibleBound", "AdvancedSettings:true")
    Q_PROPERTY(bool AllowNonECGDevices READ getAllowNonECGDevices WRITE setAllowNonECGDevices RESET
                   resetAllowNonECGDevices NOTIFY changedAllowNonECGDevices)

    // The ten record labels in the text form of RecordLabelsModel, so that
    // they survive a restart; edited through the labels panel, not the editor.
    Q_CLASSINFO("RecordLabelsEditable", "true")
    Q_CLASSINFO("RecordLabelsDefault", "\"\"")
    Q_CLASSINFO("RecordLabelsNotVisible", "true")
    Q_PROPERTY(QString RecordLabels READ getRecordLabels WRITE setRecordLabels RESET resetRecordLabels NOTIFY
                   changedRecordLabels)

public:
    // The names of the HRV bands, in list order.
    static const QStringList bandNames;

    // The body runs after BaseCorvaneSettings' constructor, and the members below already hold
    // their defaults by then. The meta types are therefore registered only once the base part is
    // built.
    explicit CorvaneSettings(QObject *parent = nullptr);

    // The five bands VLF, LF, HF, UHF, TP of a template, each range read
    // from the property <Template><Band> (Hz); passed on as stored.
    QList<SpectrumBand> spectrumBands(AmbrelCommon::ECGProcessingTemplate ecgTemplate);

    // Each getter returns member.value with no check. Values written through the generated setters
    // are already clamped for the bounded members.
    Q_INVOKABLE StyleHelper::ColorThemeEnum getColorTheme() const { return colorTheme.value; }
    Q_INVOKABLE AmbrelCommon::ECGProcessingTemplate getECGTemplate() const { return ecgTemplate.value; }
    // In every default, x is below y. spectrumBands passes x as the first bound and y as the
    // second, both narrowed to float.
    Q_INVOKABLE QPointF getRodentVLF() const { return rodentVLF.value; }
    Q_INVOKABLE QPointF getRodentLF() const { return rodentLF.value; }
    Q_INVOKABLE QPointF getRodentHF() const { return rodentHF.value; }
    Q_INVOKABLE QPointF getRodentUHF() const { return rodentUHF.value; }
    Q_INVOKABLE QPointF getRodentTP() const { return rodentTP.value; }
    Q_INVOKABLE QPointF getHumanVLF() const { return humanVLF.value; }
    Q_INVOKABLE QPointF getHumanLF() const { return humanLF.value; }
    Q_INVOKABLE QPointF getHumanHF() const { return humanHF.value; }
    Q_INVOKABLE QPointF getHumanUHF() const { return humanUHF.value; }
    Q_INVOKABLE QPointF getHumanTP() const { return humanTP.value; }
    Q_INVOKABLE bool getErasePatientNameAfterRecord() const { return erasePatientNameAfterRecord.value; }
    Q_INVOKABLE bool getOpenExportedExcel() const { return openExportedExcel.value; }
    Q_INVOKABLE bool getCalcBloodPressure() const { return calcBloodPressure.value; }
    // Seconds according to the suffix class information, kept in 10..1200 by its setter.
    Q_INVOKABLE int getPulseRangeInterval() const { return pulseRangeInterval.value; }
    Q_INVOKABLE bool getLimitRR300() const { return limitRR300.value; }
    Q_INVOKABLE AmbrelCommon::DimensionRR getDimensionRR() const { return dimensionRR.value; }
    Q_INVOKABLE bool getAutoPoincareScale() const { return autoPoincareScale.value; }
    // A double that its setter holds in 0..2000 without comparing it with the maximum.
    Q_INVOKABLE double getPoincareMinBpm() const { return poincareMinBpm.value; }
    // Held in 0..2000 on its own, like the minimum.
    Q_INVOKABLE double getPoincareMaxBpm() const { return poincareMaxBpm.value; }
    // Any text the setter was given; the default is "XLSX".
    Q_INVOKABLE QString getExportRRFormat() const { return exportRRFormat.value; }
    Q_INVOKABLE bool getAllowNonECGDevices() const { return allowNonECGDevices.value; }
    Q_INVOKABLE QString getRecordLabels() const { return recordLabels.value; }

public slots:
    // Generated by KR_SETTING. The enumeration setters store any value unchecked because their
    // members are PlainSettings.
    void setColorTheme(StyleHelper::ColorThemeEnum value);
    void setECGTemplate(AmbrelCommon::ECGProcessingTemplate value);
    // Range setters store the point as given, because the (0,0)..(100,100) limits in the class
    // information are not applied here. For example, setRodentVLF(QPointF(-1, 200)) is stored
    // unchanged.
    void setRodentVLF(QPointF value);
    void setRodentLF(QPointF value);
    void setRodentHF(QPointF value);
    void setRodentUHF(QPointF value);
    void setRodentTP(QPointF value);
    void setHumanVLF(QPointF value);
    void setHumanLF(QPointF value);
    void setHumanHF(QPointF value);
    void setHumanUHF(QPointF value);
    void setHumanTP(QPointF value);
    void setErasePatientNameAfterRecord(bool value);
    void setOpenExportedExcel(bool value);
    void setCalcBloodPressure(bool value);
    // Clamped by the member: 5 becomes 10, 5000 becomes 1200 and 61 stays 61.
    void setPulseRangeInterval(int value);
    void setLimitRR300(bool value);
    void setDimensionRR(AmbrelCommon::DimensionRR value);
    void setAutoPoincareScale(bool value);
    // setPoincareMinBpm(-5) stores 0 and setPoincareMinBpm(2500) stores 2000; a NaN also ends at
    // 0.
    void setPoincareMinBpm(double value);
    void setPoincareMaxBpm(double value);
    // Stores any text, with no check against a list of formats.
    void setExportRRFormat(QString value);
    void setAllowNonECGDevices(bool value);
    // Passing "" while the stored value is the null default counts as no change, so nothing is
    // emitted.
    void setRecordLabels(QString value);

    // Each reset calls its setter with the member's defaultValue, so it clamps the same way. It
    // emits and reports only when the current value differs from the default.
    void resetColorTheme();
    void resetECGTemplate();
    void resetRodentVLF();
    void resetRodentLF();
    void resetRodentHF();
    void resetRodentUHF();
    void resetRodentTP();
    void resetHumanVLF();
    void resetHumanLF();
    void resetHumanHF();
    void resetHumanUHF();
    void resetHumanTP();
    void resetErasePatientNameAfterRecord();
    void resetOpenExportedExcel();
    void resetCalcBloodPressure();
    void resetPulseRangeInterval();
    void resetLimitRR300();
    void resetDimensionRR();
    void resetAutoPoincareScale();
    void resetPoincareMinBpm();
    void resetPoincareMaxBpm();
    void resetExportRRFormat();
    void resetAllowNonECGDevices();
    void resetRecordLabels();

signals:
    // Emitted by the setter with the stored value, before changedProperty is called.
    // setPulseRangeInterval(5) therefore emits changedPulseRangeInterval(10).
    void changedColorTheme(StyleHelper::ColorThemeEnum value);
    // spectrumBands takes the template as a parameter instead of reading ecgTemplate. A listener
    // after the current bands must therefore pass getECGTemplate() to it itself.
    void changedECGTemplate(AmbrelCommon::ECGProcessingTemplate value);
    // Emitted only for an actual change, so resetting a range that is already at its default emits
    // nothing.
    void changedRodentVLF(QPointF value);
    void changedRodentLF(QPointF value);
    void changedRodentHF(QPointF value);
    void changedRodentUHF(QPointF value);
    void changedRodentTP(QPointF value);
    void changedHumanVLF(QPointF value);
    void changedHumanLF(QPointF value);
    void changedHumanHF(QPointF value);
    void changedHumanUHF(QPointF value);
    void changedHumanTP(QPointF value);
    void changedErasePatientNameAfterRecord(bool value);
    void changedOpenExportedExcel(bool value);
    void changedCalcBloodPressure(bool value);
    void changedPulseRangeInterval(int value);
    void changedLimitRR300(bool value);
    void changedDimensionRR(AmbrelCommon::DimensionRR value);
    void changedAutoPoincareScale(bool value);
    void changedPoincareMinBpm(double value);
    void changedPoincareMaxBpm(double value);
    void changedExportRRFormat(QString value);
    void changedAllowNonECGDevices(bool value);
    void changedRecordLabels(QString value);

private:
    // Matches the "StyleHelper::ColorThemeEnum::Dark" default text in the class information; the
    // two are kept separately.
    PlainSetting<StyleHelper::ColorThemeEnum> colorTheme{StyleHelper::Dark};
    // Human by default. spectrumBands uses the Human prefix for every template other than Rodent.
    PlainSetting<AmbrelCommon::ECGProcessingTemplate> ecgTemplate{AmbrelCommon::Human};
    // The rodent defaults adjoin: VLF 0.15–0.32, LF 0.32–0.9, HF 0.9–3.5 and UHF 3.5–10.
    PlainSetting<QPointF> rodentVLF{QPointF(0.15, 0.32)};
    PlainSetting<QPointF> rodentLF{QPointF(0.32, 0.9)};
    PlainSetting<QPointF> rodentHF{QPointF(0.9, 3.5)};
    PlainSetting<QPointF> rodentUHF{QPointF(3.5, 10)};
    // The rodent TP default of 0.15–3.5 runs from the start of VLF to the end of HF.
    PlainSetting<QPointF> rodentTP{QPointF(0.15, 3.5)};
    // The human defaults adjoin: VLF 0.003–0.04, LF 0.04–0.15, HF 0.15–0.4 and UHF 0.4–10.
    PlainSetting<QPointF> humanVLF{QPointF(0.003, 0.04)};
    PlainSetting<QPointF> humanLF{QPointF(0.04, 0.15)};
    PlainSetting<QPointF> humanHF{QPointF(0.15, 0.4)};
    PlainSetting<QPointF> humanUHF{QPointF(0.4, 10)};
    // The human TP default of 0.003–0.4 runs from the start of VLF to the end of HF.
    PlainSetting<QPointF> humanTP{QPointF(0.003, 0.4)};
    PlainSetting<bool> erasePatientNameAfterRecord{false};
    PlainSetting<bool> openExportedExcel{true};
    PlainSetting<bool> calcBloodPressure{false};
    // The step of 1 is carried but not applied by assign.
    BoundedSetting<int> pulseRangeInterval{60, 10, 1200, 1};
    PlainSetting<bool> limitRR300{true};
    PlainSetting<AmbrelCommon::DimensionRR> dimensionRR{AmbrelCommon::BPM};
    PlainSetting<bool> autoPoincareScale{true};
    // The defaults are 0 and 600 inside the shared 0..2000 range.
    BoundedSetting<double> poincareMinBpm{0.0, 0.0, 2000.0, 10.0};
    BoundedSetting<double> poincareMaxBpm{600.0, 0.0, 2000.0, 10.0};
    // The class information writes this default as "\"XLSX\"" because its default text is a
    // literal.
    PlainSetting<QString> exportRRFormat{QStringLiteral("XLSX")};
    PlainSetting<bool> allowNonECGDevices{false};
    // A null QString until labels are stored; setting "" on it counts as no change.
    PlainSetting<QString> recordLabels{QString()};
};
