// Spectrum and meta-index metering: per montage channel a running amplitude
// spectrum with the standard EEG bands, a signal quality 0..100, and the
// Meditation and Concentration indexes with their adaptive normalisers. The
// metering runs inside the live pass while there is one analyser per montage
// channel; the computed-values table of a recording gets one row per pass
// that completed spectra.

#include "core/CustomBCIAlgorithm.h"
#include "core/RizevuCore.h"
#include "records/csv/CNDWriter.h"
#include "signal/spectrum/SpectrumAnalyzer.h"

#include <QDebug>
#include <QMetaEnum>
#include <QMutexLocker>

#include <cmath>
#include <fcntl.h>

namespace {

// Band keys given to every analyser and read back from getLastRhythms. kSum is read from that map
// as well, although it is never added as a band.
const QString kAlpha = QStringLiteral("alpha");
const QString kBeta = QStringLiteral("beta");
const QString kGamma = QStringLiteral("gamma");
const QString kDelta = QStringLiteral("delta");
const QString kTheta = QStringLiteral("theta");
const QString kSum = QStringLiteral("sum");

// Input from a channel counts for a meta index only above this quality.
constexpr int kMetaIndexQuality = 80;
// The grab copy of the rhythm samples keeps at most this many passes.
constexpr int kMaxGrabbedRhythms = 10000;

} // namespace

// Makes one MetaIndexState per key of the MetaIndexes enum, in key order. runMeteringStep looks up
// states by the enum values Meditation and Concentration as list indexes. The states are owned
// here and freed in releaseMetering.
void RizevuCore::createMetaIndexStates()
{
    const QMetaEnum keys = QMetaEnum::fromType<MetaIndexes>();
    for (int i = 0; i < keys.keyCount(); ++i) {
        auto *state = new MetaIndexState;
        state->name = QString::fromLatin1(keys.key(i));
        normalizers.append(state);
    }
}

// Frees the analysers and meta index states and closes the computed-values writer. After this
// runMeteringStep returns at once, because it finds no analysers.
void RizevuCore::releaseMetering()
{
    qDeleteAll(spectrumAnalyzers);
    spectrumAnalyzers.clear();
    qDeleteAll(normalizers);
    normalizers.clear();
    cndWriter.reset();
}

bool RizevuCore::startSpectrumCalculation(float windowSeconds, float stepSeconds, float smoothingPercent)
{
    // Earlier analysers are dropped and the reported settings zeroed, so with no device channels
    // every setting reads 0.
    qDeleteAll(spectrumAnalyzers);
    spectrumAnalyzers.clear();
    spectrumFrequencyStep = 0;
    spectrumWindowSeconds = 0;
    spectrumWindowStepSeconds = 0;
    spectrumHanningPercent = 0;

    const QStringList names = getCurrentMontageChannelNames();
    // Makes one analyser per device channel, each with the five standard bands in Hz.
    // runMeteringStep uses them only while their count equals the montage channel count.
    for (int i = 0; i < deviceChannelCount; ++i) {
        auto *analyzer = new SpectrumAnalyzer;
        // A device channel beyond the montage has no name of its own.
        analyzer->setChannelName(i < names.size() ? names.at(i) : QString());
        analyzer->addRhythm(kAlpha, 8, 14);
        analyzer->addRhythm(kBeta, 14, 35);
        analyzer->addRhythm(kTheta, 4, 8);
        analyzer->addRhythm(kDelta, 0.5f, 4);
        analyzer->addRhythm(kGamma, 35, 50);
        analyzer->setDataFrequency(deviceFrequency);
        analyzer->setSmoothingWindowPercent(smoothingPercent);
        analyzer->setWindowSize(windowSeconds);
        analyzer->setWindowStep(stepSeconds);
        spectrumAnalyzers.append(analyzer);
        // Set on every loop pass; all analysers share the same settings, so the last one's
        // frequency step stands for all of them.
        spectrumFrequencyStep = analyzer->getFrequencyStep();
        spectrumWindowSeconds = windowSeconds;
        spectrumWindowStepSeconds = stepSeconds;
        spectrumHanningPercent = smoothingPercent;
    }
    return true;
}

QList<float> RizevuCore::getCurrentSpectrumFrequencies() const
{
    // Without analysers the list is {1.0}, not empty.
    if (spectrumAnalyzers.isEmpty())
        return {1.0f};
    return spectrumAnalyzers.first()->getFrequencies();
}

QList<QList<float>> RizevuCore::getLastSpectrum() const
{
    QList<QList<float>> spectra;
    spectra.reserve(spectrumAnalyzers.size());
    for (const SpectrumAnalyzer *analyzer : spectrumAnalyzers)
        spectra.append(analyzer->getLastSpectrum());
    return spectra;
}

// Hands over the spectrum snapshots gathered in grab mode and empties the store.
QList<SpectrumSnapshot> RizevuCore::grabSpectrumData()
{
    QMutexLocker locker(&mutex);
    QList<SpectrumSnapshot> copy = spectrumData;
    spectrumData.clear();
    return copy;
}

// Hands over the rhythm lists gathered in grab mode (one inner list per pass, one sample per
// channel that completed a spectrum) and empties the store.
QList<QList<StandartRhythmSample>> RizevuCore::grabLastStandartRhythms()
{
    QList<QList<StandartRhythmSample>> copy = grabbedRhythms;
    grabbedRhythms.clear();
    return copy;
}

bool RizevuCore::startMetaIndexMetering(int index, QList<int> channels, float low, float top, float lowMin,
                                        float lowMax, float topMin, float topMax, int historySize, int historySizeLow,
                                        int historySizeTop, int flagValue, bool limitTo100)
{
    // An index outside the state list is refused with false. Calling again replaces the channel
    // list and calls init again.
    if (index < 0 || index >= normalizers.size())
        return false;
    MetaIndexState *state = normalizers.at(index);
    state->channels = channels;
    state->init(low, top, lowMin, lowMax, historySizeLow, topMin, topMax, historySizeTop, historySize, flagValue,
                limitTo100);
    return true;
}

bool RizevuCore::startMetaIndexMetering(int index, QString channelNames, float low, float top, float lowMin,
                                        float lowMax, float topMin, float topMax, int historySize, int historySizeLow,
                                        int historySizeTop, int flagValue, bool limitTo100)
{
    // Names are split on commas and matched case-insensitively. Unknown names are dropped, so
    // "Fp1,xx" selects only Fp1.
    return startMetaIndexMetering(index, channelIndexesFromNameString(channelNames), low, top, lowMin, lowMax, topMin,
                                  topMax, historySize, historySizeLow, historySizeTop, flagValue, limitTo100);
}

void RizevuCore::stopMetaIndexMetering(int)
{
    // A meta index, once started, meters for the rest of the core's life.
}

float RizevuCore::getCurrentMetaIndexLevel(int index) const
{
    // An out-of-range index reads as level 0.
    if (index < 0 || index >= normalizers.size())
        return 0;
    return normalizers.at(index)->getLastValue();
}

MetaIndexResult RizevuCore::getLastMetaIndexResult(int index) const
{
    if (index < 0 || index >= normalizers.size())
        return MetaIndexResult();
    return normalizers.at(index)->current;
}

QList<MetaIndexResult> RizevuCore::grabMetaIndexData(int index)
{
    if (index < 0 || index >= normalizers.size())
        return {};
    // Hands over this index's results recorded in grab mode and empties its history.
    QList<MetaIndexResult> copy = normalizers.at(index)->history;
    normalizers.at(index)->history.clear();
    return copy;
}

void RizevuCore::setMeditationRange(float low, float high)
{
    // The lower bound is at least 0.5 and the upper bound never below the lower. Example: (0.2,
    // 0.1) becomes (0.5, 0.5), while (8, 12) stays as it is.
    meditationRange[0] = std::max(0.5, double(low));
    meditationRange[1] = std::max(meditationRange[0], double(high));
}

// Runs one metering pass over the filtered block. Each analyser takes its channel and may complete
// a spectrum; each completed spectrum gives band powers, a quality value and partial meta index
// inputs. The meta indexes, grab stores and custom algorithms are then updated, and the pass
// record goes to finishMeteringStep.
RizevuCore::MeteringPass RizevuCore::runMeteringStep(const QList<QList<float>> &filtered, RizevuDataResult &result,
                                                     int storageLimit)
{
    MeteringPass pass;
    const int montageCount = int(currentMontage.size());
    // Metering needs exactly one analyser per montage channel; otherwise pass.ran stays false and
    // finishMeteringStep does nothing.
    if (spectrumAnalyzers.isEmpty() || spectrumAnalyzers.size() != montageCount)
        return pass;
    pass.ran = true;
    // One timestamp serves every sample, result and snapshot of this pass.
    pass.t = nowMs();

    // value() returns null when the list is shorter than the enum value, and the checks below then
    // skip that index.
    MetaIndexState *meditation = normalizers.value(Meditation, nullptr);
    MetaIndexState *concentration = normalizers.value(Concentration, nullptr);

    for (int j = 0; j < montageCount; ++j) {
        SpectrumAnalyzer *analyzer = spectrumAnalyzers.at(j);
        // An empty spectrum means this channel completed none in this pass. A channel beyond the
        // filtered list gets none.
        const QList<float> spectrum = j < filtered.size() ? analyzer->addDataSample(filtered.at(j)) : QList<float>();
        result.spectrum.append(spectrum);
        if (!spectrum.isEmpty()) {
            pass.anySpectrum = true;
            const QMap<QString, float> r = analyzer->getLastRhythms();
            StandartRhythmSample sample;
            sample.alpha = r.value(kAlpha, 0);
            sample.beta = r.value(kBeta, 0);
            sample.gamma = r.value(kGamma, 0);
            sample.delta = r.value(kDelta, 0);
            sample.theta = r.value(kTheta, 0);
            // Spectrum power is the square root of the kSum value, and it alone decides the
            // channel's quality.
            sample.spectrumPower = std::sqrt(r.value(kSum, 0));
            sample.timestampMs = pass.t;
            pass.rhythms.append(sample);
            // Channels without a spectrum are skipped, so the channel index is stored beside each
            // sample: sample k need not be channel k.
            pass.rhythmChannels.append(j);

            const int quality = Metering::signalQualityFromPower(sample.spectrumPower);
            if (j < signalQuality.size())
                signalQuality[j] = quality;
            // Only channels with quality above 80 feed the meta indexes. Meditation takes 100
            // times the custom band over meditationRange; concentration takes beta minus theta.
            // Example: beta 12 and theta 5 give 7.
            if (quality > kMetaIndexQuality) {
                if (meditation && meditation->channels.contains(j))
                    meditation->addPartialValue(
                        100 * analyzer->calculateCustomRhythm(float(meditationRange[0]), float(meditationRange[1])));
                if (concentration && concentration->channels.contains(j))
                    concentration->addPartialValue(sample.beta - sample.theta);
            }
        }
        // Emitted once per montage channel, including channels with no new spectrum.
        emit newSignalQuality(signalQuality);
    }

    // Meta indexes step only when some channel completed a spectrum. States with no channels stay
    // as they are.
    if (pass.anySpectrum) {
        for (MetaIndexState *state : std::as_const(normalizers)) {
            if (state->channels.isEmpty())
                continue;
            // The partial values of this pass become one new value at time t, and the missing
            // timer is reset.
            if (state->partialValuesCount() > 0) {
                state->missingSinceMs = -1;
                state->addValueFromPartial(pass.t);
            } else {
                // No usable input this pass: the time goes on, and after the
                // time-out the level drops to 0 until input comes back.
                state->current.timestampMs = pass.t;
                if (state->missingSinceMs < 0)
                    state->missingSinceMs = pass.t;
                // Example: with timeoutMs 3000 and input missing from t=10000, the level drops to
                // 0 at the first pass after t=13000.
                if (pass.t - state->missingSinceMs > state->timeoutMs)
                    state->current.level = 0;
            }
            if (dataGrabMode) {
                state->history.append(state->current);
                // History keeps at most storageLimit entries, the same limit as the live sample
                // buffers.
                const qsizetype excess = state->history.size() - std::max(0, storageLimit);
                if (excess > 0)
                    state->history.remove(0, excess);
            }
        }
    }

    // One entry per pass that has rhythms, capped at 10000 passes; the oldest are dropped first.
    if (dataGrabMode && !pass.rhythms.isEmpty()) {
        grabbedRhythms.append(pass.rhythms);
        const qsizetype excess = grabbedRhythms.size() - kMaxGrabbedRhythms;
        if (excess > 0)
            grabbedRhythms.remove(0, excess);
    }

    // Rhythm algorithms get this pass's samples and the current qualities. Spectrum algorithms get
    // every channel's spectrum and the first analyser's frequency step. Each result overwrites the
    // algorithm's customResults entry.
    if (!pass.rhythms.isEmpty()) {
        QList<StandartRhythmSample> rhythms = pass.rhythms;
        for (CustomBCIAlgorithm *algorithm : std::as_const(customAlgorithms)) {
            const CustomBCIAlgorithm::CustomBCIAlgorithm_DataType type = algorithm->dataType();
            if (type == CustomBCIAlgorithm::DataType_Rhythms) {
                const double value = algorithm->processRhythms(rhythms, signalQuality);
                customResults[algorithm->name()] = value;
            } else if (type == CustomBCIAlgorithm::DataType_Spectrum && !spectrumAnalyzers.isEmpty()) {
                const double value = algorithm->processSpectrumData(
                    result.spectrum, spectrumAnalyzers.first()->getFrequencyStep(), signalQuality);
                customResults[algorithm->name()] = value;
            }
        }
    }

    // Snapshots older than the storage time, counted back from this pass, are dropped. A new
    // snapshot is added on every pass that ran, even without a new spectrum.
    if (dataGrabMode) {
        const qint64 keepMs = qint64(storageTimeSeconds * 1000);
        while (!spectrumData.isEmpty() && pass.t - spectrumData.first().timestampMs > keepMs)
            spectrumData.removeFirst();
        spectrumData.append(SpectrumSnapshot{pass.t, getLastSpectrum()});
    }

    // Result algorithms run last, so they see values stored earlier in this pass plus older values
    // of algorithms that did not run.
    for (CustomBCIAlgorithm *algorithm : std::as_const(customAlgorithms)) {
        if (algorithm->dataType() == CustomBCIAlgorithm::DataType_Results) {
            const double value = algorithm->processResults(customResults);
            customResults[algorithm->name()] = value;
        }
    }

    // The result carries spectra, rhythms and meta indexes only when the first channel completed a
    // spectrum in this pass.
    if (!result.spectrum.isEmpty() && !result.spectrum.first().isEmpty()) {
        result.hasSpectrum = true;
        result.hasRhythms = true;
        for (const SpectrumAnalyzer *analyzer : std::as_const(spectrumAnalyzers))
            result.rhythms.append(analyzer->getLastRhythms());
        if (meditation) {
            result.hasMeditation = true;
            result.meditation = meditation->current;
        }
        if (concentration) {
            result.hasConcentration = true;
            result.concentration = concentration->current;
        }
    }
    return pass;
}

// Runs after the live pass's recording writes. It keeps this pass's rhythms, writes a
// computed-values row when a table is open and recording is not paused, and emits the result when
// any spectrum completed.
void RizevuCore::finishMeteringStep(const MeteringPass &pass, const RizevuDataResult &result)
{
    if (!pass.ran)
        return;
    if (!pass.rhythms.isEmpty()) {
        lastRhythms = pass.rhythms;
        // A table that another program took away gets no more rows.
        if (!pauseActive && cndWriter &&
            dropsReplacedFile(computedValuesFile.path(), computedValuesFile.isAtItsName())) {
            cndWriter->stopWriting();
            cndWriter.release()->deleteLater();
            computedValuesFile.close();
        }
        if (!pauseActive && cndWriter)
            writeComputedValuesRow(pass);
    }
    if (pass.anySpectrum)
        emit newRizevuDataResult(result);
}

// Writes one row: the pass time; for each rhythm channel its five bands, power and quality under
// columns suffixed with the channel name; the mean power; each meta index with its thresholds; and
// each custom algorithm's last value, or 0 if it has none. Called only with rhythms present, so
// the mean never divides by zero.
void RizevuCore::writeComputedValuesRow(const MeteringPass &pass)
{
    const int row = cndWriter->count();
    cndWriter->setValue(row, QStringLiteral("timestamp"), QVariant::fromValue<qint64>(pass.t));

    const QStringList names = getCurrentMontageChannelNames();
    double powerSum = 0;
    for (int k = 0; k < pass.rhythms.size(); ++k) {
        const StandartRhythmSample &sample = pass.rhythms.at(k);
        const int channel = pass.rhythmChannels.value(k, k);
        // Example: channel 2 named O1 gives columns such as alpha_O1; a channel without a name
        // gives alpha_.
        const QString suffix = QLatin1Char('_') + names.value(channel);
        cndWriter->setValue(row, kAlpha + suffix, sample.alpha);
        cndWriter->setValue(row, kBeta + suffix, sample.beta);
        cndWriter->setValue(row, kGamma + suffix, sample.gamma);
        cndWriter->setValue(row, kDelta + suffix, sample.delta);
        cndWriter->setValue(row, kTheta + suffix, sample.theta);
        cndWriter->setValue(row, QStringLiteral("spectrum_power") + suffix, sample.spectrumPower);
        cndWriter->setValue(row, QStringLiteral("Q") + suffix, signalQuality.value(channel, 0));
        powerSum += double(sample.spectrumPower);
    }
    cndWriter->setValue(row, QStringLiteral("spectrum_power"), powerSum / double(pass.rhythms.size()));

    const struct
    {
        const char *column;
        int index;
    } indexes[] = {{"meditation", Meditation}, {"concentration", Concentration}};
    for (const auto &entry : indexes) {
        const MetaIndexResult r = getLastMetaIndexResult(entry.index);
        const QString column = QString::fromLatin1(entry.column);
        cndWriter->setValue(row, column, r.level);
        cndWriter->setValue(row, column + QStringLiteral("_thr_min"), r.low);
        cndWriter->setValue(row, column + QStringLiteral("_thr_max"), r.top);
    }

    for (CustomBCIAlgorithm *algorithm : std::as_const(customAlgorithms)) {
        const QString name = algorithm->name();
        cndWriter->setValue(row, name, customResults.value(name, 0.0));
    }
    cndWriter->writeLastLine();
}

void RizevuCore::openComputedValues(const QStringList &channelNames)
{
    // Any earlier writer is dropped first. Without an open file no writer is made, and the live
    // pass writes no rows.
    cndWriter.reset();
    // Its file was made with the recording's other files, a new file of its
    // own, written through the descriptor that made it until the stop.
    if (!computedValuesFile.isOpen())
        return;
    QStringList algorithmNames;
    for (CustomBCIAlgorithm *algorithm : std::as_const(customAlgorithms))
        algorithmNames.append(algorithm->name());
    cndWriter = std::make_unique<CNDWriter>();
    // Columns follow the montage channel names and custom algorithm names as they are at this
    // call.
    cndWriter->start(computedValuesFile.descriptorPath(), channelNames, algorithmNames, true);
}

// Ends the table for a recording. Its path goes into paths when it counts as written, and a failed
// final stop is reported through recordWriteFailed.
void RizevuCore::closeComputedValues(QStringList &paths)
{
    if (!cndWriter) {
        computedValuesFile.close();
        return;
    }
    // Only a table whose file was open, and is still at its name, is
    // reported as written, also when its last rows could not be written: the
    // file holds the rows that reached it.
    const QString path = computedValuesFile.path();
    const bool wasWriting = cndWriter->isWriting() && !dropsReplacedFile(path, computedValuesFile.isAtItsName());
    const bool finished = cndWriter->stopWriting();
    if (wasWriting)
        paths << path;
    if (wasWriting && !finished)
        recordWriteFailed(path);
    computedValuesFile.close();
    // release() passes the writer to deleteLater, which frees it later from the event loop.
    cndWriter.release()->deleteLater();
}
