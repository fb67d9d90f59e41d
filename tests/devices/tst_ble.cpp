/*
 * Exercises the BLE device base through a minimal driver against a simulated peripheral, which
 * initTestCase installs as the controller factory before any device exists. Each test builds a
 * peripheral, opens a ProbeDevice on its device info and drains queued events with
 * bletest::drainEvents before checking anything. The tests cover hand-off of discovered services,
 * battery reads, link failures, reentrant stops and the watchdog. The watchdog is driven by hand:
 * a ManualClock stands still, the timer interval is set to an hour, and onWatchdogTick is called
 * directly. The last two tests use the real Qt transport and discovery, and are skipped when an
 * adapter is present.
 */
#include "BleTestSupport.h"
#include "KrTest.h"
#include "SimulatedPeripheral.h"
#include "devices/DataCounter.h"
#include "devices/ble/AbstractBleDevice.h"
#include "devices/ble/BleDiscoveryAgent.h"

#include <QSignalSpy>
#include <QUuid>

namespace {

// CustomA and CustomB are services the base does not know, so it hands them to the driver;
// CustomChar is a readable characteristic placed under CustomA.
const QBluetoothUuid CustomA(QUuid(QStringLiteral("11111111-2222-3333-4444-555555555555")));
const QBluetoothUuid CustomB(QUuid(QStringLiteral("66666666-7777-8888-9999-aaaaaaaaaaaa")));
const QBluetoothUuid CustomChar(QUuid(QStringLiteral("11111111-2222-3333-4444-000000000001")));

// The smallest driver: records what the base hands to it.
class ProbeDevice : public AbstractBleDevice
{
public:
    // With readModel false, the driver declines the Device Information read;
    // driverCanDeclineDeviceInformation checks that no service object is then created for it.
    ProbeDevice(const QBluetoothDeviceInfo &info, bool readModel = true)
        : AbstractBleDevice(info, nullptr), readModel(readModel)
    {}
    bool start(int) override { return true; }
    bool hasImpedance() override { return false; }
    QString deviceType() override { return QStringLiteral("Probe"); }
    QString deviceVersion() override { return QStringLiteral("1"); }
    bool readStandardModelService() override { return readModel; }
    // Keeps the call order, so tests can compare it against the order of services in the
    // peripheral.
    void parseDiscoveredService(QBluetoothUuid uuid) override { parsed.append(uuid); }
    void innerWatchConnection() override { ++innerTicks; }
    void innerStop() override
    {
        ++innerStops;
        // stopInsideStopRunsOnce expects innerStops to stay 1 despite this nested call, so the
        // base must ignore a stop that arrives while one is running.
        if (stopAgainInside)
            stop(); // as a queued watchdog stop delivered inside a driver's wait would
    }

    // Emits one channel of `samples` values; data arrival is what moves the state to CONNECTED and
    // refreshes the counter's last-data stamp.
    void feed(int samples) { emitSample({QList<float>(samples, 1.0f)}); }
    // This is the stamp the watchdog measures silence from.
    qint64 lastData() const { return dataCounter->lastDataTimestamp(); }
    // Goes false once close has dropped the controller.
    bool linked() const { return controller != nullptr; }

    bool readModel;
    bool stopAgainInside = false;
    QList<QBluetoothUuid> parsed;
    int innerTicks = 0;
    int innerStops = 0;
};

// A peripheral with Battery, Device Information and two services of its own, in this order.
std::unique_ptr<SimulatedPeripheral> makePeripheral(quint8 battery = 57)
{
    // The name reappears quoted in the debug output that linkFailures checks.
    auto p = std::make_unique<SimulatedPeripheral>(QStringLiteral("Probe-1 (0042)"));
    // Battery level is a single byte; batteryValues replaces it per row.
    p->addCharacteristic(BleUuids::batteryService(), BleUuids::batteryLevel(), QLowEnergyCharacteristic::Read,
                         QByteArray(1, char(battery)));
    p->addCharacteristic(BleUuids::deviceInformationService(), BleUuids::modelNumberString(),
                         QLowEnergyCharacteristic::Read, "M1");
    p->addCharacteristic(CustomA, CustomChar, QLowEnergyCharacteristic::Read);
    // CustomB has no characteristics, but it still reaches the driver as a discovered service.
    p->addService(CustomB);
    return p;
}

} // namespace

class TestBle : public QObject
{
    Q_OBJECT
private slots:
    // Installed once for the whole case, so every device built afterwards connects to a simulated
    // peripheral rather than real hardware.
    void initTestCase() { SimulatedPeripheral::installFactory(); }
    void cleanupTestCase() { SimulatedPeripheral::uninstallFactory(); }

    void openDiscoversServicesAndReadsBattery()
    {
        auto peripheral = makePeripheral();
        ProbeDevice device(peripheral->deviceInfo());
        QSignalSpy battery(&device, &AbstractDevice::batteryLevelUpdated);
        QSignalSpy connected(&device, &AbstractDevice::connected);
        // open is asynchronous: the link and service discovery only progress while events are
        // drained.
        device.open();
        QCOMPARE(device.connectionState(), AbstractDevice::AWAITING_CONNECTION);
        bletest::drainEvents();

        QVERIFY(peripheral->isConnected());
        // Every service but Battery goes to the driver, in the peripheral's order.
        QCOMPARE(device.parsed, (QList<QBluetoothUuid>{BleUuids::deviceInformationService(), CustomA, CustomB}));
        // The battery read made during open emits exactly one update.
        QCOMPARE(battery.count(), 1);
        QCOMPARE(battery.at(0).at(0).toInt(), 57);
        QCOMPARE(device.batteryLevel(), 57);
        // Device Information gets a service object here because readStandardModelService returned
        // true.
        QCOMPARE(peripheral->serviceObjectsCreated(BleUuids::deviceInformationService()), 1);
        // A link with services is not yet a connected device: only data make it so.
        QCOMPARE(device.connectionState(), AbstractDevice::AWAITING_CONNECTION);
        QCOMPARE(connected.count(), 0);
        device.feed(5);
        QCOMPARE(device.connectionState(), AbstractDevice::CONNECTED);
    }

    void driverCanDeclineDeviceInformation()
    {
        auto peripheral = makePeripheral();
        ProbeDevice device(peripheral->deviceInfo(), false);
        device.open();
        bletest::drainEvents();
        // Declining the read still passes Device Information to the driver: all three non-battery
        // services are parsed.
        QCOMPARE(peripheral->serviceObjectsCreated(BleUuids::deviceInformationService()), 0);
        QCOMPARE(device.parsed.size(), 3);
    }

    void batteryValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("emitted");
        QTest::newRow("57") << QByteArray(1, char(57)) << 57 << 1;
        // The byte 0xFF is reported as 100.
        QTest::newRow("0xFF caps at 100") << QByteArray(1, char(0xFF)) << 100 << 1;
        // Only the first byte counts: 0x2A is 42, and the trailing 0x63 is ignored.
        QTest::newRow("first byte only") << QByteArray::fromHex("2A63") << 42 << 1;
        // An empty value leaves the level at -1 and emits nothing.
        QTest::newRow("empty is ignored") << QByteArray() << -1 << 0;
    }
    void batteryValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, level);
        QFETCH(int, emitted);
        auto peripheral = makePeripheral();
        // Set before the device is built, so the read during open already returns it.
        peripheral->setValue(BleUuids::batteryLevel(), value);
        ProbeDevice device(peripheral->deviceInfo());
        QSignalSpy battery(&device, &AbstractDevice::batteryLevelUpdated);
        device.open();
        bletest::drainEvents();
        QCOMPARE(device.batteryLevel(), level);
        QCOMPARE(battery.count(), emitted);
        // Reading the same value again reports nothing new.
        QVERIFY(device.startReadBattery());
        bletest::drainEvents();
        QCOMPARE(battery.count(), emitted);
        // One read comes from open and one from startReadBattery, even when the value is empty.
        QCOMPARE(peripheral->readCount(BleUuids::batteryLevel()), 2);
    }

    void noBatteryServiceMeansNoLevel()
    {
        SimulatedPeripheral peripheral(QStringLiteral("Bare"));
        peripheral.addService(CustomA);
        ProbeDevice device(peripheral.deviceInfo());
        device.open();
        bletest::drainEvents();
        // Without a Battery service there is nothing to read, so the call returns false and the
        // level stays -1.
        QVERIFY(!device.startReadBattery());
        QCOMPARE(device.batteryLevel(), -1);
        QCOMPARE(device.parsed, QList<QBluetoothUuid>{CustomA});
    }

    void linkFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("debugText");
        // Fault 0 is a refused connection, 1 is a controller error after connecting, and 2 is a
        // link dropped after data arrived.
        QTest::newRow("refused") << 0 << "Cannot connect to remote device.";
        QTest::newRow("error after connecting") << 1 << "Cannot connect to remote device.";
        QTest::newRow("link lost") << 2 << "LowEnergy controller disconnected";
    }
    void linkFailures()
    {
        QFETCH(int, fault);
        QFETCH(QString, debugText);
        auto peripheral = makePeripheral();
        peripheral->refuseConnection = fault == 0;
        ProbeDevice device(peripheral->deviceInfo());
        QSignalSpy disconnected(&device, &AbstractDevice::disconnected);
        bletest::DebugCapture debug;
        device.open();
        bletest::drainEvents();
        if (fault == 1)
            peripheral->raiseError(QLowEnergyController::RemoteHostClosedError);
        if (fault == 2) {
            // Data first, so the device is CONNECTED when the link drops; the loss still ends in
            // exactly one disconnected signal.
            device.feed(3);
            peripheral->dropLink();
        }
        bletest::drainEvents();
        QCOMPARE(device.connectionState(), AbstractDevice::NOT_CONNECTED);
        QCOMPARE(disconnected.count(), 1);
        QVERIFY2(debug.contains(debugText), qPrintable(debug.lines.join('\n')));
        // The log names the device by its quoted name.
        QVERIFY(debug.contains(QStringLiteral("\"Probe-1 (0042)\"")));
    }

    void closedDeviceCannotReopen()
    {
        auto peripheral = makePeripheral();
        ProbeDevice device(peripheral->deviceInfo());
        device.open();
        bletest::drainEvents();
        device.close();
        bletest::drainEvents();
        QVERIFY(!peripheral->isConnected());
        QVERIFY(!device.linked());
        // A closed device stays closed: the peripheral sees no second connection.
        device.open();
        bletest::drainEvents();
        QCOMPARE(peripheral->connectionCount(), 1);
    }

    void stopOfNeverOpenedDevice()
    {
        auto peripheral = makePeripheral();
        ProbeDevice device(peripheral->deviceInfo());
        QSignalSpy changes(&device, &AbstractDevice::connectionStateChanged);
        // Stopping a device that was never opened still succeeds and runs innerStop once, but the
        // state is already NOT_CONNECTED, so no change is signalled.
        QVERIFY(device.stop());
        QCOMPARE(device.innerStops, 1);
        QCOMPARE(device.connectionState(), AbstractDevice::NOT_CONNECTED);
        QCOMPARE(changes.count(), 0);
    }

    void stopInsideStopRunsOnce()
    {
        auto peripheral = makePeripheral();
        ProbeDevice device(peripheral->deviceInfo());
        QSignalSpy disconnected(&device, &AbstractDevice::disconnected);
        device.open();
        bletest::drainEvents();
        device.feed(1);
        // Set only after open, so the nested stop fires on the stop call alone.
        device.stopAgainInside = true;
        QVERIFY(device.stop());
        QCOMPARE(device.innerStops, 1);
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(device.connectionState(), AbstractDevice::NOT_CONNECTED);
    }

    // The watchdog counts a device as lost once more than 5000 ms have passed
    // since its last data: alive at 5000, stopped at 5001.
    void watchdogStopsSilentDevice_data()
    {
        QTest::addColumn<qint64>("silence");
        QTest::addColumn<bool>("lost");
        QTest::newRow("4999") << qint64(4999) << false;
        QTest::newRow("5000") << qint64(5000) << false;
        QTest::newRow("5001") << qint64(5001) << true;
        QTest::newRow("60000") << qint64(60000) << true;
    }
    void watchdogStopsSilentDevice()
    {
        QFETCH(qint64, silence);
        QFETCH(bool, lost);
        ManualClock clock;
        auto peripheral = makePeripheral();
        ProbeDevice device(peripheral->deviceInfo());
        // An hour-long interval keeps the real timer from firing; each tick is called by hand.
        device.setWatchdogInterval(3600 * 1000); // ticks are driven by hand
        QSignalSpy disconnected(&device, &AbstractDevice::disconnected);
        bletest::DebugCapture debug;
        device.open();
        bletest::drainEvents();
        // Starting the watchdog stamps the last data time with now and activates it.
        device.watchConnection();
        QCOMPARE(device.lastData(), clock.now());
        QVERIFY(device.isWatchdogActive());

        // The clock moves before the data arrive, so the silence is measured from the fed block
        // and not from the watchdog start.
        clock.advance(1000);
        device.feed(10); // data arrive: the silence counts from here
        clock.advance(silence);
        // With silence 5001, the gap is 5001 > 5000, so this tick stops the device: innerStop
        // runs, innerWatchConnection does not, and the link closes. At 5000, the tick only calls
        // innerWatchConnection.
        device.onWatchdogTick();
        bletest::drainEvents();
        QCOMPARE(debug.contains(QStringLiteral("BLE DEVICE DISCONNECTED")), lost);
        QCOMPARE(device.innerStops, lost ? 1 : 0);
        QCOMPARE(device.innerTicks, lost ? 0 : 1);
        QCOMPARE(device.connectionState(), lost ? AbstractDevice::NOT_CONNECTED : AbstractDevice::CONNECTED);
        QCOMPARE(disconnected.count(), lost ? 1 : 0);
        QCOMPARE(device.isWatchdogActive(), !lost);
        QCOMPARE(peripheral->isConnected(), !lost);
    }

    void watchdogWithoutAnyDataCountsFromItsStart()
    {
        ManualClock clock;
        auto peripheral = makePeripheral();
        ProbeDevice device(peripheral->deviceInfo());
        device.setWatchdogInterval(3600 * 1000);
        device.open();
        bletest::drainEvents();
        device.watchConnection();
        // Five ticks of 1000 ms add up to exactly 5000 ms since watchConnection, which is not over
        // the limit; the sixth, 1 ms later, is.
        for (int tick = 1; tick <= 5; ++tick) {
            clock.advance(1000);
            device.onWatchdogTick();
        }
        bletest::drainEvents();
        QCOMPARE(device.innerStops, 0);
        clock.advance(1);
        device.onWatchdogTick();
        bletest::drainEvents();
        QCOMPARE(device.innerStops, 1);
        QCOMPARE(device.connectionState(), AbstractDevice::NOT_CONNECTED);
    }

    void watchdogRereadsBatteryEvery600Ticks()
    {
        ManualClock clock;
        auto peripheral = makePeripheral(57);
        ProbeDevice device(peripheral->deviceInfo());
        device.setWatchdogInterval(3600 * 1000);
        QSignalSpy battery(&device, &AbstractDevice::batteryLevelUpdated);
        device.open();
        bletest::drainEvents();
        // An interval set before open is kept through open.
        QCOMPARE(device.watchdogInterval(), 3600 * 1000);
        device.watchConnection();
        const int readsAtStart = peripheral->readCount(BleUuids::batteryLevel());
        // The value changes after the first read has already reported 57, so a later reread shows
        // up as a second update carrying 31.
        peripheral->setValue(BleUuids::batteryLevel(), QByteArray(1, char(31)));
        // Ticks 1 to 599 make no battery read; feeding on every tick keeps the silence at 1000 ms,
        // so the device is never stopped.
        for (int tick = 1; tick < 600; ++tick) {
            clock.advance(1000);
            device.feed(1);
            device.onWatchdogTick();
        }
        bletest::drainEvents();
        QCOMPARE(peripheral->readCount(BleUuids::batteryLevel()), readsAtStart);
        clock.advance(1000);
        device.feed(1);
        // The 600th tick rereads the battery, and every one of the 600 ticks reached
        // innerWatchConnection.
        device.onWatchdogTick();
        bletest::drainEvents();
        QCOMPARE(peripheral->readCount(BleUuids::batteryLevel()), readsAtStart + 1);
        QCOMPARE(battery.count(), 2);
        QCOMPARE(battery.last().at(0).toInt(), 31);
        QCOMPARE(device.innerTicks, 600);
    }

    void watchdogIntervalIsOneSecond()
    {
        auto peripheral = makePeripheral();
        ProbeDevice device(peripheral->deviceInfo());
        // By default the interval is 1000 ms, and the watchdog stays inactive until
        // watchConnection.
        QCOMPARE(device.watchdogInterval(), 1000);
        QVERIFY(!device.isWatchdogActive());
    }

    // The real local wait processes queued events and ends as soon as its
    // condition holds, or once more than its limit has passed.
    void realLocalWait()
    {
        LocalEventWait *wait = LocalEventWait::system();
        bool flag = false;
        QMetaObject::invokeMethod(
            qApp, [&] { flag = true; }, Qt::QueuedConnection);
        // The return value is the time spent; the wait must end well before its 1999 ms limit once
        // the flag is set.
        const qint64 spent = wait->waitUntil([&] { return flag; }, 1999, 100);
        QVERIFY(flag);
        QVERIFY(spent < 1000);

        QElapsedTimer t;
        t.start();
        // An empty condition never holds, so the wait lasts until more than its 30 ms limit has
        // passed.
        const qint64 limited = wait->waitUntil({}, 30, 10);
        QVERIFY(limited > 30);
        QVERIFY(t.elapsed() > 30);
    }

    // Over the real Qt transport without an adapter, opening a device ends in a
    // reported connection error, never in a hang or a crash.
    void qtTransportWithoutAdapterFailsCleanly()
    {
        std::unique_ptr<BleLocalAdapter> adapter(BleLocalAdapter::create());
        if (adapter->isValid())
            QSKIP("a Bluetooth adapter is present; this checks the adapter-less path");
        // The device is built with the factory removed, so it takes the real Qt transport;
        // reinstalling right away keeps the factory in place for cleanupTestCase.
        SimulatedPeripheral::uninstallFactory();
        const QBluetoothDeviceInfo info(QBluetoothAddress(QStringLiteral("00:11:22:33:44:55")),
                                        QStringLiteral("Probe-1 (0042)"), 0);
        ProbeDevice device(info);
        SimulatedPeripheral::installFactory();
        QSignalSpy disconnected(&device, &AbstractDevice::disconnected);
        bletest::DebugCapture debug;
        device.open();
        // Polls the event loop for up to 2000 ms until the failure is reported.
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 2000);
        QCOMPARE(device.connectionState(), AbstractDevice::NOT_CONNECTED);
        QVERIFY(debug.contains(QStringLiteral("Cannot connect to remote device.")));
        // Stopping after a failed open still returns true.
        QVERIFY(device.stop());
    }

    // Without a Bluetooth adapter the real discovery agent ends a search with
    // an error at once (callers wait for finished or an error, never only finished).
    void qtDiscoveryWithoutAdapterEnds()
    {
        std::unique_ptr<BleLocalAdapter> adapter(BleLocalAdapter::create());
        if (adapter->isValid())
            QSKIP("a Bluetooth adapter is present; this checks the adapter-less path");
        std::unique_ptr<BleDiscoveryAgent> agent(BleDiscoveryAgent::create());
        QSignalSpy finished(agent.get(), &BleDiscoveryAgent::finished);
        QSignalSpy error(agent.get(), &BleDiscoveryAgent::errorOccurred);
        agent->start();
        bletest::drainEvents();
        // Exactly one of the two signals arrives, and the agent is no longer active afterwards.
        QCOMPARE(finished.count() + error.count(), 1);
        QVERIFY(!agent->isActive());
    }
};

KR_TEST_MAIN(TestBle)
#include "tst_ble.moc"
