#pragma once

#include "devices/ble/AbstractBleDevice.h"
#include "devices/ble/DeviceCapability.h"
#include "devices/headset/CorvaneDataGrabber.h"

#include <memory>

// Driver of the Corvane headsets and of the first-generation ECG units (CN8T,
// Ambrel names). One custom service: a notifying data characteristic of 20-byte
// packets and a command characteristic taking two-byte start and stop commands.
class CorvaneDevice : public AbstractBleDevice
{
    Q_OBJECT
public:
    static const QStringList CN_ChanNames1;
    static const QStringList AQ_ChanNames1;
    static const QStringList CN_ChanNames2;
    static const QStringList AQ_ChanNames2;
    static const QStringList CN_ChanNames4;
    static const QStringList CN_ChanNames6;
    static const QStringList CN_ChanNames8;

    static QBluetoothUuid headsetServiceUuid();
    static QBluetoothUuid dataCharacteristicUuid();
    static QBluetoothUuid commandCharacteristicUuid();

    // Waits of the start and the stop.
    static constexpr qint64 StartSettleMs = 99;   // events processed until more than this has passed
    static constexpr qint64 StopConfirmMs = 1999; // ... or until the stop's write is confirmed
    static constexpr int WaitSliceMs = 100;

    CorvaneDevice(const QBluetoothDeviceInfo &info, QObject *parent);
    ~CorvaneDevice() override;

    bool start(int samplingRate) override;
    bool hasImpedance() override { return false; }
    QString deviceType() override { return QStringLiteral("Corvane"); }
    QString deviceVersion() override { return QStringLiteral("1"); }

    bool readStandardModelService() override { return false; }
    void parseDiscoveredService(QBluetoothUuid uuid) override;
    void innerWatchConnection() override;
    void innerStop() override;

    static DeviceCapability capabilityByDeviceName(const QString &name);
    bool isSupportFrameFormat6x3() const;
    static QStringList ValidNames();
    static bool isCorvaneName(const QString &name);

    // The start command for a rate: frame-format byte and rate code (rate / 125).
    QByteArray startCommand(int samplingRate) const;
    static int supportedRate(int samplingRate);

    const CorvaneDataGrabber *packetGrabber() const { return grabber.get(); }
    int badRateTicks() const { return badRateCount; }

protected:
    void onHeadsetServiceState(QLowEnergyService::ServiceState newState);
    void onCharacteristicWritten(const BleCharacteristicHandle &characteristic, const QByteArray &value);
    void onNotification(const BleCharacteristicHandle &characteristic, const QByteArray &value);
    // One tick of the rate watch with the measured rate in samples per second.
    void watchRate(double measuredRate);

    BleService *headsetService = nullptr;
    BleCharacteristicHandle commandCharacteristic;
    BleCharacteristicHandle dataCharacteristic;
    BleDescriptorHandle dataNotification;
    int badRateCount = 0;
    int badRateLimit = 5;
    int rateWatchTicks = 0;
    int rateWatchLimit = 100;
    std::unique_ptr<CorvaneDataGrabber> grabber;
    bool stopping = false;
};
