#pragma once
// Support for the acquisition-core tests: a hand-driven clock, virtual-device
// settings in a temporary folder, a fake local adapter and discovery agent,
// and a core started on the signal generator with a chosen montage.

#include "FakeBle.h"
#include "core/RizevuCore.h"
#include "devices/MonotonicClock.h"
#include "devices/ble/BleDiscoveryAgent.h"
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QBluetoothDeviceInfo>
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace coretest {

// The shared Bluetooth LE fakes, under the names the core tests use.
using krtest::FakeAdapter;
using krtest::FakeAgent;

// Clock, settings and core for one test.
struct Rig
{
    Rig();
    ~Rig();
    // Enables the generator with these channel names and rate, searches and
    // starts it with `montage` (empty: the default montage).
    bool startGenerator(const QStringList &names, int rate, const QList<MontageChannel> &montage = {});
    // Advances the clock by ms and runs one generator tick; then lets the
    // queued signals arrive.
    void tick(int ms);

    ManualClock clock;
    QTemporaryDir dir;
    std::unique_ptr<VirtualDevicesSettings> settings;
    std::unique_ptr<RizevuCore> core;
};

// A montage channel without any filter.
MontageChannel plainChannel(const QString &name, int g1, int g2 = -1, double scale = 1, double offset = 0);

// Deterministic test signal: channel c, sample k.
QList<QList<float>> testBlock(int channels, int first, int count);

// This test program run again as a child process that records into
// "killed/rec" of a temporary folder until the test kills it.
struct RecordingChild
{
    // Starts the child, running only the test function `function` with
    // `variable` naming `base` in its environment, and reads what it prints
    // until it prints "READY" (a failed check when it does not within 30 s).
    void start(const char *function, const char *variable);

    QTemporaryDir dir;
    QString base = dir.filePath(QStringLiteral("killed/rec"));
    QProcess process;
    QByteArray out; // what it printed
};

// In the child: runs the rig on, a tick every 20 ms, until the process is
// killed; `each` is called with the tick's number before each tick.
[[noreturn]] void tickUntilKilled(Rig &rig, const std::function<void(int n)> &each = {});

} // namespace coretest
