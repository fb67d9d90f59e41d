// Device search, start, stop and reconnection of the acquisition core, with a
// fake discovery agent and fake Bluetooth drivers; the EDF playback device.

#include "CoreTestSupport.h"
#include "KrTest.h"

#include "core/RizevuCore.h"
#include "core/virtual/EDFVirtualDevice.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFReaderDepo.h"

#include <QBluetoothAddress>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>

#include <functional>

using namespace coretest;

namespace {

using krtest::FakeBleDevice;

// Wraps krtest::bleReport. The default address matches the one BleRig::find uses, so a test that
// leaves it out reports, finds and reconnects one and the same peer.
QBluetoothDeviceInfo report(const QString &name, const QString &address = QStringLiteral("00:11:22:33:44:55"))
{
    return krtest::bleReport(name, address);
}

// Runs five rounds of event processing, each followed by delivery of deferred deletes. Queued
// signals that post further events settle, and objects released with deleteLater are gone before
// the next check. The QPointer check on the lost driver depends on that deferred-delete pass.
void drain()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The two ways a running device is lost: its link drops, or it reports a
// wrong data rate. Both restart it.
void addLossRows()
{
    QTest::addColumn<bool>("wrongRate");
    QTest::newRow("disconnect") << false;
    QTest::newRow("wrong data rate") << true;
}

// Emits the loss signal on the driver itself, as a real driver would. One test body can then check
// the core's reaction to either kind of loss.
void loseDevice(AbstractDevice *device, bool wrongRate)
{
    if (wrongRate)
        emit device->wrongDataRate();
    else
        emit device->disconnected();
}

// A Rig whose core sees a usable, connectable Bluetooth adapter, builds FakeBleDevice drivers
// through the driver factory and searches with the fake agent below. Tests feed advertisements by
// hand with agent.report.
struct BleRig : Rig
{
    BleRig()
    {
        // FakeAdapter and FakeBleDevice::made are static, so each rig resets them; otherwise
        // drivers made by an earlier row would still be counted.
        FakeAdapter::valid = true;
        FakeAdapter::mode = QBluetoothLocalDevice::HostConnectable;
        FakeBleDevice::made.clear();
        // Every driver the core asks for is a FakeBleDevice. It is appended to made, so tests can
        // reach the latest one and count how many were built.
        RizevuCore::setDriverFactory([](const QBluetoothDeviceInfo &r, QObject *parent, const QString &model,
                                        const QString &mode) -> AbstractDevice * {
            auto *dev = new FakeBleDevice(r, parent, model, mode);
            FakeBleDevice::made << dev;
            return dev;
        });
        // The core keeps only a pointer to the agent member below.
        core->discoveryAgent = &agent;
    }
    ~BleRig()
    {
        // Destroys the core while the agent it points to is still alive. BleRig's own members are
        // destroyed before the Rig base that owns the core, so without this reset the core would
        // outlive the agent.
        core.reset();
        // Clears the factory and puts the adapter back to powered off, so later tests with a plain
        // Rig see no Bluetooth.
        RizevuCore::setDriverFactory({});
        FakeAdapter::valid = false;
        FakeAdapter::mode = QBluetoothLocalDevice::HostPoweredOff;
    }
    // Searches, reports `name` and returns its offer.
    DeviceInfo find(const QString &name, const QString &address = QStringLiteral("00:11:22:33:44:55"))
    {
        core->startDeviceSearch();
        agent.report(report(name, address));
        drain();
        for (const DeviceInfo &info : core->getFoundDevices())
            if (info.name == name)
                return info;
        // A name the core refused gives a default DeviceInfo; callers test its empty name or zero
        // currentChannels.
        return DeviceInfo();
    }
    // Null when no device runs or the current one is not a fake driver, for example right after a
    // loss and before the reconnect.
    FakeBleDevice *running() const { return qobject_cast<FakeBleDevice *>(core->currentDevice()); }

    FakeAgent agent;
};

} // namespace

class TestCoreDevices : public QObject
{
    Q_OBJECT

private slots:
    // The rows show allowed names matching in any letter case, while the belt's "ECGx1" mode
    // reaches the driver only for the upper-case name. "Bluetooth ambrel" is refused although an
    // allowed word follows its start, and an empty name is refused too.
    void acceptedNames_data()
    {
        QTest::addColumn<QString>("advertised");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("mode");
        QTest::newRow("headset family, other case") << "AMBREL-2 (1234)" << true << "Corvane"
                                                    << "";
        QTest::newRow("cn8t") << "CN8T (0030) x" << true << "Corvane"
                              << "";
        QTest::newRow("belt, exact case") << "LQ2-EEG16 7" << true << "VelTor"
                                          << "ECGx1";
        QTest::newRow("belt, lower case") << "lq2-eeg16 7" << true << "VelTor"
                                          << "";
        QTest::newRow("EMG sensor") << "EMG-TAVO 3" << true << "VelTor"
                                    << "";
        QTest::newRow("not listed") << "Corvane 8" << false << ""
                                    << "";
        QTest::newRow("empty") << "" << false << ""
                               << "";
        QTest::newRow("Bluetooth prefix") << "Bluetooth ambrel" << false << ""
                                          << "";
    }
    void acceptedNames()
    {
        QFETCH(QString, advertised);
        QFETCH(bool, accepted);
        QFETCH(QString, model);
        QFETCH(QString, mode);
        BleRig rig;
        QSignalSpy found(rig.core.get(), &RizevuCore::deviceFound);
        rig.core->startDeviceSearch();
        // starts counts calls to the fake agent's start; one search must start discovery exactly
        // once.
        QCOMPARE(rig.agent.starts, 1);
        QVERIFY(rig.core->isSearchingDevices());
        rig.agent.report(report(advertised));
        drain();
        QCOMPARE(found.size(), accepted ? 1 : 0);
        if (!accepted)
            return;
        // The offer is the first argument of the first deviceFound emission.
        const auto info = found.at(0).at(0).value<DeviceInfo>();
        QCOMPARE(info.name, advertised);
        QCOMPARE(info.model, model);
        // The mode string the core chose is the one handed to the driver factory, read back from
        // the driver it built.
        QCOMPARE(FakeBleDevice::made.last()->mode, mode);
        QCOMPARE(rig.core->getDeviceList().size(), 1);
    }

    void acceptedNameAfterListEdit()
    {
        BleRig rig;
        // ALLOWED_DEVICES is static and shared by every core and test, so it is saved here and
        // restored at the end.
        const QStringList saved = RizevuCore::ALLOWED_DEVICES;
        // Not accepted, so find returns a default DeviceInfo whose currentChannels is zero.
        QVERIFY(!rig.find("Corvane 8").currentChannels);
        // The list is read on each report, so an entry added while the core exists takes effect on
        // the next search. The lower-case entry matches the capitalised name.
        RizevuCore::ALLOWED_DEVICES << "corvane";
        QCOMPARE(rig.find("Corvane 8").name, QStringLiteral("Corvane 8"));
        // With the list empty, even a name accepted by default is refused.
        RizevuCore::ALLOWED_DEVICES.clear();
        QVERIFY(rig.find("Ambrel-2 x").name.isEmpty());
        RizevuCore::ALLOWED_DEVICES = saved;
    }

    void preference_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<int>("modeKey");
        QTest::addColumn<float>("rate");
        QTest::newRow("AMB one channel") << "AMBREL-1 x" << 1 << 1 << 1 << 1000.0f;
        QTest::newRow("Ambrel-2 two channels") << "Ambrel-2 x" << 2 << 2 << 2 << 500.0f;
        QTest::newRow("Amb but not Ambrel-2") << "Ambrel-3 x" << 2 << 1 << 2 << 500.0f;
        QTest::newRow("eight channels") << "cn8t (0035) q" << 8 << 8 << 8 << 125.0f;
        QTest::newRow("three channels: no mode") << "cn8t (0030) q" << 3 << 3 << -1 << 0.0f;
    }
    void preference()
    {
        QFETCH(QString, name);
        QFETCH(int, channels);
        QFETCH(int, preferred);
        QFETCH(int, modeKey);
        QFETCH(float, rate);
        BleRig rig;
        // channelsFor is a static map from advertised name to the channel count the fake driver
        // reports.
        FakeBleDevice::channelsFor[name] = channels;
        const DeviceInfo info = rig.find(name);
        QCOMPARE(info.preferredChannelCount, preferred);
        QCOMPARE(info.maxChannels, channels);
        if (modeKey < 0) {
            QVERIFY(info.channelModes.isEmpty());
            // An offer without channel modes cannot be started.
            QVERIFY(!rig.core->startDevice(info, {}, -1));
            // The refusal does not block a later start of the same name.
            QVERIFY(!rig.core->startDevice(info, {}, -1));
        } else {
            // Exactly one mode is offered, keyed by the channel count, with its sampling rate as
            // value.
            QCOMPARE(info.channelModes.keys(), QList<int>{modeKey});
            QCOMPARE(info.channelModes.value(modeKey), rate);
        }
    }

    void virtualDevicesOffered()
    {
        QList<QByteArray> order; // outlives the core, whose destruction still signals
        Rig rig;
        // With virtual devices enabled and an EDF path set, the core offers the generator and the
        // EDF player. processEvents lets the settings change reach the core before the search.
        rig.settings->setIsEnabled(true);
        rig.settings->setEDFPath(krtest::sharedDataPath("mitdb-100/100.edf"));
        QCoreApplication::processEvents();
        QSignalSpy found(rig.core.get(), &RizevuCore::deviceFound);
        QSignalSpy finished(rig.core.get(), &RizevuCore::deviceSearchFinished);
        // A plain Rig has no usable adapter, so the search logs these two messages; ignoreMessage
        // makes the test expect them.
        QTest::ignoreMessage(QtDebugMsg, "No local BLE device");
        QTest::ignoreMessage(QtDebugMsg, "NO BLE!");
        rig.core->startDeviceSearch();
        // Without Bluetooth the search ends inside startDeviceSearch: the finished signal has
        // already arrived and nothing is still searching.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!rig.core->isSearchingDevices());
        QCOMPARE(found.size(), 2);
        const auto gen = found.at(0).at(0).value<DeviceInfo>();
        QCOMPARE(gen.name, QStringLiteral("GeneratorDevice"));
        QCOMPARE(gen.model, QStringLiteral("Virtual"));
        // The generator offers up to ten channels but prefers six, with the six names below and a
        // 125 Hz mode for six channels.
        QCOMPARE(gen.maxChannels, 10);
        QCOMPARE(gen.preferredChannelCount, 6);
        QCOMPARE(gen.channelNameList, (QStringList{"O1", "T3", "Fp1", "Fp2", "T4", "O2"}));
        QCOMPARE(gen.channelModes.value(6), 125.0f);
        const auto edf = found.at(1).at(0).value<DeviceInfo>();
        QCOMPARE(edf.name, QStringLiteral("EDFVirtualDevice"));
        QVERIFY(edf.currentChannels > 0);

        // Signal order of a virtual start.
        connect(rig.core.get(), &RizevuCore::deviceSearchFinished, this, [&] { order << "searchFinished"; });
        connect(rig.core.get(), &RizevuCore::deviceStarting, this, [&] { order << "starting"; });
        connect(rig.core.get(), &RizevuCore::deviceStarted, this, [&] { order << "started"; });
        connect(rig.core.get(), &RizevuCore::deviceStartedInfo, this, [&] { order << "startedInfo"; });
        connect(rig.core.get(), &RizevuCore::deviceBatteryLevelUpdated, this,
                [&](int level) { order << "battery " + QByteArray::number(level); });
        QVERIFY(rig.core->startDevice(gen, {}, -1));
        // Starting a device ends the running search, so searchFinished falls between starting and
        // started. A virtual device reports a battery level of -1.
        QCOMPARE(order, (QList<QByteArray>{"starting", "searchFinished", "started", "startedInfo", "battery -1"}));
        QVERIFY(!rig.core->startDevice(gen, {}, -1)); // already connecting to it
        QCoreApplication::processEvents();
        // Processing events delivers the generator's own connected(), which the core answers with
        // one more deviceStarted.
        QCOMPARE(order.last(), QByteArray("started")); // the generator's own connected()
        QCOMPARE(rig.core->getCurrentMontageChannelNames(), gen.channelNameList);
        // 125 Hz is the rate of the six-channel mode offered above.
        QCOMPARE(rig.core->getCurrentDeviceFrequency(), 125.0f);
    }

    // Each offer carries the peer address of its report, so that two devices
    // advertising one name stay apart; the running device keeps it.
    void offersCarryTheReportAddress()
    {
        BleRig rig;
        rig.core->startDeviceSearch();
        // Two reports with one name but different peer addresses give two offers in report order;
        // the second does not replace the first.
        rig.agent.report(report("Ambrel-2 x", "00:11:22:33:44:55"));
        rig.agent.report(report("Ambrel-2 x", "66:77:88:99:AA:BB"));
        drain();
        const QList<DeviceInfo> found = rig.core->getFoundDevices();
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].address, QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(found[1].address, QStringLiteral("66:77:88:99:AA:BB"));
        // The address stays out of the JSON form of an offer.
        QVERIFY(!found[1].toJson().contains("address"));
        QVERIFY(rig.core->startDevice(found[1], {}, -1));
        // The running device's info keeps the address of the offer it was started from.
        QCOMPARE(rig.core->currentDeviceInfo().address, QStringLiteral("66:77:88:99:AA:BB"));

        // This second rig has no Bluetooth, has virtual devices enabled and has no EDF path set.
        // Only one offer arrives, and a virtual offer carries no address.
        Rig virtualRig;
        virtualRig.settings->setIsEnabled(true);
        QCoreApplication::processEvents();
        QSignalSpy offered(virtualRig.core.get(), &RizevuCore::deviceFound);
        virtualRig.core->startDeviceSearch();
        QCOMPARE(offered.size(), 1);
        QVERIFY(offered.at(0).at(0).value<DeviceInfo>().address.isEmpty());
    }

    void discoveryErrorEndsSearch()
    {
        BleRig rig;
        QSignalSpy finished(rig.core.get(), &RizevuCore::deviceSearchFinished);
        rig.core->startDeviceSearch();
        QVERIFY(rig.core->isSearchingDevices());
        // A discovery error such as a powered-off adapter ends the search like a normal finish,
        // with one deviceSearchFinished.
        emit rig.agent.errorOccurred(QBluetoothDeviceDiscoveryAgent::PoweredOffError);
        drain();
        QVERIFY(!rig.core->isSearchingDevices());
        QCOMPARE(finished.size(), 1);
    }

    // Disconnects and wrong data rates during a recording: pause where the loss
    // asks for it, search, restart the same peer, continue; one EDF file.
    void reconnectionDuringRecording()
    {
        BleRig rig;
        // With two channels the Ambrel-2 is offered in its 500 Hz mode, which the fake records as
        // startedAt.
        FakeBleDevice::channelsFor["Ambrel-2 x"] = 2;
        const DeviceInfo info = rig.find("Ambrel-2 x", "00:11:22:33:44:55");
        QVERIFY(rig.core->startDevice(info, {}, -1));
        QCOMPARE(rig.running()->startedAt, 500);
        QCOMPARE(rig.core->getCurrentMontageChannelNames(), (QStringList{"ECG", "Omega"}));
        QSignalSpy started(rig.core.get(), &RizevuCore::deviceStarted);
        // By the time this first block has been drained, deviceStarted has reached the spy once.
        rig.running()->sendBlock(250);
        drain();
        QCOMPARE(started.size(), 1);
        // base has no extension; the record writes base.edf and base.log next to each other.
        const QString base = QDir(rig.dir.path()).filePath("rec/r");
        QVERIFY(rig.core->startRecord(base, true));
        // Four blocks of 250 samples at 500 Hz, with 500 ms of clock between them, make 2 s of
        // record.
        for (int i = 0; i < 4; ++i) {
            rig.clock.advance(500);
            rig.running()->sendBlock(250);
            drain();
        }
        QCOMPARE(rig.core->currentRecordDuration(), 2.0f);

        // Link lost: paused, searched again; the lost object is stopped, closed
        // and released.
        QPointer<FakeBleDevice> lost = rig.running();
        // totalCloses is a static count of close calls across all fake drivers.
        const int closesBefore = FakeBleDevice::totalCloses;
        emit lost->disconnected();
        drain();
        QVERIFY(rig.core->isRecordPaused());
        QVERIFY(rig.core->isSearchingDevices());
        QVERIFY(!rig.core->currentDevice());
        QCOMPARE(FakeBleDevice::totalCloses, closesBefore + 1);
        QVERIFY(lost.isNull());
        // An advertiser with the same name but another address is not taken.
        rig.agent.report(report("Ambrel-2 x", "66:77:88:99:AA:BB"));
        drain();
        QVERIFY(!rig.core->currentDevice());
        // The same peer is.
        rig.agent.report(report("Ambrel-2 x", "00:11:22:33:44:55"));
        drain();
        QVERIFY(rig.running());
        // Stored so the next restart can be shown to build exactly one new driver.
        const int made = int(FakeBleDevice::made.size());
        QCOMPARE(rig.running(), FakeBleDevice::made.last());
        // The device is away for 3 s, so the log entry for this reconnect reads 3.0s.
        rig.clock.advance(3000);
        // The first block of the restarted device arrives before its connected():
        // still paused, so not written; the next one is.
        rig.running()->sendBlock(250);
        drain();
        // The pause ends once this first block is handled, though the block itself is not written.
        QVERIFY(!rig.core->isRecordPaused());
        rig.running()->sendBlock(250);
        drain();

        // A wrong data rate: the recording pauses while the device restarts too.
        emit rig.running()->wrongDataRate();
        drain();
        QVERIFY(rig.core->isRecording());
        QVERIFY(rig.core->isRecordPaused());
        // The same peer again; this restart builds exactly one more driver.
        rig.agent.report(report("Ambrel-2 x", "00:11:22:33:44:55"));
        drain();
        QCOMPARE(FakeBleDevice::made.size(), made + 1);
        QVERIFY(rig.running());
        QCOMPARE(rig.running(), FakeBleDevice::made.last());
        // The clock moves 500 ms before the first block here, so this reconnect is logged as 0.5s.
        // That first block is again not written; the next three are.
        for (int i = 0; i < 4; ++i) {
            rig.clock.advance(500);
            rig.running()->sendBlock(250);
            drain();
            QVERIFY(!rig.core->isRecordPaused());
        }
        const QStringList paths = rig.core->stopRecord();
        QCOMPARE(paths.first(), base + ".edf");
        // Samples per channel: 4 × 250 before the first loss, 1 × 250 after the first restart and
        // 3 × 250 after the second. That makes 2000, which is 4 × 500.
        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        // Each restart's first block arrives while the recording is still paused.
        QCOMPARE(reader.samplesInFile(), 4 * 500);
        QFile log(base + ".log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // Each loss writes one pause and one continue entry, and each reconnect entry carries its
        // time away.
        QCOMPARE(text.count("\tRECORD_PAUSE\t"), 2);
        QCOMPARE(text.count("\tDevice reconnect\t3.0s"), 1);
        QCOMPARE(text.count("\tDevice reconnect\t0.5s"), 1);
        QCOMPARE(text.count("\tRECORD_CONTINUE\t"), 2);
    }

    // An annotation made after a restart sits at its samples: the time the
    // device was away is not counted, whatever made it go.
    void annotationAfterRestartMeetsItsSamples_data() { addLossRows(); }
    void annotationAfterRestartMeetsItsSamples()
    {
        QFETCH(bool, wrongRate);
        BleRig rig;
        const DeviceInfo info = rig.find("Ambrel-2 x");
        QVERIFY(rig.core->startDevice(info, {}, -1));
        rig.running()->sendBlock(250);
        drain();
        const QString base = QDir(rig.dir.path()).filePath("a/r");
        QVERIFY(rig.core->startRecord(base, true));
        for (int i = 0; i < 4; ++i) { // 2 s of data
            rig.clock.advance(500);
            rig.running()->sendBlock(250);
            drain();
        }
        loseDevice(rig.running(), wrongRate);
        drain();
        rig.clock.advance(3000); // away for 3 s
        // Same name and the default address, so the lost peer is taken back.
        rig.agent.report(report("Ambrel-2 x"));
        drain();
        QVERIFY(rig.running());
        rig.running()->sendBlock(250); // first data: the recording continues
        drain();
        QVERIFY(!rig.core->isRecordPaused());
        for (int i = 0; i < 2; ++i) { // 1 s more
            rig.clock.advance(500);
            rig.running()->sendBlock(250);
            drain();
        }
        rig.core->addAnnotation("mark", -1, -1);
        rig.core->stopRecord();

        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        // Four blocks before the loss and two after the restart are written; the restart's first
        // block is not. That gives 6 × 250.
        QCOMPARE(reader.samplesInFile(), 6 * 250);
        const QMap<long long, QString> marks = reader.getAnnotations();
        // The mark sits at 3000 ms: 2 s before the loss plus 1 s after it. Neither the 3 s away
        // nor the unwritten block counts. key returns -1 if the mark is missing, which fails the
        // comparison.
        QCOMPARE(marks.key(QStringLiteral("mark"), -1), 3000LL);
    }

    // A device that changes its channels during a recording (another mode of
    // the device): the record cannot take them, so the recording ends whole
    // and says why; the new blocks stay out of it.
    void channelChangeEndsTheRecording()
    {
        // A fake driver whose channel set changes at run time. It rewrites the channel count and
        // names and emits channelsChanged, as a driver switching mode would.
        struct ChangingDevice : FakeBleDevice
        {
            using FakeBleDevice::FakeBleDevice;
            void setChannels(int count)
            {
                channelTotal = count;
                channelList.clear();
                for (int i = 0; i < count; ++i)
                    channelList << QStringLiteral("Ch%1").arg(i);
                emit channelsChanged();
            }
        };
        BleRig rig;
        // Replaces BleRig's factory so the drivers built are ChangingDevice; the static_cast below
        // relies on that.
        RizevuCore::setDriverFactory([](const QBluetoothDeviceInfo &r, QObject *parent, const QString &model,
                                        const QString &mode) -> AbstractDevice * {
            auto *dev = new ChangingDevice(r, parent, model, mode);
            FakeBleDevice::made << dev;
            return dev;
        });
        // Four channels under this name give the 125 Hz mode.
        FakeBleDevice::channelsFor["CN8T (0030) x"] = 4;
        const DeviceInfo info = rig.find("CN8T (0030) x");
        QVERIFY(rig.core->startDevice(info, {}, -1));
        QCOMPARE(rig.core->getCurrentDeviceFrequency(), 125.0f);
        rig.running()->sendBlock(125);
        drain();
        const QString base = QDir(rig.dir.path()).filePath("channels/r");
        QVERIFY(rig.core->startRecord(base, true));
        // Three 125-sample blocks, 1 s apart, put 375 samples into the record.
        for (int i = 0; i < 3; ++i) {
            rig.clock.advance(1000);
            rig.running()->sendBlock(125);
            drain();
        }
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        // The record ends inside the channelsChanged emission, with no event processing needed.
        // recordFailed carries the file path and the reason.
        static_cast<ChangingDevice *>(rig.running())->setChannels(2);
        QVERIFY(!rig.core->isRecording());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), base + ".edf");
        QVERIFY2(failed.at(0).at(1).toString().contains(
                     "the device now delivers 2 channels at 125 Hz, and the record holds 4 channels at 125 Hz"),
                 qPrintable(failed.at(0).at(1).toString()));
        // A block in the new two-channel layout arrives after the record has ended and does not
        // reach the file.
        rig.clock.advance(1000);
        rig.running()->sendBlock(125);
        drain();
        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        // The file keeps its four channels and the 375 samples written before the change.
        QCOMPARE(reader.channelCount(), 4);
        QCOMPARE(reader.samplesInFile(), 3 * 125);
    }

    // A pause the user chose is not ended by a reconnect.
    void userPauseSurvivesReconnect_data() { addLossRows(); }
    void userPauseSurvivesReconnect()
    {
        QFETCH(bool, wrongRate);
        BleRig rig;
        const DeviceInfo info = rig.find("Ambrel-2 x");
        QVERIFY(rig.core->startDevice(info, {}, -1));
        rig.running()->sendBlock(10);
        drain();
        QVERIFY(rig.core->startRecord(QDir(rig.dir.path()).filePath("p/r"), false));
        // The user pauses before the loss.
        QVERIFY(rig.core->pauseRecord());
        loseDevice(rig.running(), wrongRate);
        drain();
        rig.agent.report(report("Ambrel-2 x"));
        drain();
        QVERIFY(rig.running());
        rig.running()->sendBlock(10);
        drain();
        // After the restart and new data the record stays paused; only continueRecord ends this
        // pause.
        QVERIFY(rig.core->isRecordPaused());
        QVERIFY(rig.core->continueRecord("PAUSED"));
        rig.core->stopRecord();
    }

    // Stop and start asked for again from inside a driver's stop (its local
    // event loop delivers user input) neither crash nor leave a half state.
    void reentrantStopAndStart()
    {
        BleRig rig;
        const DeviceInfo info = rig.find("Ambrel-2 x");
        QVERIFY(rig.core->startDevice(info, {}, -1));
        FakeBleDevice *dev = rig.running();
        int nested = 0;
        // onStop runs inside the driver's stop. It stands for a local event loop delivering user
        // actions: a second stop, a start and a search.
        dev->onStop = [&] {
            ++nested;
            rig.core->stopDevice();
            // A start asked for while the device is stopping is refused.
            QVERIFY(!rig.core->startDevice(info, {}, -1));
            rig.core->startDeviceSearch();
        };
        QSignalSpy stopped(rig.core.get(), &RizevuCore::deviceStopped);
        rig.core->stopDevice();
        // The inner stopDevice does not reach the driver's stop a second time, and deviceStopped
        // comes once for both requests.
        QCOMPARE(nested, 1);
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!rig.core->currentDevice());
        // After the stop the core has no device and reports 0 Hz.
        QCOMPARE(rig.core->getCurrentDeviceFrequency(), 0.0f);
        drain();
    }

    // The disconnected() a driver emits while it is being stopped starts no
    // reconnection: the connections are dropped first.
    void stopStartsNoReconnection()
    {
        BleRig rig;
        const DeviceInfo info = rig.find("Ambrel-2 x");
        QVERIFY(rig.core->startDevice(info, {}, -1));
        rig.running()->sendBlock(10);
        drain();
        QSignalSpy disconnected(rig.running(), &AbstractDevice::disconnected);
        const int starts = rig.agent.starts;
        rig.core->stopDevice();
        drain();
        // The fake driver did emit disconnected while stopping.
        QCOMPARE(disconnected.size(), 1);
        // That signal started no new discovery.
        QCOMPARE(rig.agent.starts, starts);
        QVERIFY(!rig.core->currentDevice());
    }

    void repeatedSearchesStayBounded()
    {
        BleRig rig;
        // Virtual devices with an EDF path add two offers to the two Bluetooth ones.
        rig.settings->setIsEnabled(true);
        rig.settings->setEDFPath(krtest::sharedDataPath("mitdb-100/100.edf"));
        QCoreApplication::processEvents();
        for (int i = 0; i < 100; ++i) {
            rig.core->startDeviceSearch();
            rig.agent.report(report("Ambrel-2 x"));
            rig.agent.report(report("cn8t (0030) y", "00:00:00:00:00:01"));
            drain();
        }
        // Repeated reports replace earlier offers, so after a hundred searches two virtual and two
        // Bluetooth devices stay listed.
        QCOMPARE(rig.core->getDeviceCount(), 4);
        const int live = int(rig.core->findChildren<AbstractDevice *>(Qt::FindDirectChildrenOnly).size());
        // Driver objects of replaced offers are released: at most four device children of the core
        // and at most two fake drivers alive.
        QVERIFY2(live <= 4, qPrintable(QString::number(live)));
        QVERIFY(FakeBleDevice::alive <= 2);
    }

    // The playback device hands out the file's samples as EDFlib reads them,
    // block by block, and wraps at the end.
    void edfPlayback()
    {
        // ManualClock sets the time the device reads, so each tick covers a known span.
        ManualClock clock;
        const QString path = krtest::sharedDataPath("mitdb-100/100.edf");
        EDFReader reader(path);
        QVERIFY(reader.open());
        // The reference is every channel read whole through EDFReader, which is then closed.
        const int total = reader.samplesInFile();
        const int channels = reader.channelCount();
        QList<QList<float>> expected;
        for (int c = 0; c < channels; ++c)
            expected.append(reader.getChannelDataFloat(unsigned(c), 0, total));
        reader.close();

        // The playback position is static and shared by every EDFVirtualDevice, so it is reset
        // before the first device exists.
        EDFVirtualDevice::setPlaybackPosition(0);
        EDFVirtualDevice dev;
        dev.setPath(path);
        QCOMPARE(dev.channelCount(), channels);
        QCOMPARE(dev.samplingRate(), reader.samplingRate());
        // After setPath the device reports CONNECTED without start being called.
        QCOMPARE(dev.connectionState(), AbstractDevice::CONNECTED);
        QList<QList<QList<float>>> blocks;
        connect(&dev, &AbstractDevice::dataReady, this, [&](QList<QList<float>> b) { blocks << b; });
        auto tick = [&](int ms) {
            clock.advance(ms);
            // Calls the device's timer slot by name, at once, so each tick reads the just-advanced
            // manual clock.
            QMetaObject::invokeMethod(&dev, "onDataTimer", Qt::DirectConnection);
        };
        tick(40); // starts the clock
        QVERIFY(blocks.isEmpty());
        for (int i = 0; i < 10; ++i)
            tick(40);
        // One block per later tick.
        QCOMPARE(blocks.size(), 10);
        // Samples expected per 40 ms tick: rate × 40 / 1000, truncated. At 250 Hz that is 10.
        const int perBlock = int(reader.samplingRate() * 40 / 1000);
        int pos = 0;
        // Each block is compared to the reference at the running position, so blocks must follow
        // one another with no gap or overlap.
        for (const auto &b : blocks) {
            QCOMPARE(b.size(), channels);
            for (int c = 0; c < channels; ++c)
                QCOMPARE(b.at(c), expected.at(c).mid(pos, b.at(c).size()));
            pos += int(b.at(0).size());
        }
        // At least ten blocks' worth, less one sample to allow for fractional samples carried
        // between ticks.
        QVERIFY(pos >= 10 * perBlock - 1);

        // Near the end: a short last block, then the start again.
        blocks.clear();
        // Five samples before the end: the next tick gives just those five, and the one after
        // starts again from the first sample.
        EDFVirtualDevice::setPlaybackPosition(total - 5);
        tick(40);
        tick(40);
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks.at(0).at(0), expected.at(0).mid(total - 5));
        QCOMPARE(blocks.at(1).at(0), expected.at(0).mid(0, blocks.at(1).at(0).size()));
        // After the wrap, the position equals the size of the block read from the start.
        QCOMPARE(EDFVirtualDevice::playbackPosition(), int(blocks.at(1).at(0).size()));

        // A second device continues where the first stopped.
        EDFVirtualDevice other;
        // setPath on a second device leaves the shared position untouched.
        other.setPath(path);
        QCOMPARE(EDFVirtualDevice::playbackPosition(), int(blocks.at(1).at(0).size()));
        // dev was never started with start(); closing and opening it leaves it not running.
        dev.close();
        dev.open();
        QVERIFY(!dev.isRunning());
    }

    // After a stop, playback counts from the restart: the stopped time is not
    // delivered as one block.
    void edfPlaybackRestart_data()
    {
        // Two ways to resume after a stop: start() again, or open().
        QTest::addColumn<bool>("byOpen");
        QTest::newRow("start") << false;
        QTest::newRow("open") << true;
    }
    void edfPlaybackRestart()
    {
        QFETCH(bool, byOpen);
        ManualClock clock;
        EDFVirtualDevice::setPlaybackPosition(0);
        EDFVirtualDevice dev;
        dev.setPath(krtest::sharedDataPath("mitdb-100/100.edf"));
        QVERIFY(dev.channelCount() > 0);
        QList<int> sizes;
        connect(&dev, &AbstractDevice::dataReady, this, [&](QList<QList<float>> b) { sizes << int(b.at(0).size()); });
        auto tick = [&](int ms) {
            clock.advance(ms);
            QMetaObject::invokeMethod(&dev, "onDataTimer", Qt::DirectConnection);
        };
        // Samples one tick delivers: rate × tickIntervalMs / 1000, truncated.
        const int perTick = int(dev.samplingRate() * EDFVirtualDevice::tickIntervalMs / 1000);
        QVERIFY(dev.start(0));
        tick(40); // starts the clock
        tick(40);
        QCOMPARE(sizes.size(), 1);
        QVERIFY(dev.stop());
        // Ten minutes stopped must not turn into ten minutes of samples at the next tick.
        clock.advance(600000); // ten minutes stopped
        if (byOpen)
            dev.open();
        else
            QVERIFY(dev.start(0));
        QVERIFY(dev.isRunning());
        const int before = EDFVirtualDevice::playbackPosition();
        tick(40);
        QCOMPARE(sizes.size(), 2);
        // The block after the restart holds one tick's worth, allowing one extra sample from a
        // carried fraction.
        QVERIFY2(sizes.last() >= perTick && sizes.last() <= perTick + 1, qPrintable(QString::number(sizes.last())));
        // The shared position advances by exactly the samples delivered.
        QCOMPARE(EDFVirtualDevice::playbackPosition(), before + sizes.last());
    }

    // A record the analysis holds open through the shared registry plays too;
    // the device's own claim ends when the file is loaded.
    void edfPlaybackOfARecordInUse_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("open in the registry") << true;
        QTest::newRow("not open elsewhere") << false;
    }
    void edfPlaybackOfARecordInUse()
    {
        QFETCH(bool, held);
        const QString path = krtest::sharedDataPath("mitdb-100/100.edf");
        // The depo registry hands out readers by path, with a second key, "prov" here, naming the
        // holder.
        EDFReaderDepo *depo = EDFReaderDepo::Instance();
        EDFReader *analysis = nullptr;
        // Closes the registry entry even if a check returns early, so later rows and tests find
        // the file free.
        auto release = qScopeGuard([&] {
            if (analysis)
                depo->close(path, "prov");
        });
        if (held) {
            analysis = depo->reader(path, "prov");
            QVERIFY(analysis->open());
        }
        EDFVirtualDevice dev;
        dev.setPath(path);
        // The file has two channels, named MLII and V5.
        QCOMPARE(dev.channelCount(), 2);
        QCOMPARE(dev.channelNames(), (QStringList{"MLII", "V5"}));
        // setPath has loaded samples into the device.
        QVERIFY(dev.loadedSamples() > 0);
        if (held) {
            QVERIFY(depo->hasPath(path));
            QVERIFY(analysis->isFileOpened());
            // The analysis reader still reads after the device loaded the same file.
            QCOMPARE(analysis->getChannelDataFloat(0, 0, 3).size(), 3);
            depo->close(path, "prov");
            analysis = nullptr;
        }
        // In both rows the registry no longer lists the path, so the device keeps no entry of its
        // own.
        QVERIFY(!depo->hasPath(path));
        EDFReader again(path); // the library would refuse a file still open
        QVERIFY(again.open());
    }
};

KR_TEST_MAIN(TestCoreDevices)
#include "tst_coredevices.moc"
