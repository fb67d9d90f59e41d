/*
 * Implements the in-memory peripheral together with the central and service objects that the
 * BleCentral factory hands to drivers. Each peripheral registers itself under a process-unique
 * address, and the installed factory looks that address up to bind a new SimulatedCentral to it,
 * or to null when none matches. The central attaches to the peripheral on connect, and service
 * objects reach the peripheral's GATT table through their central, so losing the link, the central
 * or the peripheral cuts off every later step. Requests record what the central asked for at once,
 * while their effects and signals run later as queued events that re-check the link before acting.
 */
#include "SimulatedPeripheral.h"

#include <QBluetoothAddress>
#include <utility>

namespace {

// QPointer entries read as null once their peripheral is destroyed, even before the destructor
// removes them.
QHash<QString, QPointer<SimulatedPeripheral>> &registry()
{
    static QHash<QString, QPointer<SimulatedPeripheral>> peripherals;
    return peripherals;
}

quint64 nextAddress()
{
    // Pre-increment: the first peripheral gets base + 1 and each later one the next value, so no
    // two peripherals in one process share an address.
    static quint64 address = 0x00A0B0C00000ULL;
    return ++address;
}

// Delivers one step of the peripheral as an event of its own, dropped when
// the object it is bound to is gone.
void post(QObject *context, std::function<void()> step)
{
    // The step runs in a later pass of the event loop, never inside the caller; Qt drops it if
    // context is deleted first, which discards pending steps of a destroyed central or service.
    QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

} // namespace

SimulatedPeripheral::SimulatedPeripheral(const QString &name, QObject *parent) : QObject(parent)
{
    registerBleMetaTypes();
    m_info = QBluetoothDeviceInfo(QBluetoothAddress(nextAddress()), name, 0);
    m_info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    // Keyed by the same address text that the factory lambda builds from the device info.
    registry().insert(m_info.address().toString(), this);
}

SimulatedPeripheral::~SimulatedPeripheral()
{
    // A later create for this address then yields a central with no peripheral, and its connect
    // fails with UnknownRemoteDeviceError.
    registry().remove(m_info.address().toString());
}

void SimulatedPeripheral::installFactory()
{
    BleCentral::setFactory([](const QBluetoothDeviceInfo &info, QObject *parent) -> BleCentral * {
        // An unknown address still produces a central, bound to a null peripheral, which reports
        // the failure only when asked to connect.
        return new SimulatedCentral(registry().value(info.address().toString()), parent);
    });
}

void SimulatedPeripheral::uninstallFactory()
{
    BleCentral::setFactory({});
}

void SimulatedPeripheral::addService(const QBluetoothUuid &service)
{
    // Adding an existing service is a no-op, so addCharacteristic can call this every time.
    if (!findService(service))
        m_services.append(Service{service, {}});
}

void SimulatedPeripheral::addCharacteristic(const QBluetoothUuid &service, const QBluetoothUuid &characteristic,
                                            QLowEnergyCharacteristic::PropertyTypes properties, const QByteArray &value)
{
    addService(service);
    Characteristic c{characteristic, properties, value, {}};
    // Only notifying or indicating characteristics get a Client Characteristic Configuration
    // descriptor, starting switched off; writeDescriptor ignores descriptors a characteristic
    // lacks.
    if (properties & (QLowEnergyCharacteristic::Notify | QLowEnergyCharacteristic::Indicate))
        c.descriptors.insert(BleUuids::clientCharacteristicConfiguration(), BleUuids::notificationsOff());
    // findService cannot fail here because addService ran above; lookups by characteristic UUID
    // return the first match in service order.
    findService(service)->characteristics.append(c);
}

void SimulatedPeripheral::removeCharacteristic(const QBluetoothUuid &service, const QBluetoothUuid &characteristic)
{
    if (Service *s = findService(service))
        s->characteristics.removeIf([&](const Characteristic &c) { return c.uuid == characteristic; });
}

void SimulatedPeripheral::setValue(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    if (Characteristic *c = findCharacteristic(characteristic))
        c->value = value;
}

QByteArray SimulatedPeripheral::value(const QBluetoothUuid &characteristic) const
{
    const Characteristic *c = findCharacteristic(characteristic);
    return c ? c->value : QByteArray();
}

QByteArray SimulatedPeripheral::descriptorValue(const QBluetoothUuid &characteristic,
                                                const QBluetoothUuid &descriptor) const
{
    const Characteristic *c = findCharacteristic(characteristic);
    return c ? c->descriptors.value(descriptor) : QByteArray();
}

QList<QBluetoothUuid> SimulatedPeripheral::serviceUuids() const
{
    QList<QBluetoothUuid> uuids;
    for (const Service &s : m_services)
        uuids.append(s.uuid);
    return uuids;
}

void SimulatedPeripheral::setWriteHandler(const QBluetoothUuid &characteristic, WriteHandler handler)
{
    m_writeHandlers.insert(characteristic, std::move(handler));
}

bool SimulatedPeripheral::notificationsEnabled(const QBluetoothUuid &characteristic) const
{
    // Exact byte comparison: any configuration other than the notifications-on value counts as
    // off.
    return descriptorValue(characteristic, BleUuids::clientCharacteristicConfiguration()) ==
           BleUuids::notificationsOn();
}

bool SimulatedPeripheral::notify(const QBluetoothUuid &characteristic, const QByteArray &value)
{
    QBluetoothUuid serviceUuid;
    // Also yields the owning service, so only service objects for that service receive the
    // notification.
    Characteristic *c = findCharacteristic(characteristic, &serviceUuid);
    // On failure the stored value is left unchanged.
    if (!c || !isConnected() || !notificationsEnabled(characteristic))
        return false;
    c->value = value;
    const BleCharacteristicHandle handle = handleOf(*c);
    // Each live service object with the matching UUID gets its own queued delivery; true is
    // returned even when none exists.
    for (const QPointer<SimulatedService> &service : std::as_const(m_central->m_serviceObjects)) {
        if (!service || service->m_uuid != serviceUuid)
            continue;
        SimulatedService *target = service;
        post(target, [target, handle, value] {
            // Re-checked at delivery, so a link dropped after notify returned swallows the
            // notification.
            if (target->linkUp())
                emit target->characteristicChanged(handle, value);
        });
    }
    return true;
}

bool SimulatedPeripheral::isConnected() const
{
    return m_central && m_central->m_linkUp;
}

void SimulatedPeripheral::dropLink()
{
    if (m_central)
        m_central->loseLink();
}

void SimulatedPeripheral::releaseWithheldConfirmations()
{
    // Taking and clearing the list first means each confirmation is posted once, and writes
    // withheld afterwards wait for the next release.
    const QList<std::function<void()>> pending = std::exchange(m_withheld, {});
    for (const auto &confirm : pending)
        post(this, confirm);
}

void SimulatedPeripheral::raiseError(QLowEnergyController::Error error)
{
    if (!m_central)
        return;
    SimulatedCentral *central = m_central;
    post(central, [central, error] { emit central->errorOccurred(error); });
}

QList<QByteArray> SimulatedPeripheral::writesTo(const QBluetoothUuid &characteristic) const
{
    QList<QByteArray> values;
    // Descriptor writes carry a non-null descriptor UUID and are skipped; values keep request
    // order.
    for (const Write &w : m_writes)
        if (w.characteristic == characteristic && w.descriptor.isNull())
            values.append(w.value);
    return values;
}

SimulatedPeripheral::Service *SimulatedPeripheral::findService(const QBluetoothUuid &service)
{
    for (Service &s : m_services)
        if (s.uuid == service)
            return &s;
    return nullptr;
}

const SimulatedPeripheral::Service *SimulatedPeripheral::findService(const QBluetoothUuid &service) const
{
    for (const Service &s : m_services)
        if (s.uuid == service)
            return &s;
    return nullptr;
}

SimulatedPeripheral::Characteristic *SimulatedPeripheral::findCharacteristic(const QBluetoothUuid &characteristic,
                                                                             QBluetoothUuid *service)
{
    for (Service &s : m_services)
        for (Characteristic &c : s.characteristics)
            if (c.uuid == characteristic) {
                if (service)
                    *service = s.uuid;
                return &c;
            }
    return nullptr;
}

const SimulatedPeripheral::Characteristic *
SimulatedPeripheral::findCharacteristic(const QBluetoothUuid &characteristic) const
{
    for (const Service &s : m_services)
        for (const Characteristic &c : s.characteristics)
            if (c.uuid == characteristic)
                return &c;
    return nullptr;
}

BleCharacteristicHandle SimulatedPeripheral::handleOf(const Characteristic &c) const
{
    BleCharacteristicHandle h;
    h.uuid = c.uuid;
    h.properties = c.properties;
    // QMap yields its keys sorted, not in insertion order.
    h.descriptorUuids = c.descriptors.keys();
    h.value = c.value;
    h.valid = true;
    return h;
}

void SimulatedPeripheral::attach(SimulatedCentral *central)
{
    // Only one central is attached at a time; a different one takes over and the previous central
    // loses its link.
    if (m_central && m_central != central)
        m_central->loseLink();
    m_central = central;
    // Counted on every attach, so the same central connecting again counts again.
    ++m_connections;
    // A new link starts with every notification switched off.
    for (Service &s : m_services)
        for (Characteristic &c : s.characteristics)
            if (c.descriptors.contains(BleUuids::clientCharacteristicConfiguration()))
                c.descriptors[BleUuids::clientCharacteristicConfiguration()] = BleUuids::notificationsOff();
}

void SimulatedPeripheral::detach(SimulatedCentral *central)
{
    // A central that is not the current one changes nothing, so a superseded central's teardown
    // cannot detach its successor.
    if (m_central == central)
        m_central = nullptr;
}

// --- central ---------------------------------------------------------------

SimulatedCentral::SimulatedCentral(SimulatedPeripheral *peripheral, QObject *parent)
    : BleCentral(parent), m_peripheral(peripheral)
{}

SimulatedCentral::~SimulatedCentral()
{
    if (m_peripheral)
        m_peripheral->detach(this);
}

void SimulatedCentral::connectToDevice()
{
    // Existence and refusal are checked at delivery, so refuseConnection set after this call still
    // applies.
    post(this, [this] {
        if (!m_peripheral) {
            emit errorOccurred(QLowEnergyController::UnknownRemoteDeviceError);
            return;
        }
        if (m_peripheral->refuseConnection) {
            emit errorOccurred(QLowEnergyController::ConnectionError);
            return;
        }
        // Flagged and attached before connected() is emitted, so its handlers already see
        // isConnected() true and all notifications switched off.
        m_linkUp = true;
        m_peripheral->attach(this);
        emit connected();
    });
}

void SimulatedCentral::disconnectFromDevice()
{
    if (!m_linkUp)
        return;
    loseLink();
}

void SimulatedCentral::loseLink()
{
    // Makes repeated loss a no-op: dropLink followed by disconnectFromDevice posts disconnected
    // only once.
    if (!m_linkUp)
        return;
    m_linkUp = false;
    // Services must be discovered again on the next link before services() or createServiceObject
    // return anything.
    m_discovered = false;
    if (m_peripheral)
        m_peripheral->detach(this);
    for (const QPointer<SimulatedService> &s : std::as_const(m_serviceObjects))
        if (s)
            s->setState(QLowEnergyService::InvalidService);
    post(this, [this] { emit disconnected(); });
}

void SimulatedCentral::discoverServices()
{
    post(this, [this] {
        // A link lost before this step runs ends discovery without any signal.
        if (!m_linkUp)
            return;
        m_discovered = true;
        emit discoveryFinished();
    });
}

QList<QBluetoothUuid> SimulatedCentral::services() const
{
    if (!m_discovered || !m_peripheral)
        return {};
    return m_peripheral->serviceUuids();
}

BleService *SimulatedCentral::createServiceObject(const QBluetoothUuid &uuid, QObject *parent)
{
    // Refuses unknown service UUIDs as well as calls made before discovery.
    if (!m_discovered || !m_peripheral || !m_peripheral->findService(uuid))
        return nullptr;
    m_peripheral->m_serviceObjects[uuid] += 1;
    auto *service = new SimulatedService(this, uuid, parent);
    m_serviceObjects.append(service);
    return service;
}

// --- service ---------------------------------------------------------------

SimulatedService::SimulatedService(SimulatedCentral *central, const QBluetoothUuid &uuid, QObject *parent)
    : BleService(parent), m_central(central), m_uuid(uuid)
{}

SimulatedPeripheral *SimulatedService::peripheral() const
{
    return m_central ? m_central->peripheral() : nullptr;
}

bool SimulatedService::linkUp() const
{
    // Every queued step checks this before touching the peripheral's table.
    return m_central && m_central->linkUp() && peripheral();
}

void SimulatedService::setState(QLowEnergyService::ServiceState state)
{
    if (m_state == state)
        return;
    // state() reports the new state at once, while stateChanged arrives later as a queued event.
    m_state = state;
    post(this, [this, state] { emit stateChanged(state); });
}

void SimulatedService::discoverDetails()
{
    // Only a fresh service object can discover; one already discovering, discovered or invalidated
    // ignores the call.
    if (m_state != QLowEnergyService::RemoteService || !linkUp())
        return;
    setState(QLowEnergyService::RemoteServiceDiscovering);
    // Posted after the Discovering signal, so listeners see Discovering and then Discovered; a
    // lost link or changed state meanwhile prevents the second.
    post(this, [this] {
        if (linkUp() && m_state == QLowEnergyService::RemoteServiceDiscovering)
            setState(QLowEnergyService::RemoteServiceDiscovered);
    });
}

BleCharacteristicHandle SimulatedService::characteristic(const QBluetoothUuid &uuid) const
{
    SimulatedPeripheral *p = peripheral();
    // Empty handle before discovery completes and after invalidation.
    if (!p || m_state != QLowEnergyService::RemoteServiceDiscovered)
        return {};
    const SimulatedPeripheral::Service *s = p->findService(m_uuid);
    if (!s)
        return {};
    // Only this object's service is searched.
    for (const auto &c : s->characteristics)
        if (c.uuid == uuid)
            return p->handleOf(c);
    return {};
}

void SimulatedService::readCharacteristic(const BleCharacteristicHandle &characteristic)
{
    // An invalid handle or a down link drops the read without an error signal, unlike writes.
    if (!characteristic.isValid() || !linkUp())
        return;
    const QBluetoothUuid uuid = characteristic.uuid;
    post(this, [this, uuid] {
        SimulatedPeripheral *p = peripheral();
        if (!linkUp())
            return;
        const SimulatedPeripheral::Characteristic *c = p->findCharacteristic(uuid);
        if (!c)
            return;
        p->m_reads[uuid] += 1;
        // Sends the value stored at delivery time, not the one stored when the read was requested.
        emit characteristicRead(p->handleOf(*c), c->value);
    });
}

void SimulatedService::writeCharacteristic(const BleCharacteristicHandle &characteristic, const QByteArray &value,
                                           QLowEnergyService::WriteMode mode)
{
    // Failures are reported asynchronously too, so no signal fires during the caller's own call.
    if (!characteristic.isValid() || !linkUp()) {
        post(this, [this] { emit errorOccurred(QLowEnergyService::CharacteristicWriteError); });
        return;
    }
    const QBluetoothUuid uuid = characteristic.uuid;
    const bool withResponse = mode == QLowEnergyService::WriteWithResponse;
    // Recorded at request time, so writes() includes writes later lost to a dropped link.
    peripheral()->m_writes.append({uuid, {}, value, withResponse});
    post(this, [this, uuid, value, withResponse] {
        if (!linkUp())
            return;
        SimulatedPeripheral *p = peripheral();
        SimulatedPeripheral::Characteristic *c = p->findCharacteristic(uuid);
        if (!c)
            return;
        // The value is stored and the handler runs before any confirmation, so the handler can act
        // on the peripheral before characteristicWritten arrives.
        c->value = value;
        const BleCharacteristicHandle handle = p->handleOf(*c);
        if (const auto handler = p->m_writeHandlers.value(uuid))
            handler(value);
        // Writes without response are never confirmed.
        if (!withResponse)
            return;
        if (p->withholdWriteConfirmations) {
            // The closure may run after this service is deleted, so it holds a QPointer and
            // re-checks the link when released.
            QPointer<SimulatedService> self(this);
            p->m_withheld.append([self, handle, value] {
                if (self && self->linkUp())
                    emit self->characteristicWritten(handle, value);
            });
            return;
        }
        emit characteristicWritten(handle, value);
    });
}

void SimulatedService::writeDescriptor(const BleDescriptorHandle &descriptor, const QByteArray &value)
{
    if (!descriptor.isValid() || !linkUp()) {
        post(this, [this] { emit errorOccurred(QLowEnergyService::DescriptorWriteError); });
        return;
    }
    peripheral()->m_writes.append({descriptor.characteristicUuid, descriptor.uuid, value, true});
    post(this, [this, descriptor, value] {
        if (!linkUp())
            return;
        SimulatedPeripheral::Characteristic *c = peripheral()->findCharacteristic(descriptor.characteristicUuid);
        // A descriptor the characteristic lacks is ignored without any error signal.
        if (!c || !c->descriptors.contains(descriptor.uuid))
            return;
        c->descriptors[descriptor.uuid] = value;
        // With confirmations withheld the descriptor is still updated, but nothing is emitted or
        // kept for releaseWithheldConfirmations.
        if (!peripheral()->withholdWriteConfirmations)
            emit descriptorWritten(descriptor, value);
    });
}
