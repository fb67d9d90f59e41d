// The acquisition core with the real Bluetooth drivers, connected to the
// simulated peripherals of the device tests, waiting in real local event loops.

#include "CoreTestSupport.h"
#include "KrTest.h"
#include "SimulatedHeadset.h"

#include "core/RizevuCore.h"
#include "devices/ble/AbstractBleDevice.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

using namespace coretest;

namespace {

void drain()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct BleCoreRig : Rig
{
    BleCoreRig()
    {
        FakeAdapter::valid = true;
        FakeAdapter::mode = QBluetoothLocalDevice::HostConnectable;
        core->discoveryAgent = &agent;
    }
    ~BleCoreRig()
    {
        core.reset();
        FakeAdapter::valid = false;
        FakeAdapter::mode = QBluetoothLocalDevice::HostPoweredOff;
    }
    // Searches, lets the agent report the peripheral and returns its offer.
    DeviceInfo find(const SimulatedPeripheral &peripheral)
    {
        core->startDeviceSearch();
        agent.report(peripheral.deviceInfo());
        drain();
        for (const DeviceInfo &info : core->getFoundDevices())
            if (info.name == peripheral.name())
                return info;
        return DeviceInfo();
    }

    FakeAgent agent;
};

} // namespace

class TestCoreBle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SimulatedPeripheral::installFactory(); }
    void cleanupTestCase() { SimulatedPeripheral::uninstallFactory(); }

    // A headset that stops sending is stopped by its watchdog and waits up to
    // two seconds for the confirmation of its stop command, which never comes.
    // The user starts a search during that wait: the headset must outlive the
    // wait (its stop is still on the stack) and go only at a later search.
    void searchDuringTheStopWait()
    {
        BleCoreRig rig;
        SimulatedHeadset headset(QStringLiteral("CN8T (0030) 7"), 1);
        const DeviceInfo info = rig.find(headset);
        QCOMPARE(info.name, headset.name());
        QVERIFY(rig.core->startDevice(info, {}, -1));
        QPointer<AbstractDevice> dev = rig.core->currentDevice();
        auto *ble = qobject_cast<AbstractBleDevice *>(dev.data());
        QVERIFY(ble);
        ble->setWatchdogInterval(3600000); // ticks are driven here
        QTRY_VERIFY(headset.isStreaming()); // connected, discovered, started after its settling wait
        QVERIFY(headset.streamFrames(20) > 0);
        QTRY_COMPARE(dev->connectionState(), AbstractDevice::CONNECTED);

        headset.withholdWriteConfirmations = true;
        bool stopEnded = false;
        connect(dev, &AbstractDevice::disconnected, this, [&] { stopEnded = true; });
        QSignalSpy searches(rig.core.get(), &RizevuCore::deviceSearchStarted);
        QTimer::singleShot(300, rig.core.get(), [&] {
            QVERIFY(AbstractBleDevice::localWaitsInProgress() > 0); // the click lands inside the wait
            rig.core->startDeviceSearch();
        });
        rig.clock.advance(AbstractBleDevice::LostAfterMs + 1000);
        QMetaObject::invokeMethod(ble, "onWatchdogTick");

        QTRY_VERIFY_WITH_TIMEOUT(stopEnded || !dev, 10000);
        QCOMPARE(searches.size(), 1);
        QVERIFY2(dev, "the headset was destroyed inside its own stop");
        QVERIFY(stopEnded);
        QCOMPARE(AbstractBleDevice::localWaitsInProgress(), 0);
        QVERIFY(!rig.core->currentDevice());
        drain();
        QVERIFY(dev); // kept by that search

        rig.core->startDeviceSearch();
        drain();
        QVERIFY(!dev); // released by the next one
    }
};

KR_TEST_MAIN(TestCoreBle)
#include "tst_coreble.moc"
