/*
 * Each public process method first checks that the call matches the input kind the subclass
 * declares through dataType(). For channel input it also checks that isQualityGood passes, and
 * then hands the input to the matching virtual internalProcess method. A mismatch or poor quality
 * yields 0 without calling the subclass. The base internalProcess methods all return 0, so a
 * subclass overrides the one for its declared kind.
 */
#include "core/CustomBCIAlgorithm.h"

CustomBCIAlgorithm::CustomBCIAlgorithm(QObject *parent) : QObject(parent) {}

void CustomBCIAlgorithm::setMinMax(double minimum, double maximum)
{
    minValue = minimum;
    maxValue = maximum;
}

bool CustomBCIAlgorithm::isQualityGood(QList<int> &quality, QList<int> *goodChannels)
{
    // An empty quality list or no chosen channels count as good, so quality never holds such an
    // algorithm back.
    if (quality.isEmpty() || usedChannels.isEmpty())
        return true;
    QList<int> good;
    for (int c : std::as_const(usedChannels)) {
        // Indices outside the quality list are skipped: usedChannels {0, 5} with quality {80, 40}
        // gives good {0}, and the result is true.
        if (c >= 0 && c < quality.size() && quality.at(c) > 50)
            good.append(c);
    }
    if (goodChannels)
        *goodChannels = good;
    return !good.isEmpty();
}

double CustomBCIAlgorithm::processData(QList<QList<float>> &data, QList<int> quality)
{
    if (dataType() != DataType_Data || !isQualityGood(quality, nullptr))
        return 0;
    return internalProcessData(data);
}

double CustomBCIAlgorithm::processSpectrumData(QList<QList<float>> &spectra, float frequencyStep, QList<int> quality)
{
    if (dataType() != DataType_Spectrum)
        return 0;
    // Only the spectrum path passes the collected good channels on to the subclass.
    QList<int> good;
    if (!isQualityGood(quality, &good))
        return 0;
    return internalProcessSpectrum(spectra, frequencyStep, good);
}

double CustomBCIAlgorithm::processRhythms(QList<StandartRhythmSample> &rhythms, QList<int> quality)
{
    if (dataType() != DataType_Rhythms || !isQualityGood(quality, nullptr))
        return 0;
    return internalProcessRhythms(rhythms);
}

double CustomBCIAlgorithm::processResults(QMap<QString, double> &results)
{
    if (dataType() != DataType_Results)
        return 0;
    return internalProcessResults(results);
}

void CustomBCIAlgorithm::updateChannelInfo(QList<QString> names)
{
    channelNames = names;
}

double CustomBCIAlgorithm::internalProcessData(QList<QList<float>> &)
{
    return 0;
}

double CustomBCIAlgorithm::internalProcessSpectrum(QList<QList<float>> &, float, QList<int>)
{
    return 0;
}

double CustomBCIAlgorithm::internalProcessRhythms(QList<StandartRhythmSample> &)
{
    return 0;
}

double CustomBCIAlgorithm::internalProcessResults(QMap<QString, double> &)
{
    return 0;
}
