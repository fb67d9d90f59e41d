/*
 * Provides replaceable construction for device discovery and for the local adapter. Each create
 * calls its installed factory when it is set and otherwise builds the Qt Bluetooth wrapper. The
 * wrappers own their Qt object as a child and forward its signals unchanged to the abstract
 * signals, so callers connect only to BleDiscoveryAgent or BleLocalAdapter.
 */
#include "devices/ble/BleDiscoveryAgent.h"

namespace {
BleDiscoveryAgent::Factory &agentFactory()
{
    static BleDiscoveryAgent::Factory factory;
    return factory;
}
BleLocalAdapter::Factory &adapterFactory()
{
    static BleLocalAdapter::Factory factory;
    return factory;
}
} // namespace

BleDiscoveryAgent *BleDiscoveryAgent::create(QObject *parent)
{
    // An empty std::function tests false, so setFactory with an empty factory brings back the Qt
    // wrapper.
    if (agentFactory())
        return agentFactory()(parent);
    return new QtBleDiscoveryAgent(parent);
}

void BleDiscoveryAgent::setFactory(Factory factory)
{
    agentFactory() = std::move(factory);
}

QtBleDiscoveryAgent::QtBleDiscoveryAgent(QObject *parent)
    : BleDiscoveryAgent(parent), m_agent(new QBluetoothDeviceDiscoveryAgent(this))
{
    // These are signal-to-signal connections, so each Qt signal is re-emitted with its own
    // arguments.
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &BleDiscoveryAgent::deviceDiscovered);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BleDiscoveryAgent::finished);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BleDiscoveryAgent::canceled);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, &BleDiscoveryAgent::errorOccurred);
}

void QtBleDiscoveryAgent::start()
{
    // The search is limited to the Bluetooth LE method, so classic Bluetooth devices are not
    // searched for.
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtBleDiscoveryAgent::stop()
{
    m_agent->stop();
}

bool QtBleDiscoveryAgent::isActive() const
{
    return m_agent->isActive();
}

QList<QBluetoothDeviceInfo> QtBleDiscoveryAgent::discoveredDevices() const
{
    return m_agent->discoveredDevices();
}

BleLocalAdapter *BleLocalAdapter::create(QObject *parent)
{
    // Same rule as the discovery agent: the installed factory wins, and an empty one selects
    // QtBleLocalAdapter.
    if (adapterFactory())
        return adapterFactory()(parent);
    return new QtBleLocalAdapter(parent);
}

void BleLocalAdapter::setFactory(Factory factory)
{
    adapterFactory() = std::move(factory);
}

QtBleLocalAdapter::QtBleLocalAdapter(QObject *parent)
    : BleLocalAdapter(parent), m_device(new QBluetoothLocalDevice(this))
{
    connect(m_device, &QBluetoothLocalDevice::hostModeStateChanged, this, &BleLocalAdapter::hostModeStateChanged);
}

bool QtBleLocalAdapter::isValid() const
{
    return m_device->isValid();
}

QBluetoothLocalDevice::HostMode QtBleLocalAdapter::hostMode() const
{
    return m_device->hostMode();
}

void QtBleLocalAdapter::powerOn()
{
    m_device->powerOn();
}
