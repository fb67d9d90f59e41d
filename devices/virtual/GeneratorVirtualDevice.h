#pragma once

#include "devices/AbstractDevice.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <memory>
#include <optional>

class NTimer;
class VirtualDevicesSettings;

// A device without hardware: every 50 ms it synthesises a block of signals
// (sine, saw, noise, square wave, double sine, modulated sine or an ECG-like
// beat) on as many channels as names are configured, and hands it on through
// emitSample() exactly as a real device does.
//
// The number of samples per tick follows MonotonicClock, carrying the fraction
// of a sample on, so the stream runs at the configured rate whatever the timer's
// jitter. The waveform state (phases, positions, noise source) lives as long as
// the object, across stops and starts.
class GeneratorVirtualDevice : public AbstractDevice
{
    Q_OBJECT
public:
    // A fixed underlying type: any int is a valid value (the settings store any value unchecked).
    enum GeneratorType : int { Sine = 0, Saw = 1, Random = 2, Meander = 3, DoubleSine = 4, ModulatedSine = 5, ECG = 6 };
    Q_ENUM(GeneratorType)

    // One piece of the ECG beat: fills startPercent..endPercent of the beat with
    // y(x) = a*x^2 + b*x + c + d + d*sin(f*x + phase), x running from 0 towards 1.
    struct EcgWaveSegment
    {
        double a, b, c, d, f, phase, startPercent, endPercent;
    };
    static const QList<EcgWaveSegment> &ecgSegments();

    static const QString deviceName;
    // Length of one tick in milliseconds.
    static constexpr int tickIntervalMs = 50;

    explicit GeneratorVirtualDevice(QObject *parent = nullptr);
    ~GeneratorVirtualDevice() override;

    void setSettings(VirtualDevicesSettings *settings);
    // Whether setSettings(settings) would change what the generator delivers:
    // its rate, channels, waveform or any of its parameters. Settings it does
    // not read (the playback file, whether virtual devices are offered) and a
    // channel list spelled differently but naming the same channels do not.
    bool differsFrom(VirtualDevicesSettings *settings) const;
    void setSettings(float samplingRate, float baseFrequency, float frequencyIncrement, float signalAmplitude,
                     QList<QString> channelNames, int signalType, float secondFrequency);

    void setFrequency(float samplingRate);
    void setBaseFreq(float frequency);
    void setFreqIncrement(float increment);
    void setAmplitude(float amplitude);
    void setChannelNames(QList<QString> names);
    void setSignalType(int type);

    // Works out the samples due now (as a tick does) without producing data.
    void calcSampleOnPack();

    bool isRunning() const;
    int lastTickSamples() const { return samplesThisTick; }

public slots:
    void open() override;
    void close() override;
    bool start(int samplingRate) override;
    bool stop() override;
    bool hasBattery() override;
    bool hasImpedance() override;
    QString deviceType() override;
    QString deviceVersion() override;

private slots:
    void onDataTimer();

private:
    struct EcgChannel
    {
        int position = 0;
        int shortening = 0;
        bool rising = true;
        QList<float> beat;
    };

    void resetChannelState();
    void generate(int count);
    void generateSine(int count);
    void generateSaw(int count);
    void generateNoise(int count);
    void generateMeander(int count);
    void generateEcg(int count);
    float channelFrequency(int channel) const;
    static QList<float> buildBeat(int length);

    NTimer *dataTimer = nullptr;
    qint64 lastTickMs = 0;
    float sampleCarry = 0;
    float secondFrequency = 0;
    float modulationFrequency = 0;
    float signalAmplitude = 250;
    float frequencyIncrement = 0;
    float samplesPerMs = 0;
    float baseFrequency = 10;
    int samplesThisTick = 0;
    int signalType = Random;
    float ecgBpm = 60;
    float ecgHrv = 0.5f;

    // Waveform state, kept across stops and starts.
    quint32 sineCounter = 0;
    QList<int> sawPositions;
    QList<int> meanderPositions;
    QList<bool> meanderLevels;
    std::optional<QRandomGenerator> noise;
    QList<EcgChannel> ecgChannels;
};
