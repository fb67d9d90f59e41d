/*
 * A virtual device that produces synthetic signals on a timer. On each timer tick calcSampleOnPack
 * turns the elapsed monotonic time into a whole number of samples at the set rate, carrying the
 * fraction over. onDataTimer splits that count into blocks, and generate passes each block to the
 * generator chosen by signalType, which builds one list per channel and emits it. Channel i runs
 * at baseFrequency + i * frequencyIncrement. Saw and meander positions and ECG beat state persist
 * between ticks and are rebuilt when the channel count changes. Settings come from
 * VirtualDevicesSettings or the individual setters, and differsFrom tells whether a settings
 * object would change anything.
 */
#include "devices/virtual/GeneratorVirtualDevice.h"

#include "devices/MonotonicClock.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/NTimer.h"
#include "foundation/TextHelper.h"

#include <QCoreApplication>
#include <QDebug>

#include <climits>
#include <cmath>

const QString GeneratorVirtualDevice::deviceName = QStringLiteral("GeneratorDevice");

namespace {
constexpr double kPi = 3.14159265358979323846;

// Samples per period (or half-period) of a wave of `frequency` at `rate`:
// the quotient truncated towards 0; a zero or unusable frequency, or fewer
// than 3 samples, gives 2.
int samplesPerPeriod(float rate, float frequency)
{
    // Example: rate 250 and frequency 10 give 25 samples; frequency 100 gives 2.5, below 3, so 2.
    if (frequency == 0.0f)
        return 2;
    const float q = rate / frequency;
    if (!(q >= 3.0f)) // below 3, negative or not a number
        return 2;
    // Very small frequencies give a huge quotient; clamping keeps the float-to-int conversion in
    // range.
    if (q >= float(INT_MAX))
        return INT_MAX;
    return int(q);
}

// Noise in [-A, A): the next 64-bit value's top 53 bits as a double in [0, 1).
float noiseSample(QRandomGenerator &g, float amplitude)
{
    const double u = double(g.generate64() >> 11) * (1.0 / 9007199254740992.0);
    // Maps u from [0, 1) linearly onto [-A, A).
    return float(-double(amplitude) + 2.0 * double(amplitude) * u);
}
} // namespace

// Each segment fills startPercent..endPercent of a beat with y = a*x*x + b*x + c + d + d*sin(f*x +
// phase), x running from 0 towards 1 across the segment; the uncovered stretches 15-20 and 36-45
// percent stay at zero.
const QList<GeneratorVirtualDevice::EcgWaveSegment> &GeneratorVirtualDevice::ecgSegments()
{
    // a, b, c, d, f, phase, startPercent, endPercent
    static const QList<EcgWaveSegment> table{
        {0, 0, 0, 0.05, 2 * kPi, -kPi / 2, 0, 15},   // P wave: bump 0 -> 0.1 -> 0
        {0, -0.1, 0, 0, 0, 0, 20, 25},               // Q: 0 down to -0.1
        {0, 1.1, -0.1, 0, 0, 0, 25, 29},             // R up: -0.1 to 1.0
        {0, -1.4, 1.0, 0, 0, 0, 29, 33},             // R down: 1.0 to -0.4
        {0, 0.4, -0.4, 0, 0, 0, 33, 36},             // S: -0.4 back to 0
        {0, 0, 0, 0.1, kPi, -kPi / 2, 45, 60},       // T rise: 0 to 0.2
        {0, 0, 0, 0.1, kPi, kPi / 2, 60, 70},        // T fall: 0.2 to 0
        {0, 0, 0, 0, 0, 0, 70, 100},                 // baseline
    };
    return table;
}

GeneratorVirtualDevice::GeneratorVirtualDevice(QObject *parent)
    : AbstractDevice(parent)
    , dataTimer(new NTimer(this))
{
    static bool namesTranslated = false;
    if (!namesTranslated) {
        namesTranslated = true;
        // Done once per process, guarded by the static flag.
        qRegisterMetaType<GeneratorVirtualDevice::GeneratorType>("GeneratorType");
        // The value names appear in the settings editor under this context.
        QCoreApplication::translate("GeneratorType", "Sine");
        QCoreApplication::translate("GeneratorType", "Saw");
        QCoreApplication::translate("GeneratorType", "Random");
        QCoreApplication::translate("GeneratorType", "Meander");
        QCoreApplication::translate("GeneratorType", "DoubleSine");
        QCoreApplication::translate("GeneratorType", "ModulatedSine");
        QCoreApplication::translate("GeneratorType", "ECG");
    }
    displayName = deviceName;
    dataTimer->setInterval(tickIntervalMs);
    connect(dataTimer, &NTimer::timeout, this, &GeneratorVirtualDevice::onDataTimer);
}

GeneratorVirtualDevice::~GeneratorVirtualDevice() = default;

void GeneratorVirtualDevice::setSettings(VirtualDevicesSettings *settings)
{
    if (!settings)
        return;
    setSettings(float(settings->getGeneratorSamplingRate()), settings->getGeneratorBaseFrequency(),
                settings->getGeneratorFrequencyIncrement(), settings->getGeneratorAmplitude(),
                TextHelper::splitAndTrim(settings->getGeneratorChannelNames(), QStringLiteral(",")),
                int(settings->getSignalType()), settings->getGeneratorSecondFrequency());
    // The ECG values are not parameters of the common setter, so they are applied after it.
    ecgBpm = settings->getGeneratorECGbpm();
    ecgHrv = settings->getGeneratorECGHRV();
}

bool GeneratorVirtualDevice::differsFrom(VirtualDevicesSettings *settings) const
{
    if (!settings)
        return false;
    const int type = int(settings->getSignalType());
    const float second = settings->getGeneratorSecondFrequency();
    // Compares the stored values with what setSettings would store, including the rule that the
    // second frequency lands in secondFrequency only for DoubleSine and in modulationFrequency
    // only for ModulatedSine, zero otherwise; floats are compared exactly.
    return rate != float(settings->getGeneratorSamplingRate()) || baseFrequency != settings->getGeneratorBaseFrequency() ||
           frequencyIncrement != settings->getGeneratorFrequencyIncrement() ||
           signalAmplitude != settings->getGeneratorAmplitude() ||
           channelList != TextHelper::splitAndTrim(settings->getGeneratorChannelNames(), QStringLiteral(",")) ||
           signalType != type || secondFrequency != (type == DoubleSine ? second : 0.0f) ||
           modulationFrequency != (type == ModulatedSine ? second : 0.0f) || ecgBpm != settings->getGeneratorECGbpm() ||
           ecgHrv != settings->getGeneratorECGHRV();
}

void GeneratorVirtualDevice::setSettings(float samplingRate, float baseFrequency_, float frequencyIncrement_,
                                         float signalAmplitude_, QList<QString> channelNames, int signalType_,
                                         float secondFrequency_)
{
    // A non-positive rate is stored, but samplesPerMs keeps its previous value.
    setFrequency(samplingRate);
    baseFrequency = baseFrequency_;
    frequencyIncrement = frequencyIncrement_;
    signalAmplitude = signalAmplitude_;
    // Per-channel state is reset only when the channel count changes.
    setChannelNames(channelNames);
    secondFrequency = 0;
    modulationFrequency = 0;
    if (signalType_ == ModulatedSine)
        modulationFrequency = secondFrequency_;
    else if (signalType_ == DoubleSine)
        secondFrequency = secondFrequency_;
    lastTickMs = 0; // the clock starts again at the next tick
    signalType = signalType_;
}

void GeneratorVirtualDevice::setFrequency(float samplingRate)
{
    rate = samplingRate;
    // Example: 250 samples per second gives 0.25 samples per millisecond.
    if (samplingRate > 0)
        samplesPerMs = samplingRate / 1000.0f;
}

void GeneratorVirtualDevice::setBaseFreq(float frequency)
{
    baseFrequency = frequency;
}

void GeneratorVirtualDevice::setFreqIncrement(float increment)
{
    frequencyIncrement = increment;
}

void GeneratorVirtualDevice::setAmplitude(float amplitude)
{
    signalAmplitude = amplitude;
}

void GeneratorVirtualDevice::setChannelNames(QList<QString> names)
{
    const int previous = channelTotal;
    channelList = names;
    channelTotal = int(names.size());
    // New names with the same count keep the current waveform positions.
    if (channelTotal != previous)
        resetChannelState();
}

void GeneratorVirtualDevice::setSignalType(int type)
{
    signalType = type;
}

bool GeneratorVirtualDevice::isRunning() const
{
    return dataTimer->isActive();
}

void GeneratorVirtualDevice::open()
{
    start(0);
}

void GeneratorVirtualDevice::close()
{
    dataTimer->stop();
}

bool GeneratorVirtualDevice::start(int)
{
    // Resuming after a stop: count from now, so the stopped time is not
    // delivered as one huge block. A clock never started stays unstarted.
    if (!dataTimer->isActive() && lastTickMs != 0)
        lastTickMs = MonotonicClock::nowMs();
    dataTimer->start();
    // Starting also marks the device connected; stop and close only halt the timer.
    setConnectedState(CONNECTED);
    return true;
}

bool GeneratorVirtualDevice::stop()
{
    dataTimer->stop();
    return true;
}

bool GeneratorVirtualDevice::hasBattery()
{
    return false;
}

bool GeneratorVirtualDevice::hasImpedance()
{
    return false;
}

QString GeneratorVirtualDevice::deviceType()
{
    return deviceName;
}

QString GeneratorVirtualDevice::deviceVersion()
{
    return QStringLiteral("1");
}

void GeneratorVirtualDevice::calcSampleOnPack()
{
    const qint64 now = MonotonicClock::nowMs();
    // The first tick after a (re)configured clock only records the time and produces nothing.
    if (lastTickMs == 0) {
        lastTickMs = now;
        samplesThisTick = 0;
        return;
    }
    // A clock reading earlier than the last one counts as no elapsed time.
    const qint64 elapsed = now > lastTickMs ? now - lastTickMs : 0;
    // Example: at 0.25 samples/ms, 30 ms gives 7.5, so 7 samples now with 0.5 carried; the next 30
    // ms gives 8.0, so 8.
    const float x = float(elapsed) * samplesPerMs + sampleCarry;
    const float whole = std::floor(x);
    samplesThisTick = whole >= float(INT_MAX) ? INT_MAX : int(whole);
    sampleCarry = x - whole;
    lastTickMs = now;
}

void GeneratorVirtualDevice::onDataTimer()
{
    calcSampleOnPack();
    if (samplesThisTick <= 0)
        return;
    // Without a usable rate there is no waveform to sample.
    if (!(rate > 0))
        return;
    // A late tick (the event loop was held up) catches up in blocks of one
    // tick's worth rather than one block spanning the whole delay.
    const int perTick = std::max(1, int(std::ceil(samplesPerMs * float(tickIntervalMs))));
    int remaining = samplesThisTick;
    // Up to two ticks' worth goes out as one block; more is cut into blocks of perTick, the last
    // one shorter.
    if (remaining <= 2 * perTick) {
        generate(remaining);
        return;
    }
    while (remaining > 0) {
        const int n = std::min(remaining, perTick);
        generate(n);
        remaining -= n;
    }
}

void GeneratorVirtualDevice::generate(int count)
{
    // DoubleSine and ModulatedSine share the sine generator and differ only in which extra
    // frequency is non-zero; an unknown type emits nothing, though the clock has already consumed
    // the samples.
    switch (signalType) {
    case Sine:
    case DoubleSine:
    case ModulatedSine:
        generateSine(count);
        break;
    case Saw:
        generateSaw(count);
        break;
    case Random:
        generateNoise(count);
        break;
    case Meander:
        generateMeander(count);
        break;
    case ECG:
        generateEcg(count);
        break;
    default:
        break;
    }
}

void GeneratorVirtualDevice::resetChannelState()
{
    sawPositions = QList<int>(channelTotal, 0);
    meanderPositions = QList<int>(channelTotal, 0);
    meanderLevels = QList<bool>(channelTotal, false);
    ecgChannels = QList<EcgChannel>(channelTotal);
}

float GeneratorVirtualDevice::channelFrequency(int channel) const
{
    return baseFrequency + float(channel) * frequencyIncrement;
}

void GeneratorVirtualDevice::generateSine(int count)
{
    const float A = signalAmplitude;
    // Phase per sample, so sin(fi * t) completes fi cycles per second of samples.
    const float phaseStep = 6.2831855f / rate;
    QList<QList<float>> block(channelTotal);
    for (int i = 0; i < channelTotal; ++i) {
        const float fi = channelFrequency(i);
        // The second frequency is offset per channel like the first; the modulation frequency is
        // the same for all channels.
        const float second = float(i) * frequencyIncrement + secondFrequency;
        QList<float> &out = block[i];
        out.reserve(count);
        for (int k = 0; k < count; ++k) {
            // sineCounter is the sample index shared by all channels, so their phases stay aligned
            // from block to block.
            const float t = float(sineCounter + quint32(k)) * phaseStep;
            float s = std::sin(fi * t);
            if (secondFrequency > 0)
                s = s + std::sin(t * second);
            else if (modulationFrequency > 0)
                s = s * std::fabs(std::sin(t * modulationFrequency));
            out.append(A * s);
        }
    }
    const quint64 next = quint64(sineCounter) + quint64(count);
    sineCounter = next >= 2147483647ULL ? 0 : quint32(next);
    emitSample(block);
}

void GeneratorVirtualDevice::generateSaw(int count)
{
    // Rebuilt here too in case the channel count changed without a reset.
    if (sawPositions.size() != channelTotal)
        sawPositions = QList<int>(channelTotal, 0);
    const float A = signalAmplitude;
    QList<QList<float>> block(channelTotal);
    for (int i = 0; i < channelTotal; ++i) {
        const int period = samplesPerPeriod(rate, channelFrequency(i));
        int &pos = sawPositions[i];
        QList<float> &out = block[i];
        out.reserve(count);
        for (int k = 0; k < count; ++k) {
            // A ramp from 0 up to A*(period-1)/period: with period 25 it goes 0, 0.04A, ... 0.96A,
            // then back to 0.
            out.append(float(pos) * A / float(period));
            if (++pos >= period)
                pos = 0;
        }
    }
    emitSample(block);
}

void GeneratorVirtualDevice::generateNoise(int count)
{
    // Created on first use with a fixed seed, so every run produces the same noise.
    if (!noise)
        noise.emplace(1u);
    const float A = signalAmplitude;
    QList<QList<float>> block(channelTotal);
    for (int i = 0; i < channelTotal; ++i) {
        QList<float> &out = block[i];
        out.reserve(count);
        for (int k = 0; k < count; ++k)
            out.append(noiseSample(*noise, A));
    }
    emitSample(block);
}

void GeneratorVirtualDevice::generateMeander(int count)
{
    if (meanderPositions.size() != channelTotal || meanderLevels.size() != channelTotal) {
        meanderPositions = QList<int>(channelTotal, 0);
        meanderLevels = QList<bool>(channelTotal, false);
    }
    const float A = signalAmplitude;
    QList<QList<float>> block(channelTotal);
    for (int i = 0; i < channelTotal; ++i) {
        // Each level holds for rate/frequency samples, so a full high and low cycle takes twice
        // that; the wave switches between 0 and A and begins low after a reset.
        const int half = samplesPerPeriod(rate, channelFrequency(i));
        int &pos = meanderPositions[i];
        bool &high = meanderLevels[i];
        QList<float> &out = block[i];
        out.reserve(count);
        for (int k = 0; k < count; ++k) {
            out.append(high ? A : 0.0f);
            if (++pos >= half) {
                pos = 0;
                high = !high;
            }
        }
    }
    emitSample(block);
}

QList<float> GeneratorVirtualDevice::buildBeat(int length)
{
    QList<float> beat(length, 0.0f);
    for (const EcgWaveSegment &seg : ecgSegments()) {
        // Percentages scale with the beat length: with 200 samples the R upstroke takes indices
        // 50..57.
        const int s = int(seg.startPercent * length / 100.0);
        const int e = int(seg.endPercent * length / 100.0);
        const int n = e - s;
        if (n <= 0)
            continue;
        const double dx = 1.0 / n;
        double x = 0;
        // x takes the values 0, 1/n, ..., (n-1)/n; the second condition keeps writes inside the
        // beat.
        for (int k = 0; k < n && s + k < length; ++k) {
            const double y = seg.a * x * x + seg.b * x + seg.c + seg.d + seg.d * std::sin(seg.f * x + seg.phase);
            beat[s + k] = float(y);
            x += dx;
        }
    }
    return beat;
}

void GeneratorVirtualDevice::generateEcg(int count)
{
    if (ecgChannels.size() != channelTotal)
        ecgChannels = QList<EcgChannel>(channelTotal);
    const float A = signalAmplitude;
    // Example: rate 250 gives at most 25 samples of shortening, and HRV 1 gives steps of 5; HRV 0
    // gives step 0, so every beat keeps the same length.
    const int maxShortening = int(rate / 10.0f);
    const int step = int(float(maxShortening) * ecgHrv / 5.0f);
    QList<QList<float>> block(channelTotal);
    for (int i = 0; i < channelTotal; ++i) {
        // Beat length in samples is rate over beats per second: 250 samples per second at 60 bpm
        // gives 250.
        const int length = samplesPerPeriod(rate, float(i) * frequencyIncrement + ecgBpm / 60.0f);
        EcgChannel &ch = ecgChannels[i];
        // The beat shape is rebuilt only when its length changes, e.g. after a new rate or bpm.
        if (ch.beat.size() != length)
            ch.beat = buildBeat(length);
        QList<float> &out = block[i];
        out.reserve(count);
        for (int k = 0; k < count; ++k) {
            if (ch.position >= 0 && ch.position < ch.beat.size())
                out.append(-A * ch.beat.at(ch.position));
            else
                qDebug() << "BAD ECG sample";
            ++ch.position;
            // ">=" rather than "==": after the beat got shorter (a new rate or
            // bpm) the position may already lie past the new end.
            if (ch.position >= length - ch.shortening) {
                // The shortening climbs by step each beat and falls back once it passes the
                // maximum, then climbs again once it drops below 0: with maximum 25 and step 5 it
                // runs 20, 25, then 30 becomes 20 falling, down to 0, then -5 becomes 5 rising, so
                // beats vary between length and length minus 25.
                if (ch.rising)
                    ch.shortening += step;
                else
                    ch.shortening -= step;
                if (ch.shortening > maxShortening) {
                    ch.shortening = maxShortening - step;
                    ch.rising = false;
                } else if (ch.shortening < 0) {
                    ch.shortening = step;
                    ch.rising = true;
                }
                ch.position = 0;
            }
        }
    }
    emitSample(block);
}
