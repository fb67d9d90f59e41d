/*
 * Supplies CorvaneSettings' definitions: the band-name list, a table of texts marked for
 * translation, the constructor and spectrumBands. It also expands KR_SETTING once for each
 * property of the class. spectrumBands joins a template prefix to each band name and reads that
 * property by name, so the names here must match the Q_PROPERTY names in the header.
 */
#include "app/settings/CorvaneSettings.h"

// The order here is the order of the list spectrumBands returns. Each name is appended to "Rodent"
// or "Human", so "Human" + "LF" reads the property HumanLF.
const QStringList CorvaneSettings::bandNames{QStringLiteral("VLF"), QStringLiteral("LF"), QStringLiteral("HF"),
                                             QStringLiteral("UHF"), QStringLiteral("TP")};

namespace {

// Texts of the class information, translated by the editor.
const char *const translatedTexts[] = {
    QT_TRANSLATE_NOOP("Generic", "ColorTheme"),
    QT_TRANSLATE_NOOP("Generic", "ECGTemplate"),
    QT_TRANSLATE_NOOP("Generic", "RodentVLF"),
    QT_TRANSLATE_NOOP("Generic", "RodentLF"),
    QT_TRANSLATE_NOOP("Generic", "RodentHF"),
    QT_TRANSLATE_NOOP("Generic", "RodentUHF"),
    QT_TRANSLATE_NOOP("Generic", "RodentTP"),
    QT_TRANSLATE_NOOP("Generic", "HumanVLF"),
    QT_TRANSLATE_NOOP("Generic", "HumanLF"),
    QT_TRANSLATE_NOOP("Generic", "HumanHF"),
    QT_TRANSLATE_NOOP("Generic", "HumanUHF"),
    QT_TRANSLATE_NOOP("Generic", "HumanTP"),
    QT_TRANSLATE_NOOP("Generic", "HumanVLFDescription"),
    QT_TRANSLATE_NOOP("Generic", "HumanLFDescription"),
    QT_TRANSLATE_NOOP("Generic", "HumanHFDescription"),
    QT_TRANSLATE_NOOP("Generic", "HumanUHFDescription"),
    QT_TRANSLATE_NOOP("Generic", "HumanTPDescription"),
    QT_TRANSLATE_NOOP("Generic", "RodentVLFDescription"),
    QT_TRANSLATE_NOOP("Generic", "RodentLFDescription"),
    QT_TRANSLATE_NOOP("Generic", "RodentHFDescription"),
    QT_TRANSLATE_NOOP("Generic", "RodentUHFDescription"),
    QT_TRANSLATE_NOOP("Generic", "RodentTPDescription"),
    QT_TRANSLATE_NOOP("Generic", "ErasePatientNameAfterRecord"),
    QT_TRANSLATE_NOOP("Generic", "OpenExportedExcel"),
    QT_TRANSLATE_NOOP("Generic", "PulseRangeInterval"),
    QT_TRANSLATE_NOOP("Generic", "LimitRR300"),
    QT_TRANSLATE_NOOP("Generic", "DimensionRR"),
    QT_TRANSLATE_NOOP("Generic", "AllowNonECGDevices"),
    QT_TRANSLATE_NOOP("Generic", "s"),
    QT_TRANSLATE_NOOP("ECGProcessingTemplate", "Human"),
    QT_TRANSLATE_NOOP("ECGProcessingTemplate", "Rodent"),
    QT_TRANSLATE_NOOP("DimensionRR", "BPM"),
    QT_TRANSLATE_NOOP("DimensionRR", "MS"),
    QT_TRANSLATE_NOOP("DimensionRR", "Hz"),
};

} // namespace

CorvaneSettings::CorvaneSettings(QObject *parent) : BaseCorvaneSettings(parent)
{
    // QT_TRANSLATE_NOOP leaves each string as written and only marks it, with its context, for the
    // translation tools. Q_UNUSED keeps the compiler from warning about the table, which nothing
    // reads at run time.
    Q_UNUSED(translatedTexts)
    AmbrelCommon::registerTypes();
    // Registering under the written name lets QVariant and queued connections handle the
    // enumeration under the same spelling as the ColorTheme property and its signal.
    qRegisterMetaType<StyleHelper::ColorThemeEnum>("StyleHelper::ColorThemeEnum");
}

QList<SpectrumBand> CorvaneSettings::spectrumBands(AmbrelCommon::ECGProcessingTemplate ecgTemplate)
{
    // Only Rodent selects the rodent ranges; every other template value reads the Human
    // properties.
    const QString prefix =
        ecgTemplate == AmbrelCommon::Rodent ? QStringLiteral("Rodent") : QStringLiteral("Human");
    QList<SpectrumBand> bands;
    for (const QString &name : bandNames) {
        // With the Human template and its defaults, "HumanLF" yields QPointF(0.04, 0.15), and that
        // becomes a band named "LF" with bounds 0.04f and 0.15f.
        const QPointF range = getValue(prefix + name).toPointF();
        // Each double coordinate is narrowed to float, with x passed first and y second. The pair
        // is neither ordered nor checked.
        bands.append(SpectrumBand{name, float(range.x()), float(range.y())});
    }
    return bands;
}

// The Type argument must match the setter's parameter in the header. Bounded members clamp:
// setPulseRangeInterval(5) stores 10, and setPoincareMaxBpm(2500) stores 2000. QPointF members
// compare fuzzily, so a change from 0.04 to 0.0400000001 emits nothing and reports nothing.
KR_SETTING(CorvaneSettings, StyleHelper::ColorThemeEnum, ColorTheme, colorTheme)
KR_SETTING(CorvaneSettings, AmbrelCommon::ECGProcessingTemplate, ECGTemplate, ecgTemplate)
KR_SETTING(CorvaneSettings, QPointF, RodentVLF, rodentVLF)
KR_SETTING(CorvaneSettings, QPointF, RodentLF, rodentLF)
KR_SETTING(CorvaneSettings, QPointF, RodentHF, rodentHF)
KR_SETTING(CorvaneSettings, QPointF, RodentUHF, rodentUHF)
KR_SETTING(CorvaneSettings, QPointF, RodentTP, rodentTP)
KR_SETTING(CorvaneSettings, QPointF, HumanVLF, humanVLF)
KR_SETTING(CorvaneSettings, QPointF, HumanLF, humanLF)
KR_SETTING(CorvaneSettings, QPointF, HumanHF, humanHF)
KR_SETTING(CorvaneSettings, QPointF, HumanUHF, humanUHF)
KR_SETTING(CorvaneSettings, QPointF, HumanTP, humanTP)
KR_SETTING(CorvaneSettings, bool, ErasePatientNameAfterRecord, erasePatientNameAfterRecord)
KR_SETTING(CorvaneSettings, bool, OpenExportedExcel, openExportedExcel)
KR_SETTING(CorvaneSettings, bool, CalcBloodPressure, calcBloodPressure)
KR_SETTING(CorvaneSettings, int, PulseRangeInterval, pulseRangeInterval)
KR_SETTING(CorvaneSettings, bool, LimitRR300, limitRR300)
KR_SETTING(CorvaneSettings, AmbrelCommon::DimensionRR, DimensionRR, dimensionRR)
KR_SETTING(CorvaneSettings, bool, AutoPoincareScale, autoPoincareScale)
KR_SETTING(CorvaneSettings, double, PoincareMinBpm, poincareMinBpm)
KR_SETTING(CorvaneSettings, double, PoincareMaxBpm, poincareMaxBpm)
KR_SETTING(CorvaneSettings, QString, ExportRRFormat, exportRRFormat)
KR_SETTING(CorvaneSettings, bool, AllowNonECGDevices, allowNonECGDevices)
KR_SETTING(CorvaneSettings, QString, RecordLabels, recordLabels)
