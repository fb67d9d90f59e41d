// The device search panel on the real core and model, with the signal
// generator, the EDF playback of record 100 and the fake Bluetooth adapter,
// agent and drivers: one card per name, the filter, the running device, new
// searches, the connecting message, the Bluetooth warning and the buttons.

#include "DeviceRig.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "core/virtual/EDFVirtualDevice.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "foundation/LanguageContext.h"
#include "kit/IconWidget.h"
#include "kit/StyleHelper.h"
#include "live/BatteryWidget.h"
#include "live/CorvaneDeviceButton.h"
#include "live/DeviceSearchWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace devicetest;

namespace {

QStringList visibleCards(const DeviceSearchWidget &panel)
{
    QStringList names;
    for (CorvaneDeviceButton *card : panel.cards()) {
        if (!card->isHidden())
            names << card->deviceName();
    }
    return names;
}

QStringList cardNames(const DeviceSearchWidget &panel)
{
    QStringList names;
    for (CorvaneDeviceButton *card : panel.cards())
        names << card->deviceName();
    return names;
}

void allowHeadsets(CorvaneSettings &settings)
{
    settings.setAllowNonECGDevices(true);
}

// Ends the running Bluetooth discovery, as the agent does after its time.
void endDiscovery(DeviceRig &rig)
{
    emit rig.ble.agent()->finished();
    QTRY_VERIFY(!rig.core()->isSearchingDevices());
    QCoreApplication::processEvents();
}


} // namespace

class TestDeviceSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        krtest::installLook();
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("en_US")), QStringLiteral("en_US"));
    }
    void init()
    {
        DeviceSearchWidget::connectingTimeoutMs = 10000;
        DeviceSearchWidget::adapterPollMs = 200;
        CorvaneModel::countdownTickMs = 60000;
    }

    // Two devices of one name (different addresses) give one card: the first.
    void duplicateNameOneCard()
    {
        DeviceRig rig;
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        rig.search({kBeltName, kBeltName});
        QCOMPARE(rig.core()->getFoundDevices().size(), 3);
        QTRY_COMPARE(cardNames(panel), (QStringList{GeneratorVirtualDevice::deviceName, kBeltName}));
        QCOMPARE(panel.cards().at(1)->deviceInfo().address, QStringLiteral("00:11:22:33:44:10"));
    }

    // Cards found before the panel exists are shown, in the core's order.
    void cardsOfARunningSearch()
    {
        DeviceRig rig(allowHeadsets, true);
        rig.search({kHeadsetName, kBeltName});
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        QCOMPARE(cardNames(panel), (QStringList{GeneratorVirtualDevice::deviceName, EDFVirtualDevice::deviceName, kHeadsetName, kBeltName}));
        QVERIFY(panel.emptyLabel()->isHidden());
        QCOMPARE(panel.searchText()->text(), QStringLiteral("Searching for devices..."));
        QVERIFY(panel.searchIcon()->isAnimated());
        endDiscovery(rig);
        QCOMPARE(panel.searchText()->text(), QStringLiteral("Start searching"));
        QVERIFY(panel.emptyLabel()->isHidden());
    }

    // The filter shows the names that contain it, ignoring case.
    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("empty") << "" << QStringList{GeneratorVirtualDevice::deviceName, kBeltName, kHeadsetName};
        QTest::newRow("lower case finds upper case") << "amb" << QStringList{kBeltName};
        QTest::newRow("upper case finds mixed case") << "DEVICE" << QStringList{GeneratorVirtualDevice::deviceName};
        QTest::newRow("inner part") << "eeg16" << QStringList{kHeadsetName};
        QTest::newRow("whole name") << "ambrel-2 (0042)" << QStringList{kBeltName};
        QTest::newRow("no match") << "xyz" << QStringList();
    }
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, visible);
        DeviceRig rig(allowHeadsets);
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        rig.search({kBeltName, kHeadsetName});
        QTRY_COMPARE(panel.cards().size(), 3);
        panel.filterEdit()->setText(QStringLiteral("something else"));
        panel.filterEdit()->setText(text);
        QCOMPARE(panel.filterText(), text);
        QCOMPARE(visibleCards(panel), visible);
    }

    // A new search, from the panel or from the core, removes every card and
    // keeps the filter, which the next found devices meet.
    void newSearchKeepsFilter()
    {
        DeviceRig rig;
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        rig.search({kBeltName});
        QTRY_COMPARE(panel.cards().size(), 2);
        panel.filterEdit()->setText(QStringLiteral("amb"));
        endDiscovery(rig);

        QSignalSpy started(rig.core(), &RizevuCore::deviceSearchStarted);
        panel.searchButton()->click();
        QCOMPARE(started.count(), 1);
        QTRY_COMPARE(cardNames(panel), QStringList{GeneratorVirtualDevice::deviceName});
        QCOMPARE(panel.filterEdit()->text(), QStringLiteral("amb"));
        QCOMPARE(visibleCards(panel), QStringList());
        rig.ble.agent()->report(krtest::bleReport(kBeltName));
        QTRY_COMPARE(cardNames(panel), (QStringList{GeneratorVirtualDevice::deviceName, kBeltName}));
        QCOMPARE(visibleCards(panel), QStringList{kBeltName});

        rig.core()->startDeviceSearch(); // the core's own search
        QTRY_COMPARE(cardNames(panel), QStringList{GeneratorVirtualDevice::deviceName});
        QCOMPARE(panel.filterText(), QStringLiteral("amb"));
    }

    // While a device runs only its card shows, the filter is disabled and the
    // stop button stands in for the search button; "Stop device" stops it
    // and starts a search, which removes the cards.
    void runningDevice()
    {
        DeviceRig rig;
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        panel.show();
        rig.search({kBeltName});
        QTRY_COMPARE(panel.cards().size(), 2);
        QVERIFY(rig.core()->startDevice(rig.found(GeneratorVirtualDevice::deviceName), {}, -1));
        QTRY_VERIFY(panel.stopButton()->isVisible());
        QVERIFY(!panel.searchButton()->isVisible());
        QVERIFY(!panel.filterEdit()->isEnabled());
        QCOMPARE(visibleCards(panel), QStringList{GeneratorVirtualDevice::deviceName});

        QSignalSpy stopped(rig.core(), &RizevuCore::deviceStopped);
        QSignalSpy started(rig.core(), &RizevuCore::deviceSearchStarted);
        panel.stopButton()->click();
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(started.count(), 1);
        QVERIFY(rig.core()->currentDeviceInfo().name.isEmpty());
        QTRY_VERIFY(panel.searchButton()->isVisible());
        QVERIFY(!panel.stopButton()->isVisible());
        QVERIFY(panel.filterEdit()->isEnabled());
        QCOMPARE(cardNames(panel), QStringList{GeneratorVirtualDevice::deviceName}); // found again by the new search
    }

    // The search button does nothing while a search runs.
    void searchButtonDuringSearch()
    {
        DeviceRig rig;
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        QSignalSpy started(rig.core(), &RizevuCore::deviceSearchStarted);
        panel.searchButton()->click();
        QCOMPARE(started.count(), 1);
        QVERIFY(rig.core()->isSearchingDevices());
        panel.searchButton()->click();
        QCOMPARE(started.count(), 1);
        endDiscovery(rig);
        panel.searchButton()->click();
        QCOMPARE(started.count(), 2);
    }

    // "No devices found" shows when nothing was found and no search runs;
    // during a search it is hidden even without cards.
    void emptyList()
    {
        DeviceRig rig([](CorvaneSettings &settings) { settings.setDeviceDebug(false); });
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        QVERIFY(!panel.emptyLabel()->isHidden());
        QCOMPARE(panel.emptyLabel()->text(), QStringLiteral("No devices found"));
        rig.search();
        QTRY_VERIFY(panel.emptyLabel()->isHidden());
        QVERIFY(panel.cards().isEmpty());
        endDiscovery(rig);
        QTRY_VERIFY(!panel.emptyLabel()->isHidden());
    }

    // The message covers the panel from deviceStarting until deviceStarted,
    // or until the time-out; a second start restarts the time.
    void connectingOverlay()
    {
        DeviceSearchWidget::connectingTimeoutMs = 1000;
        DeviceRig rig;
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        panel.resize(600, 700);
        panel.show();
        QCOMPARE(panel.connectingOverlay()->text(), QStringLiteral("Connect to device"));
        QVERIFY(panel.connectingOverlay()->isHidden());

        // A device that never reports its start: the message goes after the time-out.
        rig.search({kBeltName});
        QVERIFY(rig.core()->startDevice(rig.found(kBeltName), {}, -1));
        QTRY_VERIFY(panel.connectingOverlay()->isVisible());
        QCOMPARE(panel.connectingOverlay()->geometry(), panel.rect());
        QTest::qWait(500);
        emit rig.core()->deviceStarting(); // a second start: another full second
        QTest::qWait(700);
        QVERIFY(panel.connectingOverlay()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(panel.connectingOverlay()->isHidden(), 3000);

        // A device that starts: the message goes with deviceStarted.
        DeviceSearchWidget::connectingTimeoutMs = 60000;
        DeviceSearchWidget slow(rig.model.get(), rig.core());
        slow.show();
        QVERIFY(rig.startBleDevice(kBeltName));
        QTRY_VERIFY(slow.connectingOverlay()->isHidden());
    }

    // The message follows a theme switch at once.
    void overlayFollowsTheme()
    {
        DeviceRig rig;
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        const auto background = [&panel] {
            return panel.connectingOverlay()->palette().color(QPalette::Window);
        };
        StyleHelper::Instance()->selectTheme(QStringLiteral("dark"));
        QCOMPARE(background(), QColor(0, 0, 0, 0xCC));
        StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
        QCOMPARE(background(), QColor(255, 255, 255, 0xCC));
    }

    // The warning shows while the adapter is missing or off, checked at
    // construction and then once per poll.
    void bluetoothWarning()
    {
        DeviceRig rig;
        krtest::FakeAdapter::valid = false;
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        panel.show();
        QVERIFY(panel.bluetoothWarning()->isVisible());
        QCOMPARE(panel.bluetoothWarning()->text(), QStringLiteral("Bluetooth is not found or is disabled"));
        const int onePoll = DeviceSearchWidget::adapterPollMs + 100;
        krtest::FakeAdapter::valid = true;
        QTRY_VERIFY_WITH_TIMEOUT(!panel.bluetoothWarning()->isVisible(), onePoll);
        krtest::FakeAdapter::mode = QBluetoothLocalDevice::HostPoweredOff;
        QTRY_VERIFY_WITH_TIMEOUT(panel.bluetoothWarning()->isVisible(), onePoll);
        krtest::FakeAdapter::mode = QBluetoothLocalDevice::HostConnectable;
        QTRY_VERIFY_WITH_TIMEOUT(!panel.bluetoothWarning()->isVisible(), onePoll);
        // The warning blocks nothing.
        QVERIFY(panel.searchButton()->isEnabled());
    }

    // Without a model or a core the panel is empty and follows nothing.
    void withoutModelOrCore()
    {
        DeviceRig rig;
        DeviceSearchWidget noModel(nullptr, rig.core());
        DeviceSearchWidget noCore(rig.model.get(), nullptr);
        for (DeviceSearchWidget *panel : {&noModel, &noCore}) {
            QVERIFY(panel->children().isEmpty());
            QVERIFY(!panel->layout());
        }
        rig.search({kBeltName});
        QVERIFY(noModel.cards().isEmpty());
    }

    void screenshots()
    {
        DeviceRig rig(
            [](CorvaneSettings &settings) {
                settings.setAllowNonECGDevices(true);
                settings.setAllowCustomMontage(true);
            },
            true);
        krtest::FakeBleDevice::channelsFor[kHeadsetName] = 16;
        DeviceSearchWidget panel(rig.model.get(), rig.core());
        panel.resize(600, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        rig.search({kBeltName, kHeadsetName});
        endDiscovery(rig);
        QTRY_COMPARE(panel.cards().size(), 4);
        CorvaneDeviceButton *belt = panel.cards().at(2);
        QCOMPARE(belt->deviceName(), kBeltName);
        belt->favoriteStar()->click();
        emit rig.model->favoriteDeviceTimeout(4); // the countdown's first tick
        QTRY_VERIFY(belt->countdownLine()->isVisible());
        QVERIFY(krtest::saveScreenshots(&panel, QStringLiteral("search-panel")));

        krtest::FakeAdapter::valid = false;
        QTRY_VERIFY(panel.bluetoothWarning()->isVisible());
        QVERIFY(krtest::saveScreenshots(&panel, QStringLiteral("search-nobluetooth")));
        krtest::FakeAdapter::valid = true;
        QTRY_VERIFY(!panel.bluetoothWarning()->isVisible());

        rig.model->manualCancelFavoriteDeviceAutoStart();
        QVERIFY(rig.core()->startDevice(rig.found(kBeltName), {}, -1));
        QTRY_VERIFY(panel.connectingOverlay()->isVisible());
        QVERIFY(krtest::saveScreenshots(&panel, QStringLiteral("search-connecting")));

        // The belt runs and reports its battery: its card alone, with the level.
        auto *running = qobject_cast<krtest::FakeBleDevice *>(rig.core()->currentDevice());
        QVERIFY(running);
        running->sendBlock(50);
        QTRY_VERIFY(panel.connectingOverlay()->isHidden());
        emit rig.ble.agent()->canceled(); // as Qt's agent reports the core's stop of it
        emit rig.core()->deviceBatteryLevelUpdated(87);
        QTRY_VERIFY(belt->battery()->isVisible());
        QTRY_VERIFY(panel.stopButton()->isVisible());
        QCOMPARE(visibleCards(panel), QStringList{kBeltName});
        QVERIFY(krtest::saveScreenshots(&panel, QStringLiteral("search-running")));
    }
};

KR_TEST_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
