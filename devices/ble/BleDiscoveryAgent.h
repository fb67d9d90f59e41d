/*
 * Declares the seams for Bluetooth LE discovery and the local adapter. Each is an abstract QObject
 * with a static create and setFactory, plus a Qt Bluetooth implementation that holds a child Qt
 * object and forwards its signals. Code that works through the abstract types runs unchanged when
 * a test installs a factory that returns simulated objects.
 */
#pragma once

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QList>
#include <QObject>
#include <functional>

// Bluetooth LE device discovery. Without a usable adapter a search ends with
// errorOccurred and never with finished, so callers wait for either.
class BleDiscoveryAgent : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<BleDiscoveryAgent *(QObject *parent)>;

    explicit BleDiscoveryAgent(QObject *parent = nullptr) : QObject(parent) {}

    virtual void start() = 0; // Bluetooth LE method only
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual QList<QBluetoothDeviceInfo> discoveredDevices() const = 0;

    // Qt Bluetooth unless another factory is installed.
    static BleDiscoveryAgent *create(QObject *parent = nullptr);
    // Affects only later create calls; objects already made keep their type.
    static void setFactory(Factory factory);

signals:
    void deviceDiscovered(const QBluetoothDeviceInfo &info);
    void finished();
    void canceled();
    void errorOccurred(QBluetoothDeviceDiscoveryAgent::Error error);
};

class QtBleDiscoveryAgent : public BleDiscoveryAgent
{
    Q_OBJECT
public:
    explicit QtBleDiscoveryAgent(QObject *parent = nullptr);

    void start() override;
    void stop() override;
    bool isActive() const override;
    QList<QBluetoothDeviceInfo> discoveredDevices() const override;

private:
    // Created as a child in the constructor, so it is never null and is deleted together with the
    // agent.
    QBluetoothDeviceDiscoveryAgent *m_agent;
};

// The local Bluetooth adapter.
class BleLocalAdapter : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<BleLocalAdapter *(QObject *parent)>;

    explicit BleLocalAdapter(QObject *parent = nullptr) : QObject(parent) {}

    virtual bool isValid() const = 0;
    virtual QBluetoothLocalDevice::HostMode hostMode() const = 0;
    virtual void powerOn() = 0;

    static BleLocalAdapter *create(QObject *parent = nullptr);
    // Installs the factory used by later create calls; an empty one selects QtBleLocalAdapter.
    static void setFactory(Factory factory);

signals:
    void hostModeStateChanged(QBluetoothLocalDevice::HostMode mode);
};

class QtBleLocalAdapter : public BleLocalAdapter
{
    Q_OBJECT
public:
    explicit QtBleLocalAdapter(QObject *parent = nullptr);

    bool isValid() const override;
    QBluetoothLocalDevice::HostMode hostMode() const override;
    void powerOn() override;

private:
    // Created as a child in the constructor, so it is never null and is deleted together with the
    // adapter.
    QBluetoothLocalDevice *m_device;
};
