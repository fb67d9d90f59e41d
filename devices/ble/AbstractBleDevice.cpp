/*
 * Runs the link life cycle shared by the Bluetooth LE drivers. The constructor makes the
 * BleCentral through its factory and wires its signals queued, so a connection leads to service
 * discovery, and discovery leads to onServicesDiscovered. That handler reads the Device
 * Information model number when the driver asks for it, takes the Battery service itself and
 * passes every other service UUID to parseDiscoveredService. watchConnection starts a watchdog
 * whose ticks stop the device after more than LostAfterMs without data and re-read the battery
 * level every batteryReadPeriod ticks. stop runs the driver's innerStop, then queues the watchdog
 * stop and closes the link.
 */
#include "devices/ble/AbstractBleDevice.h"

#include "devices/DataCounter.h"
#include "devices/MonotonicClock.h"

#include <QDebug>

AbstractBleDevice::AbstractBleDevice(const QBluetoothDeviceInfo &info, QObject *parent)
    : AbstractDevice(parent), bluetoothInfo(info), localWait(LocalEventWait::system())
{
    registerBleMetaTypes();
    // When create returns null the device has no link, and open, close and service discovery all
    // return early on the null controller.
    controller = BleCentral::create(info, this);
    if (!controller)
        return;

    connections << connect(controller, &BleCentral::discoveryFinished, this, &AbstractBleDevice::onServicesDiscovered,
                           Qt::QueuedConnection);
    connections << connect(controller, &BleCentral::errorOccurred, this, &AbstractBleDevice::onConnectionError,
                           Qt::QueuedConnection);
    // The null check matters because close can clear controller between the connected signal and
    // this queued lambda running.
    connections << connect(
        controller, &BleCentral::connected, this,
        [this] {
            if (controller)
                controller->discoverServices();
        },
        Qt::QueuedConnection);
    connections << connect(controller, &BleCentral::disconnected, this, &AbstractBleDevice::onLinkLost,
                           Qt::QueuedConnection);
}

AbstractBleDevice::~AbstractBleDevice()
{
    connections.clear();
    if (watchdog) {
        watchdog->stop();
        delete watchdog;
        watchdog = nullptr;
    }
    // The Device Information service is created with no parent, so it is deleted here by hand; the
    // battery service has this as parent and goes with the object.
    delete standardInfoService;
    standardInfoService = nullptr;
}

void AbstractBleDevice::setLocalEventWait(LocalEventWait *wait)
{
    // Null falls back to the shared system wait, so localWait is never null when waitLocally
    // dereferences it.
    localWait = wait ? wait : LocalEventWait::system();
}

qint64 AbstractBleDevice::waitLocally(const std::function<bool()> &done, qint64 limitMs, int sliceMs)
{
    // The guard keeps waitsInProgress raised for the whole wait, and its destructor lowers it even
    // if waitUntil leaves by exception.
    struct InProgress
    {
        InProgress() { ++waitsInProgress; }
        ~InProgress() { --waitsInProgress; }
    } inProgress;
    return localWait->waitUntil(done, limitMs, sliceMs);
}

void AbstractBleDevice::setWatchdogInterval(int ms)
{
    // Zero or a negative value restores the default, so setWatchdogInterval(0) gives 1000 ms. An
    // existing timer is given the new interval at once.
    watchdogIntervalMs = ms > 0 ? ms : WatchdogIntervalMs;
    if (watchdog)
        watchdog->setInterval(watchdogIntervalMs);
}

void AbstractBleDevice::open()
{
    if (!controller)
        return;
    setConnectedState(AWAITING_CONNECTION);
    controller->connectToDevice();
}

void AbstractBleDevice::close()
{
    if (!controller)
        return;
    controller->disconnectFromDevice();
    // Deletion is deferred to the event loop, and the null pointer makes the queued handlers that
    // test controller return early.
    controller->deleteLater();
    controller = nullptr;
}

bool AbstractBleDevice::stop()
{
    // A stop waits in a local event loop (the headset's write confirmation), in
    // which a queued watchdog stop or a user's click may arrive; that nested stop
    // has nothing left to do.
    if (inStop)
        return true;
    inStop = true;
    // innerStop runs before close, so the driver can still use the link while it stops.
    innerStop();
    stopTimer();
    close();
    setConnected(false);
    inStop = false;
    return true;
}

void AbstractBleDevice::stopTimer()
{
    if (!watchdog)
        return;
    // The stop is queued, so isWatchdogActive may still report true until the queued call has run.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (watchdog)
                watchdog->stop();
        },
        Qt::QueuedConnection);
}

bool AbstractBleDevice::startReadBattery()
{
    if (!batteryService || !batteryLevelCharacteristic.isValid())
        return false;
    batteryService->readCharacteristic(batteryLevelCharacteristic);
    return true;
}

void AbstractBleDevice::onServicesDiscovered()
{
    if (!controller)
        return;
    if (readStandardModelService()) {
        BleService *info = controller->createServiceObject(BleUuids::deviceInformationService(), nullptr);
        if (info) {
            delete standardInfoService;
            standardInfoService = info;
            standardInfoService->discoverDetails();
            standardModelCharacteristic = standardInfoService->characteristic(BleUuids::modelNumberString());
            standardInfoService->readCharacteristic(standardModelCharacteristic);
        }
    }

    const QList<QBluetoothUuid> uuids = controller->services();
    for (const QBluetoothUuid &uuid : uuids) {
        if (uuid == BleUuids::batteryService()) {
            // Parented to this; its switch to RemoteServiceDiscovered triggers the first battery
            // level read in onBatteryServiceState.
            batteryService = controller->createServiceObject(uuid, this);
            if (batteryService) {
                connections << connect(batteryService, &BleService::characteristicRead, this,
                                       &AbstractBleDevice::onBatteryValue, Qt::QueuedConnection);
                connections << connect(batteryService, &BleService::stateChanged, this,
                                       &AbstractBleDevice::onBatteryServiceState, Qt::QueuedConnection);
                batteryService->discoverDetails();
            }
        } else {
            parseDiscoveredService(uuid);
        }
        if (!controller) // a driver may have closed the link
            return;
    }
}

void AbstractBleDevice::onBatteryServiceState(QLowEnergyService::ServiceState newState)
{
    // Only a fully discovered service yields the Battery Level handle. Other states, or a service
    // already dropped, are ignored.
    if (newState != QLowEnergyService::RemoteServiceDiscovered || !batteryService)
        return;
    batteryLevelCharacteristic = batteryService->characteristic(BleUuids::batteryLevel());
    if (batteryLevelCharacteristic.isValid())
        batteryService->readCharacteristic(batteryLevelCharacteristic);
}

void AbstractBleDevice::onBatteryValue(const BleCharacteristicHandle &characteristic, const QByteArray &value)
{
    if (characteristic.uuid != BleUuids::batteryLevel() || value.isEmpty())
        return;
    // Battery Level is one unsigned byte, and the cast through quint8 keeps it in 0..255; a byte
    // 0x64 gives 100.
    setBatteryLevel(int(quint8(value.at(0))));
}

void AbstractBleDevice::onConnectionError(QLowEnergyController::Error error)
{
    qDebug() << bluetoothInfo.name() << "Cannot connect to remote device." << error;
    setConnected(false);
}

void AbstractBleDevice::onLinkLost()
{
    qDebug() << bluetoothInfo.name() << "Error"
             << "LowEnergy controller disconnected";
    setConnected(false);
}

void AbstractBleDevice::watchConnection()
{
    dataCounter->reset(-1);
    // The timer is created only once and reused by later calls, and only then are the tick count
    // and battery period initialised.
    if (!watchdog) {
        watchdog = new NTimer(this);
        watchdog->setInterval(watchdogIntervalMs);
        watchTicks = 0;
        // 600 ticks at the default 1000 ms interval means a battery re-read every ten minutes.
        // This replaces the member's initial 60.
        batteryReadPeriod = WatchdogBatteryReadPeriod;
        connections << connect(watchdog, &NTimer::timeout, this, &AbstractBleDevice::onWatchdogTick,
                               Qt::QueuedConnection);
    }
    dataCounter->updateTime();
    watchdog->start();
}

void AbstractBleDevice::onWatchdogTick()
{
    // For example, last data at 10000 ms and now 15001 ms gives 5001, which is more than 5000, so
    // the device is stopped.
    const qint64 elapsed = MonotonicClock::nowMs() - dataCounter->lastDataTimestamp();
    if (elapsed > LostAfterMs) {
        qDebug() << "BLE DEVICE DISCONNECTED";
        // The stop is queued so it runs as its own event rather than inside this tick.
        QMetaObject::invokeMethod(
            this, [this] { stop(); }, Qt::QueuedConnection);
        return;
    }
    innerWatchConnection();
    // Only ticks that pass the data check count, so the 600th such tick resets the count and
    // re-reads the level.
    if (++watchTicks >= batteryReadPeriod) {
        watchTicks = 0;
        if (batteryService && batteryLevelCharacteristic.isValid())
            batteryService->readCharacteristic(batteryLevelCharacteristic);
    }
}
