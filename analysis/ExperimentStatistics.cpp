// The heart-rate-variability statistics of an Experiment: the rows, the
// statistic map and the RR spectrum of the current segment.

#include "analysis/Experiment.h"
#include "analysis/HrvStatistics.h"

#include <QCoreApplication>

namespace {

// The unit shown beside a statistic; None gives an empty unit text.
enum class Unit
{
    Bpm,
    Ms,
    Ms2,
    Percent,
    None
};

// One shown statistic: which value, its unit, and the isInteger flag that is handed on to
// StatValue.
struct Row
{
    Experiment::CalcType type;
    Unit unit;
    bool isInteger;
};

// BPM and MS use the "DimensionRR" translation context and ms2 uses "Generic"; the percent sign is
// never translated, and None falls out of the switch to an empty string.
QString unitText(Unit unit)
{
    switch (unit) {
    case Unit::Bpm:
        return QCoreApplication::translate("DimensionRR", "BPM");
    case Unit::Ms:
        return QCoreApplication::translate("DimensionRR", "MS");
    case Unit::Ms2:
        return QCoreApplication::translate("Generic", "ms2");
    case Unit::Percent:
        return QStringLiteral("%");
    case Unit::None:
        break;
    }
    return QString();
}

// The rows in their order; the tension index row is the template's.
QList<Row> rowsOf(AmbrelCommon::ECGProcessingTemplate tmpl)
{
    using E = Experiment;
    // 26 rows, while calculateStatistics computes 27 values: both tension indices are computed,
    // but only the one for the current template gets a row.
    return {
        {E::HeartRate, Unit::Bpm, false},
        {E::RRNN, Unit::Ms, false},
        {E::SDNN, Unit::Ms, false},
        {E::RMSSD, Unit::Ms, false},
        {E::pNN3, Unit::Percent, false},
        {E::pNN5, Unit::Percent, false},
        {E::pNN10, Unit::Percent, false},
        {E::CV, Unit::Percent, false},
        {E::Mo, Unit::Ms, true},
        {E::AMo, Unit::None, true},
        {E::Min, Unit::Ms, true},
        {E::Max, Unit::Ms, true},
        {E::VariableRange, Unit::Ms, true},
        {tmpl == AmbrelCommon::Rodent ? E::TensionIndexRodent : E::TensionIndex, Unit::None, false},
        {E::VegBalanceIndex, Unit::None, false},
        {E::VegRhythmIndex, Unit::None, false},
        {E::AdaptProcRegIndex, Unit::None, false},
        {E::TP, Unit::Ms2, false},
        {E::HF, Unit::Ms2, false},
        {E::LF, Unit::Ms2, false},
        {E::VLF, Unit::Ms2, false},
        {E::HF_percent, Unit::Percent, false},
        {E::LF_percent, Unit::Percent, false},
        {E::VLF_percent, Unit::Percent, false},
        {E::LFtoHF, Unit::None, false},
        {E::IC, Unit::None, false},
    };
}

// Texts of the statistics, for the translation files.
[[maybe_unused]] const char *const kCalcTypeTexts[] = {
    QT_TRANSLATE_NOOP("CalcType", "HeartRate"),
    QT_TRANSLATE_NOOP("CalcType", "RRNN"),
    QT_TRANSLATE_NOOP("CalcType", "SDNN"),
    QT_TRANSLATE_NOOP("CalcType", "RMSSD"),
    QT_TRANSLATE_NOOP("CalcType", "pNN3"),
    QT_TRANSLATE_NOOP("CalcType", "pNN5"),
    QT_TRANSLATE_NOOP("CalcType", "pNN10"),
    QT_TRANSLATE_NOOP("CalcType", "CV"),
    QT_TRANSLATE_NOOP("CalcType", "Mo"),
    QT_TRANSLATE_NOOP("CalcType", "AMo"),
    QT_TRANSLATE_NOOP("CalcType", "Min"),
    QT_TRANSLATE_NOOP("CalcType", "Max"),
    QT_TRANSLATE_NOOP("CalcType", "VariableRange"),
    QT_TRANSLATE_NOOP("CalcType", "TensionIndex"),
    QT_TRANSLATE_NOOP("CalcType", "TensionIndexRodent"),
    QT_TRANSLATE_NOOP("CalcType", "VegBalanceIndex"),
    QT_TRANSLATE_NOOP("CalcType", "VegRhythmIndex"),
    QT_TRANSLATE_NOOP("CalcType", "AdaptProcRegIndex"),
    QT_TRANSLATE_NOOP("CalcType", "TP"),
    QT_TRANSLATE_NOOP("CalcType", "HF"),
    QT_TRANSLATE_NOOP("CalcType", "LF"),
    QT_TRANSLATE_NOOP("CalcType", "VLF"),
    QT_TRANSLATE_NOOP("CalcType", "HF_percent"),
    QT_TRANSLATE_NOOP("CalcType", "LF_percent"),
    QT_TRANSLATE_NOOP("CalcType", "VLF_percent"),
    QT_TRANSLATE_NOOP("CalcType", "LFtoHF"),
    QT_TRANSLATE_NOOP("CalcType", "IC"),
    QT_TRANSLATE_NOOP("CalcType", "HeartRateDescription"),
    QT_TRANSLATE_NOOP("CalcType", "RRNNDescription"),
    QT_TRANSLATE_NOOP("CalcType", "SDNNDescription"),
    QT_TRANSLATE_NOOP("CalcType", "RMSSDDescription"),
    QT_TRANSLATE_NOOP("CalcType", "pNN3Description"),
    QT_TRANSLATE_NOOP("CalcType", "pNN5Description"),
    QT_TRANSLATE_NOOP("CalcType", "pNN10Description"),
    QT_TRANSLATE_NOOP("CalcType", "CVDescription"),
    QT_TRANSLATE_NOOP("CalcType", "MoDescription"),
    QT_TRANSLATE_NOOP("CalcType", "AMoDescription"),
    QT_TRANSLATE_NOOP("CalcType", "MinDescription"),
    QT_TRANSLATE_NOOP("CalcType", "MaxDescription"),
    QT_TRANSLATE_NOOP("CalcType", "VariableRangeDescription"),
    QT_TRANSLATE_NOOP("CalcType", "TensionIndexDescription"),
    QT_TRANSLATE_NOOP("CalcType", "TensionIndexRodentDescription"),
    QT_TRANSLATE_NOOP("CalcType", "VegBalanceIndexDescription"),
    QT_TRANSLATE_NOOP("CalcType", "VegRhythmIndexDescription"),
    QT_TRANSLATE_NOOP("CalcType", "AdaptProcRegIndexDescription"),
    QT_TRANSLATE_NOOP("CalcType", "TPDescription"),
    QT_TRANSLATE_NOOP("CalcType", "HFDescription"),
    QT_TRANSLATE_NOOP("CalcType", "LFDescription"),
    QT_TRANSLATE_NOOP("CalcType", "VLFDescription"),
    QT_TRANSLATE_NOOP("CalcType", "HF_percentDescription"),
    QT_TRANSLATE_NOOP("CalcType", "LF_percentDescription"),
    QT_TRANSLATE_NOOP("CalcType", "VLF_percentDescription"),
    QT_TRANSLATE_NOOP("CalcType", "LFtoHFDescription"),
    QT_TRANSLATE_NOOP("CalcType", "ICDescription"),
    QT_TRANSLATE_NOOP("Generic", "ms2"),
    QT_TRANSLATE_NOOP("Generic", "Hz"),
};

} // namespace

// The translation key is the enum key itself, with the enum's name as the translation context.
QString Experiment::calcTypeText(const QMetaEnum &types, const Experiment *experiment, CalcType type, bool description)
{
    QByteArray key(types.valueToKey(type));
    // The description text has its own key, for example "SDNNDescription", which the
    // QT_TRANSLATE_NOOP table lists too.
    if (description)
        key += "Description";
    QString text = QCoreApplication::translate(types.enumName(), key.constData());
    // Plain names, and descriptions asked for without an experiment, come back without a frequency
    // range.
    if (!description || !experiment)
        return text;
    // The band of each power row in the record's list (VLF, LF, HF, UHF, TP).
    int band = -1;
    // Only the VLF, LF, HF and TP descriptions get a range; index 3 is never asked for here.
    switch (type) {
    case VLF:
        band = 0;
        break;
    case LF:
        band = 1;
        break;
    case HF:
        band = 2;
        break;
    case TP:
        band = 4;
        break;
    default:
        return text;
    }
    const QList<SpectrumBand> &bands = experiment->bands();
    // A band list that is too short gives the bare text: with four bands, TP (index 4) shows no
    // range.
    if (band >= bands.size())
        return text;
    // For example, a band from 0.04 to 0.15 turns the description into "… 0.04-0.15 Hz"; 'g' with
    // 6 digits drops trailing zeros.
    return text + QLatin1Char(' ') + QString::number(double(bands.at(band).from), 'g', 6) + QLatin1Char('-') +
           QString::number(double(bands.at(band).to), 'g', 6) + QLatin1Char(' ') +
           QCoreApplication::translate("Generic", "Hz");
}

// The statistics are recomputed at once, using the global current dimension.
void Experiment::setUseSmoothing(bool on)
{
    m_useSmoothing = on;
    calculateStatistics(AmbrelCommon::currentDimensionRR);
}

void Experiment::calculateStatistics(DimensionRR d)
{
    // Nothing below depends on the dimension; n only tells an empty series apart.
    Q_UNUSED(d) // every statistic is in ms, beats per minute, percent or ms^2
    const int n = int(m_validRR.size());
    // Every output is cleared, and statsUpdated still goes out so that receivers redraw empty.
    if (n == 0) {
        // No accepted interval: nothing of an earlier series stays on show.
        m_statValues.clear();
        m_statMap.clear();
        m_spectrum.clear();
        m_frequencies.clear();
        emit statsUpdated();
        return;
    }
    // The three windows start at the current segment's first interval.
    const int o = spectrumOffset();
    // mid clamps at the end, so a short series gives a shorter window and not an error.
    const QList<int> window = m_validRR.mid(o, HrvStatistics::kTimeDomainWindow);
    const HrvStatistics::TimeDomain t = HrvStatistics::timeDomain(window);

    // The spectrum uses its own window length from the same offset, the smoothing switch and the
    // record's bands.
    const HrvStatistics::RRSpectrum s = HrvStatistics::rrSpectrum(
        *m_spectrumAnalyzer, m_validRR.mid(o, HrvStatistics::kSpectrumWindow), m_useSmoothing, m_bands);
    // Without a spectrum of this window (1 or 2 intervals) none of another is shown.
    m_spectrum = s.amplitudes;
    m_frequencies = s.frequencies;
    // The powers are looked up by band name.
    const double tp = s.power(QStringLiteral("TP"));
    const double hf = s.power(QStringLiteral("HF"));
    const double lf = s.power(QStringLiteral("LF"));
    const double vlf = s.power(QStringLiteral("VLF"));

    // The histogram is always built in milliseconds from offset o, whatever unit is on show.
    const HrvStatistics::HistogramIndices h =
        HrvStatistics::histogramIndices(RRSeries::buildHistogram(m_validRR, o, AmbrelCommon::MS).bins);

    // The three percentages divide by tp, and LFtoHF comes from the band sums rather than the
    // powers. IC floors VLF at 0.0001: with vlf 0, lf 2 and hf 3 it gives 5 / 0.0001 = 50000.
    const QMap<CalcType, double> values{
        {HeartRate, t.heartRate},
        {RRNN, t.mean},
        {SDNN, t.sdnn},
        {RMSSD, t.rmssd},
        {pNN3, double(t.pnn3)},
        {pNN5, double(t.pnn5)},
        {pNN10, double(t.pnn10)},
        {CV, t.cv},
        {Mo, double(h.mode)},
        {AMo, double(h.amplitude)},
        {Min, double(h.min)},
        {Max, double(h.max)},
        {VariableRange, double(h.range)},
        {TensionIndex, h.tension},
        {TensionIndexRodent, h.tensionRodent},
        {VegBalanceIndex, h.balance},
        {VegRhythmIndex, h.rhythm},
        {AdaptProcRegIndex, h.adaptation},
        {TP, tp},
        {HF, hf},
        {LF, lf},
        {VLF, vlf},
        {HF_percent, hf * 100.0 / tp},
        {LF_percent, 100.0 * lf / tp},
        {VLF_percent, 100.0 * vlf / tp},
        {LFtoHF, s.sums.value(QStringLiteral("LF")) / s.sums.value(QStringLiteral("HF"))},
        {IC, (lf + hf) / qMax(vlf, 0.0001)},
    };
    // The map keeps only the eight time-domain values.
    m_statMap.clear();
    for (CalcType type : {HeartRate, RRNN, SDNN, RMSSD, pNN3, pNN5, pNN10, CV})
        m_statMap.insert(type, values.value(type));

    const QMetaEnum types = QMetaEnum::fromType<CalcType>();
    m_statValues.clear();
    // The rows keep rowsOf order; each value is narrowed to float.
    for (const Row &row : rowsOf(getECGTemplate()))
        m_statValues.append(
            StatValue(types, this, row.type, unitText(row.unit), row.isInteger, float(values.value(row.type))));
    // Emitted after both containers are refilled, so that receivers see a consistent set.
    emit statsUpdated();
}
