#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>

// Counts frames and gives the frame rate over the last frames (at most
// eleven time stamps, so ten intervals).
class FrameRateCounter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double frameRate READ getFrameRate WRITE setFrameRate NOTIFY frameRateChanged)
public:
    explicit FrameRateCounter(QObject *parent = nullptr);

    // The wall clock in milliseconds since the epoch (tests drive it by hand).
    void setTimeSource(std::function<qint64()> now) { m_now = std::move(now); }

    double getFrameRate() const { return m_frameRate; }
    void setFrameRate(double rate);

    // Counts a frame at the current time and updates the rate.
    void nextFrame();
    // Starts counting again; the time stamps of earlier frames still count for the rate.
    void restart();

signals:
    void frameRateChanged(double value);

private:
    double m_frameRate = 0;
    int m_frameCount = 0;
    QDateTime m_startTime;
    QList<qint64> m_timestamps;
    int m_capacity = 10;
    std::function<qint64()> m_now;
};
