/*
 * Supplies a fixed set of settings values and metadata for property editor tests. Each Q_PROPERTY
 * gets Q_CLASSINFO entries keyed by the property name plus an attribute, such as Category,
 * Default, Minimum, Suffix or SpecialType, while the members below hold the live values. The
 * constructor builds on KRSettings with an empty string and false. It then fetches the Lead and
 * Unit descriptions through description() and fills their string lists from leadChoices() and
 * unitChoices(). Most members start at their declared default, but Offset and Origin start at
 * other values.
 */
#pragma once

#include "foundation/settings/KRSettings.h"
#include "kit/StyleHelper.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

// Settings with one property of every type and special type the property
// editor knows, in the categories "1.Common", "Signal", "Expert" (whose rows
// all show only with AdvancedSettings) and none, with rows bound to
// AdvancedSettings ("VisibleBound" and "VisibleBinded").
// The values are member properties: writing one through its description
// emits its notify signal when the value changes. No file behind it.
class EditorFixtureSettings : public KRSettings
{
    Q_OBJECT

    // 1.Common
    Q_CLASSINFO("AdvancedSettingsCategory", "1.Common")
    Q_CLASSINFO("AdvancedSettingsEditable", "true")
    Q_CLASSINFO("AdvancedSettingsDefault", "false")
    Q_CLASSINFO("AdvancedSettingsDisplayName", "Advanced settings")
    Q_CLASSINFO("AdvancedSettingsIcon", ":/Images/cog.svg")
    Q_PROPERTY(bool AdvancedSettings MEMBER m_advancedSettings NOTIFY changedAdvancedSettings)

    Q_CLASSINFO("TitleCategory", "1.Common")
    Q_CLASSINFO("TitleEditable", "true")
    Q_CLASSINFO("TitleDefault", "\"\"")
    Q_CLASSINFO("TitleDisplayName", "Record title")
    Q_CLASSINFO("TitlePlaceholder", "Patient and test")
    Q_CLASSINFO("TitleDescription", "Written into the record header")
    Q_PROPERTY(QString Title MEMBER m_title NOTIFY changedTitle)

    Q_CLASSINFO("ThemeCategory", "1.Common")
    Q_CLASSINFO("ThemeEditable", "true")
    Q_CLASSINFO("ThemeDefault", "StyleHelper::ColorThemeEnum::Dark")
    Q_CLASSINFO("ThemeDisplayName", "Colour theme")
    Q_PROPERTY(StyleHelper::ColorThemeEnum Theme MEMBER m_theme NOTIFY changedTheme)

    // Signal
    Q_CLASSINFO("SweepSpeedCategory", "Signal")
    Q_CLASSINFO("SweepSpeedEditable", "true")
    Q_CLASSINFO("SweepSpeedDefault", "50")
    Q_CLASSINFO("SweepSpeedMinimum", "10")
    Q_CLASSINFO("SweepSpeedMaximum", "1000")
    Q_CLASSINFO("SweepSpeedStep", "5")
    Q_CLASSINFO("SweepSpeedSuffix", "mm/s")
    Q_CLASSINFO("SweepSpeedDisplayName", "Sweep speed")
    Q_PROPERTY(int SweepSpeed MEMBER m_sweepSpeed NOTIFY changedSweepSpeed)

    Q_CLASSINFO("ScaleCategory", "Signal")
    Q_CLASSINFO("ScaleEditable", "true")
    Q_CLASSINFO("ScaleDefault", "060")
    Q_CLASSINFO("ScaleSuffix", "mkV/mm")
    Q_CLASSINFO("ScaleDisplayName", "Scale")
    Q_PROPERTY(int Scale MEMBER m_scale NOTIFY changedScale)

    Q_CLASSINFO("NotchCategory", "Signal")
    Q_CLASSINFO("NotchEditable", "true")
    Q_CLASSINFO("NotchDefault", "50.0f")
    Q_CLASSINFO("NotchMinimum", "0.0f")
    Q_CLASSINFO("NotchMaximum", "1000.0f")
    Q_CLASSINFO("NotchSuggestions", "0, 50, 60")
    Q_CLASSINFO("NotchPrecision", "1")
    Q_CLASSINFO("NotchSuffix", "Hz")
    Q_CLASSINFO("NotchDisplayName", "Notch filter")
    Q_PROPERTY(float Notch MEMBER m_notch NOTIFY changedNotch)

    Q_CLASSINFO("AmplitudeCategory", "Signal")
    Q_CLASSINFO("AmplitudeEditable", "true")
    Q_CLASSINFO("AmplitudeDefault", "250.0f")
    Q_CLASSINFO("AmplitudeMinimum", "1.0f")
    Q_CLASSINFO("AmplitudeMaximum", "10000.0f")
    Q_CLASSINFO("AmplitudePrecision", "1")
    Q_CLASSINFO("AmplitudePrefix", "!-±")
    Q_CLASSINFO("AmplitudeSuffix", "!-µV")
    Q_CLASSINFO("AmplitudeDisplayName", "Amplitude")
    Q_PROPERTY(float Amplitude MEMBER m_amplitude NOTIFY changedAmplitude)

    Q_CLASSINFO("EpochCategory", "Signal")
    Q_CLASSINFO("EpochEditable", "true")
    Q_CLASSINFO("EpochDefault", "300")
    Q_CLASSINFO("EpochSuffix", " s")
    Q_CLASSINFO("EpochDisplayName", "Epoch")
    Q_PROPERTY(double Epoch MEMBER m_epoch NOTIFY changedEpoch)

    Q_CLASSINFO("BandCategory", "Signal")
    Q_CLASSINFO("BandEditable", "true")
    Q_CLASSINFO("BandSpecialType", "Range")
    Q_CLASSINFO("BandDefault", "QPointF(0.15,0.4)")
    Q_CLASSINFO("BandMinimum", "0.0f")
    Q_CLASSINFO("BandMaximum", "10.0f")
    Q_CLASSINFO("BandStep", "0.01f")
    Q_CLASSINFO("BandPrecision", "2")
    Q_CLASSINFO("BandSuffix", "Hz")
    Q_CLASSINFO("BandDisplayName", "HF band")
    Q_PROPERTY(QPointF Band MEMBER m_band NOTIFY changedBand)

    Q_CLASSINFO("OffsetCategory", "Signal")
    Q_CLASSINFO("OffsetEditable", "true")
    Q_CLASSINFO("OffsetMinimum", "-100")
    Q_CLASSINFO("OffsetMaximum", "100")
    Q_CLASSINFO("OffsetDefault", "QPointF(0,0)")
    Q_CLASSINFO("OffsetDisplayName", "Offset")
    Q_PROPERTY(QPointF Offset MEMBER m_offset NOTIFY changedOffset)

    Q_CLASSINFO("OriginCategory", "Signal")
    Q_CLASSINFO("OriginEditable", "true")
    Q_CLASSINFO("OriginMinimum", "-1000")
    Q_CLASSINFO("OriginMaximum", "1000")
    Q_CLASSINFO("OriginDefault", "QPoint(0,0)")
    Q_CLASSINFO("OriginNoDefault", "true")
    Q_CLASSINFO("OriginDisplayName", "Origin")
    Q_PROPERTY(QPoint Origin MEMBER m_origin NOTIFY changedOrigin)

    Q_CLASSINFO("GainCategory", "Signal")
    Q_CLASSINFO("GainEditable", "true")
    Q_CLASSINFO("GainSpecialType", "Slider")
    Q_CLASSINFO("GainDefault", "060")
    Q_CLASSINFO("GainMinimum", "0")
    Q_CLASSINFO("GainMaximum", "200")
    Q_CLASSINFO("GainStep", "1")
    Q_CLASSINFO("GainSuffix", "%")
    Q_CLASSINFO("GainDisplayName", "Gain")
    Q_PROPERTY(int Gain MEMBER m_gain NOTIFY changedGain)

    Q_CLASSINFO("LevelCategory", "Signal")
    Q_CLASSINFO("LevelEditable", "true")
    Q_CLASSINFO("LevelSpecialType", "Slider")
    Q_CLASSINFO("LevelDisplayName", "Level")
    Q_PROPERTY(int Level MEMBER m_level NOTIFY changedLevel)

    Q_CLASSINFO("LeadCategory", "Signal")
    Q_CLASSINFO("LeadEditable", "true")
    Q_CLASSINFO("LeadSpecialType", "EnumStringList")
    Q_CLASSINFO("LeadDefault", "0")
    Q_CLASSINFO("LeadDisplayName", "Lead")
    Q_PROPERTY(int Lead MEMBER m_lead NOTIFY changedLead)

    Q_CLASSINFO("UnitCategory", "Signal")
    Q_CLASSINFO("UnitEditable", "true")
    Q_CLASSINFO("UnitSpecialType", "StringList")
    Q_CLASSINFO("UnitDefault", "\"uV\"")
    Q_CLASSINFO("UnitDisplayName", "Unit")
    Q_PROPERTY(QString Unit MEMBER m_unit NOTIFY changedUnit)

    Q_CLASSINFO("RecordFileCategory", "1.Common")
    Q_CLASSINFO("RecordFileEditable", "true")
    Q_CLASSINFO("RecordFileSpecialType", "PickFile:*.edf *.bdf")
    Q_CLASSINFO("RecordFileDefault", "\"\"")
    Q_CLASSINFO("RecordFileDisplayName", "Record to play")
    Q_PROPERTY(QString RecordFile MEMBER m_recordFile NOTIFY changedRecordFile)

    Q_CLASSINFO("AnyFileEditable", "true")
    Q_CLASSINFO("AnyFileSpecialType", "PickFile")
    Q_CLASSINFO("AnyFileDisplayName", "Any file")
    Q_PROPERTY(QString AnyFile MEMBER m_anyFile NOTIFY changedAnyFile)

    Q_CLASSINFO("AllFilesEditable", "true")
    Q_CLASSINFO("AllFilesSpecialType", "PickFile:*.*")
    Q_CLASSINFO("AllFilesDisplayName", "All files")
    Q_PROPERTY(QString AllFiles MEMBER m_allFiles NOTIFY changedAllFiles)

    Q_CLASSINFO("RecordsFolderCategory", "1.Common")
    Q_CLASSINFO("RecordsFolderEditable", "true")
    Q_CLASSINFO("RecordsFolderSpecialType", "PickFolder")
    Q_CLASSINFO("RecordsFolderDisplayName", "Records folder")
    Q_PROPERTY(QString RecordsFolder MEMBER m_recordsFolder NOTIFY changedRecordsFolder)

    Q_CLASSINFO("NotesCategory", "1.Common")
    Q_CLASSINFO("NotesEditable", "true")
    Q_CLASSINFO("NotesSpecialType", "Multiline")
    Q_CLASSINFO("NotesPlaceholder", "Notes on the subject")
    Q_CLASSINFO("NotesDisplayName", "Notes")
    Q_PROPERTY(QString Notes MEMBER m_notes NOTIFY changedNotes)

    Q_CLASSINFO("AccentCategory", "1.Common")
    Q_CLASSINFO("AccentEditable", "true")
    Q_CLASSINFO("AccentSpecialType", "Alpha")
    Q_CLASSINFO("AccentDefault", "#cc4444")
    Q_CLASSINFO("AccentDisplayName", "Accent colour")
    Q_PROPERTY(QColor Accent MEMBER m_accent NOTIFY changedAccent)

    Q_CLASSINFO("GridColourCategory", "1.Common")
    Q_CLASSINFO("GridColourEditable", "true")
    Q_CLASSINFO("GridColourDefault", "Qt::red")
    Q_CLASSINFO("GridColourDisplayName", "Grid colour")
    Q_PROPERTY(QColor GridColour MEMBER m_gridColour NOTIFY changedGridColour)

    Q_CLASSINFO("WindowSizeCategory", "1.Common")
    Q_CLASSINFO("WindowSizeEditable", "true")
    Q_CLASSINFO("WindowSizeDefault", "QSize(900,700)")
    Q_CLASSINFO("WindowSizeReadOnly", "true")
    Q_CLASSINFO("WindowSizeDisplayName", "Window size")
    Q_PROPERTY(QSize WindowSize MEMBER m_windowSize NOTIFY changedWindowSize)

    Q_CLASSINFO("BirthDateCategory", "1.Common")
    Q_CLASSINFO("BirthDateEditable", "true")
    Q_CLASSINFO("BirthDateDisplayName", "Birth date")
    Q_PROPERTY(QDate BirthDate MEMBER m_birthDate NOTIFY changedBirthDate)

    Q_CLASSINFO("RecordStartCategory", "1.Common")
    Q_CLASSINFO("RecordStartEditable", "true")
    Q_CLASSINFO("RecordStartDisplayName", "Record start")
    Q_PROPERTY(QDateTime RecordStart MEMBER m_recordStart NOTIFY changedRecordStart)

    Q_CLASSINFO("SmoothingCategory", "Signal")
    Q_CLASSINFO("SmoothingEditable", "true")
    Q_CLASSINFO("SmoothingDefault", "0.1f")
    Q_CLASSINFO("SmoothingMinimum", "0.0f")
    Q_CLASSINFO("SmoothingMaximum", "2.0f")
    Q_CLASSINFO("SmoothingStep", "0.01f")
    Q_CLASSINFO("SmoothingVisibleBound", "AdvancedSettings")
    Q_CLASSINFO("SmoothingDisplayName", "Smoothing")
    Q_PROPERTY(float Smoothing MEMBER m_smoothing NOTIFY changedSmoothing)

    // Expert: every row shows only with the advanced settings.
    Q_CLASSINFO("TraceCategory", "Expert")
    Q_CLASSINFO("TraceEditable", "true")
    Q_CLASSINFO("TraceDefault", "false")
    Q_CLASSINFO("TraceVisibleBinded", "AdvancedSettings")
    Q_CLASSINFO("TraceDisplayName", "Trace decoding")
    Q_PROPERTY(bool Trace MEMBER m_trace NOTIFY changedTrace)

    Q_CLASSINFO("TraceDepthCategory", "Expert")
    Q_CLASSINFO("TraceDepthEditable", "true")
    Q_CLASSINFO("TraceDepthDefault", "3")
    Q_CLASSINFO("TraceDepthVisibleBound", "AdvancedSettings;Theme:Dark")
    Q_CLASSINFO("TraceDepthDisplayName", "Trace depth")
    Q_PROPERTY(int TraceDepth MEMBER m_traceDepth NOTIFY changedTraceDepth)

    // No category.
    Q_CLASSINFO("OperatorEditable", "true")
    Q_CLASSINFO("OperatorDisplayName", "Operator")
    Q_PROPERTY(QString Operator MEMBER m_operator NOTIFY changedOperator)

    // Never in an index: declared not visible, and not editable.
    Q_CLASSINFO("SerialEditable", "true")
    Q_CLASSINFO("SerialNotVisible", "true")
    Q_CLASSINFO("SerialCategory", "1.Common")
    Q_PROPERTY(int Serial MEMBER m_serial NOTIFY changedSerial)

    Q_CLASSINFO("CounterCategory", "1.Common")
    Q_PROPERTY(int Counter MEMBER m_counter NOTIFY changedCounter)

public:
    // Builds the KRSettings base, then sets the string lists of Lead and Unit; it uses each
    // looked-up description directly, so both names must resolve.
    explicit EditorFixtureSettings(QObject *parent = nullptr);

    // The choice texts of Lead and Unit.
    static QStringList leadChoices() { return {QStringLiteral("ECG"), QStringLiteral("X"), QStringLiteral("Y")}; }
    // The first text here, "uV", is both Unit's declared default and the start value of m_unit.
    static QStringList unitChoices() { return {QStringLiteral("uV"), QStringLiteral("mV")}; }

    // Forwards to metaDescriptor()->propertyByName(), so a name is the Q_PROPERTY name such as
    // "Lead" or "Unit", not its display name.
    AbstractMetaDescription *description(const QString &name);

signals:
    // One parameterless signal per property, named after it; moc needs every NOTIFY name given in
    // a Q_PROPERTY to be declared here, so removing one breaks the build.
    void changedAdvancedSettings();
    void changedTitle();
    void changedTheme();
    void changedSweepSpeed();
    void changedScale();
    void changedNotch();
    void changedAmplitude();
    void changedEpoch();
    void changedBand();
    void changedOffset();
    void changedOrigin();
    void changedGain();
    void changedLevel();
    void changedLead();
    void changedUnit();
    void changedRecordFile();
    void changedAnyFile();
    void changedAllFiles();
    void changedRecordsFolder();
    void changedNotes();
    void changedAccent();
    void changedGridColour();
    void changedWindowSize();
    void changedBirthDate();
    void changedRecordStart();
    void changedSmoothing();
    void changedTrace();
    void changedTraceDepth();
    void changedOperator();
    void changedSerial();
    void changedCounter();

private:
    // Starts false, so the rows the class comment ties to AdvancedSettings begin with it switched
    // off.
    bool m_advancedSettings = false;
    QString m_title;
    // Matches ThemeDefault and the Theme:Dark part of TraceDepth's bound string.
    StyleHelper::ColorThemeEnum m_theme = StyleHelper::Dark;
    // Equals SweepSpeedDefault and lies within its range of 10 to 1000.
    int m_sweepSpeed = 50;
    int m_scale = 60;
    float m_notch = 50.0f;
    float m_amplitude = 250.0f;
    double m_epoch = 300;
    // Equals BandDefault, and both ends lie inside the declared range of 0 to 10.
    QPointF m_band{0.15, 0.4};
    // Starts at (0.5, -2.25) instead of its declared default (0, 0), with fractional parts and
    // both components inside -100 to 100.
    QPointF m_offset{0.5, -2.25};
    // Starts at (12, -7) instead of its declared default (0, 0); Origin also carries the NoDefault
    // entry.
    QPoint m_origin{12, -7};
    // Lies inside the slider range of 0 to 200.
    int m_gain = 60;
    // Level declares only a category, editability, special type and display name; it has no
    // minimum, maximum or default entry.
    int m_level = 30;
    // Matches LeadDefault "0".
    int m_lead = 0;
    // Matches the first entry of unitChoices().
    QString m_unit = QStringLiteral("uV");
    // These string members start empty; AnyFile, AllFiles, RecordsFolder and Notes declare no
    // default entry at all.
    QString m_recordFile;
    QString m_anyFile;
    QString m_allFiles;
    QString m_recordsFolder;
    QString m_notes;
    // Built from red, green and blue with full alpha, giving the same colour as AccentDefault
    // "#cc4444".
    QColor m_accent{0xcc, 0x44, 0x44};
    // Same colour as GridColourDefault.
    QColor m_gridColour{Qt::red};
    // Equals WindowSizeDefault; the property also carries ReadOnly next to Editable.
    QSize m_windowSize{900, 700};
    // BirthDate and RecordStart declare no default entry, so only these fixed, valid start values
    // give them content.
    QDate m_birthDate{1984, 3, 14};
    QDateTime m_recordStart{QDate(2024, 2, 12), QTime(9, 30, 15)};
    // Equals SmoothingDefault, inside its range of 0 to 2 with a step of 0.01.
    float m_smoothing = 0.1f;
    bool m_trace = false;
    // Equals TraceDepthDefault.
    int m_traceDepth = 3;
    QString m_operator;
    // Serial is in category 1.Common but also carries NotVisible.
    int m_serial = 0;
    // Counter has a category entry only, with no Editable or DisplayName entry.
    int m_counter = 0;
};
