#pragma once

#include "devices/AbstractDevice.h"
#include "devices/ble/BleCentral.h"
#include "devices/ble/LocalEventWait.h"

#include "foundation/NTimer.h"
#include <QBluetoothDeviceInfo>

// The common base of the Bluetooth LE drivers. Owns the central-role link to
// one peripheral, discovers its services, reads the Battery service itself,
// hands every other service to the driver, and offers a watchdog that stops a
// device whose data stop arriving and re-reads its battery level now and then.
//
// The link is made through BleCentral::create (Qt Bluetooth, or a simulated
// peripheral under test). Every handler of the link, its services and the
// watchdog runs queued, as an event of its own.
class AbstractBleDevice : public AbstractDevice
{
    Q_OBJECT
public:
    // Data gap after which a watched device counts as lost.
    static constexpr qint64 LostAfterMs = 5000;
    static constexpr int WatchdogIntervalMs = 1000;
    static constexpr int WatchdogBatteryReadPeriod = 600;

    AbstractBleDevice(const QBluetoothDeviceInfo &info, QObject *parent);
    ~AbstractBleDevice() override;

    void open() override;
    void close() override;
    bool stop() override;
    bool hasBattery() override { return true; }

    // Requests a read of the Battery Level when the Battery service is known; returns whether it did.
    bool startReadBattery();
    // Queues a stop of the watchdog timer when it exists.
    void stopTimer();
    QBluetoothDeviceInfo bluetoothDeviceInfo() const { return bluetoothInfo; }

    // The local event loops of the driver; tests install waits that take no real time.
    // Not owned; null restores the real event loop.
    void setLocalEventWait(LocalEventWait *wait);
    LocalEventWait *localEventWait() const { return localWait; }
    // How many local waits of any Bluetooth driver are running right now. Events
    // of every kind run inside them, a deferred deletion included, while the
    // waiting call is still on the stack: no driver may be released then.
    static int localWaitsInProgress() { return waitsInProgress; }

    // Interval of the watchdog timer (1000 ms); tests set a long one and drive ticks themselves.
    void setWatchdogInterval(int ms);
    int watchdogInterval() const { return watchdogIntervalMs; }
    bool isWatchdogActive() const { return watchdog && watchdog->isActive(); }

public slots:
    virtual bool readStandardModelService() { return true; }
    virtual void parseDiscoveredService(QBluetoothUuid uuid) = 0;
    virtual void innerWatchConnection() {}
    virtual void watchConnection();
    virtual void innerStop() = 0;

    // One watchdog tick (the timer's handler; tests call it with a manual clock).
    void onWatchdogTick();

protected:
    // Every local wait of a driver runs through here (see localWaitsInProgress).
    qint64 waitLocally(const std::function<bool()> &done, qint64 limitMs, int sliceMs);

    void onServicesDiscovered();
    void onBatteryServiceState(QLowEnergyService::ServiceState newState);
    void onBatteryValue(const BleCharacteristicHandle &characteristic, const QByteArray &value);
    void onConnectionError(QLowEnergyController::Error error);
    void onLinkLost();

    BleCentral *controller = nullptr;
    QBluetoothDeviceInfo bluetoothInfo;
    BleService *batteryService = nullptr;
    BleCharacteristicHandle batteryLevelCharacteristic;
    BleService *standardInfoService = nullptr;
    BleCharacteristicHandle standardModelCharacteristic;
    NTimer *watchdog = nullptr;
    int watchTicks = 0;
    int batteryReadPeriod = 60;
    bool startPending = false;
    bool stopAcknowledged = false;
    LocalEventWait *localWait = nullptr;
    int watchdogIntervalMs = WatchdogIntervalMs;

private:
    bool inStop = false;
    static inline int waitsInProgress = 0;
};
