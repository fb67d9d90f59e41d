#pragma once

#include "devices/MonotonicClock.h"
#include "devices/ble/LocalEventWait.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtMessageHandler>

namespace bletest {

// Delivers every queued event (and pending deleteLater) until none is left
// or `rounds` passes have run.
void drainEvents(int rounds = 50);

// Local waits that take no real time: each step delivers the queued events and
// then moves the manual clock (when given) by `stepMs`.
class ManualEventWait : public LocalEventWait
{
public:
    explicit ManualEventWait(ManualClock *clock = nullptr, int stepMs = 1) : m_clock(clock), m_stepMs(stepMs) {}

    qint64 waitUntil(const std::function<bool()> &done, qint64 limitMs, int sliceMs) override;

    struct Call
    {
        qint64 limitMs;
        int sliceMs;
        qint64 spentMs;
    };
    QList<Call> calls;
    // Called after every step with the milliseconds spent so far in the current wait.
    std::function<void(qint64)> onStep;

private:
    ManualClock *m_clock;
    int m_stepMs;
};

// Collects the debug console's lines (without their time stamp) while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines; // oldest first

private:
    QMetaObject::Connection m_connection;
};

// Collects the Qt debug output while it lives (one entry per message).
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    QStringList lines;
    bool contains(const QString &text) const;

private:
    QtMessageHandler m_previous;
};

} // namespace bletest
