#pragma once

#include "devices/ble/BleCentral.h"

#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <functional>

class SimulatedCentral;
class SimulatedService;

// A Bluetooth LE peripheral in memory: a GATT table of services,
// characteristics and descriptors, with scripted notifications and write
// handlers. Drivers reach it through BleCentral::create once the factory is
// installed; the peripheral is found by the address of its device info.
//
// Every step the peripheral takes (connecting, discovering, confirming a write,
// notifying) reaches the central as a queued event, as it would from a radio,
// so the drivers' queued handlers and local event loops run as on hardware.
// Fault controls let it misbehave: refuse or drop the link, raise an error,
// withhold write confirmations.
class SimulatedPeripheral : public QObject
{
    Q_OBJECT
public:
    struct Write
    {
        QBluetoothUuid characteristic;
        QBluetoothUuid descriptor; // null for a characteristic write
        QByteArray value;
        bool withResponse = true;
    };

    explicit SimulatedPeripheral(const QString &name, QObject *parent = nullptr);
    ~SimulatedPeripheral() override;

    QBluetoothDeviceInfo deviceInfo() const { return m_info; }
    QString name() const { return m_info.name(); }

    // GATT table.
    void addService(const QBluetoothUuid &service);
    void addCharacteristic(const QBluetoothUuid &service, const QBluetoothUuid &characteristic,
                           QLowEnergyCharacteristic::PropertyTypes properties, const QByteArray &value = {});
    void removeCharacteristic(const QBluetoothUuid &service, const QBluetoothUuid &characteristic);
    void setValue(const QBluetoothUuid &characteristic, const QByteArray &value);
    QByteArray value(const QBluetoothUuid &characteristic) const;
    QByteArray descriptorValue(const QBluetoothUuid &characteristic, const QBluetoothUuid &descriptor) const;
    QList<QBluetoothUuid> serviceUuids() const;

    // Called with every value written to the characteristic, before the write is confirmed.
    using WriteHandler = std::function<void(const QByteArray &value)>;
    void setWriteHandler(const QBluetoothUuid &characteristic, WriteHandler handler);

    // Sends a new value of a characteristic to the connected central, when its
    // notifications are switched on (Client Characteristic Configuration 01 00).
    // Returns whether it was sent.
    bool notify(const QBluetoothUuid &characteristic, const QByteArray &value);
    bool notificationsEnabled(const QBluetoothUuid &characteristic) const;

    // Link.
    bool isConnected() const;
    void dropLink();                                    // the link is lost
    void raiseError(QLowEnergyController::Error error); // the controller reports an error

    // Faults.
    bool refuseConnection = false;           // connecting ends with an error
    bool withholdWriteConfirmations = false; // characteristic writes are kept unconfirmed...
    void releaseWithheldConfirmations();     // ... until released (confirmed late)

    // What the central did.
    QList<Write> writes() const { return m_writes; }
    QList<QByteArray> writesTo(const QBluetoothUuid &characteristic) const;
    int readCount(const QBluetoothUuid &characteristic) const { return m_reads.value(characteristic); }
    int connectionCount() const { return m_connections; }
    int serviceObjectsCreated(const QBluetoothUuid &service) const { return m_serviceObjects.value(service); }

    // Routes BleCentral::create to the registered peripherals; uninstall restores Qt Bluetooth.
    static void installFactory();
    static void uninstallFactory();

private:
    friend class SimulatedCentral;
    friend class SimulatedService;

    struct Characteristic
    {
        QBluetoothUuid uuid;
        QLowEnergyCharacteristic::PropertyTypes properties;
        QByteArray value;
        QMap<QBluetoothUuid, QByteArray> descriptors;
    };
    struct Service
    {
        QBluetoothUuid uuid;
        QList<Characteristic> characteristics;
    };

    Service *findService(const QBluetoothUuid &service);
    const Service *findService(const QBluetoothUuid &service) const;
    Characteristic *findCharacteristic(const QBluetoothUuid &characteristic, QBluetoothUuid *service = nullptr);
    const Characteristic *findCharacteristic(const QBluetoothUuid &characteristic) const;
    BleCharacteristicHandle handleOf(const Characteristic &c) const;

    void attach(SimulatedCentral *central);
    void detach(SimulatedCentral *central);

    QBluetoothDeviceInfo m_info;
    QList<Service> m_services;
    QHash<QBluetoothUuid, WriteHandler> m_writeHandlers;
    QPointer<SimulatedCentral> m_central;
    QList<Write> m_writes;
    QHash<QBluetoothUuid, int> m_reads;
    int m_connections = 0;
    QHash<QBluetoothUuid, int> m_serviceObjects;
    QList<std::function<void()>> m_withheld;
};

class SimulatedService : public BleService
{
    Q_OBJECT
public:
    SimulatedService(SimulatedCentral *central, const QBluetoothUuid &uuid, QObject *parent);

    QBluetoothUuid serviceUuid() const override { return m_uuid; }
    QLowEnergyService::ServiceState state() const override { return m_state; }
    void discoverDetails() override;
    BleCharacteristicHandle characteristic(const QBluetoothUuid &uuid) const override;
    void readCharacteristic(const BleCharacteristicHandle &characteristic) override;
    void writeCharacteristic(const BleCharacteristicHandle &characteristic, const QByteArray &value,
                             QLowEnergyService::WriteMode mode) override;
    void writeDescriptor(const BleDescriptorHandle &descriptor, const QByteArray &value) override;

private:
    friend class SimulatedCentral;
    friend class SimulatedPeripheral;
    SimulatedPeripheral *peripheral() const;
    bool linkUp() const;
    void setState(QLowEnergyService::ServiceState state);

    QPointer<SimulatedCentral> m_central;
    QBluetoothUuid m_uuid;
    QLowEnergyService::ServiceState m_state = QLowEnergyService::RemoteService;
};

class SimulatedCentral : public BleCentral
{
    Q_OBJECT
public:
    SimulatedCentral(SimulatedPeripheral *peripheral, QObject *parent);
    ~SimulatedCentral() override;

    void connectToDevice() override;
    void disconnectFromDevice() override;
    void discoverServices() override;
    QList<QBluetoothUuid> services() const override;
    BleService *createServiceObject(const QBluetoothUuid &uuid, QObject *parent) override;

    bool linkUp() const { return m_linkUp; }
    SimulatedPeripheral *peripheral() const { return m_peripheral; }

private:
    friend class SimulatedPeripheral;
    friend class SimulatedService;
    void loseLink();

    QPointer<SimulatedPeripheral> m_peripheral;
    QList<QPointer<SimulatedService>> m_serviceObjects;
    bool m_linkUp = false;
    bool m_discovered = false;
};
