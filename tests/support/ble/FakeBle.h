#pragma once
// Bluetooth LE stand-ins for the tests of the acquisition core and of the
// layers above it: a local adapter whose state the test chooses, a discovery
// agent the test drives, and a driver that is named as advertised and whose
// data and losses the test drives. FakeBleScope installs all three for a
// test's lifetime.

#include "devices/AbstractDevice.h"
#include "devices/ble/BleDiscoveryAgent.h"

#include <QBluetoothDeviceInfo>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace krtest {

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

// A Bluetooth driver stand-in: named as advertised (the serial number is the
// part of the name in parentheses), with a channel count the
// test chooses (channelsFor, default 2); data and losses are driven by the test.
class FakeBleDevice : public AbstractDevice
{
    Q_OBJECT
public:
    FakeBleDevice(const QBluetoothDeviceInfo &report, QObject *parent, QString model, QString mode);
    ~FakeBleDevice() override { --alive; }

    void open() override { ++opens; }
    void close() override
    {
        ++closes;
        ++totalCloses;
    }
    bool start(int samplingRate) override
    {
        startedAt = samplingRate;
        return true;
    }
    bool stop() override;
    bool hasBattery() override { return true; }
    bool hasImpedance() override { return false; }
    QString deviceType() override { return model; }
    QString deviceVersion() override { return QStringLiteral("1"); }

    // Hands a block of `samples` per channel (channel c holds value + c).
    void sendBlock(int samples, float value = 1.0f);

    QString model;
    QString mode;
    int opens = 0, closes = 0, stops = 0, startedAt = -1;
    std::function<void()> onStop;
    static inline QMap<QString, int> channelsFor;
    static inline int alive = 0;
    static inline int totalCloses = 0;
    static inline QList<FakeBleDevice *> made;
};

// A discovery report of a named peer.
QBluetoothDeviceInfo bleReport(const QString &name, const QString &address = QStringLiteral("00:11:22:33:44:55"));

// While it lives: a usable powered adapter, discovery agents made by
// BleDiscoveryAgent::create() are FakeAgents (the last one made is agent()),
// and the core builds FakeBleDevices for accepted reports. Restores the
// defaults (no usable adapter, Qt's agent, the real drivers) when destroyed.
class FakeBleScope
{
public:
    FakeBleScope();
    ~FakeBleScope();
    FakeBleScope(const FakeBleScope &) = delete;
    FakeBleScope &operator=(const FakeBleScope &) = delete;

    // The agent most recently made through BleDiscoveryAgent::create(); null before.
    FakeAgent *agent() const;
};

} // namespace krtest
