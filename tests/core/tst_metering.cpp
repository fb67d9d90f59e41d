// Spectrum and meta-index metering of the acquisition core: the quality
// table, the analysers, the metering step of the live pass with its signals
// and grab buffers, the meta indexes with their time-out, and the rows of the
// computed-values table of a recording.

#include "CoreTestSupport.h"
#include "KrTest.h"

#include "core/CustomBCIAlgorithm.h"
#include "core/MeteringTypes.h"
#include "core/RizevuCore.h"
#include "signal/spectrum/SpectrumAnalyzer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace coretest;

namespace {

// With 256 samples per second and time taken as k/256, a tone at a whole number of hertz completes
// whole cycles in each block. For example, 20 Hz gives exactly 20 cycles in 256 samples.
constexpr int kRate = 256; // one-second windows of 256 samples: 1 Hz bins, no leakage for whole-Hz tones

// One second of a sine per channel: amplitudes[c] at hz[c].
QList<QList<float>> toneBlock(const QList<float> &amplitudes, const QList<float> &hz, int first = 0)
{
    // There is one inner list per channel. The loop runs over amplitudes.size() and reads
    // hz.at(c), so hz needs at least as many entries as amplitudes.
    QList<QList<float>> block;
    for (int c = 0; c < amplitudes.size(); ++c) {
        QList<float> ch;
        // Sample k is the sine at time k/256 s. A non-zero `first` continues the phase of an
        // earlier second: first = 256 yields samples 256..511. Every caller here uses 0.
        for (int k = first; k < first + kRate; ++k)
            ch.append(float(amplitudes.at(c) * std::sin(2.0 * M_PI * hz.at(c) * k / kRate)));
        block.append(ch);
    }
    return block;
}

// A core on a two-channel generator at 256 Hz with unfiltered channels A and B,
// metering one-second windows that advance by one second: every block of 256
// samples completes exactly one spectrum per channel.
struct MeterRig : Rig
{
    // By default the montage has two channels, and montage channel i plays generator input i under
    // the given name.
    explicit MeterRig(const QStringList &names = {"A", "B"})
    {
        // Turns the channel filters off. The spectra then come from the raw tones, which lets
        // meteringStep compare them with a SpectrumAnalyzer fed the same samples by hand.
        core->setFilters(0, 0, 0, 0);
        QList<MontageChannel> montage;
        for (int i = 0; i < names.size(); ++i)
            montage << plainChannel(names.at(i), i);
        // `started` records whether the generator came up. Every test checks it before it passes
        // data.
        started = startGenerator(names, kRate, montage);
        // The arguments are window seconds, step seconds and smoothing percent, as analysers()
        // reads them back. A 1 s window stepping by 1 s at 256 Hz means each whole-second pass
        // finishes exactly one spectrum per channel.
        core->startSpectrumCalculation(1, 1, 0);
    }
    // Fixed range 0..100 and a one-value window, so the level is the value itself.
    void meterFixed(int index, QList<int> channels)
    {
        // `channels` are montage indexes whose spectra feed the index. `index` must be 0 or 1;
        // other values are refused, as outOfRangeIndex shows.
        core->startMetaIndexMetering(index, channels, 0, 100, 0, 0, 100, 100, 10, 0, 0, 1, true);
    }
    RizevuDataResult pass(const QList<float> &amplitudes, const QList<float> &hz, qint64 advanceMs = 1000)
    {
        // The clock moves before the data is added, so results of this pass carry the new time.
        // Tests compare timestamps against clock.now() after the call. The default of 1000 ms
        // matches the one-second window step.
        clock.advance(advanceMs);
        return core->addDataChannelWise(toneBlock(amplitudes, hz));
    }
    bool started = false;
};

// A custom algorithm that returns a fixed value and records what the core handed it.
// customAlgorithmsInMetering checks that each instance receives the input that matches its data
// type.
class TypedAlgorithm : public CustomBCIAlgorithm
{
public:
    TypedAlgorithm(QString n, CustomBCIAlgorithm_DataType t, double v) : algoName(std::move(n)), type(t), value(v) {}
    QString name() override { return algoName; }
    CustomBCIAlgorithm_DataType dataType() override { return type; }
    double internalProcessRhythms(QList<StandartRhythmSample> &rhythms) override
    {
        // seenRhythms, seenSpectra and seenStep start at -1. That lets a test tell "never called"
        // apart from "called with an empty list".
        seenRhythms = rhythms.size();
        return value;
    }
    double internalProcessSpectrum(QList<QList<float>> &spectra, float step, QList<int>) override
    {
        seenSpectra = spectra.size();
        seenStep = step;
        return value;
    }
    // The size of the map is added to the fixed value, so the result reveals how many results it
    // saw. With value 10 and three entries it returns 13.
    double internalProcessResults(QMap<QString, double> &results) override { return value + results.size(); }
    QString algoName;
    CustomBCIAlgorithm_DataType type;
    double value;
    int seenRhythms = -1;
    int seenSpectra = -1;
    float seenStep = -1;
};

} // namespace

// Each slot builds its own core or MeterRig. Analysers, meta indexes and recordings are therefore
// set up afresh in every slot.
class TestMetering : public QObject
{
    Q_OBJECT

private slots:
    void qualityTable_data()
    {
        QTest::addColumn<float>("power");
        QTest::addColumn<int>("quality");
        // The rows trace the quality curve. Quality is 10 × p below 10, so 5 gives 50 and 9.99
        // gives 99.9, truncated to 99. It is 100 from 10 to 30. From 30 to 50 it is (1 − (p −
        // 30)/20) × 100, so 35 gives 75 and 40 gives 50. From 50 on it is 0.
        QTest::newRow("0") << 0.0f << 0;
        QTest::newRow("5") << 5.0f << 50;
        QTest::newRow("9.99 truncated") << 9.99f << 99;
        QTest::newRow("10") << 10.0f << 100;
        QTest::newRow("20") << 20.0f << 100;
        QTest::newRow("30") << 30.0f << 100;
        QTest::newRow("35") << 35.0f << 75;
        QTest::newRow("40") << 40.0f << 50;
        QTest::newRow("49.9") << 49.9f << 0; // (1 - 19.9/20) * 100 = 0.5, truncated
        QTest::newRow("50") << 50.0f << 0;
        QTest::newRow("80") << 80.0f << 0;
        // Non-finite power counts as no signal at all, the same as 0.
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0;
    }
    void qualityTable()
    {
        QFETCH(float, power);
        QFETCH(int, quality);
        QCOMPARE(Metering::signalQualityFromPower(power), quality);
    }

    void meditationRange_data()
    {
        QTest::addColumn<float>("low");
        QTest::addColumn<float>("high");
        QTest::addColumn<double>("storedLow");
        QTest::addColumn<double>("storedHigh");
        // The rows show the stored rules. Each edge is raised to a floor of 0.5, so 0.3 becomes
        // 0.5. A high edge below the low one is raised to the low one, so 12..10 becomes 12..12.
        QTest::newRow("both below the floor") << 0.2f << 0.1f << 0.5 << 0.5;
        QTest::newRow("plain") << 9.0f << 13.0f << 9.0 << 13.0;
        QTest::newRow("high below low") << 12.0f << 10.0f << 12.0 << 12.0;
        QTest::newRow("low below the floor") << 0.3f << 5.0f << 0.5 << 5.0;
    }
    void meditationRange()
    {
        QFETCH(float, low);
        QFETCH(float, high);
        QFETCH(double, storedLow);
        QFETCH(double, storedHigh);
        RizevuCore core;
        // A fresh core meters meditation between 8 and 14 Hz. metaIndexTimeout relies on this when
        // it feeds a 10 Hz tone.
        QCOMPARE(core.getMeditationRangeLow(), 8.0);
        QCOMPARE(core.getMeditationRangeHigh(), 14.0);
        core.setMeditationRange(low, high);
        QCOMPARE(core.getMeditationRangeLow(), storedLow);
        QCOMPARE(core.getMeditationRangeHigh(), storedHigh);
    }

    void initialState()
    {
        RizevuCore core;
        // Before any analyser exists, the frequency list holds a single 1.0 rather than being
        // empty.
        QCOMPARE(core.getCurrentSpectrumFrequencies(), QList<float>{1.0f});
        QVERIFY(core.getLastSpectrum().isEmpty());
        QCOMPARE(core.getSpectrumWindowSeconds(), 0.0f);
        QCOMPARE(core.getSpectrumFrequencyStep(), 0.0f);
        const QList<MetaIndexState *> states = core.getMetaIndexStates();
        // Exactly two meta indexes exist, and they are addressed by RizevuCore::Meditation and
        // RizevuCore::Concentration. This is why outOfRangeIndex sees index 2 refused.
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(RizevuCore::Meditation)->name, QStringLiteral("Meditation"));
        QCOMPARE(states.at(RizevuCore::Concentration)->name, QStringLiteral("Concentration"));
        for (MetaIndexState *s : states) {
            QVERIFY(s->channels.isEmpty());
            QCOMPARE(s->timeoutMs, 1000);
            // A missingSinceMs of -1 means input has not gone missing. qualityGate and
            // metaIndexTimeout see it set to the time of a pass without input, then set back to
            // -1.
            QCOMPARE(s->missingSinceMs, -1);
            QCOMPARE(s->getHistorySize(), 1000);
            QCOMPARE(s->getHistorySizeTop(), 10);
            QVERIFY(s->isLimitedTo100());
        }
        // A result never produced reads level and value -1 with time 0. computedValuesRows finds
        // that -1 written for an index never started.
        const MetaIndexResult empty = core.getLastMetaIndexResult(RizevuCore::Meditation);
        QCOMPARE(empty.level, -1.0f);
        QCOMPARE(empty.value, -1.0f);
        QCOMPARE(empty.timestampMs, 0);
    }

    void outOfRangeIndex()
    {
        RizevuCore core;
        // Only indexes 0 and 1 start; a refused start returns false.
        QVERIFY(!core.startMetaIndexMetering(2, QList<int>{0}, 0, 100, 0, 100, 0, 100, 10, 10, 10, 1, true));
        QVERIFY(!core.startMetaIndexMetering(-1, QList<int>{0}, 0, 100, 0, 100, 0, 100, 10, 10, 10, 1, true));
        QVERIFY(core.startMetaIndexMetering(1, QList<int>{0}, 0, 100, 0, 100, 0, 100, 10, 10, 10, 1, true));
        // Reads with an unknown index give neutral values rather than failing: a level of 0, a
        // result level of -1 and an empty history.
        QCOMPARE(core.getCurrentMetaIndexLevel(5), 0.0f);
        QCOMPARE(core.getLastMetaIndexResult(-1).level, -1.0f);
        QVERIFY(core.grabMetaIndexData(7).isEmpty());
    }

    void analysers()
    {
        Rig rig;
        // The analysers take the montage names Fp1 and Fp2, not the generator's names A and B.
        QVERIFY(rig.startGenerator({"A", "B"}, 250, {plainChannel("Fp1", 0), plainChannel("Fp2", 1)}));
        QVERIFY(rig.core->startSpectrumCalculation(4, 1, 10));
        const QList<SpectrumAnalyzer *> analysers = rig.core->getSpectrumAnalyzers();
        QCOMPARE(analysers.size(), 2);
        QCOMPARE(analysers.at(0)->channelName(), QStringLiteral("Fp1"));
        QCOMPARE(analysers.at(1)->channelName(), QStringLiteral("Fp2"));
        QCOMPARE(rig.core->getSpectrumWindowSeconds(), 4.0f);
        QCOMPARE(rig.core->getSpectrumWindowStepSeconds(), 1.0f);
        QCOMPARE(rig.core->getSpectrumHanningPercent(), 10.0f);
        // The core's frequency step and frequency list are those of the first analyser.
        QCOMPARE(rig.core->getSpectrumFrequencyStep(), analysers.at(0)->getFrequencyStep());
        QCOMPARE(rig.core->getCurrentSpectrumFrequencies(), analysers.at(0)->getFrequencies());
        QCOMPARE(analysers.at(0)->getWindowSize(), 4.0f);

        // A second start replaces the analysers.
        QVERIFY(rig.core->startSpectrumCalculation(1, 0.5, 0));
        QCOMPARE(rig.core->getSpectrumAnalyzers().size(), 2);
        QCOMPARE(rig.core->getSpectrumWindowSeconds(), 1.0f);
        QCOMPARE(rig.core->getSpectrumAnalyzers().at(0)->getWindowSize(), 1.0f);
    }

    // The metering step against analysers fed by hand with the same samples.
    void meteringStep()
    {
        MeterRig rig;
        QVERIFY(rig.started);
        rig.core->enableDataGrabMode(true);
        // A reference analyser with the same five bands, rate, zero smoothing and 1 s window and
        // step as the rig. Its output for channel 1's samples must equal what the core computes.
        SpectrumAnalyzer reference;
        for (auto band : {std::make_tuple("alpha", 8.f, 14.f), std::make_tuple("beta", 14.f, 35.f),
                          std::make_tuple("theta", 4.f, 8.f), std::make_tuple("delta", 0.5f, 4.f),
                          std::make_tuple("gamma", 35.f, 50.f)})
            reference.addRhythm(std::get<0>(band), std::get<1>(band), std::get<2>(band));
        reference.setDataFrequency(kRate);
        reference.setSmoothingWindowPercent(0);
        reference.setWindowSize(1);
        reference.setWindowStep(1);

        QSignalSpy quality(rig.core.get(), &RizevuCore::newSignalQuality);
        QSignalSpy results(rig.core.get(), &RizevuCore::newRizevuDataResult);

        // Half a window: nothing completes, but quality goes out once per channel.
        QList<QList<float>> block = toneBlock({20, 400}, {10, 20});
        // A 256-sample block is split at 128, so the first pass cannot fill a window.
        QList<QList<float>> firstHalf{block.at(0).mid(0, 128), block.at(1).mid(0, 128)};
        QList<QList<float>> secondHalf{block.at(0).mid(128), block.at(1).mid(128)};
        RizevuDataResult r = rig.core->addDataChannelWise(firstHalf);
        QCOMPARE(quality.size(), 2);
        QCOMPARE(results.size(), 0);
        QVERIFY(!r.hasSpectrum);
        // Even when no spectrum is complete, the spectrum list holds one entry per channel, each
        // empty.
        QCOMPARE(r.spectrum.size(), 2);
        QVERIFY(r.spectrum.at(0).isEmpty());
        // Without a spectrum the quality of each channel stays 0.
        QCOMPARE(rig.core->getSignalQuality(), (QList<int>{0, 0}));

        // The clock moves one second before the second half. The completed spectrum is therefore
        // stamped later, and timestampMs is checked against it.
        rig.clock.advance(1000);
        r = rig.core->addDataChannelWise(secondHalf);
        QCOMPARE(quality.size(), 4);
        // newRizevuDataResult goes out only on the pass that completes a spectrum, while quality
        // goes out on both passes.
        QCOMPARE(results.size(), 1);
        QVERIFY(r.hasSpectrum && r.hasRhythms && r.hasMeditation && r.hasConcentration);

        // Only channel 1 is checked against the reference. The reference keeps one channel's state
        // and is fed channel 1's whole second at once.
        const QList<float> expected = reference.addDataSample(block.at(1));
        QCOMPARE(r.spectrum.at(1), expected);
        const QMap<QString, float> bands = reference.getLastRhythms();
        QCOMPARE(r.rhythms.at(1), bands);
        const QList<StandartRhythmSample> last = rig.core->getLastStandartRhythms();
        QCOMPARE(last.size(), 2);
        QCOMPARE(last.at(1).beta, bands.value("beta"));
        QCOMPARE(last.at(1).alpha, bands.value("alpha"));
        // spectrumPower is the square root of the band map's "sum" entry. For a whole-Hz tone that
        // sum equals the amplitude (see qualityGate), so 400 gives 20.
        QCOMPARE(last.at(1).spectrumPower, std::sqrt(bands.value("sum")));
        QCOMPARE(last.at(1).timestampMs, rig.clock.now());
        // Channel 0: a 10 Hz tone of amplitude 20 (p about 4.5); channel 1: 400 at 20 Hz (p 20).
        QCOMPARE(rig.core->getSignalQuality(),
                 (QList<int>{Metering::signalQualityFromPower(last.at(0).spectrumPower), 100}));
        // sqrt(20) ≈ 4.47 lies on the rising part of the table, 10 × p, so the quality is 44 after
        // truncation.
        QVERIFY(rig.core->getSignalQuality().at(0) > 40 && rig.core->getSignalQuality().at(0) < 50);
        QCOMPARE(r.quality, rig.core->getSignalQuality());
        // The last newSignalQuality signal carries the same list the getter returns.
        QCOMPARE(quality.last().first().value<QList<int>>(), rig.core->getSignalQuality());
        QCOMPARE(rig.core->getLastSpectrum().at(1), expected);

        // Grab copies: a snapshot per metered pass, a rhythm entry per pass with spectra.
        const QList<SpectrumSnapshot> snapshots = rig.core->getSpectrumData();
        // Grab mode stored a snapshot for each of the two passes. The half-window pass stored
        // empty spectra and the completing pass stored the reference's spectrum.
        QCOMPARE(snapshots.size(), 2);
        QVERIFY(snapshots.first().spectra.at(1).isEmpty());
        QCOMPARE(snapshots.last().timestampMs, rig.clock.now());
        QCOMPARE(snapshots.last().spectra.at(1), expected);
        const QList<QList<StandartRhythmSample>> grabbed = rig.core->grabLastStandartRhythms();
        // Only the completing pass queued a rhythm entry, holding one sample per channel. Grabbing
        // empties the queue, so the next grab is empty.
        QCOMPARE(grabbed.size(), 1);
        QCOMPARE(grabbed.first().size(), 2);
        QVERIFY(rig.core->grabLastStandartRhythms().isEmpty());
    }

    void noMeteringWithoutMatchingAnalysers()
    {
        Rig rig;
        rig.core->setFilters(0, 0, 0, 0);
        // startSpectrumCalculation is never called here, so no analysers exist. The pass skips
        // metering: there is no spectrum, neither signal goes out, and quality stays 0 per
        // channel.
        QVERIFY(rig.startGenerator({"A", "B"}, kRate, {plainChannel("A", 0), plainChannel("B", 1)}));
        QSignalSpy quality(rig.core.get(), &RizevuCore::newSignalQuality);
        QSignalSpy results(rig.core.get(), &RizevuCore::newRizevuDataResult);
        RizevuDataResult r = rig.core->addDataChannelWise(toneBlock({400, 400}, {20, 20}));
        QVERIFY(r.spectrum.isEmpty());
        QVERIFY(!r.hasSpectrum && !r.hasMeditation);
        QCOMPARE(quality.size(), 0);
        QCOMPARE(results.size(), 0);
        QCOMPARE(rig.core->getSignalQuality(), (QList<int>{0, 0}));
    }

    // A rebuild keeps the analysers and empties the snapshots; a montage of
    // another size stops the metering until it is started again.
    void rebuildAndMontageSize()
    {
        MeterRig rig;
        QVERIFY(rig.started);
        rig.core->enableDataGrabMode(true);
        rig.pass({400, 400}, {20, 20});
        QCOMPARE(rig.core->getSpectrumData().size(), 1);
        // The rebuild drops the grabbed snapshots but keeps the two analysers, so the very next
        // pass meters again and sends quality for both channels.
        rig.core->recreateDataAndFilters(false);
        QVERIFY(rig.core->getSpectrumData().isEmpty());
        QCOMPARE(rig.core->getSpectrumAnalyzers().size(), 2);
        QSignalSpy quality(rig.core.get(), &RizevuCore::newSignalQuality);
        QVERIFY(rig.pass({400, 400}, {20, 20}).hasSpectrum);
        QCOMPARE(quality.size(), 2);

        // A three-channel montage no longer matches the two analysers. Data still flows through
        // (three channels in r.data), but nothing is metered and no quality is sent.
        QVERIFY(rig.startGenerator({"A", "B", "C"}, kRate,
                                   {plainChannel("A", 0), plainChannel("B", 1), plainChannel("C", 2)}));
        quality.clear();
        RizevuDataResult r = rig.pass({400, 400, 400}, {20, 20, 20});
        QCOMPARE(r.data.size(), 3);
        QVERIFY(r.spectrum.isEmpty() && !r.hasSpectrum);
        QCOMPARE(quality.size(), 0);

        // Starting again builds three analysers. Amplitude 400 at 20 Hz gives p 20, so each
        // channel reaches quality 100.
        QVERIFY(rig.core->startSpectrumCalculation(1, 1, 0));
        QCOMPARE(rig.core->getSpectrumAnalyzers().size(), 3);
        r = rig.pass({400, 400, 400}, {20, 20, 20});
        QVERIFY(r.hasSpectrum);
        QCOMPARE(rig.core->getSignalQuality(), (QList<int>{100, 100, 100}));
    }

    void spectrumSnapshotsKeepStorageTime()
    {
        MeterRig rig;
        QVERIFY(rig.started);
        rig.core->setStorageTimeSeconds(2);
        rig.core->enableDataGrabMode(true);
        // Five passes one second apart give snapshots at t, t+1000 … t+4000. Against the newest, t
        // and t+1000 are more than 2000 ms old, so three remain.
        for (int i = 0; i < 5; ++i)
            rig.pass({400, 400}, {20, 20});
        // Snapshots more than 2000 ms older than the newest one are gone.
        const QList<SpectrumSnapshot> kept = rig.core->grabSpectrumData();
        QCOMPARE(kept.size(), 3);
        QCOMPARE(kept.last().timestampMs - kept.first().timestampMs, 2000);
        // grabSpectrumData hands the snapshots over and empties the store, unlike getSpectrumData.
        QVERIFY(rig.core->getSpectrumData().isEmpty());
    }

    // A quality above 80 feeds the index; 80 and below do not.
    void qualityGate_data()
    {
        QTest::addColumn<float>("amplitude");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("feeds");
        // p = sqrt(amplitude) for a whole-Hz tone in a one-second window.
        QTest::newRow("p 8 -> 80") << 64.0f << 80 << false;
        QTest::newRow("p 8.2 -> 81") << 67.24f << 81 << true;
        QTest::newRow("p 20 -> 100") << 400.0f << 100 << true;
        QTest::newRow("p 2.05 -> 20") << 4.2025f << 20 << false;
        QTest::newRow("p 44.5 -> 27") << 1980.25f << 27 << false;
    }
    void qualityGate()
    {
        QFETCH(float, amplitude);
        QFETCH(int, quality);
        QFETCH(bool, feeds);
        MeterRig rig;
        QVERIFY(rig.started);
        // Only channel 0 feeds Concentration. Channel 1 gets amplitude 0 and plays no part in the
        // gate.
        rig.meterFixed(RizevuCore::Concentration, {0});
        rig.pass({amplitude, 0}, {20, 20});
        QCOMPARE(rig.core->getSignalQuality().at(0), quality);
        const MetaIndexState *state = rig.core->getMetaIndexStates().at(RizevuCore::Concentration);
        // When fed, missingSinceMs stays -1. When the only channel is gated out, it takes the time
        // of that pass.
        QCOMPARE(state->missingSinceMs < 0, feeds);
        if (feeds) {
            // beta - theta of a pure 20 Hz tone: (nearly) all of the spectrum is beta.
            QVERIFY(rig.core->getLastMetaIndexResult(RizevuCore::Concentration).value > 99.0f);
            QCOMPARE(rig.core->getCurrentMetaIndexLevel(RizevuCore::Concentration),
                     rig.core->getLastMetaIndexResult(RizevuCore::Concentration).value);
        } else {
            QCOMPARE(state->missingSinceMs, rig.clock.now());
            // A value of -1 means no value has ever been produced for the index.
            QCOMPARE(rig.core->getLastMetaIndexResult(RizevuCore::Concentration).value, -1.0f);
        }
    }

    // Without usable input the level holds for up to 1000 ms and then drops to
    // 0 at each further pass, while the result's time keeps advancing.
    void metaIndexTimeout_data()
    {
        QTest::addColumn<QList<int>>("gapsMs");     // clock steps between passes without input
        QTest::addColumn<QList<bool>>("levelZero"); // level 0 after each of these passes
        // The time-out counts from the first pass without input.
        QTest::newRow("999 ms") << QList<int>{1000, 999} << QList<bool>{false, false};
        QTest::newRow("exactly 1000 ms") << QList<int>{1000, 1000} << QList<bool>{false, false};
        QTest::newRow("1001 ms") << QList<int>{1000, 1001} << QList<bool>{false, true};
        // In "in steps" input goes missing at the first pass. Then 500 + 500 = 1000 ms has passed,
        // which is not yet over the limit, and the next 1 ms makes 1001, so the level drops to 0.
        // In "stays 0", 2000 ms is past the limit and every later pass stays at 0.
        QTest::newRow("in steps") << QList<int>{10, 500, 500, 1} << QList<bool>{false, false, false, true};
        QTest::newRow("stays 0") << QList<int>{1, 2000, 5} << QList<bool>{false, true, true};
    }
    void metaIndexTimeout()
    {
        QFETCH(QList<int>, gapsMs);
        QFETCH(QList<bool>, levelZero);
        MeterRig rig;
        QVERIFY(rig.started);
        rig.core->enableDataGrabMode(true);
        rig.meterFixed(RizevuCore::Concentration, {0});
        rig.meterFixed(RizevuCore::Meditation, {1});
        // Channel 0 carries a beta tone for Concentration. Channel 1 carries a 10 Hz tone inside
        // the default 8..14 Hz meditation range, so both indexes start near 100.
        rig.pass({400, 400}, {20, 10}); // beta tone on channel 0, alpha tone on channel 1
        const float held = rig.core->getLastMetaIndexResult(RizevuCore::Concentration).level;
        const float heldMeditation = rig.core->getCurrentMetaIndexLevel(RizevuCore::Meditation);
        QVERIFY(held >= 99.0f);
        QVERIFY(rig.core->getLastMetaIndexResult(RizevuCore::Meditation).level >= 99.0f);

        for (int i = 0; i < gapsMs.size(); ++i) {
            // Amplitude 1 gives p 1 and quality 10, far below the gate of 80. Neither index is
            // fed.
            rig.pass({1, 1}, {20, 10}, gapsMs.at(i)); // quality 10: no input
            const MetaIndexResult c = rig.core->getLastMetaIndexResult(RizevuCore::Concentration);
            // Each pass stamps a result with its own time, even without input.
            QCOMPARE(c.timestampMs, rig.clock.now());
            QCOMPARE(c.level == 0.0f, bool(levelZero.at(i)));
            if (!levelZero.at(i))
                QCOMPARE(c.level, held);
            QCOMPARE(rig.core->getLastMetaIndexResult(RizevuCore::Meditation).level == 0.0f, bool(levelZero.at(i)));
            QCOMPARE(rig.core->getCurrentMetaIndexLevel(RizevuCore::Meditation),
                     heldMeditation); // the last value stays
            QCOMPARE(rig.core->getLastMetaIndexResult(RizevuCore::Meditation).timestampMs, rig.clock.now());
        }

        // Input comes back: the normaliser takes over again and the clock of the time-out restarts.
        rig.pass({400, 0}, {20, 0}, 10);
        QCOMPARE(rig.core->getLastMetaIndexResult(RizevuCore::Concentration).level, held);
        QCOMPARE(rig.core->getMetaIndexStates().at(RizevuCore::Concentration)->missingSinceMs, -1);
        // One second later the input is poor again. The time-out now counts from this pass, so the
        // level still holds.
        rig.pass({1, 0}, {20, 0}, 1000);
        QCOMPARE(rig.core->getLastMetaIndexResult(RizevuCore::Concentration).level, held);

        // Every metered pass left one history entry per started index.
        const QList<MetaIndexResult> history = rig.core->grabMetaIndexData(RizevuCore::Concentration);
        // One entry for the first pass, one per gap pass and two for the passes after the gaps.
        QCOMPARE(history.size(), 1 + gapsMs.size() + 2);
        QCOMPARE(history.last().timestampMs, rig.clock.now());
        // grabMetaIndexData empties the history it returns.
        QVERIFY(rig.core->grabMetaIndexData(RizevuCore::Concentration).isEmpty());
    }

    void metaIndexChannels()
    {
        MeterRig rig({"ECG", "Omega"});
        QVERIFY(rig.started);
        // Channels given as comma-separated montage names resolve to indexes 0 and 1, in the order
        // given.
        QVERIFY(rig.core->startMetaIndexMetering(RizevuCore::Concentration, QStringLiteral("ECG,Omega"), 0, 100, 0, 0,
                                                 100, 100, 10, 0, 0, 1, true));
        QCOMPARE(rig.core->getMetaIndexStates().at(RizevuCore::Concentration)->channels, (QList<int>{0, 1}));
        QVERIFY(rig.core->getMetaIndexStates().at(RizevuCore::Meditation)->channels.isEmpty());

        // Concentration is the mean over its good channels: 100 (beta) and 0 (alpha).
        rig.pass({400, 400}, {20, 10});
        QVERIFY(qAbs(rig.core->getLastMetaIndexResult(RizevuCore::Concentration).value - 50.0f) < 1.0f);
        // An index never started is not metered.
        QCOMPARE(rig.core->getLastMetaIndexResult(RizevuCore::Meditation).timestampMs, 0);

        // Even after stopMetaIndexMetering, this pass updates the Concentration result. With both
        // channels at 20 Hz, its value passes 99 and its time is the pass's time.
        rig.core->stopMetaIndexMetering(RizevuCore::Concentration);
        rig.pass({400, 400}, {20, 20});
        QVERIFY(rig.core->getLastMetaIndexResult(RizevuCore::Concentration).value > 99.0f);
        QCOMPARE(rig.core->getLastMetaIndexResult(RizevuCore::Concentration).timestampMs, rig.clock.now());
    }

    void meditationUsesRange()
    {
        MeterRig rig;
        QVERIFY(rig.started);
        rig.meterFixed(RizevuCore::Meditation, {0});
        rig.core->setMeditationRange(9, 12);
        // 100 x the share of the spectrum between the edges: all of a 10 Hz tone.
        rig.pass({300, 0}, {10, 0});
        const float inside = rig.core->getLastMetaIndexResult(RizevuCore::Meditation).value;
        QVERIFY2(std::abs(inside - 100.0f) < 1e-3f, qPrintable(QString::number(inside)));
        // At 13..20 Hz the 10 Hz tone lies outside the range, so almost none of the spectrum
        // counts and the value falls below 1.
        rig.core->setMeditationRange(13, 20);
        rig.pass({300, 0}, {10, 0});
        QVERIFY(std::abs(rig.core->getLastMetaIndexResult(RizevuCore::Meditation).value) < 1.0f);
    }

    void customAlgorithmsInMetering()
    {
        MeterRig rig;
        QVERIFY(rig.started);
        TypedAlgorithm rhythms("R", CustomBCIAlgorithm::DataType_Rhythms, 3);
        TypedAlgorithm spectra("S", CustomBCIAlgorithm::DataType_Spectrum, 4);
        TypedAlgorithm results("X", CustomBCIAlgorithm::DataType_Results, 10);
        rig.core->addCustomBCIAlgorithm(&rhythms);
        rig.core->addCustomBCIAlgorithm(&spectra);
        rig.core->addCustomBCIAlgorithm(&results);

        rig.clock.advance(1000);
        const QList<QList<float>> block = toneBlock({400, 400}, {20, 20});
        // 100 samples cannot fill the 256-sample window.
        rig.core->addDataChannelWise({block.at(0).mid(0, 100), block.at(1).mid(0, 100)});
        // No spectrum yet: only the results algorithm runs (it sees an empty map).
        QCOMPARE(rhythms.seenRhythms, -1);
        QCOMPARE(spectra.seenSpectra, -1);
        // getCustomResults maps each algorithm's name to its last value. X runs alone with an
        // empty map: 10 + 0.
        QCOMPARE(rig.core->getCustomResults(), (QMap<QString, double>{{"X", 10}}));

        rig.core->addDataChannelWise({block.at(0).mid(100), block.at(1).mid(100)});
        // The remaining 156 samples complete the window. The rhythms and spectrum algorithms each
        // get one entry per channel, and the spectrum algorithm gets the 1 Hz frequency step.
        QCOMPARE(rhythms.seenRhythms, 2);
        QCOMPARE(spectra.seenSpectra, 2);
        QCOMPARE(spectra.seenStep, 1.0f);
        // The results algorithm sees R, S and its own earlier result.
        QCOMPARE(rig.core->getCustomResults(), (QMap<QString, double>{{"R", 3}, {"S", 4}, {"X", 13}}));
        // The algorithms are locals handed over by pointer. The core's list is cleared before the
        // locals are destroyed.
        rig.core->clearCustomBCIAlgorithms();
    }

    // Rows of the computed-values table: one per pass with spectra, none while paused.
    void computedValuesRows()
    {
        MeterRig rig({"Fp1", "Fp2"});
        QVERIFY(rig.started);
        rig.core->enableRecordCND(true);
        rig.meterFixed(RizevuCore::Concentration, {0});
        TypedAlgorithm extra("blink", CustomBCIAlgorithm::DataType_Rhythms, 2.5);
        rig.core->addCustomBCIAlgorithm(&extra);
        const QString base = rig.dir.filePath(QStringLiteral("rec/one"));
        // The second argument turns on side files, which the table needs: computedValuesSwitch
        // shows no table without it.
        QVERIFY(rig.core->startRecord(base, true));

        // Fp1 gets amplitude 400 (p 20, quality 100). Fp2 gets amplitude 1 (p 1, quality 10), so
        // only Fp1 feeds Concentration.
        rig.pass({400, 1}, {20, 20});
        const qint64 firstTime = rig.clock.now();
        // The pass while paused still meters, but it adds no row to the table.
        rig.core->pauseRecord();
        rig.pass({400, 1}, {20, 20});
        rig.core->continueRecord(QString());
        rig.clock.advance(1000);
        const QList<QList<float>> block = toneBlock({400, 1}, {20, 20});
        // The second is split into 200 and 56 samples, so only the second call completes a
        // spectrum and writes a row.
        rig.core->addDataChannelWise({block.at(0).mid(0, 200), block.at(1).mid(0, 200)}); // no spectrum, no row
        rig.core->addDataChannelWise({block.at(0).mid(200), block.at(1).mid(200)});
        const qint64 secondTime = rig.clock.now();

        const QStringList paths = rig.core->stopRecord();
        QVERIFY2(paths.contains(base + ".cnd"), qPrintable(paths.join(' ')));
        // In the list stopRecord returns, the table directly follows the log.
        QCOMPARE(paths.indexOf(base + ".cnd"), paths.indexOf(base + ".log") + 1);

        QFile file(base + ".cnd");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two rows, empty tail after the last LF
        QCOMPARE(lines.at(0), QByteArray("timestamp;alpha_Fp1;beta_Fp1;gamma_Fp1;delta_Fp1;theta_Fp1;"
                                         "spectrum_power_Fp1;alpha_Fp2;beta_Fp2;gamma_Fp2;delta_Fp2;theta_Fp2;"
                                         "spectrum_power_Fp2;meditation;meditation_thr_min;meditation_thr_max;"
                                         "concentration;concentration_thr_min;concentration_thr_max;spectrum_power;"
                                         "blink;Q_Fp1;Q_Fp2;"));
        QVERIFY(lines.at(3).isEmpty());
        // Cells are written with two decimals and the system locale's decimal point, so the
        // expected text is built the same way.
        const QString dp = QLocale::system().decimalPoint();
        auto num = [&](double v) { return QString::number(v, 'f', 2).replace('.', dp); };
        for (int row = 1; row <= 2; ++row) {
            const QStringList cells = QString::fromUtf8(lines.at(row)).split(';');
            // 23 columns, each ending with a semicolon, split into 24 parts; the last part is
            // empty.
            QCOMPARE(cells.size(), 24);
            QCOMPARE(cells.at(0), QString::number(row == 1 ? firstTime : secondTime));
            QCOMPARE(cells.at(2), num(100));                              // beta_Fp1
            QCOMPARE(cells.at(6), num(20));                               // spectrum_power_Fp1
            QCOMPARE(cells.at(12), num(1));                               // spectrum_power_Fp2
            QCOMPARE(cells.at(13), num(-1));                              // Meditation never started
            QVERIFY(cells.at(16) == num(100) || cells.at(16) == num(99)); // concentration level
            QCOMPARE(cells.at(17), num(0));
            // The threshold columns hold the fixed 0..100 range that meterFixed gave
            // Concentration.
            QCOMPARE(cells.at(18), num(100));
            // The mean of the two channel powers: (20 + 1) / 2 = 10.5.
            QCOMPARE(cells.at(19), num(10.5)); // mean spectrum power
            QCOMPARE(cells.at(20), num(2.5));  // custom algorithm
            // The quality columns hold whole numbers with no decimals: p 20 gives 100 and p 1
            // gives 10.
            QCOMPARE(cells.at(21), QStringLiteral("100"));
            QCOMPARE(cells.at(22), QStringLiteral("10"));
            QVERIFY(cells.at(23).isEmpty());
        }
        rig.core->clearCustomBCIAlgorithms();
    }

    // A folder at the table's name is left as it is and listed nowhere: the
    // recording takes the next free name, its table with it.
    void computedValuesUnwritable()
    {
        MeterRig rig;
        QVERIFY(rig.started);
        rig.core->enableRecordCND(true);
        const QString base = rig.dir.filePath(QStringLiteral("blocked"));
        // A folder stands at the table's name before the recording starts.
        QVERIFY(QDir().mkpath(base + ".cnd")); // a folder where the table should go
        QVERIFY(rig.core->startRecord(base, true));
        rig.pass({400, 400}, {20, 20});
        const QStringList paths = rig.core->stopRecord();
        QVERIFY(!paths.contains(base + ".cnd"));
        // The next free base name gets "(2)" appended. The record, log and table all take it,
        // listed in that order.
        const QString next = base + "(2)";
        QCOMPARE(paths, (QStringList{next + ".edf", next + ".log", next + ".cnd"}));
        QVERIFY(QFileInfo(base + ".cnd").isDir());
        // The folder in the way is left untouched and empty.
        QVERIFY(QDir(base + ".cnd").isEmpty());
    }

    // The disk fills up (here a file-size limit) while the last rows of the
    // table wait in its write buffer: the stop reports the table as a record
    // file that cannot be written, and still lists it.
    void computedValuesLastRowsNotWritten()
    {
        MeterRig rig;
        QVERIFY(rig.started);
        rig.core->enableRecordCND(true);
        // A long column name makes the table's header the largest write of the
        // recording; it reaches the file at once, the rows wait in the buffer.
        TypedAlgorithm extra(QString(20000, 'x'), CustomBCIAlgorithm::DataType_Rhythms, 2.5);
        rig.core->addCustomBCIAlgorithm(&extra);
        const QString base = rig.dir.filePath(QStringLiteral("full"));
        QVERIFY(rig.core->startRecord(base, true));
        rig.pass({400, 400}, {20, 20});
        rig.pass({400, 400}, {20, 20});
        const QString path = base + ".cnd";
        // After two passes the file holds only the header, because the rows are still in the write
        // buffer.
        const qint64 header = QFileInfo(path).size();
        QVERIFY(header > 20000);
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        QStringList paths;
        {
            // The cap leaves room for just 16 bytes beyond the header. The buffered rows cannot
            // all reach the file when stopRecord flushes them.
            krtest::FileSizeLimit limit(header + 16);
            QVERIFY(limit.isActive());
            paths = rig.core->stopRecord();
        }
        QVERIFY(paths.contains(path));
        // QTRY_COMPARE waits, because recordFailed may come only after stopRecord has returned.
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), path);
        QVERIFY(failed.at(0).at(1).toString().contains(QDir::toNativeSeparators(path)));
        // The file holds exactly as much as the size limit allowed.
        QCOMPARE(QFileInfo(path).size(), header + 16);
        rig.core->clearCustomBCIAlgorithms();
    }

    void computedValuesSwitch_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("withAux");
        QTest::addColumn<bool>("written");
        QTest::newRow("on") << true << true << true;
        QTest::newRow("off") << false << true << false;
        // With side files off, no table is written even though the table is enabled.
        QTest::newRow("without side files") << true << false << false;
    }
    void computedValuesSwitch()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, withAux);
        QFETCH(bool, written);
        MeterRig rig;
        QVERIFY(rig.started);
        rig.core->enableRecordCND(enabled);
        const QString base = rig.dir.filePath(QStringLiteral("two"));
        QVERIFY(rig.core->startRecord(base, withAux));
        rig.pass({400, 400}, {20, 20});
        const QStringList paths = rig.core->stopRecord();
        QCOMPARE(paths.contains(base + ".cnd"), written);
        QCOMPARE(QFile::exists(base + ".cnd"), written);
    }
};

KR_TEST_MAIN(TestMetering)
#include "tst_metering.moc"
