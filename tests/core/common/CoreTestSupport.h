#pragma once
// Support for the acquisition-core tests: a hand-driven clock, virtual-device
// settings in a temporary folder, a fake local adapter and discovery agent,
// and a core started on the signal generator with a chosen montage.

#include "core/RizevuCore.h"
#include "devices/MonotonicClock.h"
#include "devices/ble/BleDiscoveryAgent.h"
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QBluetoothDeviceInfo>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace coretest {

// A local adapter whose state the test chooses (default: no usable adapter).
class FakeAdapter : public BleLocalAdapter
{
    Q_OBJECT
public:
    static bool valid;
    static QBluetoothLocalDevice::HostMode mode;
    explicit FakeAdapter(QObject *parent = nullptr) : BleLocalAdapter(parent) {}
    bool isValid() const override { return valid; }
    QBluetoothLocalDevice::HostMode hostMode() const override { return mode; }
    void powerOn() override {}
    static void install();
};

// A discovery agent driven by the test.
class FakeAgent : public BleDiscoveryAgent
{
    Q_OBJECT
public:
    explicit FakeAgent(QObject *parent = nullptr) : BleDiscoveryAgent(parent) {}
    void start() override
    {
        active = true;
        ++starts;
    }
    void stop() override
    {
        active = false;
        ++stops;
    }
    bool isActive() const override { return active; }
    QList<QBluetoothDeviceInfo> discoveredDevices() const override { return {}; }
    void report(const QBluetoothDeviceInfo &info) { emit deviceDiscovered(info); }
    bool active = false;
    int starts = 0;
    int stops = 0;
};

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

} // namespace coretest
