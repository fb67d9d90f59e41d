#pragma once

#include "devices/AbstractDevice.h"

#include <QList>
#include <QString>

class NTimer;

// A device that plays a recorded EDF or BDF file as if it were live: every
// channel of the file is loaded into memory once; a 40 ms timer then hands out
// as many samples as the clock says are due, looping over the file.
//
// The file is read through the shared reader registry, so a record that the
// record analysis holds open plays as well.
//
// The playback position is shared by every playback device of the run, so the
// device that a later search creates continues where the previous one stopped.
// The tick clock is MonotonicClock, as for the signal generator; a start after
// a stop counts from the start.
class EDFVirtualDevice : public AbstractDevice
{
    Q_OBJECT
public:
    static const QString deviceName;
    static constexpr int tickIntervalMs = 40;

    explicit EDFVirtualDevice(QObject *parent = nullptr);
    ~EDFVirtualDevice() override;

    // Loads the file; success shows as a channel count above 0.
    void setPath(QString path);
    QString path() const { return filePath; }
    void setPublicName(QString name);
    // Works out the samples due now (as a tick does) without producing data.
    void calcSampleOnPack();

    int lastTickSamples() const { return samplesThisTick; }
    int loadedSamples() const { return loadedSampleCount; }
    bool isRunning() const;

    static int playbackPosition();
    static void setPlaybackPosition(int position);

public slots:
    void open() override;
    void close() override;
    bool start(int samplingRate) override;
    bool stop() override;
    bool hasBattery() override { return false; }
    bool hasImpedance() override { return false; }
    QString deviceType() override { return QStringLiteral("EDFVirtualDevice"); }
    QString deviceVersion() override { return QStringLiteral("1"); }

private slots:
    void onDataTimer();

private:
    void runTimer();

    qint64 lastTickMs = 0;
    float sampleCarry = 0;
    float samplesPerMs = 1.0f;
    NTimer *dataTimer = nullptr;
    QString filePath;
    QList<QList<float>> channelData;
    int loadedSampleCount = 0;
    int samplesThisTick = 0;
};
