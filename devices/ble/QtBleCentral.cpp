/*
 * Adapts Qt's Bluetooth Low Energy classes to the BleCentral and BleService interfaces.
 * QtBleCentral wraps a central-role QLowEnergyController and forwards its connection, error and
 * discovery signals. createServiceObject wraps a QLowEnergyService in a QtBleService, which
 * re-emits the service's signals with each characteristic turned into a BleCharacteristicHandle
 * value. Handles hold UUIDs rather than Qt objects, so every read or write looks the
 * characteristic or descriptor up again by UUID on the live service. The expected order is
 * connectToDevice, then discoverServices, then createServiceObject once discoveryFinished fires,
 * then discoverDetails on the service.
 */
#include "devices/ble/QtBleCentral.h"

#include <QLowEnergyDescriptor>

QtBleService::QtBleService(QLowEnergyService *service, QObject *parent) : BleService(parent), m_service(service)
{
    // The service becomes a child of the wrapper, so it is deleted with it; createServiceObject
    // creates it without a parent, so this wrapper is its sole QObject owner.
    service->setParent(this);
    connect(service, &QLowEnergyService::stateChanged, this, &BleService::stateChanged);
    connect(service, &QLowEnergyService::errorOccurred, this, &BleService::errorOccurred);
    connect(
        service, &QLowEnergyService::characteristicChanged, this,
        [this](const QLowEnergyCharacteristic &c, const QByteArray &v) { emit characteristicChanged(handleOf(c), v); });
    connect(
        service, &QLowEnergyService::characteristicRead, this,
        [this](const QLowEnergyCharacteristic &c, const QByteArray &v) { emit characteristicRead(handleOf(c), v); });
    connect(
        service, &QLowEnergyService::characteristicWritten, this,
        [this](const QLowEnergyCharacteristic &c, const QByteArray &v) { emit characteristicWritten(handleOf(c), v); });
    connect(service, &QLowEnergyService::descriptorWritten, this,
            [this](const QLowEnergyDescriptor &d, const QByteArray &v) {
                BleDescriptorHandle h;
                h.uuid = d.uuid();
                h.valid = d.isValid();
                emit descriptorWritten(h, v);
            });
}

// Builds a value snapshot rather than keeping the Qt object: uuid, properties, the value cached at
// this moment and the uuids of its descriptors. An invalid characteristic gives a
// default-constructed handle with none of these filled in.
BleCharacteristicHandle QtBleService::handleOf(const QLowEnergyCharacteristic &characteristic)
{
    BleCharacteristicHandle h;
    if (!characteristic.isValid())
        return h;
    h.uuid = characteristic.uuid();
    h.properties = characteristic.properties();
    h.value = characteristic.value();
    for (const QLowEnergyDescriptor &d : characteristic.descriptors())
        h.descriptorUuids.append(d.uuid());
    h.valid = true;
    return h;
}

QBluetoothUuid QtBleService::serviceUuid() const
{
    // m_service is a QPointer, so it reads as null once the QLowEnergyService is destroyed; each
    // method checks it and falls back to a null uuid, InvalidService or a no-op.
    return m_service ? m_service->serviceUuid() : QBluetoothUuid();
}

QLowEnergyService::ServiceState QtBleService::state() const
{
    return m_service ? m_service->state() : QLowEnergyService::InvalidService;
}

void QtBleService::discoverDetails()
{
    // The outcome is reported through stateChanged; the caller waits for RemoteServiceDiscovered
    // before asking for characteristics.
    if (m_service)
        m_service->discoverDetails(QLowEnergyService::FullDiscovery);
}

BleCharacteristicHandle QtBleService::characteristic(const QBluetoothUuid &uuid) const
{
    return m_service ? handleOf(m_service->characteristic(uuid)) : BleCharacteristicHandle();
}

void QtBleService::readCharacteristic(const BleCharacteristicHandle &characteristic)
{
    if (!m_service || !characteristic.isValid())
        return;
    // The handle's uuid is resolved again on the service, so an older snapshot still works; an
    // unknown uuid gives an invalid characteristic and nothing is read. The value arrives later
    // through characteristicRead.
    const QLowEnergyCharacteristic c = m_service->characteristic(characteristic.uuid);
    if (c.isValid())
        m_service->readCharacteristic(c);
}

void QtBleService::writeCharacteristic(const BleCharacteristicHandle &characteristic, const QByteArray &value,
                                       QLowEnergyService::WriteMode mode)
{
    if (!m_service || !characteristic.isValid())
        return;
    // The same uuid lookup as for reads; the confirmation, for writes with response, arrives
    // through characteristicWritten.
    const QLowEnergyCharacteristic c = m_service->characteristic(characteristic.uuid);
    if (c.isValid())
        m_service->writeCharacteristic(c, value, mode);
}

void QtBleService::writeDescriptor(const BleDescriptorHandle &descriptor, const QByteArray &value)
{
    if (!m_service || !descriptor.isValid())
        return;
    // The descriptor is found through the characteristic named by characteristicUuid; only a
    // descriptor that resolves to a valid one on that characteristic is written.
    const QLowEnergyCharacteristic c = m_service->characteristic(descriptor.characteristicUuid);
    const QLowEnergyDescriptor d = c.descriptor(descriptor.uuid);
    if (d.isValid())
        m_service->writeDescriptor(d, value);
}

// The controller is created with this as parent, so it lives exactly as long as the central and
// m_controller is never null afterwards.
QtBleCentral::QtBleCentral(const QBluetoothDeviceInfo &info, QObject *parent)
    : BleCentral(parent), m_controller(QLowEnergyController::createCentral(info, this))
{
    connect(m_controller, &QLowEnergyController::connected, this, &BleCentral::connected);
    connect(m_controller, &QLowEnergyController::disconnected, this, &BleCentral::disconnected);
    connect(m_controller, &QLowEnergyController::errorOccurred, this, &BleCentral::errorOccurred);
    connect(m_controller, &QLowEnergyController::discoveryFinished, this, &BleCentral::discoveryFinished);
}

void QtBleCentral::connectToDevice()
{
    m_controller->connectToDevice();
}

void QtBleCentral::disconnectFromDevice()
{
    m_controller->disconnectFromDevice();
}

void QtBleCentral::discoverServices()
{
    m_controller->discoverServices();
}

QList<QBluetoothUuid> QtBleCentral::services() const
{
    return m_controller->services();
}

BleService *QtBleCentral::createServiceObject(const QBluetoothUuid &uuid, QObject *parent)
{
    // No parent here because QtBleService takes ownership; Qt returns null, for instance, when the
    // uuid is not among the discovered services.
    QLowEnergyService *service = m_controller->createServiceObject(uuid, nullptr);
    if (!service)
        return nullptr;
    // The returned wrapper is owned by `parent`, not by the central.
    return new QtBleService(service, parent);
}
