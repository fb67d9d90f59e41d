#pragma once

#include "devices/MonotonicClock.h"
#include "devices/ble/AbstractBleDevice.h"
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

// The parts of a test rig shared by every simulated device and its driver: a
// manual clock, local waits that take no real time, and what the driver sent
// out. The rig that owns the driver hands it over with attach().
struct DriverRig
{
    using Block = QList<QList<float>>;

    // Puts the driver on the manual waits with its watchdog ticks driven by hand,
    // and records its blocks and its "connected"/"disconnected" events (with
    // `dataEvents`, each block also as a "data" event).
    void attach(AbstractBleDevice *device, bool dataEvents);

    void open();
    bool openAndStart(int rate);
    // Samples received so far, joined per channel.
    Block received() const;

    ManualClock clock;
    ManualEventWait wait{&clock};
    QList<Block> blocks;
    QStringList events;

private:
    AbstractBleDevice *m_device = nullptr;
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
