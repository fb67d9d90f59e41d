#pragma once

#include <QList>
#include <QObject>
#include <QString>

// Measures the rate at which a device delivers samples: keeps the block sizes
// of the last `windowMs` milliseconds with their arrival times, the time of the
// last data and the total counted since the last reset.
//
// Times come from MonotonicClock::nowMs(): milliseconds since the epoch that a
// wall-clock change never moves. Whoever compares lastDataTimestamp() with "now"
// (the Bluetooth watchdog) must read MonotonicClock::nowMs() as well.
class DataCounter : public QObject
{
    Q_OBJECT
public:
    struct DataSample
    {
        // A timestamp below 1 is replaced by the current time.
        DataSample(int count, qint64 timestamp);

        qint64 timestamp = 0; // ms since the epoch
        int count = 0;        // samples per channel in the block
    };

    explicit DataCounter(QObject *parent = nullptr);

    // Counts one block of `count` samples per channel; a count of 0 or less is ignored.
    void addFrame(int count);

    // Samples per second from the oldest block still inside the window to now.
    // 0 when no block is inside the window, and also when that block arrived in
    // the current millisecond (no time has passed to measure a rate over).
    double dataRate() const;

    // Clears the counts and sets the last-data time to now; the window takes
    // `windowMs` only when it is above 0 (-1 keeps it).
    void reset(int windowMs);
    void start(int windowMs);

    qint64 updateTime();
    qint64 lastDataTimestamp() const;
    int packets() const;

    int intervalMS() const;
    void setIntervalMs(int ms);

    QString counterName;
    // Lost-packet total of the headset's packet grabber, stored by the driver.
    int lostPackets = -1;

private:
    int windowMs = 3000;
    QList<DataSample> samples;
    qint64 lastData = 0;
    qint64 total = 0;
};
