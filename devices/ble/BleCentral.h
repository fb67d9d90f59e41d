#pragma once

#include "devices/ble/BleTypes.h"

#include <QBluetoothDeviceInfo>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <functional>

// One GATT service of a connected peripheral, seen from the central.
class BleService : public QObject
{
    Q_OBJECT
public:
    explicit BleService(QObject *parent = nullptr) : QObject(parent) {}

    virtual QBluetoothUuid serviceUuid() const = 0;
    virtual QLowEnergyService::ServiceState state() const = 0;
    // Discovers characteristics and descriptors, values included.
    virtual void discoverDetails() = 0;
    // The characteristic with this UUID; an invalid handle before discovery or when absent.
    virtual BleCharacteristicHandle characteristic(const QBluetoothUuid &uuid) const = 0;
    virtual void readCharacteristic(const BleCharacteristicHandle &characteristic) = 0;
    virtual void writeCharacteristic(const BleCharacteristicHandle &characteristic, const QByteArray &value,
                                     QLowEnergyService::WriteMode mode = QLowEnergyService::WriteWithResponse) = 0;
    virtual void writeDescriptor(const BleDescriptorHandle &descriptor, const QByteArray &value) = 0;

signals:
    void stateChanged(QLowEnergyService::ServiceState state);
    void characteristicChanged(const BleCharacteristicHandle &characteristic, const QByteArray &value);
    void characteristicRead(const BleCharacteristicHandle &characteristic, const QByteArray &value);
    void characteristicWritten(const BleCharacteristicHandle &characteristic, const QByteArray &value);
    void descriptorWritten(const BleDescriptorHandle &descriptor, const QByteArray &value);
    void errorOccurred(QLowEnergyService::ServiceError error);
};

// The central-role link to one peripheral.
class BleCentral : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<BleCentral *(const QBluetoothDeviceInfo &info, QObject *parent)>;

    explicit BleCentral(QObject *parent = nullptr) : QObject(parent) {}

    virtual void connectToDevice() = 0;
    virtual void disconnectFromDevice() = 0;
    virtual void discoverServices() = 0;
    // UUIDs of the services found, in the order the peripheral lists them.
    virtual QList<QBluetoothUuid> services() const = 0;
    // A new service object owned by `parent`, or null when the service is unknown.
    virtual BleService *createServiceObject(const QBluetoothUuid &uuid, QObject *parent) = 0;

    // Creates the link object for a discovered device: Qt Bluetooth unless
    // another factory is installed (tests install a simulated peripheral).
    static BleCentral *create(const QBluetoothDeviceInfo &info, QObject *parent);
    // Installs a factory; an empty one restores Qt Bluetooth.
    static void setFactory(Factory factory);

signals:
    void connected();
    void disconnected();
    void errorOccurred(QLowEnergyController::Error error);
    void discoveryFinished();
};
