#pragma once

#include <QtGlobal>
#include <functional>

// The local event loops that the Bluetooth drivers spin while they wait (a
// start settling, a stop waiting for its write confirmation). Drivers reach
// them through this object so that tests substitute waits that move a manual
// clock instead of taking real time.
class LocalEventWait
{
public:
    virtual ~LocalEventWait() = default;

    // Processes events of all kinds, in slices of at most `sliceMs`, until
    // `done` (when given) holds or more than `limitMs` have passed.
    // Returns the milliseconds spent.
    virtual qint64 waitUntil(const std::function<bool()> &done, qint64 limitMs, int sliceMs);

    // The real event loop and clock.
    static LocalEventWait *system();
};
